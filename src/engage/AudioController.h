#pragma once
// Every sound of the game is a short effect played through this one controller, so muting it
// silences the whole game. Screens call it through `instance`; the clips and the player are scene
// values.
#include <vector>

#include "platform/audio/SoundClip.h"
#include "platform/scene/Behaviour.h"

namespace Platform {
class SoundPlayer;
}

class AudioController : public Platform::Behaviour {
  public:
    AudioController() = default;
    AudioController(const AudioController&) = delete;
    ~AudioController() override;

    // The controller of the scene, set when its object is created; null before and after.
    static AudioController* instance;

    // Not owned: the host's player (or a recorder in tests), set by the scene.
    Platform::SoundPlayer* audioSource = nullptr;
    Platform::SoundClip coinAdded;
    Platform::SoundClip correctAnswer;
    Platform::SoundClip inCorrectAnswer;
    Platform::SoundClip packComplete;
    Platform::SoundClip partWordComplete;
    Platform::SoundClip tapBox;
    Platform::SoundClip tapLetter;
    Platform::SoundClip tapResetLetter;
    Platform::SoundClip tapOpen;
    Platform::SoundClip tapClose;
    Platform::SoundClip sideOpen;
    Platform::SoundClip sideClose;
    // The beats of a coin counting animation, lowest first.
    std::vector<Platform::SoundClip> coinsAdd;

    void Awake() override;
    void OnDestroy() override;

    // Plays on top of whatever already plays; nothing is queued or cut short.
    void PlaySoundEffect(const Platform::SoundClip& clip);
    // true mutes every effect, false lets them sound.
    void EnableSounds(bool value);

    void TapOpenSound();
    void TapCloseSound();
    void SideOpenSound();
    void SideCloseSound();
    void TapLetterSound();
    void TapResetLetterSound();
    void TapBoxSound();
    void CorrectAnswerSound();
    void WrongAnswerSound();
    void PartWordCompleteSound();
    void PackCompleteSound();
    void CoinAddSound();
    // A beat outside `coinsAdd` is logged and skipped rather than read past the array.
    void AddCoinsBeatSound(int index);
};
