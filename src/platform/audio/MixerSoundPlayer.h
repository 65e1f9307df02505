#pragma once
// The sound player on SDL_mixer: every effect gets a free channel of its own, so effects started
// in the same frame all sound; when every channel is busy more are opened, so no effect already
// sounding is cut off. Past MaxChannels the new effect is the one left out.
#include <map>
#include <memory>
#include <string>

#include "platform/audio/SoundPlayer.h"

namespace Platform {

class MixerSoundPlayer final : public SoundPlayer {
    struct Key {
        explicit Key() = default;
    };

  public:
    static constexpr int Channels = 16;
    static constexpr int MaxChannels = 128;

    // Null, with the reason in *error, when the audio device cannot be opened.
    static std::unique_ptr<MixerSoundPlayer> TryOpen(std::string* error);
    explicit MixerSoundPlayer(Key) {}
    ~MixerSoundPlayer() override;

    SoundClip Load(const std::filesystem::path& path) override;
    void Play(const SoundClip& clip) override;
    void SetMute(bool muted) override;
    bool IsMuted() const override { return muted_; }

    int playingCount() const;

  private:
    bool muted_ = false;
    std::map<std::filesystem::path, SoundClip> clips_;
};

}  // namespace Platform
