// The key watch (a passive grab on the root window) and synthesised keys, on
// a real X server with another program's window in front.
#include "Desktop.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/X11Desktop.h"

#include <QGuiApplication>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace tw;
using namespace tw::desktop;

namespace {

// Key codes that the hook and the sender take; the tests below expect 116 to arrive as the key
// xdotool calls F5, and the next two as F6 and F7.
constexpr int kF5 = 116;
constexpr int kF6 = 117;
constexpr int kF7 = 118;

// The lock modifiers now in force on the server's keyboard.
uint16_t LockState() {
    // Asks the X server through Qt's own connection, so no second connection is opened.
    xcb_connection_t* c =
        qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(
        c, xcb_query_pointer(c, static_cast<xcb_window_t>(x11::Root())), nullptr);
    // A failed query gives 0, which reads as no locks.
    const uint16_t mask = r ? r->mask : 0;
    std::free(r);
    // Only the Lock and Mod2 bits are kept; the cases below pair Mod2 with Num_Lock.
    return mask & (XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
}

// Each test gets a new hook and a new witness window. SetUp activates the witness, so typed keys
// go to another program's focused window, and events records each hook call in order.
class KeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hook->keyDownHook = [this](bool&) { events << QStringLiteral("down"); };
        hook->keyUpHook = [this](bool&) { events << QStringLiteral("up"); };
        witness.activate();
    }

    // Types `keys` into the desktop, then a key nobody watches, and waits
    // until the witness has that last key: all that came before is in.
    void type(const QStringList& keys) {
        // Counting the earlier F9 lines lets type() be called any number of times in one test.
        const auto before = witness.log().count(QStringLiteral("key F9"));
        Xdotool(QStringList{QStringLiteral("key")} + keys + QStringList{QStringLiteral("F9")});
        ASSERT_TRUE(
            WaitFor([&] { return witness.log().count(QStringLiteral("key F9")) > before; }));
        QTest::qWait(20); // queued hook calls run on the next turn of the event loop
    }
    bool witnessGot(const char* key) const {
        return witness.logged(QStringLiteral("key ") + QLatin1String(key));
    }

    std::unique_ptr<KeyboardHook> hook = MakeLinuxKeyboardHook();
    QStringList events;
    Witness witness{UniqueTitle("witness")};
};

TEST_F(KeysTest, WatchedKeyComesHereAndNeverToTheFocusedWindowWhateverTheLocks) {
    // Mode 2 with a key set is how the tests here make the hook watch.
    hook->setMode(2);
    hook->setKey(kF5);
    struct Case {
        const char* locks;
        QStringList toggles;
        uint16_t state;
    };
    const std::vector<Case> cases = {
        {"none", {}, 0},
        {"NumLock", {QStringLiteral("Num_Lock")}, XCB_MOD_MASK_2},
        {"CapsLock", {QStringLiteral("Caps_Lock")}, XCB_MOD_MASK_LOCK},
        {"both",
         {QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")},
         XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locks);
        // Pressing a lock key once turns it on. The same press at the end of the case turns it off
        // again, so each case starts with no locks.
        if (!c.toggles.isEmpty()) Xdotool(QStringList{QStringLiteral("key")} + c.toggles);
        ASSERT_EQ(LockState(), c.state);
        events.clear();
        type({QStringLiteral("F5"), QStringLiteral("F6")});
        // Exactly one down and one up: the watch fires once per press, whatever lock bits are set.
        EXPECT_EQ(events, (QStringList{QStringLiteral("down"), QStringLiteral("up")}));
        EXPECT_TRUE(witnessGot("F6"));
        EXPECT_FALSE(witnessGot("F5"));
        if (!c.toggles.isEmpty()) Xdotool(QStringList{QStringLiteral("key")} + c.toggles);
    }
}

TEST_F(KeysTest, LettingGoOfTheKeyHandsItBack) {
    struct Case {
        const char* how;
        std::function<void(KeyboardHook&)> release;
    };
    const std::vector<Case> cases = {
        {"mode 0", [](KeyboardHook& h) { h.setMode(0); }},
        {"clearing it", [](KeyboardHook& h) { h.clearKey(kF5); }},
        {"watching another key", [](KeyboardHook& h) { h.setKey(kF6); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case watches F5 again first, since the previous case let it go.
        hook->setMode(2);
        hook->setKey(kF5);
        hook->clearKey(kF7); // not the watched key: changes nothing
        c.release(*hook);
        events.clear();
        // The count before typing, so the check below asks for exactly one more F5 line rather
        // than any.
        const auto f5 = witness.log().count(QStringLiteral("key F5"));
        type({QStringLiteral("F5")});
        EXPECT_EQ(witness.log().count(QStringLiteral("key F5")), f5 + 1);
        EXPECT_TRUE(events.isEmpty()) << events.join(' ').toStdString();
    }
    // The last case watches F6 now.
    events.clear();
    type({QStringLiteral("F6")});
    EXPECT_EQ(events, (QStringList{QStringLiteral("down"), QStringLiteral("up")}));
    EXPECT_FALSE(witnessGot("F6"));
}

TEST_F(KeysTest, AKeyHeldByAnotherProgramIsReportedAndTakenWhenFree) {
    // The holder is another witness whose own key watch takes F7 before this test's hook asks for
    // it.
    Witness holder(UniqueTitle("holder"), {QStringLiteral("--grab"), QString::number(kF7)});
    // The holder's window may have taken the focus, so the witness is made active again.
    witness.activate();
    ::testing::internal::CaptureStderr();
    hook->setMode(2);
    hook->setKey(kF7);
    // The clash is reported on stderr, which is captured around the two calls.
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("another program holds the activation key"), std::string::npos) << said;

    type({QStringLiteral("F7")});
    EXPECT_TRUE(events.isEmpty());
    // The F7 press went to the holder's watch instead of this one.
    EXPECT_TRUE(WaitFor([&] { return holder.logged(QStringLiteral("hook up")); }));

    holder.end();
    // Setting the key again once the holder has ended is what takes it.
    hook->setKey(kF7);
    type({QStringLiteral("F7")});
    EXPECT_EQ(events, (QStringList{QStringLiteral("down"), QStringLiteral("up")}));
    EXPECT_FALSE(witnessGot("F7"));
}

TEST_F(KeysTest, SentKeyComesBackToTheProgramsOwnWatch) {
    hook->setMode(2);
    hook->setKey(kF5);
    LinuxKeySender sender;
    sender.sendFunctionKey(kF5);
    // A key sent to the server is caught by this program's own watch, as a user's press would be.
    EXPECT_TRUE(WaitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QStringList{QStringLiteral("down"), QStringLiteral("up")}));
    // With no keys, type() only sends F9 and waits for it, so anything still on its way to the
    // witness has arrived before the check.
    type({});
    EXPECT_FALSE(witnessGot("F5"));
}

TEST_F(KeysTest, SentKeysReachTheFocusedWindow) {
    LinuxKeySender sender;
    // Each pair is a key code and the name the witness logs for it.
    const std::vector<std::pair<int, const char*>> cases = {{113, "F2"}, {119, "F8"}, {123, "F12"}};
    for (const auto& c : cases) {
        const char* name = c.second;
        sender.sendFunctionKey(c.first);
        EXPECT_TRUE(WaitFor([&] { return witnessGot(name); })) << name;
    }
}

} // namespace
