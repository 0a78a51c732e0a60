// Configuring the system-wide key watch for the activation key.
#pragma once

#include "platform/Platform.h"

namespace tw {

// FunctionKey 1 (none): mode 0. F2 to F12 (2 to 12): mode 2, every key code
// from 113 to 124 cleared in turn, then the key code FunctionKey + 111.
void ConfigureHook(KeyboardHook& hook, int functionKey);

} // namespace tw
