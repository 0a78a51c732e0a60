// The Radicale tests' guard: without a server (TW_DAV_URL unset) a test is
// skipped with how to start one, or fails where one is required
// (TW_REQUIRE_DAV=1, as in CI).
#pragma once

#include <QString>
#include <gtest/gtest.h>

#define REQUIRE_DAV()                                                                              \
    do {                                                                                           \
        if (qEnvironmentVariableIsEmpty("TW_DAV_URL")) {                                           \
            if (qEnvironmentVariable("TW_REQUIRE_DAV") == QLatin1String("1"))                      \
                FAIL() << "TW_DAV_URL is not set (eval \"$(scripts/radicale.sh)\")";               \
            GTEST_SKIP() << "No CardDAV server: TW_DAV_URL is not set "                            \
                            "(eval \"$(scripts/radicale.sh)\" starts one)";                        \
        }                                                                                          \
    } while (false)
