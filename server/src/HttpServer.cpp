/*
 * Serves HTTP through libmicrohttpd, with a route table that decides on which thread each handler
 * runs. Bind opens the listening socket; Run starts the workers and the library's I/O threads,
 * then blocks until Stop and drains what is in progress. The library calls Access several times
 * for one request, and an Exchange kept in the library's per-request context carries the request,
 * the response and a state between those calls. Handlers off the I/O thread work while the
 * connection is suspended; resuming it brings another Access call, which queues the finished
 * response.
 */
#include "HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

// Made by the first Access call for a request and deleted in CompletedCallback. A request handled
// off the I/O thread goes Reading, Running, Ready, Sent; a body over the cap goes Reading,
// Discarding, Sent. The state has no lock: whoever finishes the response sets Ready before
// resuming the connection, and does not touch the exchange afterwards.
struct HttpServer::Exchange {
    enum class State { Reading, Discarding, Refused, Running, Ready, Sent };

    MHD_Connection* connection = nullptr;
    HttpRequest request;
    HttpResponse response;
    const RouteEntry* route = nullptr;
    std::size_t cap = 0;
    std::size_t received = 0;
    State state = State::Reading;
};

namespace {

MHD_Result AccessCallback(void* cls, MHD_Connection* connection, const char* url,
                          const char* method, const char*, const char* uploadData,
                          std::size_t* uploadSize, void** context) {
    return static_cast<HttpServer*>(cls)->Access(connection, url, method, uploadData, uploadSize,
                                                 context) == MHD_YES
               ? MHD_YES
               : MHD_NO;
}

void CompletedCallback(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
    // Ends the ownership begun in Access, whether the request was answered or broken off. Deleting
    // a null context does nothing.
    delete static_cast<HttpServer::Exchange*>(*context);
    *context = nullptr;
}

// Gives the peer of the socket as numeric text, or an empty string when the library has no address
// or the family is neither IPv4 nor IPv6.
std::string ClientAddress(MHD_Connection* connection) {
    const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return "";
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                  sizeof text);
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                  sizeof text);
    }
    return text;
}

void FreeBody(void* body) {
    delete static_cast<std::string*>(body);
}

bool IsForm(const std::string& contentType) {
    // Compares only the start, so a type followed by parameters such as a charset still counts as
    // a form.
    return contentType.rfind("application/x-www-form-urlencoded", 0) == 0;
}

}  // namespace

// Parses the text to binary and prints it back, so different spellings of one IPv6 address, such
// as upper-case digits or written-out zero groups, compare equal as strings.
std::string HttpServer::CanonicalAddress(const std::string& text) {
    // inet_pton stops at the first NUL, so without this test a valid address followed by a NUL and
    // other bytes would be accepted.
    if (text.find('\0') != std::string::npos) return "";
    // Sized for IPv6, which also leaves room for the four bytes of an IPv4 address.
    unsigned char bytes[sizeof(in6_addr)];
    char canonical[INET6_ADDRSTRLEN] = {};
    for (const int family : {AF_INET, AF_INET6}) {
        if (inet_pton(family, text.c_str(), bytes) == 1 &&
            inet_ntop(family, bytes, canonical, sizeof canonical)) {
            return canonical;
        }
    }
    return "";
}

