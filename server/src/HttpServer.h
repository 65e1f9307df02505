#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "WorkerPool.h"

struct MHD_Daemon;
struct MHD_Connection;

struct HttpRequest {
    std::string method;
    std::string path;  // decoded, without the query
    std::string contentType;
    std::string remoteAddress;  // the client's: its proxy's X-Real-IP when that is trusted
    std::string body;
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;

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
    };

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
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopRequested_ = false;
    std::atomic<bool> draining_{false};
    // Deferred requests not finished yet: the library must not stop while it holds them.
    int deferred_ = 0;
    std::condition_variable deferredDone_;
};
