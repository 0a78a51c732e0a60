#include "platform/linux/LinuxPlatform.h"

namespace tw {

namespace {

// Keeps the watched key. The system-wide grab on the X server comes with
// the activation code.
class LinuxKeyboardHook : public KeyboardHook {
public:
    void setMode(int16_t mode) override { mode_ = mode; }
    void clearKey(int32_t keyCode) override {
        if (key_ == keyCode) key_ = 0;
    }
    void setKey(int32_t keyCode) override { key_ = keyCode; }

private:
    int16_t mode_ = 0;
    int32_t key_ = 0;
};

} // namespace

std::unique_ptr<KeyboardHook> MakeLinuxKeyboardHook() { return std::make_unique<LinuxKeyboardHook>(); }

} // namespace tw
