#pragma once
// One HTTP exchange: what is sent, and what came back. Made by HttpClient (Get, Post, PostRaw,
// GetPicture, Download), which keeps it alive while it is in flight; routines wait for it with
// `co_await WaitFor(*req)`.
//
// Every reply body is capped (MaxBytes): API replies and pages at 8 MiB, pictures at 4 MiB, pack
// archives at 256 MiB. A reply that announces or sends more fails as TooLarge as soon as the cap
// is passed, and what had arrived is dropped.
//
// A request made with SaveTo(path) (HttpClient::Download) is a download to a file: the body goes
// into "<path>.part" as it arrives, never into memory, and ResponseBody() stays empty. When the
// transfer succeeds the part file is renamed to the path, so the path only ever holds a whole
// reply (the rename waits for no disk sync: that would hold the frame); on any failure, on disposal
// and when the request is destroyed unfinished the part file is removed. An error status (400 or
// more) counts as a failure here too: its body is not kept.
//
// Everything here runs on the frame loop's thread. A request is done once it has completed, failed
// or been disposed; from then on its results no longer change.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/loop/Routine.h"

namespace Platform {

enum class HttpMethod { Get, Post };

// Why a request failed, for callers that must tell the player more than "it did not work".
enum class HttpFailure {
    None,         // not failed (yet)
    Network,      // no connection, name lookup, time-out, connection lost, body cut short
    Certificate,  // the server's TLS certificate could not be verified
    Status,       // an HTTP status of 400 or more
    TooLarge,     // the reply passed the request's byte cap
    Redirect,     // a redirect to a weaker scheme (https to http) or off the web was refused
    Invalid,      // the request could not be made as given (a header with a line break...)
    File,         // a local file could not be read, or the download's file not written
    Disposed,     // abandoned by the game
};

// "Network", "Certificate"...; for logs and test messages.
std::string_view FailureName(HttpFailure failure);

struct HttpHeader {
    std::string name;
    std::string value;
    friend bool operator==(const HttpHeader&, const HttpHeader&) = default;
};

class HttpRequest : public PendingOperation, public std::enable_shared_from_this<HttpRequest> {
  public:
    using Completion = std::function<void(HttpRequest&)>;

    // Byte caps of a reply body.
    static constexpr std::uint64_t PageLimit = 8ull << 20;  // API replies, pages (the default)
    static constexpr std::uint64_t PictureLimit = 4ull << 20;
    static constexpr std::uint64_t ArchiveLimit = 256ull << 20;

    HttpRequest(HttpMethod method, std::string url, std::string body = {},
                std::vector<HttpHeader> headers = {});
    ~HttpRequest() override;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    HttpMethod Method() const { return method_; }
    const std::string& Url() const { return url_; }
    const std::string& Body() const { return body_; }
    // Headers beyond the ones every request carries (Host, User-Agent, Accept, Content-Length).
    const std::vector<HttpHeader>& Headers() const { return headers_; }

    // The cap of the reply body; set before the request is sent.
    std::uint64_t MaxBytes() const { return maxBytes_; }
    void SetMaxBytes(std::uint64_t maxBytes) { maxBytes_ = maxBytes; }
    // Makes this a download into `path` (see above); set before the request is sent.
    void SaveTo(std::filesystem::path path);
    bool IsDownload() const { return !target_.empty(); }
    const std::filesystem::path& Target() const { return target_; }
    // Where the body is written while it arrives: Target() + ".part".
    std::filesystem::path PartPath() const;

    bool IsDone() const override { return done_; }
    bool IsDisposed() const { return disposed_; }
    // Done without a transfer error; a status of 400 or more counts as an error.
    bool Succeeded() const { return done_ && error_.empty(); }
    // Empty unless the request failed: the transport's own text ("Could not resolve host: x"),
    // the status line for a status of 400 or more ("HTTP/1.1 404 Not Found"), the cap
    // ("Reply too large (over 8 MiB): <url>"), or "Request disposed".
    const std::string& Error() const { return error_; }
    HttpFailure Failure() const { return failure_; }
    // The final status (after redirects); 0 when no reply arrived.
    long ResponseCode() const { return status_; }
    // The reply's body bytes, also for an error status; empty for a download.
    const std::string& ResponseBody() const { return response_; }
    // Body bytes received so far (for a download: written to its part file).
    std::uint64_t BytesReceived() const { return received_; }
    // Fraction of the body received, 0 to 1; 0 while the length is unknown (no Content-Length),
    // 1 once the request succeeded.
    double DownloadProgress() const;

    // The one completion slot: runs once, on the loop, in step 3 of the frame in which the
    // transfer ends (or of the next frame, when set on a request that is already done). Setting it
    // again replaces it. Never runs for a disposed request. The callback may dispose or start
    // other requests.
    void OnComplete(Completion completion);

    // Abandons the request: it leaves the transport at once, its completion never runs and is
    // destroyed, and it counts as done and disposed (so a routine still waiting for it resumes,
    // and sees the error). Also so for a request that ended in this frame but whose completion
    // has not run yet. On a request whose completion has run, it only drops the completion.
    void Dispose();

    // The status line text used as the error of an HTTP error status. `statusLine` is the line the
    // server sent ("HTTP/1.1 404 Not Found"); when it is empty or carries no reason phrase, the
    // standard phrase is supplied ("HTTP/2 404" gives "HTTP/2 404 Not Found").
    static std::string StatusError(long status, std::string_view statusLine = {});
    // "8 MiB", "512 KiB", "1000 bytes".
    static std::string SizeText(std::uint64_t bytes);

    // ---- For transports (and HttpClient) only ----
    // Appends arriving body bytes. False when they cannot be taken (the cap is passed, the
    // download's file cannot be written, or the request already failed): the transport must then
    // stop the transfer and Finish the request, which then fails for that reason whatever the
    // transport reports.
    bool AppendResponse(std::string_view bytes);
    // The announced body length, or -1 while it is unknown.
    void SetExpectedLength(std::int64_t length) { expected_ = length; }
    std::int64_t ExpectedLength() const { return expected_; }
    // Ends the request. A non-empty `transportError` makes it fail with that text and `kind`;
    // otherwise a status of 400 or more makes it fail with StatusError(status, statusLine). A
    // download is then moved into place or its part file removed.
    void Finish(long status, std::string transportError, std::string_view statusLine = {},
                HttpFailure kind = HttpFailure::Network);
    // Fails the request as TooLarge (a transport that learns of the size before any byte).
    void FailTooLarge();
    // Opens the download's part file; empty when fine, else the error text. Run by HttpClient
    // when the request is sent.
    std::string OpenDownload();
    // The completion, taken out of its slot so that it can only run once.
    Completion TakeCompletion();
    void MarkDisposed();

  private:
    class PartFile;

    void Fail(HttpFailure kind, std::string error);

    HttpMethod method_;
    std::string url_;
    std::string body_;
    std::vector<HttpHeader> headers_;
    std::uint64_t maxBytes_ = PageLimit;
    std::filesystem::path target_;
    std::unique_ptr<PartFile> part_;

    bool done_ = false;
    bool disposed_ = false;
    long status_ = 0;
    std::string error_;
    HttpFailure failure_ = HttpFailure::None;
    // Set by AppendResponse when it refused bytes; wins over what the transport reports.
    HttpFailure refused_ = HttpFailure::None;
    std::string refusedError_;
    std::string response_;
    std::uint64_t received_ = 0;
    std::int64_t expected_ = -1;
    Completion completion_;
    bool inFlight_ = false;  // registered with HttpClient

    friend class HttpClient;
};

}  // namespace Platform