// Replaces byte by byte, so a two-byte UTF-8 letter becomes two question marks. A text of 250
// bytes gives 200 characters and then the three dots.
std::string HttpServer::Printable(const std::string& text) {
    constexpr std::size_t MaxLogged = 200;
    std::string out;
    for (char c : text.substr(0, MaxLogged)) {
        out += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    if (text.size() > MaxLogged) out += "...";
    return out;
}

HttpServer::HttpServer(Settings settings) : settings_(std::move(settings)) {}

HttpServer::~HttpServer() {
    // Stop only sets the flag and wakes Run. Run clears the daemon and the socket on its way out,
    // so the two steps below matter for a server that was bound but did not get through Run.
    Stop();
    if (daemon_) MHD_stop_daemon(daemon_);
    if (listenSocket_ >= 0) ::close(listenSocket_);
}

// Add routes before Run: requests read the table without a lock and keep pointers into it, which a
// growing vector would invalidate.
void HttpServer::Route(std::string method, std::string path, Runs runs, Handler handler) {
    routes_.push_back(
        {std::move(method), std::move(path), false, runs, std::move(handler), nullptr});
}

void HttpServer::RoutePrefix(std::string method, std::string prefix, Runs runs, Handler handler) {
    routes_.push_back(
        {std::move(method), std::move(prefix), true, runs, std::move(handler), nullptr});
}

void HttpServer::RouteDeferred(std::string method, std::string path, DeferredHandler handler) {
    routes_.push_back(
        {std::move(method), std::move(path), false, Runs::Deferred, nullptr, std::move(handler)});
}

void HttpServer::SetStatusPage(Handler handler) {
    statusPage_ = std::move(handler);
}

void HttpServer::SetLogger(std::function<void(const HttpRequest&, const HttpResponse&)> logger) {
    logger_ = std::move(logger);
}

int HttpServer::Bind() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Numeric only, so a host name fails here instead of causing a DNS lookup.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(settings_.port);
    const std::string where = settings_.address + ":" + port;
    if (getaddrinfo(settings_.address.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        throw std::runtime_error("cannot listen on " + where + ": not a numeric address");
    }
    const int family = found->ai_family;
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int on = 1;
    // The chain stops at the first call that fails, and ok then also skips getsockname below.
    bool ok = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
              ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 &&
              ::listen(fd, settings_.backlog) == 0;
    freeaddrinfo(found);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ok = ok && ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0;
    if (!ok) {
        const std::string why = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot listen on " + where + ": " + why);
    }
    listenSocket_ = fd;
    // Read back from the socket because a configured port of 0 lets the kernel choose one.
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return port_;
}

bool HttpServer::Run() {
    if (listenSocket_ < 0) return false;
    {
        std::lock_guard lock(mutex_);
        // A Stop that came before Run counts as a normal end, so nothing is started.
        if (stopRequested_) return true;
    }
    // Created before the daemon, whose threads can hand over requests as soon as it starts.
    workers_ = std::make_unique<WorkerPool>(settings_.workers);
    // Replies are small and written whole; the library corks and uncorks the socket itself, so
    // no delayed-ACK wait shows up between header and body.
    daemon_ = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr,
        nullptr, &AccessCallback, this, MHD_OPTION_LISTEN_SOCKET, listenSocket_,
        MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(settings_.ioThreads),
        MHD_OPTION_CONNECTION_LIMIT, settings_.maxConnections, MHD_OPTION_CONNECTION_TIMEOUT,
        settings_.idleTimeoutSeconds, MHD_OPTION_NOTIFY_COMPLETED, &CompletedCallback, this,
        MHD_OPTION_END);
    if (!daemon_) {
        workers_.reset();
        return false;
    }
    {
        std::unique_lock lock(mutex_);
        stopped_.wait(lock, [this] { return stopRequested_; });
    }
    // Requests already handed to a worker finish and are answered; newer ones get 503.
    draining_ = true;
    workers_->Close();
    {
        std::unique_lock lock(mutex_);
        // The library requires suspended connections to be resumed before it is stopped. A
        // deferred request is counted down only after its resume, so zero means that none of them
        // is still suspended.
        deferredDone_.wait(lock, [this] { return deferred_ == 0; });
    }
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    ::close(listenSocket_);
    listenSocket_ = -1;
    return true;
}

void HttpServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that Run cannot test the flag, miss the change and then sleep
        // through the notification.
        stopRequested_ = true;
    }
    stopped_.notify_all();
}

// Returns the first route in order of registration that fits both path and method. When only the
// path fits, the search goes on and otherMethod stays true, which turns the caller's 404 into a
// 405.
const HttpServer::RouteEntry* HttpServer::Find(const std::string& method, const std::string& path,
                                               bool& otherMethod) const {
    otherMethod = false;
    // The conditional yields a new string in both cases, and binding it to the reference keeps it
    // alive to the end of the function.
    const std::string& wanted = method == "HEAD" ? std::string("GET") : method;
    for (const auto& route : routes_) {
        // The path must be longer than the prefix: "/content/" matches "/content/a" but not
        // "/content/" itself.
        const bool matches = route.prefix ? path.size() > route.path.size() &&
                                                path.compare(0, route.path.size(), route.path) == 0
                                          : path == route.path;
        if (!matches) continue;
        if (route.method == wanted) return &route;
        otherMethod = true;
    }
    return nullptr;
}

