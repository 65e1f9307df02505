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
#include <vector>

#include "GameServer.h"
#include "RequestInput.h"
#include "TestServer.h"

namespace {

// A client socket that writes exactly what the test says, nothing an HTTP library would add.
class RawClient {
  public:
    explicit RawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

std::string ChunkedHead(const std::string& endpoint) {
    return "POST " + std::string(GameServer::ApiBase) + endpoint +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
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
    ASSERT_TRUE(client.Send(ChunkedHead("Packages/store_user_answer") + Chunk(body.substr(0, 10)) +
                            Chunk(body.substr(10)) + "0\r\n\r\n"));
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
// open than the server has threads, every other client is still served.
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
        slow.emplace_back(server.Port());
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
    ASSERT_TRUE(
        slow.front().Send("Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 9\r\n"
                          "Connection: close\r\n\r\nuser_id=1"));
    const auto reply = slow.front().ReadAll(2000);
    EXPECT_NE(reply.find(R"("ResultCode":1,"Message":"Packages list")"), std::string::npos)
        << reply.substr(0, 200);
    EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM answers"), 2);
}

}  // namespace
