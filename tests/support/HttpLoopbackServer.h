#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 (an ephemeral port) for tests and benchmarks of the HTTP
// client: it records every request byte for byte and lets a handler answer however a test needs,
// down to single bytes, chunked bodies, pauses and connections that never answer. Keep-alive is
// supported. Not for serving the game; the reference server does that. A request whose head passes
// 64 KiB or whose Content-Length is not a number closes its connection unanswered.
//
// The handler runs on the server's own thread for that connection, one thread per connection, so
// it may block (e.g. in WaitForStop) without holding up other connections.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/http/HttpRequest.h"

namespace Testing {

using Platform::HttpHeader;

class HttpLoopbackServer {
  public:
    struct Request {
        std::string method;
        std::string target;  // "/path?query"
        std::vector<HttpHeader> headers;
        std::string body;
        std::string raw;  // the request exactly as received, head and body
        // The first header of that name (case-insensitive), or empty.
        std::string Header(std::string_view name) const;
        bool HasHeader(std::string_view name) const;
    };

    class Exchange {
      public:
        const Request& request;

        // Raw bytes on the connection; false once the peer has gone.
        bool Write(std::string_view bytes);
        // A whole reply with Content-Length. `reason` empty: the usual phrase.
        bool Respond(int status, std::string_view body, const std::vector<HttpHeader>& headers = {},
                     std::string_view reason = {});
        // A reply with Transfer-Encoding: chunked; then Chunk() pieces and EndChunks().
        bool StartChunked(int status, const std::vector<HttpHeader>& headers = {});
        bool Chunk(std::string_view bytes);
        bool EndChunks();
        // Closes the connection once the handler returns.
        void Close() { close_ = true; }
        // Blocks until the server is stopping or the time is up; true when stopping.
        bool WaitForStop(std::chrono::milliseconds limit);

      private:
        friend class HttpLoopbackServer;
        Exchange(const Request& r, HttpLoopbackServer& server, int fd)
            : request(r), server_(server), fd_(fd) {}
        HttpLoopbackServer& server_;
        int fd_;
        bool close_ = false;
    };

    using Handler = std::function<void(Exchange&)>;

    explicit HttpLoopbackServer(Handler handler);
    ~HttpLoopbackServer();
    HttpLoopbackServer(const HttpLoopbackServer&) = delete;
    HttpLoopbackServer& operator=(const HttpLoopbackServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by path.
    std::string Url(std::string_view path) const;
    std::vector<Request> Requests() const;
    std::size_t RequestCount() const;
    // Connections accepted so far (keep-alive reuses one for many requests).
    std::size_t ConnectionCount() const;

    static std::string_view Reason(int status);

  private:
    void AcceptLoop();
    void Serve(int fd);
    bool Stopping() const;

    Handler handler_;
    int listenFd_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::vector<Request> requests_;
    std::vector<int> connections_;
    std::size_t accepted_ = 0;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace Testing
