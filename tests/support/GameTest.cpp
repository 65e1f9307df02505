/*
 * Builds the surroundings of one test and takes them down in exactly the reverse order, so that
 * nothing is released while a later part still stands on it.
 */
#include "support/GameTest.h"

#include <cstdlib>

#include "platform/loop/StaticState.h"
#include "platform/store/Files.h"
#include "platform/store/Prefs.h"

namespace Testing {

std::filesystem::path GameTest::SourceDir() {
    if (const char* dir = std::getenv("MARLOWEN_SOURCE_DIR")) return dir;
    return std::filesystem::current_path();
}

void GameTest::SetUp() {
    dataTemp_ = std::make_unique<TempDir>();
    dataDir_ = dataTemp_->path();
    Platform::Log::SetEchoToStderr(std::getenv("MARLOWEN_TEST_LOG") != nullptr);
    log_ = std::make_unique<Platform::LogCapture>();
    Platform::Files::SetDataDir(dataDir_);
    Platform::Files::SetAssetsDir(SourceDir() / "assets");
    // A failure here leaves SetUp at once with no loop made; TearDown still runs and copes with
    // the null pointer.
    ASSERT_TRUE(Platform::Prefs::Open((dataDir_ / "prefs.db").string()));
    loop_ = std::make_unique<Platform::Loop>(Platform::ClockKind::Virtual, 60);
    Platform::StaticState::ResetAll();
}

void GameTest::TearDown() {
    Platform::StaticState::ResetAll();
    loop_.reset();
    Platform::Prefs::Close();
    log_.reset();
    dataTemp_.reset();
}

}  // namespace Testing
