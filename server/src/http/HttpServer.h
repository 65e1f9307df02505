#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "http/WorkerPool.h"

struct MHD_Daemon;
struct MHD_Connection;

struct HttpRequest {
    std::string method;
    std::string path;  // decoded, without the query
    std::string contentType;
    std::string remoteAddress;  // the client's: its proxy's X-Real-IP when that is trusted
    std::string authorization;  // the Authorization header; never logged
    std::string body;
    // The request's headers with names in lower case, in the order they came.
    std::vector<std::pair<std::string, std::string>> headers;

    // The first header of that name (lower case), or nullptr.
    const std::string* Header(std::string_view lowerName) const;
};

// A file the response sends from its descriptor (the library hands it to sendfile): a part of
// size bytes from offset. Owns the descriptor until the library takes it.
class FileBody {
  public:
    FileBody() = default;
    FileBody(int fd, std::uint64_t offset, std::uint64_t size)
        : fd_(fd), offset_(offset), size_(size) {}
    ~FileBody();
    FileBody(FileBody&& other) noexcept;
    FileBody& operator=(FileBody&& other) noexcept;
    FileBody(const FileBody&) = delete;
    FileBody& operator=(const FileBody&) = delete;

    bool Empty() const { return fd_ < 0; }
    int Release() { return std::exchange(fd_, -1); }
    std::uint64_t Offset() const { return offset_; }
    std::uint64_t Size() const { return size_; }

  private:
    int fd_ = -1;
    std::uint64_t offset_ = 0;
    std::uint64_t size_ = 0;
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    // When set, sent instead of body.
    FileBody file;

    void Set(int statusCode, std::string content, std::string type) {
        status = statusCode;
        body = std::move(content);
        contentType = std::move(type);
    }
};

// The HTTP front of the server on libmicrohttpd: a few I/O threads watch every connection with
// epoll, so a client that sends its request slowly holds a socket and a little memory, never a
// thread. Handlers that may wait (a store lock, a disk sync) run on a pool of worker threads while
// their connection is suspended; the quick ones run on the I/O thread that read the request.
class HttpServer {
  public:
    // Counted by the thread that sends the reply, read by /metrics: no lock on the request path.
    static constexpr std::array<int, 13> CountedStatuses = {200, 206, 304, 400, 404, 405, 413,
                                                            416, 429, 431, 500, 501, 503};
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
    enum class Runs {
        OnIoThread,  // never blocks: no write lock, no sync, no waiting on other requests
        OnWorker,
        // Starts on the I/O thread, which goes on at once; the reply is sent when the handler's
        // Finish is called, from any thread. The connection waits meanwhile, holding no thread.
        Deferred,
    };
    // Sends the response the deferred handler was given; call exactly once.
    using Finish = std::function<void()>;
    using DeferredHandler = std::function<void(const HttpRequest&, HttpResponse&, Finish)>;

    struct Settings {
        std::string address = "127.0.0.1";
        int port = 0;
        int workers = 32;
        int ioThreads = 4;
        std::size_t maxBody = 1 << 20;
        std::size_t maxFormBody = 8 << 10;  // application/x-www-form-urlencoded
        unsigned idleTimeoutSeconds = 30;
        unsigned maxConnections = 10000;
        // Connections one address may hold at once; the trusted proxies have no limit.
        unsigned maxConnectionsPerAddress = 64;
        // From a connection's start, or the end of its previous reply, to the request being
        // whole: past it the connection is closed. Not for the trusted proxies, which send a
        // request only once they have it whole.
        std::chrono::milliseconds requestDeadline{10000};
        int backlog = 512;
        // Peers (as CanonicalAddress gives them) whose X-Real-IP names the client: the proxies
        // in front. From any other peer the header is ignored, so no client picks its address.
        std::vector<std::string> trustedProxies;
    };

    // Request text as it may go into a log line: printable ASCII only, at most 200 bytes, so
    // nothing in a path can forge or break a line.
    static std::string Printable(const std::string& text);
    // An IPv4 or IPv6 address in its one usual spelling; empty for text that is no address.
    static std::string CanonicalAddress(const std::string& text);

