/*
 * Takes one exchange from its opening to its settled result. OpenDownload creates the part file,
 * AppendResponse puts body bytes into memory or into that file, and Finish decides the outcome
 * once and commits or removes the file. A refusal met while bytes arrive is held in refused_ until
 * Finish turns it into the failure. PartFile owns both the descriptor and the temporary file, so
 * letting go of part_ also clears the disk.
 */
#include "platform/http/HttpRequest.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/http/HttpClient.h"
#include "platform/loop/Loop.h"

namespace Platform {

namespace {

std::string_view ReasonPhrase(long status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 402:
            return "Payment Required";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 406:
            return "Not Acceptable";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 416:
            return "Range Not Satisfiable";
        case 422:
            return "Unprocessable Entity";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        default:
            // A code without its own phrase gets a general one: 599 gives "Server Error", 418
            // "Client Error".
            return status >= 500 ? "Server Error" : "Client Error";
    }
}

std::string_view Trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string SystemError(const std::string& what, const std::filesystem::path& path, int error) {
    return what + " " + path.string() + ": " + std::strerror(error);
}

}  // namespace

// The part file of a download. Writes go through a small buffer. Nothing here waits for the disk:
// a sync (even one that only starts the writing) held the frame for milliseconds a file.
class HttpRequest::PartFile {
  public:
    PartFile(std::filesystem::path target, std::filesystem::path part)
        : target_(std::move(target)), part_(std::move(part)) {}
    // Unless Commit has renamed the file, this deletes it, so resetting part_ is all the clean-up
    // a failed or disposed download needs.
    ~PartFile() { Remove(); }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    std::string Open() {
        // O_TRUNC drops what an earlier attempt may have left under the same name, since the body
        // is written from its first byte.
        fd_ = ::open(part_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) return SystemError("Could not create", part_, errno);
        buffer_.reserve(BufferBytes);
        return {};
    }

    std::string Write(std::string_view bytes) {
        if (fd_ < 0) return "Could not write " + part_.string() + ": the file is not open";
        if (buffer_.size() + bytes.size() > BufferBytes) {
            if (std::string error = Drain(); !error.empty()) return error;
        }
        // The buffer is empty whenever this branch is taken, because anything held plus 64 KiB
        // would have been drained above; writing past the buffer therefore keeps the bytes in
        // order. With 60 KiB held, a 10 KiB piece drains first and is then buffered.
        if (bytes.size() >= BufferBytes) return WriteOut(bytes);
        buffer_.append(bytes);
        return {};
    }

    // Renames the part file to the target; empty when done. The rename alone keeps a crash of the
    // game from ever leaving a half file under the target's name; only a power loss right after
    // could, and the archive is only a stepping stone to its pictures, which the unpacking syncs.
    std::string Commit() {
        if (fd_ < 0) return "Could not save " + target_.string() + ": the file is not open";
        if (std::string error = Drain(); !error.empty()) return error;
        const int fd = fd_;
        // Forgotten before the close, so that Remove cannot close the same number again after a
        // failure, when it may already belong to another file.
        fd_ = -1;
        if (::close(fd) != 0) return SystemError("Could not save", target_, errno);
        if (::rename(part_.c_str(), target_.c_str()) != 0) {
            // Kept before the unlink, which may overwrite errno.
            const int error = errno;
            ::unlink(part_.c_str());
            return SystemError("Could not save", target_, error);
        }
        // From here on the part name is no longer this object's, and Remove must not unlink it.
        committed_ = true;
        return {};
    }

    // May be called again, as the destructor does after a refusal. Bytes still in the buffer are
    // dropped with the file.
    void Remove() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        if (!committed_ && !removed_) ::unlink(part_.c_str());
        removed_ = true;
    }

  private:
    static constexpr std::size_t BufferBytes = 64 * 1024;

    std::string Drain() {
        if (buffer_.empty()) return {};
        std::string error = WriteOut(buffer_);
        buffer_.clear();
        return error;
    }

    // write may take fewer bytes than offered, so the loop goes on with the rest, and an
    // interrupted call is repeated. A return of 0 sets no errno; it is reported as a full disk,
    // which also keeps the loop from spinning.
    std::string WriteOut(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return SystemError("Could not write", part_, n < 0 ? errno : ENOSPC);
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return {};
    }

    std::filesystem::path target_;
    std::filesystem::path part_;
    int fd_ = -1;
    std::string buffer_;
    bool committed_ = false;
    bool removed_ = false;
};

