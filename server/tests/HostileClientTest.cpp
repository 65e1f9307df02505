#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ChildServer.h"
#include "TestContent.h"
#include "TestServer.h"
#include "game/GameServer.h"
#include "http/RequestInput.h"

namespace {

// A client socket that writes exactly what the test says, nothing an HTTP library would add.
class RawClient {
  public:
    // From 127.0.0.1, or from another loopback address: the whole of 127/8 is this machine's,
    // so a test can be many clients.
    explicit RawClient(int port, const char* from = nullptr) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (from) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            inet_pton(AF_INET, from, &source.sin_addr);
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ =
            fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    RawClient(RawClient&& other) noexcept : fd_(other.fd_), connected_(other.connected_) {
        other.fd_ = -1;
    }

    bool Connected() const { return connected_; }

    // False once the server has closed or reset the connection.
    bool Send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const auto n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Whether the server has closed the connection: it reads as ended within the time given.
    bool ClosedWithin(int timeoutMs) {
        char buffer[4096];
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  end - std::chrono::steady_clock::now())
                                  .count();
            if (!Readable(static_cast<int>(std::max<long long>(left, 1)))) return false;
            const auto n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return true;
        }
        return false;
    }

    bool Readable(int timeoutMs) const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) > 0;
    }

    // Everything the server sends until it closes or goes quiet for the given time.
    std::string ReadAll(int quietMs) {
        std::string text;
        char buffer[4096];
        while (Readable(quietMs)) {
            const auto n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

std::string Chunk(const std::string& bytes) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + bytes + "\r\n";
}

std::string ChunkedHead(const std::string& endpoint, const std::string& authorization = "") {
    return "POST " + std::string(GameServer::ApiBase) + endpoint +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
           (authorization.empty() ? "" : "Authorization: " + authorization + "\r\n") +
           "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
}

class HostileClientTest : public ::testing::Test {
  protected:
    void SetUp() override { user = server.Register("device-a"); }

    TestServer server;
    std::int64_t user = 0;
};

TEST_F(HostileClientTest, AChunkedBodyWithinTheCapIsRead) {
    RawClient client(server.Port());
    ASSERT_TRUE(client.Connected());
    const auto body = GameBodies::AnswerReport(user, {{"1", "101", "CAT"}});
    ASSERT_TRUE(client.Send(ChunkedHead("Packages/store_user_answer", server.Authorization(user)) +
                            Chunk(body.substr(0, 10)) + Chunk(body.substr(10)) + "0\r\n\r\n"));
    const auto reply = client.ReadAll(2000);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    EXPECT_NE(reply.find(R"("ResultCode":1)"), std::string::npos) << reply;
    EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM answers"), 1);
}

// A chunked body declares no length, so the cap must be counted as it arrives.
TEST_F(HostileClientTest, AChunkedBodyOverTheCapIsRefused) {
    RawClient client(server.Port());
    ASSERT_TRUE(client.Connected());
    const auto before = server.Snapshot();
    ASSERT_TRUE(client.Send(
        ChunkedHead("Packages/store_user_answer") +
        Chunk(R"({"user_id":1,"answer_array":[]})" + std::string(RequestInput::MaxBodyBytes, ' ')) +
        "0\r\n\r\n"));
    const auto reply = client.ReadAll(2000);
    EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply.substr(0, 200);
    EXPECT_NE(reply.find(R"({"ResultCode":0,"Message":"request body larger than 1048576 bytes"})"),
              std::string::npos)
        << reply.substr(0, 300);
    EXPECT_EQ(server.Snapshot(), before);
}

// 200 MB offered: the server stops reading and drops the connection long before the end.
TEST_F(HostileClientTest, AnEndlessChunkedBodyIsCutOff) {
    RawClient client(server.Port());
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Send(ChunkedHead("Packages/store_user_answer") +
                            Chunk(R"({"user_id":1,"answer_array":[]})")));
    const std::string padding = Chunk(std::string(64 << 10, ' '));
    constexpr std::size_t Offered = 200u << 20;
    std::size_t sent = 0;
    while (sent < Offered && client.Send(padding)) sent += padding.size();
    EXPECT_LT(sent, 32u << 20) << "the server read on past its cap";
    EXPECT_EQ(client.ReadAll(2000).find("HTTP/1.1 200"), std::string::npos);
    // The server itself is unharmed.
    EXPECT_EQ(server.PostForm("Packages/packages", {{"user_id", "1"}}).json["ResultCode"], 1);
}

