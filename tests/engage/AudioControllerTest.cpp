// Every effect operation plays its own clip on the shared player, overlapping, and muting silences
// all of them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engage/AudioController.h"
#include "platform/audio/NullSoundPlayer.h"
#include "platform/scene/Scene.h"
#include "platform/store/Files.h"
#include "support/GameTest.h"

namespace {

// The controller plays on a NullSoundPlayer, which makes no sound but lists the names of the clips
// played. Each clip is loaded under a name of its own, so the list tells which field of the
// controller an operation used.
class AudioControllerTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        scene_ = std::make_unique<Platform::Scene>(loop());
        audio_ = &scene_->CreateObject("AudioController").AddComponent<AudioController>();
        // The controller gets only the address of player_, so the player must outlive it. TearDown
        // destroys the scene first, and player_ is also declared before scene_.
        audio_->audioSource = &player_;
        // The pairs hold pointers to the controller's fields, so the assignment in the loop fills
        // the fields themselves and not copies.
        for (auto [clip, name] : std::vector<std::pair<Platform::SoundClip*, const char*>>{
                 {&audio_->coinAdded, "coin_added.wav"},
                 {&audio_->correctAnswer, "correct_answer.wav"},
                 {&audio_->inCorrectAnswer, "incorrect_answer.wav"},
                 {&audio_->packComplete, "pack_complete.wav"},
                 {&audio_->partWordComplete, "part_word_complete.wav"},
                 {&audio_->tapBox, "tap_box.wav"},
                 {&audio_->tapLetter, "tap_letter.wav"},
                 {&audio_->tapResetLetter, "tap_reset_letter.wav"},
                 {&audio_->tapOpen, "tap_open.wav"},
                 {&audio_->tapClose, "tap_close.wav"},
                 {&audio_->sideOpen, "side_open.wav"},
                 {&audio_->sideClose, "side_close.wav"}}) {
            *clip = player_.Load(name);
        }
        // Five beats give the valid indexes 0 to 4; the range test below relies on this count,
        // both in its indexes and in the message it expects.
        for (int i = 0; i < 5; ++i)
            audio_->coinsAdd.push_back(player_.Load("coin_beat_" + std::to_string(i) + ".wav"));
    }
    void TearDown() override {
        scene_.reset();
        GameTest::TearDown();
    }

    Platform::NullSoundPlayer player_;
    std::unique_ptr<Platform::Scene> scene_;
    AudioController* audio_ = nullptr;
};

TEST_F(AudioControllerTest, TheControllerIsTheInstanceOnceItsObjectExists) {
    EXPECT_EQ(AudioController::instance, audio_);
}

TEST_F(AudioControllerTest, EachEffectPlaysItsOwnClip) {
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"tap_open.wav", [&] { audio_->TapOpenSound(); }},
        {"tap_close.wav", [&] { audio_->TapCloseSound(); }},
        {"side_open.wav", [&] { audio_->SideOpenSound(); }},
        {"side_close.wav", [&] { audio_->SideCloseSound(); }},
        {"tap_letter.wav", [&] { audio_->TapLetterSound(); }},
        {"tap_reset_letter.wav", [&] { audio_->TapResetLetterSound(); }},
        {"tap_box.wav", [&] { audio_->TapBoxSound(); }},
        {"correct_answer.wav", [&] { audio_->CorrectAnswerSound(); }},
        {"incorrect_answer.wav", [&] { audio_->WrongAnswerSound(); }},
        {"part_word_complete.wav", [&] { audio_->PartWordCompleteSound(); }},
        {"pack_complete.wav", [&] { audio_->PackCompleteSound(); }},
        {"coin_added.wav", [&] { audio_->CoinAddSound(); }},
        {"coin_beat_0.wav", [&] { audio_->AddCoinsBeatSound(0); }},
        {"coin_beat_4.wav", [&] { audio_->AddCoinsBeatSound(4); }},
    };
    // The list is emptied before each operation and compared whole after it, so an operation that
    // plays a second clip fails as surely as one that plays the wrong one. For the coin beats, the
    // first and last index are tried.
    for (const auto& [clip, play] : cases) {
        player_.ClearPlayed();
        play();
        EXPECT_EQ(player_.played(), std::vector<std::string>{clip}) << clip;
    }
}

TEST_F(AudioControllerTest, TwoTapsInOneFrameOverlapAndMutingSilencesEveryEffect) {
    audio_->TapLetterSound();
    audio_->TapLetterSound();
    EXPECT_EQ(player_.played(), (std::vector<std::string>{"tap_letter.wav", "tap_letter.wav"}));
    player_.ClearPlayed();
    // The argument is the mute state: true silences the player and false lets it sound again,
    // whatever the method's name suggests.
    audio_->EnableSounds(true);
    EXPECT_TRUE(player_.IsMuted());
    audio_->CorrectAnswerSound();
    audio_->AddCoinsBeatSound(2);
    EXPECT_TRUE(player_.played().empty());
    audio_->EnableSounds(false);
    // The list was empty after the muted calls, and only this clip is in it afterwards, so effects
    // asked for while muted are dropped and not played later.
    audio_->CorrectAnswerSound();
    EXPECT_EQ(player_.played(), std::vector<std::string>{"correct_answer.wav"});
}

TEST_F(AudioControllerTest, ACoinBeatOutsideTheBeatsIsReportedNotPlayed) {
    // The nearest indexes outside 0 to 4 on either side. The log is cleared for each, so the
    // message for -1 cannot stand in for the one for 5.
    for (int index : {-1, 5}) {
        log_->Clear();
        audio_->AddCoinsBeatSound(index);
        EXPECT_TRUE(player_.played().empty()) << index;
        EXPECT_TRUE(
            log_->Contains("AddCoinsBeatSound: no coin beat " + std::to_string(index) + " of 5"))
            << index;
    }
}

TEST_F(AudioControllerTest, WithoutAPlayerNothingHappens) {
    audio_->audioSource = nullptr;
    audio_->TapOpenSound();
    // With no player set there is nothing to mute. The fixture's player_ still exists, and the
    // checks below show that it was left untouched.
    audio_->EnableSounds(true);
    EXPECT_TRUE(player_.played().empty());
    EXPECT_FALSE(player_.IsMuted());
}

TEST_F(AudioControllerTest, EveryClipOfTheGameIsInTheAssets) {
    for (const char* name : {"coin_added", "correct_answer", "incorrect_answer", "pack_complete",
                             "part_word_complete", "tap_box", "tap_letter", "tap_reset_letter",
                             "tap_open", "tap_close", "side_open", "side_close", "coin_beat_0",
                             "coin_beat_1", "coin_beat_2", "coin_beat_3", "coin_beat_4"}) {
        // The clips are read from the source tree, so this checks the asset files themselves and
        // not the player's loading of them.
        const auto path = SourceDir() / "assets" / "sounds" / (std::string(name) + ".wav");
        const auto bytes = Platform::Files::ReadAll(path);
        ASSERT_TRUE(bytes) << path;
        // A WAV file starts with "RIFF", then a four-byte size, then "WAVE" at offset 8. The
        // header alone usually takes 44 bytes, so the size check below rules out a file with
        // hardly any samples.
        EXPECT_EQ(bytes->substr(0, 4), "RIFF") << name;
        EXPECT_EQ(bytes->substr(8, 4), "WAVE") << name;
        EXPECT_GT(bytes->size(), 2000u) << name << " holds a sound";
    }
}

}  // namespace
