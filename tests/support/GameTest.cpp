#include "support/GameTest.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/Files.h"
#include "platform/Prefs.h"
#include "platform/StaticState.h"

namespace Testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "marlowen-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path GameTest::SourceDir() {
    if (const char* dir = std::getenv("MARLOWEN_SOURCE_DIR")) return dir;
    return std::filesystem::current_path();
}

void GameTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "marlowen-data-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dataDir_ = pattern;
    Platform::Log::SetEchoToStderr(std::getenv("MARLOWEN_TEST_LOG") != nullptr);
    log_ = std::make_unique<Platform::LogCapture>();
    Platform::Files::SetDataDir(dataDir_);
    Platform::Files::SetAssetsDir(SourceDir() / "assets");
    ASSERT_TRUE(Platform::Prefs::Open((dataDir_ / "prefs.db").string()));
    loop_ = std::make_unique<Platform::Loop>(Platform::ClockKind::Virtual, 60);
    Platform::StaticState::ResetAll();
}

void GameTest::TearDown() {
    Platform::StaticState::ResetAll();
    loop_.reset();
    Platform::Prefs::Close();
    log_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

}  // namespace Testing
