// Configuring the key watch for the activation key.
#include "rules/HookControl.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

using namespace tw;

namespace {

// Runs ConfigureHook on a fresh recording hook and returns the operations it logged, in order.
QStringList Configured(int functionKey) {
    TestKeyboardHook hook;
    ConfigureHook(hook, functionKey);
    return hook.ops;
}

// The expected sequence: mode 2, a clear for each of the twelve codes 113 to 124, then the chosen
// code; function key 2 gives 113 and 12 gives 123.
QStringList Watching(int keyCode) {
    QStringList ops{QStringLiteral("mode 2")};
    for (int c = 113; c <= 124; ++c) ops << QStringLiteral("clear %1").arg(c);
    ops << QStringLiteral("key %1").arg(keyCode);
    return ops;
}

} // namespace

TEST(ConfigureHook, NoKeyWatchesNothing) {
    EXPECT_EQ(Configured(1), QStringList{QStringLiteral("mode 0")});
}

TEST(ConfigureHook, FunctionKeysClearAllThenWatchTheirCode) {
    EXPECT_EQ(Configured(2), Watching(113));
    EXPECT_EQ(Configured(5), Watching(116));
    EXPECT_EQ(Configured(12), Watching(123));
}

TEST(ConfigureHook, ChangingTheKeyClearsTheOldOne) {
    TestKeyboardHook hook;
    ConfigureHook(hook, 5);
    ConfigureHook(hook, 9);
    // The second call repeats the whole sequence, so the old key is cleared along with all the
    // others.
    EXPECT_EQ(hook.ops, Watching(116) + Watching(120));
}
