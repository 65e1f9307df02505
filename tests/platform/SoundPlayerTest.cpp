#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/MixerSoundPlayer.h"
#include "platform/audio/NullSoundPlayer.h"
#include "platform/store/Files.h"
#include "support/GameTest.h"

using namespace Platform;

namespace {

// A mono 16-bit WAV of a short tone.
std::string ToneWav(double seconds) {
    const int rate = 22050;
    const int samples = static_cast<int>(rate * seconds);
    std::string data;
    for (int i = 0; i < samples; ++i) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(i * 2 * 3.14159265 * 440 / rate));
        // WAV samples are little-endian, so the low byte goes first.
        data.push_back(static_cast<char>(v & 0xFF));
        data.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    const auto le32 = [](std::uint32_t v) {
        // Braces build the string from the listed characters, so zero bytes, as in le16(1), are
        // kept.
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    const auto le16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    // 36 counts the header bytes after the size field: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data chunk's head. One second is 22050 samples, or 44100 data bytes, giving a RIFF size
    // of 44136.
    return "RIFF" + le32(36 + static_cast<std::uint32_t>(data.size())) + "WAVE" + "fmt " +
           le32(16) + le16(1) + le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16) +
           "data" + le32(static_cast<std::uint32_t>(data.size())) + data;
}

class SoundPlayerTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // The final 0 keeps a driver that is already set.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
};

TEST_F(SoundPlayerTest, NullPlayerRecordsWhatWouldBeHeard) {
    NullSoundPlayer player;
    const SoundClip tap = player.Load("assets/sounds/tapLetter.wav");
    const SoundClip coin = player.Load("assets/sounds/coin.ogg");
    EXPECT_EQ(player.Load("assets/sounds/tapLetter.wav"), tap) << "one clip per path";
    player.Play(tap);
    player.Play(tap);
    player.Play(coin);
    player.SetMute(true);
    player.Play(coin);
    player.SetMute(false);
    // An empty clip is accepted and leaves no entry, just like the play made while muted.
    player.Play(SoundClip{});
    EXPECT_EQ(player.played(),
              (std::vector<std::string>{"tapLetter.wav", "tapLetter.wav", "coin.ogg"}));
}

TEST_F(SoundPlayerTest, MixerPlaysTwoCopiesOfOneClipAtOnce) {
    std::string error;
    auto mixer = MixerSoundPlayer::TryOpen(&error);
    ASSERT_TRUE(mixer) << error;
    const auto path = dataDir() / "tap.wav";
    ASSERT_TRUE(Files::WriteAtomic(path, ToneWav(1.0)));
    const SoundClip tap = mixer->Load(path);
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap.name(), "tap.wav");
    EXPECT_EQ(mixer->Load(path), tap) << "cached";
    // Two taps in one frame.
    mixer->Play(tap);
    mixer->Play(tap);
    EXPECT_EQ(mixer->playingCount(), 2);
    // Busier than the first channels: more are opened, and nothing already sounding is cut off.
    for (int i = 0; i < MixerSoundPlayer::Channels + 4; ++i) mixer->Play(tap);
    EXPECT_EQ(mixer->playingCount(), MixerSoundPlayer::Channels + 6);
    // At the ceiling a new effect is the one left out, never one already sounding.
    for (int i = 0; i < MixerSoundPlayer::MaxChannels; ++i) mixer->Play(tap);
    EXPECT_EQ(mixer->playingCount(), MixerSoundPlayer::MaxChannels);
    mixer->SetMute(true);
    EXPECT_TRUE(mixer->IsMuted());

    EXPECT_FALSE(mixer->Load(dataDir() / "missing.wav"));
    ASSERT_FALSE(log_->Lines().empty());
    EXPECT_EQ(log_->Lines().back().level, LogLevel::Error);
    EXPECT_NE(log_->Lines().back().text.find("missing.wav"), std::string::npos);
}

// No device: one line in the log says so, and nothing of the sound library's own reaches the
// terminal (ALSA, looking for a device that is not there, prints a screenful by itself).
TEST_F(SoundPlayerTest, MissingAudioDeviceFallsBackToTheRecorderWithOneLogLine) {
    struct Case {
        const char* driver;
        const char* device;  // AUDIODEV, or null
        const char* said;    // in the log line
    };
    const Case cases[] = {
        {"no-such-driver", nullptr, "no audio device"},
        {"alsa", "marlowen_no_such_device", "Unknown PCM marlowen_no_such_device"},
    };
    const auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    const std::string driver = saved("SDL_AUDIODRIVER");
    const std::string device = saved("AUDIODEV");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        log_->Clear();
        // The driver is read when audio starts, so start it again under the case's name.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        if (c.device) setenv("AUDIODEV", c.device, 1);
        testing::internal::CaptureStderr();
        auto player = SoundPlayer::Open(true);
        const std::string terminal = testing::internal::GetCapturedStderr();
        setenv("SDL_AUDIODRIVER", driver.empty() ? "dummy" : driver.c_str(), 1);
        if (device.empty()) {
            unsetenv("AUDIODEV");
        } else {
            setenv("AUDIODEV", device.c_str(), 1);
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ASSERT_NE(dynamic_cast<NullSoundPlayer*>(player.get()), nullptr);
        EXPECT_EQ(terminal, "");
        ASSERT_EQ(log_->Lines().size(), 1u);
        const std::string& line = log_->Lines()[0].text;
        EXPECT_EQ(line.rfind("no audio device", 0), 0u) << line;
        EXPECT_NE(line.find(c.said), std::string::npos) << line;
    }

    EXPECT_NE(dynamic_cast<NullSoundPlayer*>(SoundPlayer::Open(false).get()), nullptr);
    EXPECT_EQ(log_->Lines().size(), 1u) << "asked for no device: nothing to report";
}

}  // namespace