void HttpServer::StatusPage(Exchange& exchange, int status) {
    // Starts from a fresh response so that headers or a body left by a handler that failed midway
    // do not reach the error page. Without a status page the reply has an empty body.
    exchange.response = HttpResponse{};
    exchange.response.status = status;
    if (statusPage_) statusPage_(exchange.request, exchange.response);
}

void HttpServer::Handle(Exchange& exchange) {
    try {
        // An exception is turned into a response here because it must not unwind into the
        // library's C code or out of a worker's task.
        exchange.route->handler(exchange.request, exchange.response);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s: %s\n", Printable(exchange.request.path).c_str(), e.what());
        StatusPage(exchange, 500);
    }
}

int HttpServer::Queue(MHD_Connection* connection, Exchange& exchange) {
    exchange.state = Exchange::State::Sent;
    auto& response = exchange.response;
    // Logged before the body is moved out below, so the logger still sees the whole response.
    if (logger_) logger_(exchange.request, response);
    // The library sends from the body itself and frees it when done: a catalogue reply is over
    // 100 KiB, and a copy of it per request costs more than building it.
    auto* body = new std::string(std::move(response.body));
    MHD_Response* reply = MHD_create_response_from_buffer_with_free_callback_cls(
        body->size(), body->data(), &FreeBody, body);
    if (!reply) {
        // No response object was made to own the body, so it is freed here.
        delete body;
        return MHD_NO;
    }
    MHD_add_response_header(reply, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str());
    for (const auto& [name, value] : response.headers) {
        MHD_add_response_header(reply, name.c_str(), value.c_str());
    }
    const auto queued =
        MHD_queue_response(connection, static_cast<unsigned>(response.status), reply);
    // Drops only this function's reference; a queued response stays alive until the library has
    // sent it.
    MHD_destroy_response(reply);
    return queued == MHD_YES ? MHD_YES : MHD_NO;
}

