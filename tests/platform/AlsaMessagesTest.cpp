// ALSA's messages while a sound device opens go to the log, not the terminal: held during the
// opening (the last one handed to the caller), logged as errors afterwards. Driven through the
// real libasound by opening a device that does not exist.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/AlsaMessages.h"
#include "platform/loop/Log.h"

using namespace Platform;

namespace {

// snd_pcm_open on a device name ALSA's configuration does not know: ALSA reports it through its
// error handler, then fails.
void OpenMissingDevice() {
    using Open = int (*)(void**, const char*, int, int);
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    const auto open = reinterpret_cast<Open>(dlsym(library, "snd_pcm_open"));
    ASSERT_NE(open, nullptr);
    void* pcm = nullptr;
    EXPECT_LT(open(&pcm, "marlowen_no_such_device", 0, 0), 0);
    dlclose(library);
}

TEST(AlsaMessagesTest, HeldWhileADeviceOpensThenLoggedAsErrors) {
    if (!AlsaMessages::BeginOpening()) GTEST_SKIP() << "no ALSA here";
    LogCapture log;
    testing::internal::CaptureStderr();
    OpenMissingDevice();
    const std::string last = AlsaMessages::EndOpening();
    std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_EQ(terminal, "") << "nothing of ALSA's on the terminal";
    EXPECT_TRUE(log.Lines().empty()) << "held while opening";
    EXPECT_NE(last.find("Unknown PCM marlowen_no_such_device"), std::string::npos) << last;
    EXPECT_EQ(last.rfind("pcm.c:", 0), 0u) << last;
    EXPECT_EQ(AlsaMessages::EndOpening(), "") << "handed over once";

    Log::SetEchoToStderr(false);
    testing::internal::CaptureStderr();
    OpenMissingDevice();
    terminal = testing::internal::GetCapturedStderr();
    Log::SetEchoToStderr(true);
    EXPECT_EQ(terminal, "");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.Lines()[0].text.rfind("ALSA: pcm.c:", 0), 0u) << log.Lines()[0].text;
    EXPECT_NE(log.Lines()[0].text.find("Unknown PCM marlowen_no_such_device"), std::string::npos);
}

}  // namespace