std::string_view FailureName(HttpFailure failure) {
    switch (failure) {
        case HttpFailure::None:
            return "None";
        case HttpFailure::Network:
            return "Network";
        case HttpFailure::Certificate:
            return "Certificate";
        case HttpFailure::Status:
            return "Status";
        case HttpFailure::TooLarge:
            return "TooLarge";
        case HttpFailure::Redirect:
            return "Redirect";
        case HttpFailure::Invalid:
            return "Invalid";
        case HttpFailure::File:
            return "File";
        case HttpFailure::Disposed:
            return "Disposed";
    }
    return "Unknown";
}

HttpRequest::HttpRequest(HttpMethod method, std::string url, std::string body,
                         std::vector<HttpHeader> headers)
    : method_(method), url_(std::move(url)), body_(std::move(body)), headers_(std::move(headers)) {}

// Defined here because the header only declares PartFile, and destroying part_ needs the whole
// type.
HttpRequest::~HttpRequest() = default;

void HttpRequest::SaveTo(std::filesystem::path path) {
    target_ = std::move(path);
}

// The suffix is added to the name itself ("pack.zip" gives "pack.zip.part"), so both names lie in
// one directory, and the rename does not have to cross file systems.
std::filesystem::path HttpRequest::PartPath() const {
    std::filesystem::path part = target_;
    part += ".part";
    return part;
}

// A second call changes nothing. part_ is set only after a successful open, so a null part_ on a
// download tells AppendResponse and Finish that there is no file to write.
std::string HttpRequest::OpenDownload() {
    if (!IsDownload() || part_) return {};
    auto part = std::make_unique<PartFile>(target_, PartPath());
    std::string error = part->Open();
    if (error.empty()) part_ = std::move(part);
    return error;
}

