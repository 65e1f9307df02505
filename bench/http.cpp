// The HTTP client's cost, as ratios measured in the same run:
//  - 200 form POSTs in a row through HttpClient, driving a frame loop as fast as it will go,
//    against the same 200 POSTs through one bare libcurl easy handle (connection reused in both);
//    "frames_per_post" of BM_PostsAt60Fps tells how many frames a reply takes on the real clock;
//  - one frame with 50 transfers in flight (stalled, or each receiving a trickle of bytes)
//    against an idle frame;
//  - the seven shipped pack archives fetched with Download (streamed into a part file, synced and
//    renamed) against the same archives fetched with Get into memory: the time of the whole set,
//    and as counters the longest single frame and the most heap the process held above its
//    starting point while the set came in (mallinfo2; meaningless under ASan).
// The server is HttpLoopbackServer on 127.0.0.1, one thread per connection.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RatioReporter.h"
#include "platform/http/HttpClient.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/store/Files.h"
#include "support/HttpLoopbackServer.h"
#include "support/TempDir.h"

using namespace Platform;
using Testing::HttpLoopbackServer;
using Exchange = HttpLoopbackServer::Exchange;

namespace {

constexpr int Posts = 200;
constexpr int InFlight = 50;

namespace fs = std::filesystem;

// The shipped pack archives, by name ("/packs/animals.zip").
const std::map<std::string, std::string>& Archives() {
    static const std::map<std::string, std::string> archives = [] {
        std::map<std::string, std::string> found;
        const fs::path dir = Files::DefaultAssetsDir().parent_path() / "content/build/packs";
        for (const fs::path& zip : Files::List(dir, ".zip")) {
            if (auto bytes = Files::ReadAll(zip)) {
                found["/packs/" + zip.filename().string()] = std::move(*bytes);
            }
        }
        return found;
    }();
    return archives;
}

HttpLoopbackServer& Server() {
    static HttpLoopbackServer server([](Exchange& ex) {
        const std::string& target = ex.request.target;
        if (auto it = Archives().find(target); it != Archives().end()) {
            ex.Respond(200, it->second, {{"Content-Type", "application/zip"}});
        } else if (target == "/stall") {
            ex.Write("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n");
            ex.WaitForStop(std::chrono::hours(1));
        } else if (target == "/trickle") {
            ex.Write("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n");
            const std::string piece(1024, 't');
            while (!ex.WaitForStop(std::chrono::milliseconds(5))) {
                if (!ex.Write(piece)) return;
            }
        } else {
            ex.Respond(200, "{\"ResultCode\":1,\"Message\":\"ok\"}",
                       {{"Content-Type", "application/json"}});
        }
    });
    return server;
}

HttpForm Form() {
    return HttpForm()
        .AddField("user_id", "1234")
        .AddField("package_id", "17")
        .AddField("answer", "Grand Canyon");
}

void BM_PostsBareCurl(benchmark::State& state) {
    const std::string url = Server().Url("/brennick_admin/api_v1_0/Packages/packages");
    const std::string body = Form().Encode();
    CURL* easy = curl_easy_init();
    curl_slist* headers =
        curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    headers = curl_slist_append(headers, "Expect:");
    std::string reply;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Marlowen/0.1");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
            static_cast<std::string*>(user)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    for (auto _ : state) {
        for (int i = 0; i < Posts; ++i) {
            reply.clear();
            if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("bare POST failed");
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
}
BENCHMARK(BM_PostsBareCurl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostsHttpClient(benchmark::State& state) {
    const std::string url = Server().Url("/brennick_admin/api_v1_0/Packages/packages");
    Loop loop;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const std::int64_t first = loop.FrameCount();
        for (int i = 0; i < Posts; ++i) {
            auto req = HttpClient::Post(url, Form());
            while (!req->IsDone()) loop.Step();
            if (!req->Succeeded()) state.SkipWithError("client POST failed");
        }
        frames += loop.FrameCount() - first;
    }
    state.counters["frames_per_post"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations() * Posts);
}
BENCHMARK(BM_PostsHttpClient)->Unit(benchmark::kMillisecond)->UseRealTime();

Routine PostInARow(int count, const std::string& url, std::int64_t& firstFrame, Loop& loop) {
    firstFrame = loop.FrameCount();
    for (int i = 0; i < count; ++i) {
        auto req = HttpClient::Post(url, Form());
        co_await WaitFor(*req);
    }
    loop.Quit();
}

// The same POSTs from a routine on the real 60 fps clock: how many frames each reply takes.
void BM_PostsAt60Fps(benchmark::State& state) {
    const std::string url = Server().Url("/brennick_admin/api_v1_0/Packages/packages");
    constexpr int Count = 30;
    double frames = 0;
    for (auto _ : state) {
        Loop loop(ClockKind::Real, 60);
        std::int64_t first = 0;
        int owner = 0;
        StartRoutine(&owner, PostInARow(Count, url, first, loop));
        loop.Run();
        frames = static_cast<double>(loop.FrameCount() - first) / Count;
    }
    state.counters["frames_per_post"] = frames;
}
BENCHMARK(BM_PostsAt60Fps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_FrameIdle(benchmark::State& state) {
    Loop loop;
    // One finished request first, so the client's hook is part of the idle frame too.
    auto warm = HttpClient::Get(Server().Url("/"));
    while (!warm->IsDone()) loop.Step();
    for (auto _ : state) loop.Step();
}
BENCHMARK(BM_FrameIdle)->Unit(benchmark::kMicrosecond);

void FrameWithTransfers(benchmark::State& state, const char* path) {
    Loop loop;
    std::vector<HttpClient::Request> requests;
    // Archive-sized replies (100 MB announced), so under the archive cap.
    for (int i = 0; i < InFlight; ++i) {
        requests.push_back(HttpClient::Get(Server().Url(path), HttpRequest::ArchiveLimit));
    }
    // Let every transfer connect and receive its headers before measuring.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < settle) {
        loop.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto _ : state) loop.Step();
    std::uint64_t bytes = 0;
    for (const auto& r : requests) {
        if (r->IsDone()) state.SkipWithError("a transfer ended early");
        bytes += r->BytesReceived();
    }
    state.counters["bytes_received"] = static_cast<double>(bytes);
    HttpClient::DisposeAll();
}

void BM_Frame50Stalled(benchmark::State& state) {
    FrameWithTransfers(state, "/stall");
}
BENCHMARK(BM_Frame50Stalled)->Unit(benchmark::kMicrosecond);

void BM_Frame50Trickling(benchmark::State& state) {
    FrameWithTransfers(state, "/trickle");
}
BENCHMARK(BM_Frame50Trickling)->Unit(benchmark::kMicrosecond);

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// Fetches every shipped archive one after another, either into memory or into files.
void FetchArchives(benchmark::State& state, bool toFile) {
    if (Archives().empty()) {
        state.SkipWithError("no shipped pack archives (content/build/packs)");
        return;
    }
    Testing::TempDir dir;
    Loop loop;
    double longestFrame = 0;
    std::size_t heapPeak = 0;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        const std::size_t heapStart = HeapInUse();
        for (const auto& archive : Archives()) {
            const std::string url = Server().Url(archive.first);
            auto req = toFile ? HttpClient::Download(url, dir.path() / "pack.zip")
                              : HttpClient::Get(url, HttpRequest::ArchiveLimit);
            while (!req->IsDone()) {
                const auto start = std::chrono::steady_clock::now();
                loop.Step();
                longestFrame = std::max(longestFrame, std::chrono::duration<double, std::micro>(
                                                          std::chrono::steady_clock::now() - start)
                                                          .count());
                heapPeak = std::max(heapPeak, HeapInUse() - std::min(HeapInUse(), heapStart));
            }
            if (!req->Succeeded()) state.SkipWithError(req->Error().c_str());
            bytes += req->BytesReceived();
            // As the unpacking does: the archive goes once its pictures are out.
            if (toFile) Files::Delete(dir.path() / "pack.zip");
        }
    }
    state.counters["longest_frame_us"] = longestFrame;
    state.counters["heap_peak_bytes"] = static_cast<double>(heapPeak);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_ArchivesIntoMemory(benchmark::State& state) {
    FetchArchives(state, false);
}
BENCHMARK(BM_ArchivesIntoMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArchivesDownloadedToFiles(benchmark::State& state) {
    FetchArchives(state, true);
}
BENCHMARK(BM_ArchivesDownloadedToFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Log::SetEchoToStderr(false);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter({
        {"200 POSTs, HttpClient on a loop / bare curl easy", "BM_PostsHttpClient",
         "BM_PostsBareCurl"},
        {"frame with 50 stalled transfers / idle frame", "BM_Frame50Stalled", "BM_FrameIdle"},
        {"frame with 50 trickling transfers / idle frame", "BM_Frame50Trickling", "BM_FrameIdle"},
        {"7 pack archives, Download to files / Get into memory", "BM_ArchivesDownloadedToFiles",
         "BM_ArchivesIntoMemory"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    HttpClient::SetTransport(nullptr);
    return 0;
}
