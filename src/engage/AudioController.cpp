/*
 * Plays the game's sound clips through one player. Each named method hands its own clip to
 * PlaySoundEffect, which checks audioSource, so a scene without a player stays silent. Awake
 * claims the shared instance pointer, and OnDestroy and the destructor release it.
 */
#include "engage/AudioController.h"

#include <string>

#include "platform/audio/SoundPlayer.h"
#include "platform/loop/Log.h"
#include "platform/loop/StaticState.h"

AudioController* AudioController::instance = nullptr;

namespace {
// Registers the step that nulls the pointer when static state is reset.
const Platform::StaticState::Reset registered{[] { AudioController::instance = nullptr; }};
}  // namespace

AudioController::~AudioController() {
    Platform::StaticState::Release(instance, this);
}

void AudioController::Awake() {
    Platform::StaticState::Claim(instance, this);
}

void AudioController::OnDestroy() {
    Platform::StaticState::Release(instance, this);
}

void AudioController::PlaySoundEffect(const Platform::SoundClip& clip) {
    if (audioSource) audioSource->Play(clip);
}

// The value goes straight to SetMute, so true means silence despite the method's name. With no
// player set, the choice is not remembered for one set later.
void AudioController::EnableSounds(bool value) {
    if (audioSource) audioSource->SetMute(value);
}

void AudioController::TapOpenSound() {
    PlaySoundEffect(tapOpen);
}
void AudioController::TapCloseSound() {
    PlaySoundEffect(tapClose);
}
void AudioController::SideOpenSound() {
    PlaySoundEffect(sideOpen);
}
void AudioController::SideCloseSound() {
    PlaySoundEffect(sideClose);
}
void AudioController::TapLetterSound() {
    PlaySoundEffect(tapLetter);
}
void AudioController::TapResetLetterSound() {
    PlaySoundEffect(tapResetLetter);
}
void AudioController::TapBoxSound() {
    PlaySoundEffect(tapBox);
}
void AudioController::CorrectAnswerSound() {
    PlaySoundEffect(correctAnswer);
}
void AudioController::WrongAnswerSound() {
    PlaySoundEffect(inCorrectAnswer);
}
void AudioController::PartWordCompleteSound() {
    PlaySoundEffect(partWordComplete);
}
void AudioController::PackCompleteSound() {
    PlaySoundEffect(packComplete);
}
void AudioController::CoinAddSound() {
    PlaySoundEffect(coinAdded);
}

void AudioController::AddCoinsBeatSound(int index) {
    // With 5 beats, 0 to 4 play while -1 and 5 are logged; an empty list refuses every index.
    if (index < 0 || static_cast<std::size_t>(index) >= coinsAdd.size()) {
        Platform::Log::Error("AddCoinsBeatSound: no coin beat " + std::to_string(index) + " of " +
                             std::to_string(coinsAdd.size()));
        return;
    }
    PlaySoundEffect(coinsAdd[static_cast<std::size_t>(index)]);
}
