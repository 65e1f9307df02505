#pragma once
// A transport for unit tests: replies come from a script, timed in frames or in loop seconds, and
// every request is recorded (method, address, extra headers, body bytes).
//
//   auto net = std::make_shared<HttpScriptedTransport>();
//   HttpClient::SetTransport(net);
//   net->On(url, HttpScriptedTransport::Reply::Ok(R"({"ResultCode":1})").AfterFrames(3));
//
// A request takes, in this order: the next reply scripted for its address with On() (the last one
// of an address is kept for every later request to it), else the next reply of the Next() queue,
// else none: it stays pending, like a server that never answers, until Answer() gives it one.
// Bytes go through HttpRequest::AppendResponse, so caps and downloads to a file behave as with
// the real transport: a body over the request's cap fails it (TooLarge) in the frame it passes.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/HttpTransport.h"

namespace Platform {

class HttpScriptedTransport : public HttpTransport {
  public:
    class Reply {
      public:
        static Reply Ok(std::string body);
        // An HTTP status; 400 or more fails the request with its status line.
        static Reply Status(long status, std::string body = {});
        // A transfer error with this text (no connection, name lookup failure...) and kind; no
        // status.
        static Reply Fail(std::string error, HttpFailure kind = HttpFailure::Network);

        // The reply is complete in step 3 of the frame `frames` after the request started
        // (default 1: the next frame).
        Reply& AfterFrames(int frames);
        // ...or in the first frame whose loop time is at least `seconds` after the start.
        Reply& AfterSeconds(double seconds);
        // The body arrives spread evenly over the frames until completion instead of at the end,
        // so that progress and bytes received move frame by frame.
        Reply& Spread();
        // No Content-Length: progress stays 0 while bytes arrive.
        Reply& UnknownLength();
        // Bytes stop arriving after `bytes`, and the transfer never ends.
        Reply& StallAfter(std::size_t bytes);

        long status = 200;
        std::string body;
        std::string error;
        HttpFailure failure = HttpFailure::None;
        int frames = 1;
        std::optional<double> seconds;
        bool spread = false;
        bool lengthKnown = true;
        std::optional<std::size_t> stallAfter;
    };

    struct Recorded {
        bool sync = false;  // sent through HttpClient::GetSync
        HttpMethod method = HttpMethod::Get;
        std::string url;
        std::vector<HttpHeader> headers;
        std::string body;
        std::filesystem::path saveTo;  // the target of a download; empty otherwise
        std::uint64_t maxBytes = 0;
    };

    void On(const std::string& url, Reply reply);
    void Next(Reply reply);
    // Gives a reply to the pending request that was recorded at `index` (of Requests()); its
    // timing counts from now. False when that request is not pending.
    bool Answer(std::size_t index, Reply reply);

    const std::vector<Recorded>& Requests() const { return recorded_; }
    // The recorded requests to one address, in the order they were sent.
    std::vector<Recorded> RequestsTo(const std::string& url) const;
    // Requests started and neither finished nor cancelled.
    std::size_t Active() const { return active_.size(); }

    void Start(HttpRequest& request) override;
    void Cancel(HttpRequest& request) override;
    void Poll(std::vector<HttpRequest*>& finished) override;
    // Answers at once from the script; a reply that would never end gives a timeout error.
    void Fetch(HttpRequest& request, double timeoutSeconds) override;

  private:
    struct Transfer {
        HttpRequest* request;
        std::size_t index;  // into recorded_
        std::optional<Reply> reply;
        std::int64_t startFrame = 0;
        double startTime = 0;
        std::size_t delivered = 0;
    };

    std::optional<Reply> Take(const std::string& url);
    void Record(const HttpRequest& request, bool sync);
    // Delivers what is due; true when the reply is complete.
    static bool Advance(Transfer& t, std::int64_t frame, double time);

    std::map<std::string, std::deque<Reply>> byUrl_;
    std::deque<Reply> queue_;
    std::vector<Recorded> recorded_;
    std::vector<Transfer> active_;
};

}  // namespace Platform
