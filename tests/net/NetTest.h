#pragma once
// The fixture of the network tests: the game fixture with the scripted transport installed, a
// fresh scene, and the deployment settings pointed at a test host that no real request can reach.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/GameSettings.h"
#include "platform/http/HttpClient.h"
#include "platform/loop/Log.h"
#include "platform/scene/Scene.h"
#include "platform/testing/HttpScriptedTransport.h"
#include "support/GameTest.h"

namespace NetTesting {

inline const std::string Base = "http://server.test/brennick_admin/api_v1_0/";
inline const std::string ProbeUrl = "http://server.test/probe.html";
inline const std::string EchoUrl = "http://server.test/ip";

using Reply = Platform::HttpScriptedTransport::Reply;

class NetTest : public Testing::GameTest {
  protected:
    // Safe to call again after TearDown, for a table of cases that each need a fresh game.
    void SetUp() override {
        GameTest::SetUp();
        net = std::make_shared<Platform::HttpScriptedTransport>();
        timedLog_.clear();
        sentFrames_.clear();
        savedSettings_ = QuizCore::GameSettings::Current();
        auto& settings = QuizCore::GameSettings::Current();
        settings.serverBaseUrl = Base;
        settings.probeUrl = ProbeUrl;
        settings.addressEchoUrl = EchoUrl;
        Platform::HttpClient::SetTransport(net);
        scene_ = std::make_unique<Platform::Scene>(loop());
        sink_ = Platform::Log::AddSink([this](Platform::LogLevel, std::string_view line) {
            timedLog_.emplace_back(loop().FrameCount(), std::string(line));
        });
    }
    void TearDown() override {
        Platform::Log::RemoveSink(sink_);
        scene_.reset();
        QuizCore::GameSettings::Current() = savedSettings_;
        GameTest::TearDown();
    }

    Platform::Scene& scene() { return *scene_; }

    // The frame in which a line was first logged exactly so, or -1.
    std::int64_t FrameOf(std::string_view line) const {
        for (const auto& [frame, text] : timedLog_) {
            if (text == line) return frame;
        }
        return -1;
    }
    // The frame in which the request at index (of the transport's record) was sent, or -1.
    std::int64_t SentAt(std::size_t index) const {
        return index < sentFrames_.size() ? sentFrames_[index] : -1;
    }
    // Steps frames, noting the frame in which each request was sent.
    void Run(double seconds) {
        const std::int64_t end =
            loop().FrameCount() + static_cast<std::int64_t>(seconds * 60 + 0.5);
        while (loop().FrameCount() < end) {
            // Requests made between frames (by the test itself) count for the frame before.
            while (sentFrames_.size() < net->Requests().size()) {
                sentFrames_.push_back(loop().FrameCount());
            }
            loop().Step();
            while (sentFrames_.size() < net->Requests().size()) {
                sentFrames_.push_back(loop().FrameCount());
            }
        }
    }

    // A probe page of the given size.
    static Reply ProbePage(std::size_t bytes) { return Reply::Ok(std::string(bytes, 'x')); }

    std::shared_ptr<Platform::HttpScriptedTransport> net =
        std::make_shared<Platform::HttpScriptedTransport>();
    std::unique_ptr<Platform::Scene> scene_;

  private:
    QuizCore::GameSettings savedSettings_;
    int sink_ = 0;
    std::vector<std::pair<std::int64_t, std::string>> timedLog_;
    std::vector<std::int64_t> sentFrames_;
};

}  // namespace NetTesting
