/*
 * Runs an HTTP server on libmicrohttpd, whose pool of epoll threads reads requests and sends
 * replies, while handlers run on those threads, on a worker pool or deferred. The library calls
 * Access several times for one request: with the headers, with each piece of body, once the body
 * is whole, and again after a suspended connection is resumed. An Exchange carries the request's
 * state between those calls, and a Peer does so for the connection, listed in peers_ for the
 * sweeper that enforces deadlines. Routes are registered before Run, which numbers them; Bind also
 * comes before Run, which blocks until Stop.
 */
#include "http/HttpServer.h"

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

#include "http/ServerLog.h"

// One record for each open connection, made in Opened and deleted in Closed. slot and shut are
// guarded by peersMutex_ once the peer is listed; waiting and since are atomic, because I/O
// threads set them without that lock while the sweeper reads them.
struct HttpServer::Peer {
    std::string address;
    bool limited = false;  // neither counted nor given a deadline when a trusted proxy
    int fd = -1;
    std::size_t slot = 0;  // in peers_
    // Whether a request is still arriving, and since when (steady clock, nanoseconds).
    std::atomic<bool> waiting{true};
    std::atomic<std::int64_t> since{0};
    bool shut = false;
};

// Lives from the first Access call of a request to CompletedCallback. While the connection is
// suspended, a handler on another thread works on it through a plain pointer.
struct HttpServer::Exchange {
    // Reading collects the body and Discarding drops one past the cap. Refused is turned down on
    // its headers alone. Running is with a handler while the connection is suspended, Ready has a
    // response waiting for Queue, and Sent has been through Queue.
    enum class State { Reading, Discarding, Refused, Running, Ready, Sent };

    MHD_Connection* connection = nullptr;
    Peer* peer = nullptr;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    HttpRequest request;
    HttpResponse response;
    const RouteEntry* route = nullptr;
    std::size_t cap = 0;
    std::size_t received = 0;
    State state = State::Reading;
};

namespace {

std::string AddressText(const sockaddr* address);

MHD_Result AccessCallback(void* cls, MHD_Connection* connection, const char* url,
                          const char* method, const char*, const char* uploadData,
                          std::size_t* uploadSize, void** context) {
    return static_cast<HttpServer*>(cls)->Access(connection, url, method, uploadData, uploadSize,
                                                 context) == MHD_YES
               ? MHD_YES
               : MHD_NO;
}

void CompletedCallback(void* cls, MHD_Connection* connection, void** context,
                       MHD_RequestTerminationCode) {
    // The context is still null when a request ended before Access made its Exchange; delete
    // accepts that.
    delete static_cast<HttpServer::Exchange*>(*context);
    *context = nullptr;
    static_cast<HttpServer*>(cls)->RequestEnded(connection);
}

std::int64_t SteadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

HttpServer::Peer* PeerOf(MHD_Connection* connection) {
    const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<HttpServer::Peer*>(info->socket_context) : nullptr;
}

// Numeric text, or "" for no address or another family. Admit and Opened both count by this form,
// so an address must come out the same in both for the limit to hold.
std::string AddressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (!address) return "";
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                  sizeof text);
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                  sizeof text);
    }
    return text;
}

MHD_Result AcceptCallback(void* cls, const sockaddr* address, socklen_t) {
    return static_cast<HttpServer*>(cls)->Admit(AddressText(address)) ? MHD_YES : MHD_NO;
}

void ConnectionCallback(void* cls, MHD_Connection* connection, void** socketContext,
                        MHD_ConnectionNotificationCode code) {
    auto* server = static_cast<HttpServer*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        server->Opened(connection, socketContext);
    } else {
        server->Closed(socketContext);
    }
}

// Changes ASCII letters only, whatever the locale. Header names are stored this way, which is why
// Header takes a lower-case name.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A repeated header keeps an entry for each occurrence, which is how FramingFault gets to see two
// lengths.
MHD_Result CollectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* headers = static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
    headers->emplace_back(Lower(key ? key : ""), value ? value : "");
    return MHD_YES;
}

