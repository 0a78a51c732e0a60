// Plays the alert sound twice through the Linux sound service and ends, for
// the sound tests: whatever the sound set-up, it prints nothing of its own and
// ends normally.
#include "platform/linux/LinuxSound.h"

int main() {
    tw::LinuxSound sound;
    sound.playAlert();
    sound.playAlert();
    return 0;
}
