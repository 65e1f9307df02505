#pragma once
// One HTTP exchange: what is sent, and what came back. Made by HttpClient (Get, Post, PostRaw),
// which keeps it alive while it is in flight; routines wait for it with `co_await WaitFor(*req)`.
//
// Everything here runs on the frame loop's thread. A request is done once it has completed, failed
// or been disposed; from then on its results no longer change.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Routine.h"

namespace Platform {

enum class HttpMethod { Get, Post };

struct HttpHeader {
    std::string name;
    std::string value;
    friend bool operator==(const HttpHeader&, const HttpHeader&) = default;
};

class HttpRequest : public PendingOperation, public std::enable_shared_from_this<HttpRequest> {
  public:
    using Completion = std::function<void(HttpRequest&)>;

    HttpRequest(HttpMethod method, std::string url, std::string body = {},
                std::vector<HttpHeader> headers = {});
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    HttpMethod Method() const { return method_; }
    const std::string& Url() const { return url_; }
    const std::string& Body() const { return body_; }
    // Headers beyond the ones every request carries (Host, User-Agent, Accept, Content-Length).
    const std::vector<HttpHeader>& Headers() const { return headers_; }

    bool IsDone() const override { return done_; }
    bool IsDisposed() const { return disposed_; }
    // Done without a transfer error; a status of 400 or more counts as an error.
    bool Succeeded() const { return done_ && error_.empty(); }
    // Empty unless the request failed: the transport's own text ("Could not resolve host: x"),
    // the status line for a status of 400 or more ("HTTP/1.1 404 Not Found"), or
    // "Request disposed".
    const std::string& Error() const { return error_; }
    // The final status (after redirects); 0 when no reply arrived.
    long ResponseCode() const { return status_; }
    // The reply's body bytes, also for an error status.
    const std::string& ResponseBody() const { return response_; }
    std::uint64_t BytesReceived() const { return response_.size(); }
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

    // ---- For transports (and HttpClient) only ----
    // Appends arriving body bytes.
    void AppendResponse(std::string_view bytes) { response_.append(bytes); }
    // The announced body length, or -1 while it is unknown.
    void SetExpectedLength(std::int64_t length) { expected_ = length; }
    // Ends the request. A non-empty `transportError` makes it fail with that text; otherwise a
    // status of 400 or more makes it fail with StatusError(status, statusLine).
    void Finish(long status, std::string transportError, std::string_view statusLine = {});
    // The completion, taken out of its slot so that it can only run once.
    Completion TakeCompletion();
    void MarkDisposed();

  private:
    HttpMethod method_;
    std::string url_;
    std::string body_;
    std::vector<HttpHeader> headers_;

    bool done_ = false;
    bool disposed_ = false;
    long status_ = 0;
    std::string error_;
    std::string response_;
    std::int64_t expected_ = -1;
    Completion completion_;
    bool inFlight_ = false;  // registered with HttpClient

    friend class HttpClient;
};

}  // namespace Platform
