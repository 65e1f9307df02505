// Events reach the local analytics service as one JSON line each, with the kind of every value
// kept.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "engage/AnalyticsController.h"
#include "engage/AnalyticsSink.h"
#include "platform/scene/Scene.h"
#include "platform/store/Files.h"
#include "support/GameTest.h"

namespace {

// Each test builds its own scene with one controller in it and then judges the result by reading
// the whole file back from dataDir(). An expectation therefore covers everything logged since the
// test began, not just the last event.
class AnalyticsControllerTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        scene_ = std::make_unique<Platform::Scene>(loop());
        analytics_ = &scene_->CreateObject("Analytics").AddComponent<AnalyticsController>();
    }
    void TearDown() override {
        // The scene was built on loop(), so it is destroyed, controller included, before the base
        // class takes down what it set up.
        scene_.reset();
        GameTest::TearDown();
    }
    std::string File() {
        return Platform::Files::ReadAll(dataDir() / "analytics.jsonl").value_or("<none>");
    }

    std::unique_ptr<Platform::Scene> scene_;
    AnalyticsController* analytics_ = nullptr;
};

TEST_F(AnalyticsControllerTest, EachOperationWritesOneLineWithItsValueKind) {
    struct Case {
        const char* name;
        std::function<void()> log;
        const char* line;
    } cases[] = {
        {"number", [&] { analytics_->LogEventCalled("Screen_Name", "GameScene_View", 1.0); },
         R"({"event":"Screen_Name","parameters":{"GameScene_View":1.0}})"},
        {"text", [&] { analytics_->LogEventCalled("Settings", "Sound_Effect", "Off"); },
         R"({"event":"Settings","parameters":{"Sound_Effect":"Off"}})"},
        {"integer",
         [&] {
             analytics_->LogEventWithParameter("Game_Play_Screen",
                                               {AnalyticsParameter("Reveal_Square", 3)});
         },
         R"({"event":"Game_Play_Screen","parameters":{"Reveal_Square":3}})"},
        {"pack", [&] { analytics_->LogEventPackages("animals", "Opened", "yes"); },
         R"({"event":"animals","parameters":{"Opened":"yes"}})"},
        {"quoted", [&] { analytics_->LogEventCalled("Pack_Buy", "say \"hi\"\n", 1.5); },
         R"({"event":"Pack_Buy","parameters":{"say \"hi\"\n":1.5}})"},
    };
    // Grows by one line per case and is compared with the whole file each time, so a case that
    // wrote two lines, or overwrote an earlier one, fails at its own name.
    std::string expected;
    for (const Case& c : cases) {
        c.log();
        expected += std::string(c.line) + "\n";
        EXPECT_EQ(File(), expected) << c.name;
    }
}

TEST_F(AnalyticsControllerTest, ParametersKeepTheirOrder) {
    analytics_->LogEventWithParameter(
        "Main_Screen",
        {AnalyticsParameter("b", 2), AnalyticsParameter("a", 1.0), AnalyticsParameter("c", "x")});
    // The names are deliberately out of alphabetical order, so a writer that sorted its keys would
    // fail here; 2 and 1.0 must also stay an integer and a decimal.
    EXPECT_EQ(File(),
              "{\"event\":\"Main_Screen\",\"parameters\":{\"b\":2,\"a\":1.0,\"c\":\"x\"}}\n");
}

// The file is kept as the log is: a line that would pass the limit starts a fresh file, whole,
// the full ones are kept as .1 to .3, and nothing older.
TEST_F(AnalyticsControllerTest, TheFileIsRotatedLikeTheLogWithNoLineSplit) {
    const auto path = dataDir() / "analytics.jsonl";
    const std::string line = AnalyticsSink::Line("Level", {}) + "\n";
    // With the one-digit round number added below, the file is MaxBytes - line.size() + 2 bytes
    // long, so the next line would end two bytes over the limit and has to go to a fresh file.
    const std::string nearlyFull(AnalyticsSink::MaxBytes - line.size() + 1, 'x');
    // One round more than is kept. With three kept, rounds 0 to 3 run, and .1 ends with round 3,
    // .2 with round 2 and .3 with round 1.
    for (int round = 0; round < AnalyticsSink::Keep + 1; ++round) {
        ASSERT_TRUE(Platform::Files::WriteAtomic(path, nearlyFull + std::to_string(round)));
        ASSERT_TRUE(AnalyticsSink::LogEvent("Level", {}));
        EXPECT_EQ(File(), line) << "round " << round << ": the line went to a fresh file";
        EXPECT_EQ(Platform::Files::ReadAll(path.string() + ".1").value_or(""),
                  nearlyFull + std::to_string(round));
    }
    // Three rounds before the last are kept, the oldest is gone.
    EXPECT_EQ(Platform::Files::ReadAll(path.string() + ".3").value_or(""),
              nearlyFull + std::to_string(AnalyticsSink::Keep - 2));
    EXPECT_FALSE(Platform::Files::Exists(path.string() + ".4"));

    // Under the limit: appended to.
    ASSERT_TRUE(AnalyticsSink::LogEvent("Level", {}));
    EXPECT_EQ(File(), line + line);
}

TEST_F(AnalyticsControllerTest, AnUnwritableFileIsReportedAndPlayGoesOn) {
    // A directory standing at the file's path makes opening it for writing fail whatever
    // permissions the tests run with.
    std::filesystem::create_directories(dataDir() / "analytics.jsonl");
    EXPECT_FALSE(
        AnalyticsSink::LogEvent("Screen_Name", {AnalyticsParameter("QuizPacks_View", 1.0)}));
    ASSERT_FALSE(log_->Lines().empty());
    EXPECT_EQ(log_->Lines().back().level, Platform::LogLevel::Error);
    analytics_->LogEventCalled("Screen_Name", "QuizPacks_View", 1.0);  // no throw, no crash
}

TEST_F(AnalyticsControllerTest, TheControllerIsTheInstanceWhileItsObjectLives) {
    EXPECT_EQ(AnalyticsController::instance, analytics_);
    scene_.reset();
    EXPECT_EQ(AnalyticsController::instance, nullptr);
}

}  // namespace