// What a request's framing headers allow: 0 when its body can be read as it says, else the
// status that refuses it. Two lengths that differ, a length beside a chunked encoding, or a
// length that is no number let a proxy and this server see different requests; a coding other
// than chunked is not one the library can read, and waiting for it would hang.
int FramingFault(const HttpRequest& request) {
    std::string length;
    bool chunked = false;
    for (const auto& [name, value] : request.headers) {
        if (name == "content-length") {
            const auto text = Trimmed(value);
            if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
                return 400;
            }
            // Compared as text: "5" twice passes, "5" and "05" do not.
            if (!length.empty() && length != text) return 400;
            length = text;
        } else if (name == "transfer-encoding") {
            // A list such as "gzip, chunked" is refused, and so is a second Transfer-Encoding
            // header.
            if (Lower(Trimmed(value)) != "chunked" || chunked) return 501;
            chunked = true;
        }
    }
    if (chunked && !length.empty()) return 400;
    return 0;
}

// A status outside the counted list gets the slot just past its end, which WriteMetrics prints as
// "other".
std::size_t StatusSlot(int status) {
    for (std::size_t i = 0; i < HttpServer::CountedStatusCount(); ++i) {
        if (HttpServer::CountedStatus(i) == status) return i;
    }
    return HttpServer::CountedStatusCount();
}

std::string ClientAddress(MHD_Connection* connection) {
    const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return "";
    return AddressText(info->client_addr);
}

void FreeBody(void* body) {
    delete static_cast<std::string*>(body);
}

// Matches the start only, so a parameter such as "; charset=utf-8" may follow.
bool IsForm(const std::string& contentType) {
    return contentType.rfind("application/x-www-form-urlencoded", 0) == 0;
}

}  // namespace

// Gives an address one spelling, so that it compares equal as text: "0:0:0:0:0:0:0:1" becomes
// "::1". Anything else gives "". The NUL test is needed because inet_pton stops at one and would
// accept the text before it.
std::string HttpServer::CanonicalAddress(const std::string& text) {
    if (text.find('\0') != std::string::npos) return "";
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

// Makes text from a request fit for one log line: line breaks, other control characters and bytes
// outside ASCII become '?', and what goes past 200 characters is cut and marked with "...".
std::string HttpServer::Printable(const std::string& text) {
    constexpr std::size_t MaxLogged = 200;
    std::string out;
    for (char c : text.substr(0, MaxLogged)) {
        out += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    if (text.size() > MaxLogged) out += "...";
    return out;
}

const std::string* HttpRequest::Header(std::string_view lowerName) const {
    for (const auto& [name, value] : headers) {
        if (name == lowerName) return &value;
    }
    return nullptr;
}

FileBody::~FileBody() {
    if (fd_ >= 0) ::close(fd_);
}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
FileBody::FileBody(FileBody&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), offset_(other.offset_), size_(other.size_) {}

FileBody& FileBody::operator=(FileBody&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        offset_ = other.offset_;
        size_ = other.size_;
    }
    return *this;
}

HttpServer::HttpServer(Settings settings) : settings_(std::move(settings)) {}

// Stop only asks; Run must have returned before the object goes, as it still uses the members.
// After an orderly Run the daemon and the socket are already gone, and the steps here find nothing
// left to do. They matter when Bind was called but Run was not, or the daemon did not start.
HttpServer::~HttpServer() {
    Stop();
    if (daemon_) MHD_stop_daemon(daemon_);
    if (listenSocket_ >= 0) ::close(listenSocket_);
    StopSweeper();
}

// Compares text exactly, so the configured proxies must be spelled as inet_ntop writes them.
bool HttpServer::Trusted(const std::string& address) const {
    return std::find(settings_.trustedProxies.begin(), settings_.trustedProxies.end(), address) !=
           settings_.trustedProxies.end();
}

// Only looks at the count, which Opened raises and Closed lowers. With a limit of 64, an address
// that holds 64 connections is refused its next one.
bool HttpServer::Admit(const std::string& address) {
    if (Trusted(address)) return true;
    std::lock_guard lock(peersMutex_);
    const auto found = perAddress_.find(address);
    if (found != perAddress_.end() && found->second >= settings_.maxConnectionsPerAddress) {
        ++connectionsRefused_;
        return false;
    }
    return true;
}

void HttpServer::Opened(MHD_Connection* connection, void** socketContext) {
    auto* peer = new Peer;
    peer->address = ClientAddress(connection);
    peer->limited = !Trusted(peer->address);
    if (const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)) {
        peer->fd = info->connect_fd;
    }
    // Set before the peer is listed: with since still 0, the sweep would take the connection for
    // one long overdue. waiting starts as true, so the first deadline runs from here.
    peer->since = SteadyNanos();
    {
        std::lock_guard lock(peersMutex_);
        if (peer->limited) ++perAddress_[peer->address];
        peer->slot = peers_.size();
        peers_.push_back(peer);
    }
    *socketContext = peer;
    ++connectionsOpen_;
    ++connectionsAccepted_;
}