// Connections that send their headers a line at a time hold no thread: with far more of them
// open than the server has threads, every other client is still served. Each comes from an
// address of its own, as many players would, so the limit per address is not what is tested.
TEST_F(HostileClientTest, SlowClientsDoNotHoldBackOthers) {
    constexpr int SlowClients = 500;
    // Both ends of every connection live in this process: room for a thousand descriptors and
    // more, where the soft limit is lower than the hard one.
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_cur < 4096 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    }
    std::vector<RawClient> slow;
    slow.reserve(SlowClients);
    for (int i = 0; i < SlowClients; ++i) {
        const std::string from =
            "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250);
        slow.emplace_back(server.Port(), from.c_str());
        ASSERT_TRUE(slow.back().Connected()) << i;
        ASSERT_TRUE(slow.back().Send("POST " + std::string(GameServer::ApiBase) +
                                     "Packages/packages HTTP/1.1\r\n"));
    }
    for (int round = 0; round < 2; ++round) {
        for (auto& client : slow) {
            ASSERT_TRUE(client.Send("X-Drip-" + std::to_string(round) + ": 1\r\n"));
        }
        const auto catalogue = server.PostForm("Packages/packages", {{"user_id", "1"}});
        EXPECT_EQ(catalogue.json["ResultCode"], 1) << round;
        const auto answer = server.PostJson(
            "Packages/store_user_answer",
            GameBodies::AnswerReport(user, {{"1", round ? "102" : "101", round ? "DOG" : "CAT"}}));
        EXPECT_EQ(answer.json["ResultCode"], 1) << round;
        EXPECT_EQ(server.Get("/content/thumbnails/animals.jpg").status, 200) << round;
        EXPECT_EQ(server.Get("/probe.html").status, 200) << round;
    }
    // The slow requests are still whole requests once they end.
    ASSERT_TRUE(slow.front().Send(
        "Authorization: " + server.Authorization(user) +
        "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 9\r\n"
        "Connection: close\r\n\r\nuser_id=1"));
    const auto reply = slow.front().ReadAll(2000);
    EXPECT_NE(reply.find(R"("ResultCode":1,"Message":"Packages list")"), std::string::npos)
        << reply.substr(0, 200);
    EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM answers"), 2);
}

