// The system-wide watch on the activation key: a passive grab of the key on
// the root window. While the grab stands the X server hands every press and
// release of the key to this program, whichever window has the focus, and
// the focused application never sees it. The grab is made for the key alone
// and with NumLock and CapsLock on (either or both), since a grab names its
// exact modifiers.
//
// The discard flag of the hook events: the server has already taken the key
// away from the focused application when the event arrives, so the key is
// discarded whatever a handler sets. The hooks run from the event loop of the
// GUI thread, in the order the key went down and up.
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/X11Desktop.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>
#include <array>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>
#include <xcb/xcb.h>

namespace tw {

namespace {

constexpr uint32_t kXkNumLock = 0xff7f; // XK_Num_Lock

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The modifier bit that NumLock sets on this keyboard (usually Mod2); 0 when
// no modifier carries it.
uint16_t NumLockMask(xcb_connection_t* c) {
    const uint8_t numLock = x11::KeycodeOf(kXkNumLock);
    if (numLock == 0) return 0;
    Reply<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &std::free);
    if (!map) return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    for (int mod = 0; mod < 8; ++mod)
        for (int i = 0; i < perModifier; ++i)
            if (codes[mod * perModifier + i] == numLock) return uint16_t(1u << mod);
    return 0;
}

bool g_saidTaken = false;
bool g_saidNoKey = false;

class LinuxKeyboardHook : public KeyboardHook, public QAbstractNativeEventFilter {
  public:
    LinuxKeyboardHook() {
        if (qGuiApp) qGuiApp->installNativeEventFilter(this);
    }
    ~LinuxKeyboardHook() override { ungrab(); }

    void setMode(int16_t mode) override {
        mode_ = mode;
        update();
    }
    void clearKey(int32_t keyCode) override {
        if (key_ == keyCode) key_ = 0;
        update();
    }
    void setKey(int32_t keyCode) override {
        key_ = keyCode;
        update();
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (grabbed_ == 0 || eventType != "xcb_generic_event_t" || !message) return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t type = ev->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        if (key->detail != grabbed_ || key->event != grabbedOn_) return false;
        // Run from the event loop rather than from inside Qt's dispatching:
        // the handlers show windows and send keys.
        const bool down = type == XCB_KEY_PRESS;
        QTimer::singleShot(0, &context_, [this, down] {
            bool discard = true;
            const auto& hook = down ? keyDownHook : keyUpHook;
            if (hook) hook(discard);
        });
        return true;
    }

  private:
    // Grabs the key that mode and key ask for, and lets go of any other.
    void update() {
        const uint8_t wanted = mode_ == 2 ? x11::KeycodeOf(x11::FunctionKeysym(key_)) : uint8_t(0);
        if (mode_ == 2 && key_ != 0 && wanted == 0 && x11::Connection())
            x11::SayOnce(g_saidNoKey, "the activation key (key code " + QByteArray::number(key_) +
                                          ") is not on this keyboard");
        if (wanted == grabbed_) return;
        ungrab();
        if (wanted != 0) grab(wanted);
    }

    void grab(uint8_t keycode) {
        xcb_connection_t* c = x11::Connection();
        if (!c) return;
        const auto root = static_cast<xcb_window_t>(x11::Root());
        const uint16_t variants = modifierVariants(c);
        std::vector<xcb_void_cookie_t> cookies;
        for (uint16_t mods : std::span(variantMods_.data(), variants))
            cookies.push_back(xcb_grab_key_checked(c, 0, root, mods, keycode, XCB_GRAB_MODE_ASYNC,
                                                   XCB_GRAB_MODE_ASYNC));
        bool taken = false;
        for (xcb_void_cookie_t cookie : cookies) {
            Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie), &std::free);
            if (error) taken = true; // BadAccess: another client holds the key
        }
        grabbed_ = keycode;
        grabbedOn_ = root;
        grabbedVariants_ = variants;
        if (taken) {
            ungrab();
            x11::SayOnce(g_saidTaken, "another program holds the activation key (key code " +
                                          QByteArray::number(key_) +
                                          "): the key does not call the program up");
        }
    }

    void ungrab() {
        if (grabbed_ == 0) return;
        if (xcb_connection_t* c = x11::Connection()) {
            for (uint16_t mods : std::span(variantMods_.data(), grabbedVariants_))
                xcb_ungrab_key(c, grabbed_, grabbedOn_, mods);
            xcb_flush(c);
        }
        grabbed_ = 0;
    }

    // Fills variantMods_ with the lock combinations to grab; returns how many.
    uint16_t modifierVariants(xcb_connection_t* c) {
        const uint16_t numLock = NumLockMask(c);
        const uint16_t caps = XCB_MOD_MASK_LOCK;
        variantMods_ = {0, caps, numLock, uint16_t(numLock | caps)};
        return numLock != 0 && numLock != caps ? 4 : 2;
    }

    int16_t mode_ = 0;
    int32_t key_ = 0;
    uint8_t grabbed_ = 0; // keycode under the grab; 0 for none
    xcb_window_t grabbedOn_ = 0;
    uint16_t grabbedVariants_ = 0;
    std::array<uint16_t, 4> variantMods_{};
    QObject context_; // owns the queued hook calls; they die with it
};

} // namespace

std::unique_ptr<KeyboardHook> MakeLinuxKeyboardHook() {
    return std::make_unique<LinuxKeyboardHook>();
}

} // namespace tw