    explicit HttpServer(Settings settings);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // method "GET" also answers HEAD. A prefix route matches every path that starts with it.
    void Route(std::string method, std::string path, Runs runs, Handler handler);
    void RoutePrefix(std::string method, std::string prefix, Runs runs, Handler handler);
    void RouteDeferred(std::string method, std::string path, DeferredHandler handler);
    // Fills in the pages the server makes itself: 404 (no route), 405 (a route of another method)
    // and 413 (a body over the cap). The response arrives with its status set.
    void SetStatusPage(Handler handler);
    void SetLogger(std::function<void(const HttpRequest&, const HttpResponse&)> logger);

    // Binds and listens; returns the port. Throws std::runtime_error.
    int Bind();
    // Serves until Stop(); returns false if serving could not start.
    bool Run();
    // Safe from any thread, also before Run(): Run() then returns at once.
    void Stop();
    // Called once the library serves, from the thread of Run().
    void OnServing(std::function<void()> serving) { serving_ = std::move(serving); }

    // The counters of requests (by route and status), their latencies, and the connections, in
    // the Prometheus text format.
    void WriteMetrics(std::string& out) const;

    static constexpr std::size_t CountedStatusCount() { return CountedStatuses.size(); }
    static constexpr int CountedStatus(std::size_t i) { return CountedStatuses[i]; }
    // Room the library has for one connection's request: its read buffer and the records of its
    // header lines and query parameters.
    static constexpr std::size_t MemoryPerConnection = 256 << 10;

    // Connection bookkeeping; called from the library's callbacks.
    struct Peer;
    bool Admit(const std::string& address);
    void Opened(MHD_Connection* connection, void** socketContext);
    void Closed(void** socketContext);
    void RequestEnded(MHD_Connection* connection);

    // One request from its first header to its reply; called from the library's callbacks.
    struct Exchange;
    int Access(MHD_Connection* connection, const char* url, const char* method,
               const char* uploadData, std::size_t* uploadSize, void** context);

  private:
    struct RouteEntry {
        std::string method;
        std::string path;
        bool prefix = false;
        Runs runs = Runs::OnWorker;
        Handler handler;
        DeferredHandler deferred;
        std::size_t index = 0;  // into routeMetrics_
    };

    static constexpr std::array<double, 11> LatencyBuckets = {
        0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 1, 5};
    struct RouteMetrics {
        std::string name;
        std::array<std::atomic<std::uint64_t>, CountedStatuses.size() + 1> byStatus{};
        std::array<std::atomic<std::uint64_t>, LatencyBuckets.size() + 1> latency{};
        std::atomic<std::uint64_t> latencyMicros{0};
    };
    void Count(const Exchange& exchange, int status);
    bool Trusted(const std::string& address) const;
    void StopSweeper();
    // Closes the connections whose request is past its deadline; runs on a thread of its own.
    void Sweep();

    const RouteEntry* Find(const std::string& method, const std::string& path,
                           bool& otherMethod) const;
    void StatusPage(Exchange& exchange, int status);
    // Runs the route's handler; an exception becomes a 500 status page.
    void Handle(Exchange& exchange);
    int Queue(MHD_Connection* connection, Exchange& exchange);

    Settings settings_;
    std::vector<RouteEntry> routes_;
    Handler statusPage_;
    std::function<void(const HttpRequest&, const HttpResponse&)> logger_;
    int listenSocket_ = -1;
    int port_ = -1;
    MHD_Daemon* daemon_ = nullptr;
    std::unique_ptr<WorkerPool> workers_;
    std::function<void()> serving_;
    // One per route and one for requests that matched none; made before serving starts.
    std::vector<std::unique_ptr<RouteMetrics>> routeMetrics_;
    std::atomic<std::uint64_t> connectionsOpen_{0};
    std::atomic<std::uint64_t> connectionsAccepted_{0};
    std::atomic<std::uint64_t> connectionsRefused_{0};
    std::atomic<std::uint64_t> deadlinesPassed_{0};
    // Connections held per client address, and every open connection for the deadline sweep.
    mutable std::mutex peersMutex_;
    std::unordered_map<std::string, unsigned> perAddress_;
    std::vector<Peer*> peers_;
    std::condition_variable sweepWake_;
    bool sweepStop_ = false;
    std::thread sweeper_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopRequested_ = false;
    std::atomic<bool> draining_{false};
    // Deferred requests not finished yet: the library must not stop while it holds them.
    int deferred_ = 0;
    std::condition_variable deferredDone_;
};
