/*
 * Runs a small HTTP/1.1 server on the loopback address so that client code can be tested over real
 * sockets. One thread accepts connections and starts a worker for each. The worker reads a
 * request, records it, and passes an Exchange to the test's handler, which writes the reply. The
 * mutex guards the request record, the open descriptors and the stopping flag, which the threads
 * share. The destructor sets that flag, wakes the blocked threads and joins them, so a handler has
 * to return for it to finish.
 */
#include "support/HttpLoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace Testing {

namespace {

// Both limits keep a broken client from growing the buffer without end. Passing either one closes
// the connection without a reply.
constexpr std::size_t MaxHeadBytes = 64 * 1024;
constexpr std::size_t MaxBodyBytes = 64ull << 20;

// Header names are compared without regard to ASCII case, as HTTP requires, and independently of
// the locale.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Parses the head (request line and headers, without the blank line) into `out`.
bool ParseHead(std::string_view head, HttpLoopbackServer::Request& out) {
    auto lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    const auto first = requestLine.find(' ');
    // Searching from the end puts everything between the first and last space into the target.
    // "GET /a HTTP/1.1" gives the method "GET" and the target "/a"; a line with fewer than two
    // spaces is refused.
    const auto second = requestLine.rfind(' ');
    if (first == std::string_view::npos || second == first) return false;
    out.method = std::string(requestLine.substr(0, first));
    out.target = std::string(requestLine.substr(first + 1, second - first - 1));
    // Each round drops the line just read and its two-byte ending. The last header has no line
    // ending, so lineEnd becomes npos and the loop stops after handling it.
    while (lineEnd != std::string_view::npos) {
        head.remove_prefix(lineEnd + 2);
        lineEnd = head.find("\r\n");
        const std::string_view line = head.substr(0, lineEnd);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        out.headers.push_back(HttpHeader{std::string(line.substr(0, colon)),
                                         std::string(TrimSpaces(line.substr(colon + 1)))});
    }
    return true;
}

}  // namespace

// Returns the first match. A missing header and an empty one both give an empty string, and
// HasHeader tells them apart.
std::string HttpLoopbackServer::Request::Header(std::string_view name) const {
    for (const HttpHeader& h : headers) {
        if (SameName(h.name, name)) return h.value;
    }
    return {};
}

bool HttpLoopbackServer::Request::HasHeader(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const HttpHeader& h) { return SameName(h.name, name); });
}

bool HttpLoopbackServer::Exchange::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return, where a SIGPIPE would end the test program.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool HttpLoopbackServer::Exchange::Respond(int status, std::string_view body,
                                           const std::vector<HttpHeader>& headers,
                                           std::string_view reason) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " +
                       std::string(reason.empty() ? Reason(status) : reason) + "\r\n";
    for (const HttpHeader& h : headers) head += h.name + ": " + h.value + "\r\n";
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    return Write(head) && Write(body);
}

bool HttpLoopbackServer::Exchange::StartChunked(int status,
                                                const std::vector<HttpHeader>& headers) {
    std::string head =
        "HTTP/1.1 " + std::to_string(status) + " " + std::string(Reason(status)) + "\r\n";
    for (const HttpHeader& h : headers) head += h.name + ": " + h.value + "\r\n";
    head += "Transfer-Encoding: chunked\r\n\r\n";
    return Write(head);
}

bool HttpLoopbackServer::Exchange::Chunk(std::string_view bytes) {
    if (bytes.empty()) return true;  // an empty chunk would end the body
    char size[32];
    // The chunk size is written in hexadecimal: 26 bytes are announced as "1a".
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return Write(size) && Write(bytes) && Write("\r\n");
}

bool HttpLoopbackServer::Exchange::EndChunks() {
    return Write("0\r\n\r\n");
}

// Lets a handler hold a reply open without blocking the destructor. It returns true as soon as the
// server is stopping and false if the limit passes first.
bool HttpLoopbackServer::Exchange::WaitForStop(std::chrono::milliseconds limit) {
    std::unique_lock lock(server_.mutex_);
    return server_.stopped_.wait_for(lock, limit, [&] { return server_.stopping_; });
}

