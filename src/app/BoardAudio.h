#pragma once
// The scene values of the sound effects: the AudioController on an object of its own, with every
// clip from assets/sounds and the five coin counting beats, lowest first.
namespace Platform {
class Scene;
class SoundPlayer;
}  // namespace Platform

class AudioController;

namespace App {

class BoardAudio {
  public:
    BoardAudio() = delete;

    static constexpr int CoinBeats = 5;

    // player: the host's sound player; it must outlive the scene.
    static AudioController& Build(Platform::Scene& scene, Platform::SoundPlayer& player);
};

}  // namespace App