void HttpServer::Closed(void** socketContext) {
    auto* peer = static_cast<Peer*>(*socketContext);
    if (!peer) return;
    {
        std::lock_guard lock(peersMutex_);
        if (peer->limited) {
            const auto found = perAddress_.find(peer->address);
            // An address leaves the map with its last connection, so the map grows with open
            // connections and not with every address ever seen.
            if (found != perAddress_.end() && --found->second == 0) perAddress_.erase(found);
        }
        // Removes in constant time: the last peer moves into the freed slot and learns its new
        // place. If the peer is itself the last, both assignments change nothing.
        peers_[peer->slot] = peers_.back();
        peers_[peer->slot]->slot = peer->slot;
        peers_.pop_back();
    }
    // Already off the list, and taken off under the lock, so a sweep can no longer reach it.
    delete peer;
    *socketContext = nullptr;
    --connectionsOpen_;
}

void HttpServer::RequestEnded(MHD_Connection* connection) {
    // The next request on the connection has its own deadline from now.
    if (auto* peer = PeerOf(connection)) {
        // since goes first: with waiting set before it, a sweep in between would measure from the
        // start of the previous request.
        peer->since = SteadyNanos();
        peer->waiting = true;
    }
}

void HttpServer::Sweep() {
    const auto deadline =
        std::chrono::duration_cast<std::chrono::nanoseconds>(settings_.requestDeadline).count();
    // A quarter of the deadline, kept between 10 and 250 ms; a deadline of 10 s is checked every
    // 250 ms. A late request is thus cut off about one period after its time at the latest.
    const auto period = std::min<std::chrono::milliseconds>(
        std::chrono::milliseconds(250),
        std::max<std::chrono::milliseconds>(settings_.requestDeadline / 4,
                                            std::chrono::milliseconds(10)));
    std::unique_lock lock(peersMutex_);
    // The wait lets go of the lock between passes. During a pass it is held, so Closed cannot
    // delete a peer that the loop is looking at.
    while (!sweepWake_.wait_for(lock, period, [this] { return sweepStop_; })) {
        const auto now = SteadyNanos();
        for (auto* peer : peers_) {
            if (!peer->limited || peer->shut || !peer->waiting) continue;
            if (now - peer->since.load() < deadline) continue;
            // The library notices the closed socket on its next turn and ends the connection,
            // so the descriptor is its to close; it is still open while the peer is listed.
            if (peer->fd >= 0) ::shutdown(peer->fd, SHUT_RDWR);
            // The peer stays listed until the library closes the connection; the mark keeps later
            // passes from shutting and counting it again.
            peer->shut = true;
            ++deadlinesPassed_;
        }
    }
}

// May be called again, as Run and the destructor both do: the thread is no longer joinable the
// second time. The flag is set under the lock so that the sweeper cannot miss it between its test
// and its wait.
void HttpServer::StopSweeper() {
    {
        std::lock_guard lock(peersMutex_);
        sweepStop_ = true;
    }
    sweepWake_.notify_all();
    if (sweeper_.joinable()) sweeper_.join();
}

void HttpServer::Route(std::string method, std::string path, Runs runs, Handler handler) {
    routes_.push_back(
        {std::move(method), std::move(path), false, runs, std::move(handler), nullptr});
}

void HttpServer::RoutePrefix(std::string method, std::string prefix, Runs runs, Handler handler) {
    routes_.push_back(
        {std::move(method), std::move(prefix), true, runs, std::move(handler), nullptr});
}

// The handler gets a callback to call exactly once when the response is filled in, from whatever
// thread. Run waits for these calls when it stops, so one that never comes keeps the server from
// ending.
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

// Opens the listening socket and gives the port in use, which for port 0 is the one the system
// picked. Throws when the address is not numeric or a step fails.
int HttpServer::Bind() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Numeric only, so no name lookup takes place; IPv4 and IPv6 are both accepted.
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
    bool ok = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
              ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 &&
              ::listen(fd, settings_.backlog) == 0;
    freeaddrinfo(found);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ok = ok && ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0;
    if (!ok) {
        // Read before close, which may set errno anew.
        const std::string why = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot listen on " + where + ": " + why);
    }
    listenSocket_ = fd;
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return port_;
}

