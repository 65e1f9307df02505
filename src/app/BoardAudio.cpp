/*
 * Creates the audio controller in the given scene, hands it the player and fills its clips from
 * the WAV files in the assets' sounds folder.
 */
#include "app/BoardAudio.h"

#include <string>

#include "engage/AudioController.h"
#include "platform/audio/SoundPlayer.h"
#include "platform/scene/Scene.h"
#include "platform/store/Files.h"

namespace App {

AudioController& BoardAudio::Build(Platform::Scene& scene, Platform::SoundPlayer& player) {
    Platform::Scene::BuildScope build(scene);
    auto& audio = scene.CreateObject("AudioController").AddComponent<AudioController>();
    // The controller keeps only a pointer to the player, so the player must stay alive as long as
    // the controller uses it.
    audio.audioSource = &player;
    const auto clip = [&](const std::string& name) {
        return player.Load(Platform::Files::AssetsDir() / "sounds" / (name + ".wav"));
    };
    audio.coinAdded = clip("coin_added");
    audio.correctAnswer = clip("correct_answer");
    audio.inCorrectAnswer = clip("incorrect_answer");
    audio.packComplete = clip("pack_complete");
    audio.partWordComplete = clip("part_word_complete");
    audio.tapBox = clip("tap_box");
    audio.tapLetter = clip("tap_letter");
    audio.tapResetLetter = clip("tap_reset_letter");
    audio.tapOpen = clip("tap_open");
    audio.tapClose = clip("tap_close");
    audio.sideOpen = clip("side_open");
    audio.sideClose = clip("side_close");
    // Beats are appended in file order, so index 0 holds coin_beat_0.wav and the files must be
    // numbered from 0 to CoinBeats - 1.
    for (int i = 0; i < CoinBeats; ++i)
        audio.coinsAdd.push_back(clip("coin_beat_" + std::to_string(i)));
    return audio;
}

}  // namespace App
