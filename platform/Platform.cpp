#include "platform/Platform.h"

#include <cstdlib>

namespace tw {

namespace {
Services g_services;
}

Services& services() {
    return g_services;
}

void installServices(const Services& s) {
    g_services = s;
}

void PlayAlertSound() {
    if (g_services.sound) g_services.sound->playAlert();
}

void EndProgram(int code) {
    g_services.life->endProgram(code);
    std::abort(); // not reached: endProgram never returns
}

} // namespace tw