// Requests whose framing the library cannot or must not read: each is answered at once, in the
// API's envelope, instead of hanging until a timeout or getting a page of the library's own.
TEST_F(HostileClientTest, OddFramingIsAnsweredAtOnce) {
    const std::string form = "POST " + std::string(GameServer::ApiBase) +
                             "Packages/packages HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\n"
                             "Authorization: " +
                             server.Authorization(user) + "\r\n";
    std::string query;
    for (int i = 0; i < 500; ++i) query += (i ? "&p" : "?p") + std::to_string(i) + "=" + "v";
    const struct {
        const char* name;
        std::string request;
        const char* status;
        const char* body;
    } cases[] = {
        {"a GET with 500 query parameters",
         "GET " + std::string(GameServer::ProbePath) + query +
             " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200", "Marlowen game server"},
        {"a body in gzip transfer coding",
         form + "Transfer-Encoding: gzip\r\nConnection: close\r\n\r\nuser_id=1", "HTTP/1.1 501",
         R"({"ResultCode":0,"Message":"transfer encoding not supported)"},
        {"gzip then chunked",
         form + "Transfer-Encoding: gzip, chunked\r\nConnection: "
                "close\r\n\r\n9\r\nuser_id=1\r\n0\r\n\r\n",
         "HTTP/1.1 501", R"({"ResultCode":0,"Message":"transfer encoding not supported)"},
        {"two different lengths",
         form + "Content-Length: 9\r\nContent-Length: 12\r\nConnection: close\r\n\r\nuser_id=1",
         "HTTP/1.1 400",
         R"({"ResultCode":0,"Message":"bad request: conflicting or malformed body length"})"},
        {"a length beside chunked",
         form + "Content-Length: 9\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                "9\r\nuser_id=1\r\n0\r\n\r\n",
         "HTTP/1.1 400", R"("Message":"bad request: conflicting or malformed body length")"},
        // Refused by the library itself before any handler sees it, with a page of its own.
        {"a length that is no number",
         form + "Content-Length: 9x\r\nConnection: close\r\n\r\nuser_id=1", "HTTP/1.1 400",
         "Content-Length"},
        {"the same length twice",
         form + "Content-Length: 9\r\nContent-Length: 9\r\nConnection: close\r\n\r\nuser_id=1",
         "HTTP/1.1 200", R"({"ResultCode":1,"Message":"Packages list")"},
        {"a 100 KB chunk extension",
         ChunkedHead("Packages/store_user_answer") + "2;" + std::string(100 << 10, 'e') +
             "\r\n{}\r\n0\r\n\r\n",
         "HTTP/1.1 200", R"({"ResultCode":0,"Message":)"},
    };
    for (const auto& c : cases) {
        RawClient client(server.Port());
        ASSERT_TRUE(client.Connected());
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(client.Send(c.request)) << c.name;
        const auto reply = client.ReadAll(5000);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(reply.rfind(c.status, 0), 0u) << c.name << ": " << reply.substr(0, 200);
        EXPECT_NE(reply.find(c.body), std::string::npos) << c.name << ": " << reply.substr(0, 300);
        EXPECT_LT(took, std::chrono::seconds(3)) << c.name;
    }
    EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM answers"), 0);
}

// One address holding more connections than it may is refused the rest, and a request that does
// not arrive whole in time loses its connection; another address is served throughout.
class ConnectionLimitTest : public ::testing::Test {
  protected:
    void SetUp() override { TestContent::Write(content); }

    Testing::TempDir dir;
    std::filesystem::path content = dir.path() / "content";
    TestDatabase db{dir.path(), "limits.db"};
};

TEST_F(ConnectionLimitTest, OneAddressGetsItsShareAndSlowRequestsTheirDeadline) {
    constexpr int Limit = 8;
    ChildServer server(db.Target(), content,
                       {"--data-dir", dir.path().string(), "--max-connections-per-address",
                        std::to_string(Limit), "--request-seconds", "2"});
    std::vector<RawClient> held;
    for (int i = 0; i < Limit * 3; ++i) {
        held.emplace_back(server.Port(), "127.0.0.9");
        ASSERT_TRUE(held.back().Connected()) << i;
        held.back().Send("POST " + std::string(GameServer::ApiBase) +
                         "Packages/packages HTTP/1.1\r\n");
    }
    // All looked at once, well before the deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int refused = 0;
    for (auto& client : held) refused += client.ClosedWithin(1) ? 1 : 0;
    // The library's I/O threads accept side by side, so one of each may pass the count.
    EXPECT_GE(refused, Limit * 2 - 4);
    EXPECT_LE(refused, Limit * 2);

    // Another address is served at once.
    const auto probe = [&server](const char* from) {
        RawClient other(server.Port(), from);
        other.Send("GET /probe.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        return other.ReadAll(1000).rfind("HTTP/1.1 200", 0) == 0;
    };
    EXPECT_TRUE(probe("127.0.0.10"));

    // The held ones, dripping a header line every half second, are closed at their deadline.
    const auto start = std::chrono::steady_clock::now();
    std::vector<RawClient*> open;
    for (auto& client : held) {
        if (!client.ClosedWithin(0)) open.push_back(&client);
    }
    ASSERT_FALSE(open.empty());
    std::size_t closed = 0;
    for (int drip = 0; drip < 12 && closed < open.size(); ++drip) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        closed = 0;
        for (auto* client : open) {
            if (!client->Send("X-Drip: 1\r\n") || client->ClosedWithin(1)) ++closed;
        }
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(closed, open.size());
    EXPECT_LT(took, std::chrono::seconds(5)) << "a 2 s deadline";
    // With its connections gone, the address is served again.
    EXPECT_TRUE(probe("127.0.0.9"));
}

}  // namespace
