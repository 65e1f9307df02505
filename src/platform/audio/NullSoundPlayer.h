#pragma once
// A sound player without sound: it records the name of every clip that would have been heard
// (nothing while muted), for headless runs and tests.
#include <map>
#include <string>
#include <vector>

#include "platform/audio/SoundPlayer.h"

namespace Platform {

class NullSoundPlayer final : public SoundPlayer {
  public:
    // No file is read: a clip is its file name.
    SoundClip Load(const std::filesystem::path& path) override;
    void Play(const SoundClip& clip) override;
    void SetMute(bool muted) override { muted_ = muted; }
    bool IsMuted() const override { return muted_; }

    const std::vector<std::string>& played() const { return played_; }
    void ClearPlayed() { played_.clear(); }

  private:
    bool muted_ = false;
    std::vector<std::string> played_;
    std::map<std::filesystem::path, SoundClip> clips_;
};

}  // namespace Platform