// The first call brings the headers, later ones a piece of the body each, and then one with no
// upload data marks the request as complete. After a suspended connection is resumed there is one
// more call without data. Returning MHD_YES without queueing a response means carry on; MHD_NO
// closes the connection.
int HttpServer::Access(MHD_Connection* connection, const char* url, const char* method,
                       const char* uploadData, std::size_t* uploadSize, void** context) {
    auto* exchange = static_cast<Exchange*>(*context);
    if (!exchange) {
        exchange = new Exchange;
        *context = exchange;
        exchange->connection = connection;
        auto& request = exchange->request;
        request.method = method;
        request.path = url;
        const char* type =
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE);
        request.contentType = type ? type : "";
        request.remoteAddress = ClientAddress(connection);
        // A plain string comparison, so the configured proxies must be spelled the way inet_ntop
        // writes them.
        if (std::find(settings_.trustedProxies.begin(), settings_.trustedProxies.end(),
                      request.remoteAddress) != settings_.trustedProxies.end()) {
            const char* client =
                MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-Real-IP");
            const std::string address = client ? CanonicalAddress(client) : "";
            // A missing or malformed header leaves the proxy's own address in place.
            if (!address.empty()) request.remoteAddress = address;
        }
        exchange->cap = IsForm(request.contentType) ? settings_.maxFormBody : settings_.maxBody;
        // A declared length far over the cap is answered before a byte of the body is read, and
        // the library closes the connection. One a little over is read and dropped, so that the
        // client, still sending, is not reset before it can read the refusal.
        const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                         MHD_HTTP_HEADER_CONTENT_LENGTH);
        // With the default form cap of 8192 bytes, a declared 16384 is still read, while 16385 is
        // refused here. A missing length or one that is not a number passes and is counted on
        // arrival instead.
        if (length && std::strtoull(length, nullptr, 10) > 2 * exchange->cap) {
            exchange->state = Exchange::State::Refused;
            StatusPage(*exchange, 413);
            return Queue(connection, *exchange);
        }
        return MHD_YES;
    }

    if (*uploadSize != 0) {
        // A chunked body declares no length: it is counted as it arrives. Past the cap it is
        // dropped unread, and a body that goes on past twice the cap ends the connection: the
        // library can only answer once a request is whole.
        const std::size_t arrived = exchange->received + *uploadSize;
        exchange->received = arrived;
        if (exchange->state == Exchange::State::Reading && arrived > exchange->cap) {
            exchange->state = Exchange::State::Discarding;
            // Gives back the memory already gathered, since the rest of the body is only counted.
            exchange->request.body.clear();
            exchange->request.body.shrink_to_fit();
        }
        if (exchange->state == Exchange::State::Discarding && arrived > 2 * exchange->cap) {
            // This request never reaches Queue, where the others are logged, so it is logged here.
            if (logger_) {
                exchange->response.status = 413;
                logger_(exchange->request, exchange->response);
            }
            return MHD_NO;
        }
        if (exchange->state == Exchange::State::Reading) {
            // Reached only while the running total is within the cap, so the stored body never
            // exceeds it.
            exchange->request.body.append(uploadData, *uploadSize);
        }
        *uploadSize = 0;
        // The size set to zero tells the library that the whole piece was consumed; bytes reported
        // as left over would be presented again.
        return MHD_YES;
    }

    switch (exchange->state) {
        case Exchange::State::Reading:
            break;
        // The oversized body has now been read to its end, so the client is ready to receive the
        // refusal.
        case Exchange::State::Discarding:
            StatusPage(*exchange, 413);
            return Queue(connection, *exchange);
        // The call that follows a resume: the response was completed on another thread or by a 503
        // below.
        case Exchange::State::Ready:
            return Queue(connection, *exchange);
        case Exchange::State::Refused:
        case Exchange::State::Running:
        case Exchange::State::Sent:
            return MHD_YES;
    }

    bool otherMethod = false;
    exchange->route = Find(exchange->request.method, exchange->request.path, otherMethod);
    if (!exchange->route) {
        StatusPage(*exchange, otherMethod ? 405 : 404);
        return Queue(connection, *exchange);
    }
    // No suspension here: the handler and the queueing both happen within this call, and the I/O
    // thread serves no other connection meanwhile.
    if (exchange->route->runs == Runs::OnIoThread) {
        Handle(*exchange);
        return Queue(connection, *exchange);
    }
    // State and suspension both come before the handover, because another thread may finish and
    // resume the connection before this function returns.
    exchange->state = Exchange::State::Running;
    MHD_suspend_connection(connection);
    if (exchange->route->runs == Runs::Deferred) {
        bool accepted = false;
        {
            // Run sets draining_ before it takes this mutex to wait for the count. A request is
            // therefore either counted in time for Run to wait for it, or sees the flag and is
            // turned away.
            std::lock_guard lock(mutex_);
            if (!draining_) {
                ++deferred_;
                accepted = true;
            }
        }
        if (!accepted) {
            StatusPage(*exchange, 503);
            // Goes through Ready and a resume because the connection is already suspended; the
            // next Access call queues the 503.
            exchange->state = Exchange::State::Ready;
            MHD_resume_connection(connection);
            return MHD_YES;
        }
        auto finish = [this, exchange] {
            exchange->state = Exchange::State::Ready;
            MHD_resume_connection(exchange->connection);
            // The exchange may already be gone after the resume, so only the server is used from
            // here. Notifying under the lock keeps Run from moving on, and the server from being
            // destroyed, until the notification is done.
            std::lock_guard lock(mutex_);
            if (--deferred_ == 0) deferredDone_.notify_all();
        };
        try {
            // The handler may keep finish and call it later from another thread, so nothing after
            // a normal return touches the exchange.
            exchange->route->deferred(exchange->request, exchange->response, finish);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "error: %s: %s\n", Printable(exchange->request.path).c_str(),
                         e.what());
            StatusPage(*exchange, 500);
            // The catch finishes the request itself, so a handler that throws must not have called
            // finish or passed it on.
            finish();
        }
        return MHD_YES;
    }
    // Once the task is posted the exchange belongs to the worker, and this thread uses it again
    // only if the post was refused.
    const bool posted = !draining_ && workers_->Post([this, exchange] {
        Handle(*exchange);
        exchange->state = Exchange::State::Ready;
        MHD_resume_connection(exchange->connection);
    });
    if (!posted) {
        StatusPage(*exchange, 503);
        exchange->state = Exchange::State::Ready;
        MHD_resume_connection(connection);
    }
    return MHD_YES;
}
