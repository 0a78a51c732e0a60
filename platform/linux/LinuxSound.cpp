#include "platform/linux/LinuxSound.h"

#include <canberra.h>

namespace tw {

namespace {

// One context for the whole run, never destroyed: libcanberra plays each
// sound on a thread of its own and unloads its sound backend when a context
// is destroyed, so a sound still playing at that moment would run on in
// code that is gone. The process's end takes the context with it.
ca_context* g_context = nullptr;

} // namespace

void LinuxSound::playAlert() {
    if (!g_context) {
        if (ca_context_create(&g_context) != CA_SUCCESS) {
            g_context = nullptr;
            return;
        }
        ca_context_change_props(g_context, CA_PROP_APPLICATION_NAME, "Tarnwick Contacts",
                                CA_PROP_APPLICATION_ID, "tarnwick-contacts", nullptr);
    }
    // libcanberra opens the sound device anew for each sound, so a device
    // that appears later is used from then on.
    ca_context_play(g_context, 0, CA_PROP_EVENT_ID, "dialog-information", CA_PROP_EVENT_DESCRIPTION,
                    "Alert", nullptr);
}

} // namespace tw
