#include "platform/linux/LinuxSound.h"

#include <canberra.h>

namespace tw {

namespace {

// One context for the whole run, never destroyed: destroying it unloads the
// sound driver while its thread may still be playing the last sound, which
// crashes now and then. The system takes it back when the program ends.
ca_context* Context() {
    static ca_context* const context = [] {
        ca_context* c = nullptr;
        if (ca_context_create(&c) != CA_SUCCESS) return static_cast<ca_context*>(nullptr);
        ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "Tarnwick Contacts",
                                CA_PROP_APPLICATION_ID, "tarnwick-contacts", nullptr);
        return c;
    }();
    return context;
}

} // namespace

void LinuxSound::playAlert() {
    // libcanberra opens the sound device anew for each sound, so a device
    // that appears later is used from then on.
    if (ca_context* c = Context())
        ca_context_play(c, 0, CA_PROP_EVENT_ID, "dialog-information", CA_PROP_EVENT_DESCRIPTION,
                        "Alert", nullptr);
}

} // namespace tw
