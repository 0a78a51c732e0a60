// The real-server tests' guard: without a server (TW_DAV_URL unset) a test is
// skipped with how to start one, or fails where one is required
// (TW_REQUIRE_DAV=1, as in CI). The server is Radicale (scripts/radicale.sh)
// or Xandikos (scripts/xandikos.sh); what one of them does not do is said by
// the script, and a test that needs it is Radicale's alone.
#pragma once

#include <QString>
#include <gtest/gtest.h>

#define REQUIRE_DAV()                                                                              \
    do {                                                                                           \
        if (qEnvironmentVariableIsEmpty("TW_DAV_URL")) {                                           \
            if (qEnvironmentVariable("TW_REQUIRE_DAV") == QLatin1String("1"))                      \
                FAIL() << "TW_DAV_URL is not set (eval \"$(scripts/radicale.sh)\", or the "        \
                          "file TW_DAV_ENV_FILE names is empty)";                                  \
            GTEST_SKIP() << "No CardDAV server: TW_DAV_URL is not set "                            \
                            "(eval \"$(scripts/radicale.sh)\" starts one)";                        \
        }                                                                                          \
    } while (false)

// A server with no passwords of its own (Xandikos, TW_DAV_NO_AUTH=1) takes a
// wrong one: a test of the refusal needs one that checks.
#define REQUIRE_DAV_AUTH()                                                                         \
    do {                                                                                           \
        REQUIRE_DAV();                                                                             \
        if (qEnvironmentVariable("TW_DAV_NO_AUTH") == QLatin1String("1"))                          \
            GTEST_SKIP() << "This server asks for no password";                                    \
    } while (false)

// A server that does not check that a book's UIDs are unique (Xandikos 0.2.8,
// TW_DAV_NO_UID_CONFLICT=1) never answers no-uid-conflict.
#define REQUIRE_DAV_UID_CHECK()                                                                    \
    do {                                                                                           \
        REQUIRE_DAV();                                                                             \
        if (qEnvironmentVariable("TW_DAV_NO_UID_CONFLICT") == QLatin1String("1"))                  \
            GTEST_SKIP() << "This server does not check that UIDs are unique";                     \
    } while (false)
