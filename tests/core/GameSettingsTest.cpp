#include <gtest/gtest.h>

#include "core/GameSettings.h"
#include "platform/Files.h"
#include "support/GameTest.h"

using QuizCore::GameSettings;

namespace {

class GameSettingsTest : public Testing::GameTest {};

TEST_F(GameSettingsTest, FirstStartWritesTheDefaultsAndReadsThemBack) {
    const auto path = (dataDir() / "marlowen.json").string();
    GameSettings first;
    ASSERT_TRUE(first.LoadOrCreate(path));
    auto text = Platform::Files::ReadAll(path);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"serverBaseUrl\": \"http://127.0.0.1:8080/brennick_admin/api_v1_0/\""),
              std::string::npos);
    ASSERT_TRUE(Platform::Files::WriteAtomic(
        path, R"({"serverBaseUrl":"https://quiz.example/brennick_admin/api_v1_0/","unknown":1})"));
    GameSettings second;
    ASSERT_TRUE(second.LoadOrCreate(path));
    EXPECT_EQ(second.serverBaseUrl, "https://quiz.example/brennick_admin/api_v1_0/");
    EXPECT_EQ(second.probeUrl, GameSettings{}.probeUrl) << "missing keys keep their defaults";
}

TEST_F(GameSettingsTest, DamagedFileIsKeptAsideAndReplaced) {
    const auto path = (dataDir() / "marlowen.json").string();
    ASSERT_TRUE(Platform::Files::WriteAtomic(path, "{not json"));
    GameSettings s;
    ASSERT_TRUE(s.LoadOrCreate(path));
    EXPECT_EQ(*Platform::Files::ReadAll(path + ".broken"), "{not json");
    EXPECT_TRUE(GameSettings{}.FromJson(*Platform::Files::ReadAll(path)));
}

TEST_F(GameSettingsTest, ServerOverride) {
    struct Case {
        const char* arg;
        const char* base;
        const char* probe;
    } cases[] = {
        {"http://127.0.0.1:9000", "http://127.0.0.1:9000/brennick_admin/api_v1_0/",
         "http://127.0.0.1:9000/probe.html"},
        {"http://10.0.2.2:8080/brennick_admin/api_v1_0",
         "http://10.0.2.2:8080/brennick_admin/api_v1_0/", "http://10.0.2.2:8080/probe.html"},
    };
    for (const Case& c : cases) {
        GameSettings s;
        auto rest = s.ApplyCommandLine({"--headless", "--server", c.arg, "--x"});
        EXPECT_EQ(s.serverBaseUrl, c.base) << c.arg;
        EXPECT_EQ(s.probeUrl, c.probe) << c.arg;
        EXPECT_EQ(rest, (std::vector<std::string>{"--headless", "--x"})) << c.arg;
    }
}

}  // namespace