// Gives false when Bind has not been called or the daemon does not start, and true after a stop. A
// Stop that came before Run is kept, and Run then returns at once.
bool HttpServer::Run() {
    if (listenSocket_ < 0) return false;
    {
        std::lock_guard lock(mutex_);
        if (stopRequested_) return true;
    }
    workers_ = std::make_unique<WorkerPool>(settings_.workers);
    routeMetrics_.clear();
    for (auto& route : routes_) {
        route.index = routeMetrics_.size();
        routeMetrics_.push_back(std::make_unique<RouteMetrics>());
        routeMetrics_.back()->name = route.method + " " + route.path + (route.prefix ? "*" : "");
    }
    // One entry past the routes, for requests that matched none; Count reaches it with the index
    // routes_.size().
    routeMetrics_.push_back(std::make_unique<RouteMetrics>());
    routeMetrics_.back()->name = "unmatched";
    // Replies are small and written whole; the library corks and uncorks the socket itself, so
    // no delayed-ACK wait shows up between header and body. A connection's memory (its read
    // buffer and the parsed header and query records) is room for a request line of ~500
    // parameters or a 100 KB chunk header: with less, the library runs out mid-request and
    // either waits for ever or answers with a page of its own. It is mapped, not touched,
    // until used.
    daemon_ = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME, 0,
        &AcceptCallback, this, &AccessCallback, this, MHD_OPTION_LISTEN_SOCKET, listenSocket_,
        MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(settings_.ioThreads),
        MHD_OPTION_CONNECTION_LIMIT, settings_.maxConnections, MHD_OPTION_CONNECTION_TIMEOUT,
        settings_.idleTimeoutSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        static_cast<std::size_t>(MemoryPerConnection), MHD_OPTION_NOTIFY_COMPLETED,
        &CompletedCallback, this, MHD_OPTION_NOTIFY_CONNECTION, &ConnectionCallback, this,
        MHD_OPTION_END);
    if (!daemon_) {
        workers_.reset();
        return false;
    }
    {
        std::lock_guard lock(peersMutex_);
        sweepStop_ = false;
    }
    sweeper_ = std::thread([this] { Sweep(); });
    if (serving_) serving_();
    {
        std::unique_lock lock(mutex_);
        stopped_.wait(lock, [this] { return stopRequested_; });
    }
    // Requests already handed to a worker finish and are answered; newer ones get 503.
    draining_ = true;
    // Pending work ends before the daemon does, because the library must not be stopped while
    // connections are suspended. First the workers finish, then the deferred handlers are waited
    // for.
    workers_->Close();
    {
        std::unique_lock lock(mutex_);
        deferredDone_.wait(lock, [this] { return deferred_ == 0; });
    }
    MHD_stop_daemon(daemon_);
    // Cleared so that the destructor does not stop the daemon a second time.
    daemon_ = nullptr;
    StopSweeper();
    ::close(listenSocket_);
    listenSocket_ = -1;
    return true;
}

void HttpServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    stopped_.notify_all();
}

// The first match in order of registration wins, so an exact path must be registered before a
// prefix that covers it. A prefix needs something after it: "/a/" matches "/a/b" but not "/a/"
// itself. otherMethod tells a known path with the wrong method, 405, from an unknown one, 404.
const HttpServer::RouteEntry* HttpServer::Find(const std::string& method, const std::string& path,
                                               bool& otherMethod) const {
    otherMethod = false;
    // HEAD takes the GET route; the library leaves out the body when it sends the reply.
    const std::string& wanted = method == "HEAD" ? std::string("GET") : method;
    for (const auto& route : routes_) {
        const bool matches = route.prefix ? path.size() > route.path.size() &&
                                                path.compare(0, route.path.size(), route.path) == 0
                                          : path == route.path;
        if (!matches) continue;
        if (route.method == wanted) return &route;
        otherMethod = true;
    }
    return nullptr;
}

// Starts from a fresh response, so nothing a failed handler had filled in reaches the client. With
// no page set, the status goes out with an empty body.
void HttpServer::StatusPage(Exchange& exchange, int status) {
    exchange.response = HttpResponse{};
    exchange.response.status = status;
    if (statusPage_) statusPage_(exchange.request, exchange.response);
}

