/*
 * Key 1 sets hook mode 0; any other key sets mode 2, clears codes 113 to 124, then sets
 * functionKey + 111, so F2 gives 113.
 */
#include "rules/HookControl.h"

namespace tw {

void ConfigureHook(KeyboardHook& hook, int functionKey) {
    if (functionKey == 1) {
        hook.setMode(0);
        return;
    }
    hook.setMode(2);
    for (int32_t code = 113; code <= 124; ++code) hook.clearKey(code);
    hook.setKey(functionKey + 111);
}

} // namespace tw
