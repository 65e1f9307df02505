#pragma once
// A loaded sound effect, shared by handle. An empty clip (a failed load) plays nothing.
#include <memory>
#include <string>

struct Mix_Chunk;

namespace Platform {

class SoundClip {
  public:
    SoundClip() = default;
    SoundClip(std::string name, Mix_Chunk* chunk);  // takes the chunk (may be null)

    // The file name without directories, as recorders report it.
    const std::string& name() const;
    Mix_Chunk* chunk() const;
    bool empty() const { return !data_; }
    explicit operator bool() const { return static_cast<bool>(data_); }
    friend bool operator==(const SoundClip& a, const SoundClip& b) { return a.data_ == b.data_; }

  private:
    struct Data;
    std::shared_ptr<const Data> data_;
};

}  // namespace Platform