// Runs on an I/O thread or a worker. Exceptions are caught here because they must neither pass
// through the library's C code nor end a worker thread.
void HttpServer::Handle(Exchange& exchange) {
    try {
        exchange.route->handler(exchange.request, exchange.response);
    } catch (const std::exception& e) {
        ServerLog::Error(Printable(exchange.request.path) + ": " + e.what());
        StatusPage(exchange, 500);
    }
}

void HttpServer::Count(const Exchange& exchange, int status) {
    if (routeMetrics_.empty()) return;
    auto& metrics = *routeMetrics_[exchange.route ? exchange.route->index : routes_.size()];
    metrics.byStatus[StatusSlot(status)].fetch_add(1, std::memory_order_relaxed);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - exchange.started)
                            .count();
    std::size_t bucket = 0;
    // Finds the first bound that is not exceeded; a time above them all lands in the slot past the
    // last bound. Each request counts in one bucket, and WriteMetrics does the adding up.
    while (bucket < LatencyBuckets.size() &&
           static_cast<double>(micros) > LatencyBuckets[bucket] * 1e6) {
        ++bucket;
    }
    metrics.latency[bucket].fetch_add(1, std::memory_order_relaxed);
    metrics.latencyMicros.fetch_add(static_cast<std::uint64_t>(micros), std::memory_order_relaxed);
}

int HttpServer::Queue(MHD_Connection* connection, Exchange& exchange) {
    exchange.state = Exchange::State::Sent;
    // Sending may take longer than the request deadline, which covers only its arrival.
    if (exchange.peer) exchange.peer->waiting = false;
    auto& response = exchange.response;
    // Called before the body is moved out and the file released below, so the logger sees the
    // response complete.
    if (logger_) logger_(exchange.request, response);
    Count(exchange, response.status);
    MHD_Response* reply = nullptr;
    if (!response.file.Empty()) {
        const auto offset = response.file.Offset();
        const auto size = response.file.Size();
        const int fd = response.file.Release();
        // The library closes the descriptor with the response.
        reply = MHD_create_response_from_fd_at_offset64(size, fd, offset);
        if (!reply) {
            ::close(fd);
            return MHD_NO;
        }
    } else {
        // The library sends from the body itself and frees it when done: a catalogue reply is
        // over 100 KiB, and a copy of it per request costs more than building it.
        auto* body = new std::string(std::move(response.body));
        reply = MHD_create_response_from_buffer_with_free_callback_cls(body->size(), body->data(),
                                                                       &FreeBody, body);
        if (!reply) {
            // No response was made that would call FreeBody, so the body is freed here.
            delete body;
            return MHD_NO;
        }
    }
    MHD_add_response_header(reply, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str());
    for (const auto& [name, value] : response.headers) {
        MHD_add_response_header(reply, name.c_str(), value.c_str());
    }
    const auto queued =
        MHD_queue_response(connection, static_cast<unsigned>(response.status), reply);
    // Gives up this function's hold only; a queued response is kept by the library until it has
    // been sent.
    MHD_destroy_response(reply);
    return queued == MHD_YES ? MHD_YES : MHD_NO;
}

