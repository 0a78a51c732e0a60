// The alert sound on Linux: the sound theme's "dialog-information" event,
// played through libcanberra.
#pragma once

#include "platform/Platform.h"

namespace tw {

class LinuxSound : public Sound {
  public:
    // Starts the sound and returns; libcanberra plays it on a thread of its
    // own. No sound device, no theme, no sound file: no sound, nothing said.
    void playAlert() override;
};

} // namespace tw
