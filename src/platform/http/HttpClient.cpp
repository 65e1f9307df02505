#include "platform/http/HttpClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "platform/http/HttpCurlTransport.h"
#include "platform/loop/Log.h"
#include "platform/loop/Loop.h"
#include "platform/loop/StaticState.h"

namespace Platform {

Event<const HttpRequest&> HttpClient::failed;

namespace {

constexpr std::string_view FileScheme = "file://";

// A local file being read into a request.
struct FileRead {
    int fd = -1;
    std::string path;
    FileRead() = default;
    FileRead(const FileRead&) = delete;
    FileRead& operator=(const FileRead&) = delete;
    ~FileRead() {
        if (fd >= 0) ::close(fd);
    }
};

struct Entry {
    HttpClient::Request request;
    // Not the transport's: a "file://" read, or a request that failed as it was sent.
    bool local = false;
    std::int64_t startFrame = 0;
    std::string setupError;  // the failure of a request that was never sent
    HttpFailure setupKind = HttpFailure::None;
    std::unique_ptr<FileRead> file;
};

// The hook's function owns one of these; when the loop dies, so does the mark, and the weak
// pointer below tells the client to hook into the next loop afresh.
struct HookMark {
    Loop* loop;
};

struct State {
    std::shared_ptr<HttpTransport> transport;
    std::vector<Entry> inFlight;
    // Weak, so that only the hook functions keep the mark alive. A shared pointer here would
    // outlast the loop and leave the mark's `loop` dangling.
    std::weak_ptr<HookMark> hook;
    int pollHook = 0;
    int flushHook = 0;
    std::vector<HttpRequest*> finished;  // reused between polls
};

State& GetState() {
    static State state;
    return state;
}

const Platform::StaticState::Reset registered{[] {
    // Requests go first: cancelling them needs the transport that the next line drops.
    HttpClient::DisposeAll();
    GetState().transport.reset();
    HttpClient::failed.Clear();
}};

// Three cases: the hooks already sit in the current loop and nothing happens; they sit in another
// loop that still lives and are removed from it first; or the mark has expired with its loop, so
// there is nothing to remove. Without the removal, two loops would both drive the one list.
void EnsureHooked() {
    State& s = GetState();
    Loop& loop = Loop::Current();
    auto mark = s.hook.lock();
    if (mark && mark->loop == &loop) return;
    if (mark) {
        mark->loop->RemoveHook(s.pollHook);
        mark->loop->RemoveHook(s.flushHook);
    }
    auto fresh = std::make_shared<HookMark>(HookMark{&loop});
    // The capture is not used by the body; it is there to hold the mark for as long as the hook
    // exists.
    s.pollHook = loop.AddHook(LoopPhase::Transfers, [fresh] { HttpClient::Poll(); });
    // Requests made during the frame leave at its end instead of waiting for the next poll.
    // While transfers run, the loop polls them every frame instead of resting.
    s.flushHook = loop.AddHook(LoopPhase::Cleanup, [fresh] {
        if (GetState().inFlight.empty()) return;
        if (GetState().transport) GetState().transport->Flush();
        fresh->loop->KeepAwake();
    });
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
        // Decodes only a '%' followed by two hex digits: "%20" becomes 2 * 16 + 0 = 32, a space.
        // Anything else, such as "%zz" or a lone '%' at the end, stays in the path as written.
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

// Reads up to `budget` bytes of a "file://" request; true once the request is finished.
bool ReadFileStep(HttpRequest& request, std::unique_ptr<FileRead>& file, std::uint64_t budget) {
    // Opening happens in the first step only. Later steps find the file open and read on from
    // where the descriptor stands.
    if (!file) {
        file = std::make_unique<FileRead>();
        file->path = FilePath(request.Url());
        if (file->path.empty()) {
            request.Finish(0, "Unsupported file address: " + request.Url(), {},
                           HttpFailure::Invalid);
            return true;
        }
        file->fd = ::open(file->path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        // A directory can be opened for reading too, so the type is checked as well as the
        // descriptor.
        if (file->fd < 0 || ::fstat(file->fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            request.Finish(0, "Couldn't open file " + file->path, {}, HttpFailure::File);
            return true;
        }
        request.SetExpectedLength(static_cast<std::int64_t>(info.st_size));
        // A file of exactly MaxBytes() passes.
        if (static_cast<std::uint64_t>(info.st_size) > request.MaxBytes()) {
            // Refused before a byte is read.
            request.FailTooLarge();
            request.Finish(0, {});
            return true;
        }
    }
    std::array<char, 64 * 1024> buffer;
    while (budget > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(budget, buffer.size()));
        const ssize_t n = ::read(file->fd, buffer.data(), want);
        // Interrupted by a signal before anything was read: try again, with the budget untouched.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            request.Finish(0, "Couldn't read file " + file->path + ": " + std::strerror(errno), {},
                           HttpFailure::File);
            return true;
        }
        // Only a read of zero bytes ends the file, so using up the budget never finishes a
        // request. A file of exactly 8 MiB spends one whole frame's budget, returns false and ends
        // in the next step.
        if (n == 0) {
            request.Finish(200, {});
            return true;
        }
        // The size was checked at opening, but a file that has grown since, or a download that
        // can't be written, is stopped here.
        if (!request.AppendResponse(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
            request.Finish(0, {});
            return true;
        }
        // Can't wrap below zero: `n` is at most `want`, which is at most the budget.
        budget -= static_cast<std::uint64_t>(n);
    }
    return false;
}

// Keeps an exception from a callback out of Poll's loop. If it escaped, the requests that ended in
// the same poll but were not yet handled would stay listed without completing, since Poll skips
// local requests that are already done and the transport reports each one once.
void RunGuarded(const char* what, HttpRequest& request, const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& e) {
        Log::Error(std::string("HTTP ") + what + " of " + request.Url() + " failed: " + e.what());
    } catch (...) {
        Log::Error(std::string("HTTP ") + what + " of " + request.Url() + " failed");
    }
}

void RunCompletion(HttpRequest& request) {
    // Held in a local, so the function outlives its own call whatever it does to the request.
    HttpRequest::Completion completion = request.TakeCompletion();
    if (!completion) return;
    RunGuarded("completion", request, [&] { completion(request); });
}

// Makes two spellings of one target comparable. With "/data" as the working directory,
// "x/../a.zip" and "a.zip" both become "/data/a.zip". The dots are resolved on the text alone, so
// the target need not exist yet.
std::filesystem::path SameTarget(const std::filesystem::path& path) {
    return std::filesystem::absolute(path).lexically_normal();
}

}  // namespace

HttpClient::Request HttpClient::Get(std::string url, std::uint64_t maxBytes) {
    auto request = std::make_shared<HttpRequest>(HttpMethod::Get, std::move(url));
    request->SetMaxBytes(maxBytes);
    return Send(std::move(request));
}

HttpClient::Request HttpClient::GetPicture(std::string url) {
    return Get(std::move(url), HttpRequest::PictureLimit);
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

HttpClient::Request HttpClient::Download(std::string url, std::filesystem::path target,
                                         std::uint64_t maxBytes) {
    auto request = std::make_shared<HttpRequest>(HttpMethod::Get, std::move(url));
    request->SetMaxBytes(maxBytes);
    // The part file is opened by Send, after its check for another download to the same target.
    request->SaveTo(std::move(target));
    return Send(std::move(request));
}

// A failure found here is not reported here: it is stored in the entry and delivered by Poll in a
// later frame. The caller can therefore attach a completion after Send returns without missing the
// result.
HttpClient::Request HttpClient::Send(Request request) {
    State& s = GetState();
    EnsureHooked();
    Entry entry;
    entry.request = request;
    entry.local = IsFileUrl(request->Url());
    entry.startFrame = Loop::Current().FrameCount();
    if (request->IsDownload()) {
        const auto target = SameTarget(request->Target());
        const bool busy = std::any_of(s.inFlight.begin(), s.inFlight.end(), [&](const Entry& e) {
            return e.request->IsDownload() && SameTarget(e.request->Target()) == target;
        });
        // Opening would empty the part file the other download is writing.
        if (busy) {
            entry.setupError = "Already downloading to " + request->Target().string();
            entry.setupKind = HttpFailure::Invalid;
        } else if (std::string error = request->OpenDownload(); !error.empty()) {
            entry.setupError = std::move(error);
            entry.setupKind = HttpFailure::File;
        }
        // Marked local so the transport never sees it; Poll turns the stored text and kind into
        // the failure.
        if (!entry.setupError.empty()) entry.local = true;
    }
    // Read now, because the entry is moved into the list below.
    const bool viaTransport = !entry.local;
    request->inFlight_ = true;
    // Listed before it is started: the transport gets a bare reference, and the list is the owner
    // that keeps it valid when the caller drops its pointer.
    s.inFlight.push_back(std::move(entry));
    if (viaTransport) Transport().Start(*request);
    return request;
}

// The request never enters the list, so Poll raises no `failed` for it and runs no completion. A
// file is read in the same steps as in Poll, but one after another within this call.
HttpClient::Request HttpClient::GetSync(std::string url, double timeoutSeconds) {
    auto request = std::make_shared<HttpRequest>(HttpMethod::Get, std::move(url));
    if (IsFileUrl(request->Url())) {
        std::unique_ptr<FileRead> file;
        while (!ReadFileStep(*request, file, FileBytesPerFrame)) {
        }
    } else {
        Transport().Fetch(*request, timeoutSeconds);
    }
    // Covers a transport whose Fetch returns without finishing the request.
    if (!request->IsDone()) request->Finish(0, "The transport returned no reply");
    return request;
}

std::string HttpClient::FileUrl(const std::filesystem::path& path) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string url(FileScheme);
    for (const char c : std::filesystem::absolute(path).string()) {
        // Where char is signed, a byte such as 0xC3 would be negative and index outside Hex.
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
    // Must run while the old transport is still in place, since that is the one holding the
    // transfers to cancel.
    DisposeAll();
    GetState().transport = std::move(transport);
}

// Made on first use, so a transport set beforehand means curl is never started from here. The
// reference holds until the transport is replaced or reset.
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
    s.inFlight.clear();
    for (Entry& e : entries) {
        // Tests the pointer instead of calling Transport(), which would create a transport merely
        // to cancel on it.
        if (!e.local && s.transport) s.transport->Cancel(*e.request);
        e.request->MarkDisposed();
        e.request->inFlight_ = false;
    }
}

void HttpClient::Dispose(HttpRequest& request) {
    State& s = GetState();
    auto it = std::find_if(s.inFlight.begin(), s.inFlight.end(),
                           [&](const Entry& e) { return e.request.get() == &request; });
    // A request that is not listed, because it was never sent or has already ended, is only
    // marked.
    if (it != s.inFlight.end()) {
        // Keep the request alive until it is fully marked, even if the list held the last owner.
        Request keep = it->request;
        // Copied out before the erase destroys the entry, and with it any open file.
        const bool local = it->local;
        s.inFlight.erase(it);
        if (!local) Transport().Cancel(request);
    }
    request.MarkDisposed();
    request.inFlight_ = false;
}

void HttpClient::Poll() {
    State& s = GetState();
    if (s.inFlight.empty()) return;
    std::vector<HttpRequest*> finished = std::move(s.finished);
    finished.clear();
    Transport().Poll(finished);
    const std::int64_t frame = Loop::HasCurrent() ? Loop::Current().FrameCount() : 0;
    for (Entry& e : s.inFlight) {
        // A local request gets its first step in a later frame than the one it was sent in: sent
        // in frame 10, it is read from frame 11 on. Without a current loop the frame counts as 0.
        if (!e.local || e.request->IsDone() || frame <= e.startFrame) continue;
        if (!e.setupError.empty()) {
            e.request->Finish(0, e.setupError, {}, e.setupKind);
        } else if (!ReadFileStep(*e.request, e.file, FileBytesPerFrame)) {
            // More of the file is left; the entry keeps its descriptor for the next frame.
            continue;
        }
        // Closes the file now, before any callback runs, so a completion may replace or delete it.
        e.file.reset();
        finished.push_back(e.request.get());
    }
    // Owners of everything that ended, taken before any completion runs: a completion may dispose
    // another of them, and a request freed then could have its address reused by a new one.
    std::vector<Request> ended;
    ended.reserve(finished.size());
    for (HttpRequest* done : finished) {
        auto it = std::find_if(s.inFlight.begin(), s.inFlight.end(),
                               [&](const Entry& e) { return e.request.get() == done; });
        if (it != s.inFlight.end()) ended.push_back(it->request);
    }
    finished.clear();
    // Given back before the callbacks run, emptied of bare pointers that may soon be stale.
    s.finished = std::move(finished);
    for (const Request& keep : ended) {
        // A completion run earlier in this loop may have disposed this one.
        auto it = std::find_if(s.inFlight.begin(), s.inFlight.end(),
                               [&](const Entry& e) { return e.request == keep; });
        if (it == s.inFlight.end()) continue;
        // Taken off the list before the callbacks, so that a completion can start a new download
        // to the same target without being refused as busy, and InFlight() no longer counts this
        // one.
        s.inFlight.erase(it);
        keep->inFlight_ = false;
        if (!keep->Succeeded())
            RunGuarded("failure listener", *keep, [&] { failed.Invoke(*keep); });
        if (keep->IsDisposed()) continue;  // a listener broke the rule
        RunCompletion(*keep);
    }
}

}  // namespace Platform