// MHD_YES without a queued reply asks for more or waits for a resume, and MHD_NO makes the library
// close the connection. Setting *uploadSize to 0 tells it that the piece was taken.
int HttpServer::Access(MHD_Connection* connection, const char* url, const char* method,
                       const char* uploadData, std::size_t* uploadSize, void** context) {
    auto* exchange = static_cast<Exchange*>(*context);
    if (!exchange) {
        exchange = new Exchange;
        *context = exchange;
        exchange->connection = connection;
        exchange->peer = PeerOf(connection);
        auto& request = exchange->request;
        request.method = method;
        request.path = url;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &CollectHeader, &request.headers);
        const auto* type = request.Header("content-type");
        request.contentType = type ? *type : "";
        const auto* authorization = request.Header("authorization");
        request.authorization = authorization ? *authorization : "";
        request.remoteAddress = ClientAddress(connection);
        // The header counts only when the connection itself comes from a trusted proxy; from
        // others it could name any address. A missing or malformed one leaves the proxy's own
        // address in place.
        if (Trusted(request.remoteAddress)) {
            const auto* client = request.Header("x-real-ip");
            const std::string address = client ? CanonicalAddress(*client) : "";
            if (!address.empty()) request.remoteAddress = address;
        }
        if (const int fault = FramingFault(request)) {
            exchange->state = Exchange::State::Refused;
            StatusPage(*exchange, fault);
            // What follows on the connection cannot be told apart from this request's body.
            exchange->response.headers.emplace_back(MHD_HTTP_HEADER_CONNECTION, "close");
            return Queue(connection, *exchange);
        }
        exchange->cap = IsForm(request.contentType) ? settings_.maxFormBody : settings_.maxBody;
        // A declared length far over the cap is answered before a byte of the body is read, and
        // the library closes the connection. One a little over is read and dropped, so that the
        // client, still sending, is not reset before it can read the refusal.
        const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                         MHD_HTTP_HEADER_CONTENT_LENGTH);
        // With a cap of 1000, a declared 2001 is refused here, while 1500 is read and dropped.
        // FramingFault has let only digits through, and a number too large for strtoull becomes
        // its maximum, which is over as well.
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
        // With a cap of 1000, byte 1001 starts the discarding and byte 2001 ends the connection
        // below.
        if (exchange->state == Exchange::State::Reading && arrived > exchange->cap) {
            exchange->state = Exchange::State::Discarding;
            // clear alone would keep the capacity; shrink_to_fit asks for the memory back while
            // the rest still arrives.
            exchange->request.body.clear();
            exchange->request.body.shrink_to_fit();
        }
        if (exchange->state == Exchange::State::Discarding && arrived > 2 * exchange->cap) {
            exchange->response.status = 413;
            // No reply passes through Queue on this way out, so the request is logged and counted
            // here.
            if (logger_) logger_(exchange->request, exchange->response);
            Count(*exchange, 413);
            return MHD_NO;
        }
        if (exchange->state == Exchange::State::Reading) {
            exchange->request.body.append(uploadData, *uploadSize);
        }
        *uploadSize = 0;
        return MHD_YES;
    }

    // An empty upload means that the body is whole, or that the connection was resumed. Reading
    // goes on to the route below, and Ready has its response sent.
    switch (exchange->state) {
        case Exchange::State::Reading:
            break;
        case Exchange::State::Discarding:
            StatusPage(*exchange, 413);
            return Queue(connection, *exchange);
        case Exchange::State::Ready:
            return Queue(connection, *exchange);
        case Exchange::State::Refused:
        case Exchange::State::Running:
        case Exchange::State::Sent:
            return MHD_YES;
    }

    // The request has arrived, so the time its handler takes does not count against the deadline.
    if (exchange->peer) exchange->peer->waiting = false;
    bool otherMethod = false;
    exchange->route = Find(exchange->request.method, exchange->request.path, otherMethod);
    if (!exchange->route) {
        StatusPage(*exchange, otherMethod ? 405 : 404);
        return Queue(connection, *exchange);
    }
    if (exchange->route->runs == Runs::OnIoThread) {
        // Holds up the other connections of this I/O thread while it runs, so such a handler has
        // to be quick.
        Handle(*exchange);
        return Queue(connection, *exchange);
    }
    // State and suspension come before the hand-over, because another thread may finish and resume
    // before this call returns. Once handed over, the exchange is not touched here until the
    // connection is resumed.
    exchange->state = Exchange::State::Running;
    MHD_suspend_connection(connection);
    if (exchange->route->runs == Runs::Deferred) {
        bool accepted = false;
        {
            // Testing and counting share the mutex Run takes to wait for deferred_ to reach 0:
            // either Run sees this request counted, or this thread sees draining_ set.
            std::lock_guard lock(mutex_);
            if (!draining_) {
                ++deferred_;
                accepted = true;
            }
        }
        if (!accepted) {
            StatusPage(*exchange, 503);
            // Once resumed, the library calls Access again, which finds Ready and sends the 503.
            exchange->state = Exchange::State::Ready;
            MHD_resume_connection(connection);
            return MHD_YES;
        }
        // The order matters. Ready is set before the resume, since Access may run at once on an
        // I/O thread. The count drops after it, so that Run does not stop the daemon with this
        // connection suspended. The exchange may be deleted as soon as the connection resumes, so
        // only the server's members are used from then on.
        auto finish = [this, exchange] {
            exchange->state = Exchange::State::Ready;
            MHD_resume_connection(exchange->connection);
            std::lock_guard lock(mutex_);
            if (--deferred_ == 0) deferredDone_.notify_all();
        };
        try {
            // A handler that throws must not have called finish, as the catch calls it: a second
            // call would lower deferred_ twice.
            exchange->route->deferred(exchange->request, exchange->response, finish);
        } catch (const std::exception& e) {
            ServerLog::Error(Printable(exchange->request.path) + ": " + e.what());
            StatusPage(*exchange, 500);
            finish();
        }
        return MHD_YES;
    }
    const bool posted = !draining_ && workers_->Post([this, exchange] {
        Handle(*exchange);
        exchange->state = Exchange::State::Ready;
        MHD_resume_connection(exchange->connection);
    });
    // The job was not taken, so the exchange still belongs to this thread, which answers for it.
    if (!posted) {
        StatusPage(*exchange, 503);
        exchange->state = Exchange::State::Ready;
        MHD_resume_connection(connection);
    }
    return MHD_YES;
}

