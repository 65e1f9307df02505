#include "platform/HttpClient.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "platform/Files.h"
#include "platform/HttpCurlTransport.h"
#include "platform/Log.h"
#include "platform/Loop.h"
#include "platform/StaticState.h"

namespace Platform {

namespace {

constexpr std::string_view FileScheme = "file://";

struct Entry {
    HttpClient::Request request;
    bool isFile = false;
    // Used for files only: Poll reads them in a later frame than this one, so a file request does
    // not complete within the frame that sent it.
    std::int64_t startFrame = 0;
};

// The hook's function owns one of these; when the loop dies, so does the mark, and the weak
// pointer below tells the client to hook into the next loop afresh.
struct HookMark {
    Loop* loop;
};

struct State {
    std::shared_ptr<HttpTransport> transport;
    std::vector<Entry> inFlight;
    std::weak_ptr<HookMark> hook;
    int pollHook = 0;
    int flushHook = 0;
    std::vector<HttpRequest*> finished;  // reused between polls
};

State& GetState() {
    static State state;
    return state;
}

[[maybe_unused]] const bool registered = StaticState::Register([] {
    // DisposeAll has to come first because it cancels through the transport. With the transport
    // gone, the next use creates the default one.
    HttpClient::DisposeAll();
    GetState().transport.reset();
});

void EnsureHooked() {
    State& s = GetState();
    Loop& loop = Loop::Current();
    // A mark that still locks means its loop still holds the hooks: the same loop needs nothing,
    // another one must first give them up. If the lock fails, the stored hook ids are stale and
    // are simply replaced.
    auto mark = s.hook.lock();
    if (mark && mark->loop == &loop) return;
    if (mark) {
        mark->loop->RemoveHook(s.pollHook);
        mark->loop->RemoveHook(s.flushHook);
    }
    auto fresh = std::make_shared<HookMark>(HookMark{&loop});
    // The capture looks idle, but it is what keeps the mark alive for as long as the loop keeps
    // the hook.
    s.pollHook = loop.AddHook(LoopPhase::Transfers, [fresh] { HttpClient::Poll(); });
    // Requests made during the frame leave at its end instead of waiting for the next poll.
    s.flushHook = loop.AddHook(LoopPhase::Cleanup, [fresh] {
        if (GetState().transport && !GetState().inFlight.empty()) GetState().transport->Flush();
    });
    // Stored as a weak pointer, so this state does not itself keep the mark alive.
    s.hook = fresh;
}

bool IsFileUrl(std::string_view url) {
    if (url.size() < FileScheme.size()) return false;
    return std::equal(FileScheme.begin(), FileScheme.end(), url.begin(), [](char a, char b) {
        return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
    });
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a "file://" address, or empty when it names no local absolute path.
std::string FilePath(std::string_view url) {
    std::string_view rest = url.substr(FileScheme.size());
    if (rest.starts_with("localhost/")) rest.remove_prefix(std::string_view("localhost").size());
    if (!rest.starts_with('/')) return {};
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // Decodes %41 as 4 * 16 + 1 = 65, the letter A. A percent sign without two hex digits
        // after it is kept as it stands.
        if (rest[i] == '%' && i + 2 < rest.size()) {
            const int hi = HexValue(rest[i + 1]);
            const int lo = HexValue(rest[i + 2]);
            if (hi >= 0 && lo >= 0) {
                path += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        path += rest[i];
    }
    // A decoded NUL would silently shorten the path the system sees.
    if (path.find('\0') != std::string::npos) return {};
    return path;
}

// Finishes the request in the manner of a web reply: 200 with the bytes, or status 0 with an error
// text. An empty file counts as a success with length 0.
void ReadFileInto(HttpRequest& request) {
    const std::string path = FilePath(request.Url());
    if (path.empty()) {
        request.Finish(0, "Unsupported file address: " + request.Url());
        return;
    }
    std::optional<std::string> bytes = Files::ReadAll(path);
    if (!bytes) {
        request.Finish(0, "Couldn't open file " + path);
        return;
    }
    request.SetExpectedLength(static_cast<std::int64_t>(bytes->size()));
    request.AppendResponse(*bytes);
    request.Finish(200, {});
}

void RunCompletion(HttpRequest& request) {
    HttpRequest::Completion completion = request.TakeCompletion();
    if (!completion) return;
    // Exceptions stop here, so one failing completion does not keep Poll from delivering the
    // remaining ones.
    try {
        completion(request);
    } catch (const std::exception& e) {
        Log::Error(std::string("HTTP completion of ") + request.Url() + " failed: " + e.what());
    } catch (...) {
        Log::Error("HTTP completion of " + request.Url() + " failed");
    }
}

}  // namespace

HttpClient::Request HttpClient::Get(std::string url) {
    return Send(std::make_shared<HttpRequest>(HttpMethod::Get, std::move(url)));
}

HttpClient::Request HttpClient::Post(std::string url, const HttpForm& form) {
    return Send(std::make_shared<HttpRequest>(
        HttpMethod::Post, std::move(url), form.Encode(),
        std::vector<HttpHeader>{{"Content-Type", "application/x-www-form-urlencoded"}}));
}

HttpClient::Request HttpClient::PostRaw(std::string url, std::string body, std::string headerName,
                                        std::string headerValue) {
    return Send(std::make_shared<HttpRequest>(
        HttpMethod::Post, std::move(url), std::move(body),
        std::vector<HttpHeader>{{std::move(headerName), std::move(headerValue)}}));
}

HttpClient::Request HttpClient::Send(Request request) {
    State& s = GetState();
    EnsureHooked();
    Entry entry{request, IsFileUrl(request->Url()), Loop::Current().FrameCount()};
    request->inFlight_ = true;
    // Poll completes only requests it finds on the list, so the entry goes in before the transport
    // starts the request.
    s.inFlight.push_back(entry);
    if (!entry.isFile) Transport().Start(*request);
    return request;
}

// Blocks the caller and returns a finished request, without running a completion. The timeout
// applies to the transport only, not to reading a file.
HttpClient::Request HttpClient::GetSync(std::string url, double timeoutSeconds) {
    auto request = std::make_shared<HttpRequest>(HttpMethod::Get, std::move(url));
    if (IsFileUrl(request->Url())) {
        ReadFileInto(*request);
    } else {
        Transport().Fetch(*request, timeoutSeconds);
    }
    if (!request->IsDone()) request->Finish(0, "The transport returned no reply");
    return request;
}

std::string HttpClient::FileUrl(const std::filesystem::path& path) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string url(FileScheme);
    for (const char c : std::filesystem::absolute(path).string()) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '/' || byte == '-' ||
                           byte == '.' || byte == '_' || byte == '~';
        if (plain) {
            url += c;
        } else {
            url += '%';
            url += Hex[byte >> 4];
            url += Hex[byte & 0x0F];
        }
    }
    return url;
}

void HttpClient::SetTransport(std::shared_ptr<HttpTransport> transport) {
    // Requests under way must be cancelled on the transport that started them, so this comes
    // before the exchange. Setting null brings back the default transport on next use.
    DisposeAll();
    GetState().transport = std::move(transport);
}

HttpTransport& HttpClient::Transport() {
    State& s = GetState();
    if (!s.transport) s.transport = std::make_shared<HttpCurlTransport>();
    return *s.transport;
}

std::size_t HttpClient::InFlight() {
    return GetState().inFlight.size();
}

void HttpClient::DisposeAll() {
    State& s = GetState();
    // Disposing runs no callbacks, but take the list first so nothing can see it half-emptied.
    std::vector<Entry> entries = std::move(s.inFlight);
    // A moved-from vector is only guaranteed to be valid, not empty, so it is cleared explicitly.
    s.inFlight.clear();
    for (Entry& e : entries) {
        // Tests the pointer instead of calling Transport(), which would create a transport merely
        // to cancel on it.
        if (!e.isFile && s.transport) s.transport->Cancel(*e.request);
        e.request->MarkDisposed();
        e.request->inFlight_ = false;
    }
}

void HttpClient::Dispose(HttpRequest& request) {
    State& s = GetState();
    auto it = std::find_if(s.inFlight.begin(), s.inFlight.end(),
                           [&](const Entry& e) { return e.request.get() == &request; });
    if (it != s.inFlight.end()) {
        // Keep the request alive until it is fully marked, even if the list held the last owner.
        Request keep = it->request;
        const bool isFile = it->isFile;
        s.inFlight.erase(it);
        if (!isFile) Transport().Cancel(request);
    }
    // Also reached for a request that is not on the list, such as one already completed, which is
    // then marked disposed all the same.
    request.MarkDisposed();
    request.inFlight_ = false;
}

void HttpClient::Poll() {
    State& s = GetState();
    if (s.inFlight.empty()) return;
    // Moved out to reuse its capacity, and so that a completion calling Poll again works on a list
    // of its own.
    std::vector<HttpRequest*> finished = std::move(s.finished);
    finished.clear();
    Transport().Poll(finished);
    const std::int64_t frame = Loop::HasCurrent() ? Loop::Current().FrameCount() : 0;
    for (Entry& e : s.inFlight) {
        // A file requested in frame 10 is read in frame 11 at the earliest.
        if (e.isFile && !e.request->IsDone() && frame > e.startFrame) {
            ReadFileInto(*e.request);
            finished.push_back(e.request.get());
        }
    }
    for (HttpRequest* done : finished) {
        // A completion run earlier in this loop may have disposed this one.
        auto it = std::find_if(s.inFlight.begin(), s.inFlight.end(),
                               [&](const Entry& e) { return e.request.get() == done; });
        if (it == s.inFlight.end()) continue;
        // The completion may send or dispose requests and so change the list. The entry is
        // therefore removed first, and this copy keeps the request alive until its completion
        // returns.
        Request keep = it->request;
        s.inFlight.erase(it);
        keep->inFlight_ = false;
        RunCompletion(*keep);
    }
    finished.clear();
    s.finished = std::move(finished);
}

}  // namespace Platform
