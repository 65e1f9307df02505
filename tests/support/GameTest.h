#pragma once
// The base fixture of every game test: a fresh data directory, a fresh virtual frame loop, a fresh
// preference store and every static record back at its initial value, so no case depends on
// another.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "support/TempDir.h"

namespace Testing {

class GameTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    Platform::Loop& loop() { return *loop_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    // The repo's read-only assets directory.
    static std::filesystem::path SourceDir();

    std::unique_ptr<Platform::Loop> loop_;
    std::unique_ptr<TempDir> dataTemp_;
    std::filesystem::path dataDir_;
    std::unique_ptr<Platform::LogCapture> log_;
};

}  // namespace Testing
