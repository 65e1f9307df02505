#include "platform/audio/MixerSoundPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <string>

#include "platform/audio/AlsaMessages.h"
#include "platform/audio/NullSoundPlayer.h"
#include "platform/loop/Log.h"

namespace Platform {

std::unique_ptr<MixerSoundPlayer> MixerSoundPlayer::TryOpen(std::string* error) {
    Mix_Init(MIX_INIT_OGG);
    // What ALSA says while SDL looks for a device is no error of the game's: the open's outcome
    // tells, with ALSA's last word when it failed.
    AlsaMessages::BeginOpening();
    const bool opened = Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
    std::string failure;
    if (!opened) {
        failure = Mix_GetError();
        // Left running, SDL's audio would go on looking for a device (ALSA saying each time
        // that there is none; its search in the background also ends here).
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    const std::string alsa = AlsaMessages::EndOpening();
    if (!opened) {
        if (error) *error = failure + (alsa.empty() ? "" : "; ALSA: " + alsa);
        return nullptr;
    }
    Mix_AllocateChannels(Channels);
    Mix_Volume(-1, MIX_MAX_VOLUME);
    return std::make_unique<MixerSoundPlayer>(Key{});
}

MixerSoundPlayer::~MixerSoundPlayer() {
    Mix_HaltChannel(-1);
    clips_.clear();
    Mix_CloseAudio();
}

SoundClip MixerSoundPlayer::Load(const std::filesystem::path& path) {
    auto it = clips_.find(path);
    if (it != clips_.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(path.string().c_str());
    if (!chunk) {
        Log::Error("sound " + path.string() + " cannot be loaded: " + Mix_GetError());
        return {};
    }
    return clips_.emplace(path, SoundClip(path.filename().string(), chunk)).first->second;
}

void MixerSoundPlayer::Play(const SoundClip& clip) {
    if (!clip.chunk()) return;
    if (Mix_PlayChannel(-1, clip.chunk(), 0) >= 0) return;
    // Growing keeps the channels that play (SDL_mixer only halts channels it drops).
    const int open = Mix_AllocateChannels(-1);
    if (open < MaxChannels) {
        const int grown = Mix_AllocateChannels(std::min(open + Channels, MaxChannels));
        // Muting is a per-channel volume, so the new channels take the player's.
        Mix_Volume(-1, muted_ ? 0 : MIX_MAX_VOLUME);
        if (grown > open && Mix_PlayChannel(open, clip.chunk(), 0) >= 0) return;
    }
    Log::Info("every sound channel is busy; " + clip.name() + " is left out");
}

void MixerSoundPlayer::SetMute(bool muted) {
    muted_ = muted;
    Mix_Volume(-1, muted ? 0 : MIX_MAX_VOLUME);
}

int MixerSoundPlayer::playingCount() const {
    return Mix_Playing(-1);
}

std::unique_ptr<SoundPlayer> SoundPlayer::Open(bool useDevice) {
    if (!useDevice) return std::make_unique<NullSoundPlayer>();
    std::string error;
    if (auto mixer = MixerSoundPlayer::TryOpen(&error)) return mixer;
    Log::Info("no audio device (" + error + "); sound is off");
    return std::make_unique<NullSoundPlayer>();
}

}  // namespace Platform
