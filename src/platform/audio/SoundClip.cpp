/*
 * Clips are handles to one shared, immutable record that frees its mixer chunk when the last
 * handle goes; a clip without a record answers with an empty name and a null chunk.
 */
#include "platform/audio/SoundClip.h"

#include <SDL_mixer.h>

namespace Platform {

struct SoundClip::Data {
    std::string name;
    Mix_Chunk* chunk;
    Data(std::string n, Mix_Chunk* c) : name(std::move(n)), chunk(c) {}
    ~Data() {
        if (chunk) Mix_FreeChunk(chunk);
    }
    // A copied record would free the same chunk twice.
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
};

SoundClip::SoundClip(std::string name, Mix_Chunk* chunk)
    : data_(std::make_shared<const Data>(std::move(name), chunk)) {}

const std::string& SoundClip::name() const {
    static const std::string none;
    return data_ ? data_->name : none;
}

Mix_Chunk* SoundClip::chunk() const {
    return data_ ? data_->chunk : nullptr;
}

}  // namespace Platform
