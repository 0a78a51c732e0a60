#include "platform/linux/LinuxSound.h"

#include <canberra.h>

namespace tw {

LinuxSound::~LinuxSound() {
    if (context_) ca_context_destroy(context_);
}

void LinuxSound::playAlert() {
    if (!context_) {
        if (ca_context_create(&context_) != CA_SUCCESS) {
            context_ = nullptr;
            return;
        }
        ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Tarnwick Contacts",
                                CA_PROP_APPLICATION_ID, "tarnwick-contacts", nullptr);
    }
    // libcanberra opens the sound device anew for each sound, so a device
    // that appears later is used from then on.
    ca_context_play(context_, 0, CA_PROP_EVENT_ID, "dialog-information", CA_PROP_EVENT_DESCRIPTION,
                    "Alert", nullptr);
}

} // namespace tw
