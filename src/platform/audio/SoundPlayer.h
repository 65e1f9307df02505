#pragma once
// Plays short effects once each, overlapping whatever already plays; nothing is queued or cut
// short. Muting silences what plays and what comes after.
#include <filesystem>
#include <memory>

#include "platform/audio/SoundClip.h"

namespace Platform {

class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;

    // WAV or OGG; the same path gives the same clip. An unreadable file gives an empty clip and a
    // line in the log.
    virtual SoundClip Load(const std::filesystem::path& path) = 0;
    virtual void Play(const SoundClip& clip) = 0;
    virtual void SetMute(bool muted) = 0;
    virtual bool IsMuted() const = 0;

    // The mixer on the audio device; without a device (or with useDevice false) a NullSoundPlayer,
    // the fallback noted with one line in the log.
    static std::unique_ptr<SoundPlayer> Open(bool useDevice);
};

}  // namespace Platform