HttpLoopbackServer::HttpLoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket failed");
    const int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reads back below, so servers
    // running side by side do not collide.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 128) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listenFd_);
        // A constructor that throws gets no destructor call, so the socket has to be closed before
        // this point.
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last, since the thread uses the listening socket at once.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpLoopbackServer::~HttpLoopbackServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Shutting a connection down wakes a worker blocked in recv, while closing the descriptor
        // is left to that worker. The lock must be released before the joins, because workers take
        // it on their way out.
        for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
    }
    stopped_.notify_all();
    ::shutdown(listenFd_, SHUT_RDWR);
    // The acceptor is the one thread that adds to workers_, so it must have ended before the list
    // is walked.
    acceptor_.join();
    for (std::thread& worker : workers_) worker.join();
    ::close(listenFd_);
}

std::string HttpLoopbackServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<HttpLoopbackServer::Request> HttpLoopbackServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t HttpLoopbackServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

// Counts connections, not requests, so a test can tell whether the client reused one for several
// requests.
std::size_t HttpLoopbackServer::ConnectionCount() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

std::string_view HttpLoopbackServer::Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

bool HttpLoopbackServer::Stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void HttpLoopbackServer::AcceptLoop() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // An interrupted call, or a client that gave up before being accepted, does not end
            // the loop.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // shut down
        }
        std::lock_guard lock(mutex_);
        // Flag and list are handled under one lock. A connection is either listed in time for the
        // destructor to shut it down, or it is closed here.
        if (stopping_) {
            ::close(fd);
            return;
        }
        // Small writes, such as single chunks, go out at once instead of being held back to be
        // joined.
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        connections_.push_back(fd);
        ++accepted_;
        workers_.emplace_back([this, fd] { Serve(fd); });
    }
}

void HttpLoopbackServer::Serve(int fd) {
    // Lives as long as the connection: bytes of a following request that arrive with this one stay
    // here for the next round.
    std::string buffer;
    char chunk[16384];
    const auto readMore = [&] {
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
    };
    for (bool open = true; open && !Stopping();) {
        std::size_t headEnd;
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (buffer.size() > MaxHeadBytes || !readMore()) {
                open = false;
                break;
            }
        }
        if (!open) break;
        Request request;
        if (!ParseHead(std::string_view(buffer).substr(0, headEnd), request)) break;
        std::size_t bodyLength = 0;
        if (std::string length = request.Header("Content-Length"); !length.empty()) {
            // A bad length would throw on this thread and end the whole test program.
            const char* end = length.data() + length.size();
            // The whole value must be a number: "12x" stops before the end and closes the
            // connection. Without the header the length stays 0.
            const auto [next, error] = std::from_chars(length.data(), end, bodyLength);
            if (error != std::errc() || next != end || bodyLength > MaxBodyBytes) break;
        }
        // The 4 is the blank-line marker after the head: a head of 40 bytes and a body of 5 make
        // 49.
        const std::size_t total = headEnd + 4 + bodyLength;
        while (buffer.size() < total && open) open = readMore();
        if (!open) break;
        request.raw = buffer.substr(0, total);
        request.body = buffer.substr(headEnd + 4, bodyLength);
        buffer.erase(0, total);
        {
            std::lock_guard lock(mutex_);
            // Recorded before the handler runs, so a test that has received the reply will also
            // find the request in the list.
            requests_.push_back(request);
        }
        Exchange exchange(request, *this, fd);
        handler_(exchange);
        if (exchange.close_ || SameName(request.Header("Connection"), "close")) open = false;
    }
    std::lock_guard lock(mutex_);
    // Removed from the list under the lock before the descriptor is closed. Otherwise the
    // destructor could shut down an unrelated descriptor that had been given the same number.
    std::erase(connections_, fd);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace Testing
