/*
 * Plays nothing: Load caches a clip with a null chunk per path, and Play records names while the
 * player is unmuted.
 */
#include "platform/audio/NullSoundPlayer.h"

namespace Platform {

SoundClip NullSoundPlayer::Load(const std::filesystem::path& path) {
    auto it = clips_.find(path);
    if (it != clips_.end()) return it->second;
    return clips_.emplace(path, SoundClip(path.filename().string(), nullptr)).first->second;
}

void NullSoundPlayer::Play(const SoundClip& clip) {
    if (clip && !muted_) played_.push_back(clip.name());
}

}  // namespace Platform
