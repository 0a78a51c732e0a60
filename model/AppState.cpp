/*
 * One AppState for the whole run; ResetAppState puts back its defaults.
 */
#include "model/AppState.h"

namespace tw {

namespace {
AppState g_app;
}

AppState& app() {
    return g_app;
}

void ResetAppState() {
    g_app = AppState();
}

} // namespace tw
