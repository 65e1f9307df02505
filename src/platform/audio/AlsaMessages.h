#pragma once
// ALSA, the sound library under SDL on Linux, prints lines of its own on the terminal while SDL
// looks for a sound device: a screen of them on a machine that has none. This sends them to the
// log instead. While a device is being opened they are held, and the last one of the opening
// thread goes with the open's own outcome (a failed open is logged by its caller); after that,
// each is logged as an error, since a device that fails during play is worth knowing about.
// Where ALSA is not there, nothing changes.
#include <string>

namespace Platform {

class AlsaMessages {
  public:
    // From now on ALSA's messages come here and are held. False when ALSA is not loaded here.
    static bool BeginOpening();
    // The opening has ended: returns the last message held from the thread that began it (empty
    // when none came); those that come later are logged as errors.
    static std::string EndOpening();
};

}  // namespace Platform