void HttpServer::WriteMetrics(std::string& out) const {
    // Splits the name Run built: "GET /ip" becomes method="GET",route="/ip", while "unmatched" has
    // no space and gets a route label alone.
    const auto label = [](const std::string& name) {
        const auto space = name.find(' ');
        if (space == std::string::npos) return "route=\"" + name + "\"";
        return "method=\"" + name.substr(0, space) + "\",route=\"" + name.substr(space + 1) + "\"";
    };
    out += "# HELP marlowen_http_requests_total Requests answered, by route and status.\n";
    out += "# TYPE marlowen_http_requests_total counter\n";
    for (const auto& metrics : routeMetrics_) {
        for (std::size_t i = 0; i < metrics->byStatus.size(); ++i) {
            const auto count = metrics->byStatus[i].load(std::memory_order_relaxed);
            // Pairs of route and status that have not occurred are left out, which keeps the
            // output short.
            if (count == 0) continue;
            const std::string status =
                i < CountedStatuses.size() ? std::to_string(CountedStatuses[i]) : "other";
            out += "marlowen_http_requests_total{" + label(metrics->name) + ",status=\"" + status +
                   "\"} " + std::to_string(count) + "\n";
        }
    }
    out += "# HELP marlowen_http_request_duration_seconds From a request's headers to its reply.\n";
    out += "# TYPE marlowen_http_request_duration_seconds histogram\n";
    for (const auto& metrics : routeMetrics_) {
        std::uint64_t total = 0;
        // Added up once and used for both the +Inf bucket and the count, so those two agree even
        // while requests are being counted.
        for (const auto& bucket : metrics->latency) total += bucket.load(std::memory_order_relaxed);
        if (total == 0) continue;
        const std::string labels = label(metrics->name);
        std::uint64_t cumulative = 0;
        for (std::size_t i = 0; i < LatencyBuckets.size(); ++i) {
            // The format wants each bucket to include the ones below it: counts of 3, 2 and 1 are
            // written as 3, 5 and 6.
            cumulative += metrics->latency[i].load(std::memory_order_relaxed);
            char le[32];
            std::snprintf(le, sizeof le, "%g", LatencyBuckets[i]);
            out += "marlowen_http_request_duration_seconds_bucket{" + labels + ",le=\"" + le +
                   "\"} " + std::to_string(cumulative) + "\n";
        }
        out += "marlowen_http_request_duration_seconds_bucket{" + labels + ",le=\"+Inf\"} " +
               std::to_string(total) + "\n";
        char sum[48];
        // Kept in microseconds and written in seconds: 1500000 becomes 1.500000.
        std::snprintf(
            sum, sizeof sum, "%.6f",
            static_cast<double>(metrics->latencyMicros.load(std::memory_order_relaxed)) / 1e6);
        out += "marlowen_http_request_duration_seconds_sum{" + labels + "} " + sum + "\n";
        out += "marlowen_http_request_duration_seconds_count{" + labels + "} " +
               std::to_string(total) + "\n";
    }
    const auto line = [&out](const char* name, const char* type, const char* help,
                             std::uint64_t value) {
        out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n" +
               name + " " + std::to_string(value) + "\n";
    };
    line("marlowen_http_connections_open", "gauge", "Connections open now.", connectionsOpen_);
    line("marlowen_http_connections_accepted_total", "counter", "Connections accepted.",
         connectionsAccepted_);
    line("marlowen_http_connections_refused_total", "counter",
         "Connections refused: their address held as many as it may.", connectionsRefused_);
    line("marlowen_http_request_deadlines_total", "counter",
         "Connections closed because their request did not arrive whole in time.",
         deadlinesPassed_);
}