// Uses a larger unit only when it divides evenly, so nothing is rounded: 1572864 gives "1536 KiB"
// and 1500 gives "1500 bytes".
std::string HttpRequest::SizeText(std::uint64_t bytes) {
    if (bytes >= (1ull << 20) && bytes % (1ull << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

bool HttpRequest::AppendResponse(std::string_view bytes) {
    if (done_ || refused_ != HttpFailure::None) return false;
    // Compares with the room left rather than adding, so the sum cannot overflow: with a cap of
    // 100 and 90 received, 10 bytes fit and 11 are refused. The min holds the room at 0 should the
    // cap be below what has already come.
    if (bytes.size() > maxBytes_ - std::min(received_, maxBytes_)) {
        FailTooLarge();
        return false;
    }
    if (IsDownload()) {
        std::string error =
            part_ ? part_->Write(bytes) : "Could not write " + PartPath().string() + ": not open";
        if (!error.empty()) {
            // The request is not done yet; the error waits here until the transport calls Finish.
            refused_ = HttpFailure::File;
            refusedError_ = std::move(error);
            if (part_) part_->Remove();
            return false;
        }
    } else {
        response_.append(bytes);
    }
    received_ += bytes.size();
    return true;
}

void HttpRequest::FailTooLarge() {
    // The first refusal stands, so a later one cannot replace its reason.
    if (refused_ != HttpFailure::None) return;
    refused_ = HttpFailure::TooLarge;
    refusedError_ = "Reply too large (over " + SizeText(maxBytes_) + "): " + url_;
    // What came is of no use; give the memory back now rather than when the request goes.
    std::string().swap(response_);
    if (part_) part_->Remove();
}

double HttpRequest::DownloadProgress() const {
    if (Succeeded()) return 1.0;
    // Covers the unknown length (-1) and an announced length of 0, which would otherwise be a
    // divisor.
    if (expected_ <= 0) return 0.0;
    return std::min(1.0, static_cast<double>(received_) / static_cast<double>(expected_));
}

void HttpRequest::OnComplete(Completion completion) {
    completion_ = std::move(completion);
    if (!done_ || disposed_ || !completion_) return;
    // Already finished: run on the next frame rather than inside the caller.
    Loop::Current().Post([weak = weak_from_this()] {
        // The request may have been destroyed or disposed before the posted call runs. If the slot
        // was set twice in between, the first call takes the newest completion and the second
        // finds nothing.
        if (auto self = weak.lock(); self && !self->disposed_) {
            if (Completion run = self->TakeCompletion()) run(*self);
        }
    });
}

void HttpRequest::Dispose() {
    if (inFlight_) {
        HttpClient::Dispose(*this);  // calls MarkDisposed
        return;
    }
    MarkDisposed();
}

void HttpRequest::MarkDisposed() {
    completion_ = nullptr;
    // Still registered with the client means the game has not been told of its end yet (it may
    // have finished earlier in this very poll): it counts as disposed, not as finished.
    if (!done_ || inFlight_) {
        disposed_ = true;
        done_ = true;
        error_ = "Request disposed";
        failure_ = HttpFailure::Disposed;
        // Removes an unfinished part file. A download that Finish has already committed has no
        // part_ left, so its target file stays.
        part_.reset();
    }
}

std::string HttpRequest::StatusError(long status, std::string_view statusLine) {
    const std::string code = std::to_string(status);
    std::string_view line = Trim(statusLine);
    std::string_view version = "HTTP/1.1";
    if (!line.empty()) {
        const auto space = line.find(' ');
        version = line.substr(0, space);
        if (space != std::string_view::npos) {
            std::string_view rest = Trim(line.substr(space + 1));
            const auto codeEnd = rest.find(' ');
            const std::string_view sentCode = rest.substr(0, codeEnd);
            const std::string_view reason =
                codeEnd == std::string_view::npos ? std::string_view{} : Trim(rest.substr(codeEnd));
            // The server's line is used only if its code is the final status. "HTTP/1.1 302 Found"
            // with status 404 lends just its version and becomes "HTTP/1.1 404 Not Found".
            if (sentCode == code && !reason.empty()) return std::string(line);
        }
    }
    std::string text(version);
    text += ' ';
    text += code;
    text += ' ';
    text += ReasonPhrase(status);
    return text;
}

void HttpRequest::Finish(long status, std::string transportError, std::string_view statusLine,
                         HttpFailure kind) {
    if (done_) return;
    done_ = true;
    status_ = status;
    // The refusal comes first because a transport stopped by AppendResponse may report an error of
    // its own, which would hide the real reason.
    if (refused_ != HttpFailure::None) {
        Fail(refused_, std::move(refusedError_));
    } else if (!transportError.empty()) {
        // An error text never goes with the kind None, or the check below would commit a failed
        // download.
        Fail(kind == HttpFailure::None ? HttpFailure::Network : kind, std::move(transportError));
    } else if (status >= 400) {
        Fail(HttpFailure::Status, StatusError(status, statusLine));
    }
    if (!part_) {
        // Without this, a download whose file was never opened would count as succeeded with
        // nothing saved.
        if (IsDownload() && failure_ == HttpFailure::None) {
            Fail(HttpFailure::File,
                 "Could not save " + target_.string() + ": the file is not open");
        }
        return;
    }
    if (failure_ == HttpFailure::None) {
        if (std::string error = part_->Commit(); !error.empty()) Fail(HttpFailure::File, error);
    }
    // Deletes the part file after a failure; after a commit there is nothing left to delete.
    part_.reset();
}

// Sets both together, since Succeeded goes by the text and Finish by the kind.
void HttpRequest::Fail(HttpFailure kind, std::string error) {
    failure_ = kind;
    error_ = std::move(error);
}

// A moved-from std::function has an unspecified value, so the slot is cleared explicitly. The
// caller runs its own copy, so a callback that disposes the request does not destroy itself while
// running.
HttpRequest::Completion HttpRequest::TakeCompletion() {
    Completion taken = std::move(completion_);
    completion_ = nullptr;
    return taken;
}

}  // namespace Platform
