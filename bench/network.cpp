// The game's server exchanges against the real marlowen-server on loopback, as ratios measured in
// the same run:
//  - 200 answer reports in a row, each the game's UTF-8 JSON post through HttpClient and the frame
//    loop (stepped as fast as it goes), against 200 posts of the same body through one bare
//    libcurl easy handle; both reuse their connection;
//  - the frame time with 50 transfers in flight (the server stopped, so every report waits for
//    its reply) against an idle frame.
// The server runs on a temporary database with a one-pack catalogue written for the run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GameSettings.h"
#include "net/APIConstant.h"
#include "net/ServerRequest.h"
#include "platform/http/HttpClient.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "support/ServerProcess.h"

namespace {

constexpr int Reports = 200;
constexpr int InFlight = 50;

const std::string Body =
    R"({"user_id":1,"answer_array":[{"package_id":"1","answer":[{"question_id":"101",)"
    R"("user_answer":"CAT","is_skip":"0","answered_on":"2020-03-07T18:05:09","is_attempt":"1"}]}]})";

// marlowen-server on an ephemeral port, with user 1 registered and owning pack 1.
class Server {
  public:
    Server() {
        dir_ =
            std::filesystem::temp_directory_path() / ("marlowen-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_ / "content");
        std::ofstream(dir_ / "content" / "catalogue.json")
            << R"({"packs":[{"package_id":"1","package_name":"Animals","package_slug":"animals",)"
               R"("package_other_name":"ZOO","package_description":"d","package_price":0,)"
               R"("hint_coin":10,"hint_advertise_coin":10,"starter":true,)"
               R"("package_image_name":"animals.jpg","questions":[{"question_id":"101",)"
               R"("answer":"CAT","question_image_name":"cat.jpg"}]}]})";
        process_ = std::make_unique<Testing::ServerProcess>(dir_ / "bench.db", dir_ / "content");
    }
    ~Server() {
        process_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Origin() const { return process_->Origin(); }
    void Pause(bool paused) { process_->Signal(paused ? SIGSTOP : SIGCONT); }

  private:
    std::filesystem::path dir_;
    std::unique_ptr<Testing::ServerProcess> process_;
};

class CurlPoster {
  public:
    explicit CurlPoster(const std::string& url) : easy_(curl_easy_init()) {
        headers_ = curl_slist_append(nullptr, "Content-Type: application/json");
        headers_ = curl_slist_append(headers_, "Expect:");
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(
            easy_, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
                static_cast<std::string*>(user)->append(data, size * count);
                return size * count;
            });
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &reply_);
    }
    ~CurlPoster() {
        curl_slist_free_all(headers_);
        curl_easy_cleanup(easy_);
    }
    bool Post(const std::string& body) {
        reply_.clear();
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(easy_, CURLOPT_COPYPOSTFIELDS, body.c_str());
        long status = 0;
        const bool ok = curl_easy_perform(easy_) == CURLE_OK;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        return ok && status == 200;
    }

  private:
    CURL* easy_;
    curl_slist* headers_ = nullptr;
    std::string reply_;
};

void RegisterUserOne(const std::string& origin) {
    CURL* easy = curl_easy_init();
    const std::string url = origin + "/brennick_admin/api_v1_0/Register/register_identity";
    const std::string form =
        "identity_id=bench&token=QWE789&device_type=android&ip_address=127.0.0.1";
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, form.c_str());
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION,
        +[](char*, size_t size, size_t count, void*) { return size * count; });
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
}

// Started once for the whole run; user 1 is registered on a fresh database.
Server& TheServer() {
    static Server server;
    static const bool registered = (RegisterUserOne(server.Origin()), true);
    (void)registered;
    return server;
}

void UseServer() {
    Platform::Log::SetEchoToStderr(false);
    QuizCore::GameSettings::Current().serverBaseUrl =
        TheServer().Origin() + "/brennick_admin/api_v1_0/";
    Platform::HttpClient::SetTransport(nullptr);
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// One report through the game's own road: the JSON post, then frames until its end.
bool GameReport(Platform::Loop& loop, const std::string& url) {
    auto request = ServerRequest::JsonUtf8(url, Body);
    while (!request->IsDone()) loop.Step();
    return request->Succeeded();
}

void BM_AnswerReports(benchmark::State& state) {
    Platform::Loop loop(Platform::ClockKind::Virtual, 60);
    UseServer();
    const std::string url = APIConstant::Url(APIConstant::storeUserAnswerUrl);
    CurlPoster bare(url);
    if (!GameReport(loop, url) || !bare.Post(Body)) {
        state.SkipWithError("the server refused the report");
        return;
    }
    double game = 0, curl = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Reports; ++i) GameReport(loop, url);
        const double gameRun = Seconds(std::chrono::steady_clock::now() - start);
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < Reports; ++i) bare.Post(Body);
        const double curlRun = Seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(gameRun);
        game += gameRun;
        curl += curlRun;
    }
    const double runs = static_cast<double>(state.iterations()) * Reports;
    state.counters["game_us_per_report"] = game / runs * 1e6;
    state.counters["curl_us_per_report"] = curl / runs * 1e6;
    state.counters["ratio_to_bare_curl"] = game / curl;
    Platform::HttpClient::DisposeAll();
}
BENCHMARK(BM_AnswerReports)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FrameWith50ReportsInFlight(benchmark::State& state) {
    Platform::Loop loop(Platform::ClockKind::Virtual, 60);
    UseServer();
    const std::string url = APIConstant::Url(APIConstant::storeUserAnswerUrl);
    constexpr int Frames = 1000;
    auto frameTime = [&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Frames; ++i) loop.Step();
        return Seconds(std::chrono::steady_clock::now() - start) / Frames;
    };
    double idle = 0, busy = 0;
    for (auto _ : state) {
        idle += frameTime();
        TheServer().Pause(true);
        std::vector<Platform::HttpClient::Request> reports;
        for (int i = 0; i < InFlight; ++i) reports.push_back(ServerRequest::JsonUtf8(url, Body));
        loop.RunFrames(30);  // connected and sent: every one now waits for its reply
        const double loaded = frameTime();
        if (Platform::HttpClient::InFlight() != InFlight) state.SkipWithError("a report ended");
        busy += loaded;
        state.SetIterationTime(loaded);
        Platform::HttpClient::DisposeAll();
        TheServer().Pause(false);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["idle_frame_us"] = idle / n * 1e6;
    state.counters["frame_50_in_flight_us"] = busy / n * 1e6;
    state.counters["ratio_to_idle_frame"] = busy / idle;
    // What the transfers take of one frame's budget at 60 frames per second.
    state.counters["share_of_60fps_frame"] = busy / n * 60.0;
}
BENCHMARK(BM_FrameWith50ReportsInFlight)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
