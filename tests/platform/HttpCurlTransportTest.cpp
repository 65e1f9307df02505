// HttpClient over libcurl against a real server on 127.0.0.1: the bytes on the wire, status
// errors, progress of slow and chunked downloads, disposal, the frame step of completion, the
// blocking lookup.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "platform/HttpClient.h"
#include "platform/HttpCurlTransport.h"
#include "platform/HttpLoopbackServer.h"
#include "platform/Loop.h"
#include "support/GameTest.h"

extern char** environ;

using namespace Platform;
using Exchange = HttpLoopbackServer::Exchange;

namespace {

// Lets a test hold the server's handler between pieces of a reply.
class Gate {
  public:
    void Open(int count = 1) {
        {
            std::lock_guard lock(mutex_);
            opened_ += count;
        }
        changed_.notify_all();
    }
    // Waits for the next opening; false after two seconds without one.
    bool Pass() {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(2), [&] { return opened_ > passed_; })) {
            return false;
        }
        ++passed_;
        return true;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int opened_ = 0;
    int passed_ = 0;
};

class HttpCurlTransportTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        HttpClient::SetTransport(std::make_shared<HttpCurlTransport>());
    }
    void TearDown() override {
        HttpClient::DisposeAll();
        server.reset();
        GameTest::TearDown();
    }

    void Serve(HttpLoopbackServer::Handler handler) {
        server = std::make_unique<HttpLoopbackServer>(std::move(handler));
    }

    // Steps frames (with a short real pause, so the server gets to answer) until the condition
    // holds or five seconds have passed.
    bool StepUntil(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            loop().Step();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }
    bool Finish(const HttpClient::Request& req) {
        return StepUntil([&] { return req->IsDone(); });
    }

    std::string Host() const { return "127.0.0.1:" + std::to_string(server->Port()); }

    std::unique_ptr<HttpLoopbackServer> server;
    int owner = 0;
};

void Ok(Exchange& ex) {
    ex.Respond(200, "{\"ResultCode\":1}", {{"Content-Type", "application/json"}});
}

// ---- The bytes on the wire ----

TEST_F(HttpCurlTransportTest, FormPostBytesAreExact) {
    Serve(Ok);
    auto req = HttpClient::Post(server->Url("/brennick_admin/api_v1_0/Packages/packages"),
                                HttpForm()
                                    .AddField("user_id", "42")
                                    .AddField("name", "Anna Maria")
                                    .AddField("q", "a&b=c")
                                    .AddField("word", "Café"));
    ASSERT_TRUE(Finish(req));
    ASSERT_TRUE(req->Succeeded()) << req->Error();
    EXPECT_EQ(req->ResponseBody(), "{\"ResultCode\":1}");
    const std::string body = "user_id=42&name=Anna+Maria&q=a%26b%3Dc&word=Caf%C3%A9";
    ASSERT_EQ(server->RequestCount(), 1u);
    EXPECT_EQ(server->Requests()[0].raw,
              "POST /brennick_admin/api_v1_0/Packages/packages HTTP/1.1\r\n"
              "Host: " +
                  Host() +
                  "\r\n"
                  "User-Agent: Marlowen/0.1\r\n"
                  "Accept: */*\r\n"
                  "Content-Type: application/x-www-form-urlencoded\r\n"
                  "Content-Length: " +
                  std::to_string(body.size()) +
                  "\r\n"
                  "\r\n" +
                  body);
}

TEST_F(HttpCurlTransportTest, RawPostBytesAreExactWithTheOneHeader) {
    Serve(Ok);
    // Large enough that curl would otherwise ask for "100 Continue", with a NUL inside.
    std::string body = "{\"answer\":\"Café\",\"pad\":\"" + std::string(1 << 20, 'p') + "\"}";
    body[5] = '\0';
    auto req = HttpClient::PostRaw(server->Url("/store"), body, "Content-Type", "application/json");
    ASSERT_TRUE(Finish(req));
    ASSERT_TRUE(req->Succeeded()) << req->Error();
    ASSERT_EQ(server->RequestCount(), 1u);
    const auto sent = server->Requests()[0];
    EXPECT_EQ(sent.raw.substr(0, sent.raw.size() - body.size()),
              "POST /store HTTP/1.1\r\n"
              "Host: " +
                  Host() +
                  "\r\n"
                  "User-Agent: Marlowen/0.1\r\n"
                  "Accept: */*\r\n"
                  "Content-Type: application/json\r\n"
                  "Content-Length: " +
                  std::to_string(body.size()) +
                  "\r\n"
                  "\r\n");
    EXPECT_TRUE(sent.body == body) << "body bytes differ";
}

TEST_F(HttpCurlTransportTest, GetBytesAreExact) {
    Serve(Ok);
    auto req = HttpClient::Get(server->Url("/brennick_admin/api_v1_0/Purchases/buy_coins?x=1"));
    ASSERT_TRUE(Finish(req));
    ASSERT_EQ(server->RequestCount(), 1u);
    EXPECT_EQ(server->Requests()[0].raw,
              "GET /brennick_admin/api_v1_0/Purchases/buy_coins?x=1 HTTP/1.1\r\n"
              "Host: " +
                  Host() +
                  "\r\n"
                  "User-Agent: Marlowen/0.1\r\n"
                  "Accept: */*\r\n"
                  "\r\n");
}

TEST_F(HttpCurlTransportTest, RequestsInARowShareOneConnection) {
    Serve(Ok);
    for (int i = 0; i < 3; ++i) {
        auto req = HttpClient::Post(server->Url("/p"), HttpForm().AddField("i", i));
        ASSERT_TRUE(Finish(req));
    }
    EXPECT_EQ(server->RequestCount(), 3u);
    EXPECT_EQ(server->ConnectionCount(), 1u);
}

// ---- Replies and errors ----

TEST_F(HttpCurlTransportTest, StatusErrorsCarryTheStatusLine) {
    Serve([](Exchange& ex) {
        const std::string& t = ex.request.target;
        if (t == "/404") ex.Respond(404, "nope");
        if (t == "/500") ex.Respond(500, "");
        if (t == "/503") ex.Respond(503, "", {}, "Back Soon");
        if (t == "/204") ex.Respond(204, "");
        if (t == "/moved") ex.Respond(302, "see there", {{"Location", "/final"}});
        if (t == "/final") ex.Respond(200, "final body");
    });
    struct Case {
        const char* path;
        long code;
        std::string error;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"/404", 404, "HTTP/1.1 404 Not Found", "nope"},
        {"/500", 500, "HTTP/1.1 500 Internal Server Error", ""},
        {"/503", 503, "HTTP/1.1 503 Back Soon", ""},
        {"/204", 204, "", ""},
        {"/moved", 200, "", "final body"},  // redirects are followed; the 302's body is not kept
    };
    for (const Case& c : cases) {
        auto req = HttpClient::Get(server->Url(c.path));
        ASSERT_TRUE(Finish(req)) << c.path;
        EXPECT_EQ(req->ResponseCode(), c.code) << c.path;
        EXPECT_EQ(req->Error(), c.error) << c.path;
        EXPECT_EQ(req->Succeeded(), c.error.empty()) << c.path;
        EXPECT_EQ(req->ResponseBody(), c.body) << c.path;
    }
}

TEST_F(HttpCurlTransportTest, RefusedConnectionFailsWithCurlsText) {
    std::string url;
    {
        HttpLoopbackServer closed([](Exchange&) {});
        url = closed.Url("/x");
    }  // nothing listens on that port any more
    auto req = HttpClient::Get(url);
    ASSERT_TRUE(Finish(req));
    EXPECT_FALSE(req->Succeeded());
    EXPECT_EQ(req->ResponseCode(), 0);
    EXPECT_NE(req->Error().find("Failed to connect to 127.0.0.1 port"), std::string::npos)
        << req->Error();
}

TEST_F(HttpCurlTransportTest, BodyCutShortIsAnErrorNotASuccess) {
    Serve([](Exchange& ex) {
        ex.Write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(400, 'x'));
        ex.Close();
    });
    auto req = HttpClient::Get(server->Url("/pack.zip"));
    ASSERT_TRUE(Finish(req));
    EXPECT_FALSE(req->Succeeded());
    EXPECT_NE(req->Error().find("600 bytes remaining"), std::string::npos) << req->Error();
    EXPECT_EQ(req->BytesReceived(), 400u);
}

TEST_F(HttpCurlTransportTest, OnlyHttpAndHttpsAreSpoken) {
    for (const char* url : {"ftp://127.0.0.1/x", "gopher://127.0.0.1/x", "dict://127.0.0.1/x"}) {
        auto req = HttpClient::Get(url);
        ASSERT_TRUE(Finish(req)) << url;
        EXPECT_FALSE(req->Succeeded()) << url;
        EXPECT_FALSE(req->Error().empty()) << url;
    }
}

TEST_F(HttpCurlTransportTest, HeaderInjectionAndRedirectsOffTheWebAreRefused) {
    Serve([](Exchange& ex) {
        if (ex.request.target == "/to-file")
            ex.Respond(302, "", {{"Location", "file:///etc/passwd"}});
        if (ex.request.target == "/to-ftp")
            ex.Respond(302, "", {{"Location", "ftp://127.0.0.1/x"}});
    });
    struct Case {
        const char* name;
        HttpClient::Request request;
        std::string error;  // expected inside the error text
    };
    std::vector<Case> cases;
    cases.push_back({"line break in a header name",
                     HttpClient::PostRaw(server->Url("/a"), "{}", "X-A\r\nInjected", "1"),
                     "Invalid request header"});
    cases.push_back({"line break in a header value",
                     HttpClient::PostRaw(server->Url("/a"), "{}", "Content-Type",
                                         "application/json\r\nX-Injected: 1"),
                     "Invalid request header"});
    cases.push_back(
        {"colon in a header name",
         HttpClient::PostRaw(server->Url("/a"), "{}", "Content-Type: text/plain\nX", "1"),
         "Invalid request header"});
    for (Case& c : cases) {
        ASSERT_TRUE(Finish(c.request)) << c.name;
        EXPECT_NE(c.request->Error().find(c.error), std::string::npos)
            << c.name << ": " << c.request->Error();
    }
    EXPECT_EQ(server->RequestCount(), 0u) << "nothing malformed went out";

    for (const char* path : {"/to-file", "/to-ftp"}) {
        auto req = HttpClient::Get(server->Url(path));
        ASSERT_TRUE(Finish(req)) << path;
        EXPECT_FALSE(req->Succeeded()) << path;
        EXPECT_NE(req->Error().find("not supported or disabled"), std::string::npos)
            << path << ": " << req->Error();
        EXPECT_EQ(req->ResponseBody().find("root:"), std::string::npos) << path;
    }
}

// ---- Progress ----

TEST_F(HttpCurlTransportTest, ProgressOfASlowDownloadWithALength) {
    Gate gate;
    Serve([&](Exchange& ex) {
        ex.Write("HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n");
        for (int i = 0; i < 4; ++i) {
            if (!gate.Pass()) return;
            ex.Write(std::string(1000, static_cast<char>('a' + i)));
        }
    });
    auto req = HttpClient::Get(server->Url("/pack.zip"));
    for (std::uint64_t bytes : {1000u, 2000u, 3000u}) {
        gate.Open();
        ASSERT_TRUE(StepUntil([&] { return req->BytesReceived() == bytes; })) << bytes;
        EXPECT_DOUBLE_EQ(req->DownloadProgress(), static_cast<double>(bytes) / 4000) << bytes;
        EXPECT_FALSE(req->IsDone()) << bytes;
    }
    gate.Open();
    ASSERT_TRUE(Finish(req));
    EXPECT_TRUE(req->Succeeded());
    EXPECT_EQ(req->DownloadProgress(), 1.0);
    EXPECT_EQ(req->ResponseBody(), std::string(1000, 'a') + std::string(1000, 'b') +
                                       std::string(1000, 'c') + std::string(1000, 'd'));
}

TEST_F(HttpCurlTransportTest, ChunkedDownloadCountsBytesButHasNoFraction) {
    Gate gate;
    Serve([&](Exchange& ex) {
        ex.StartChunked(200);
        for (int i = 0; i < 3; ++i) {
            if (!gate.Pass()) return;
            ex.Chunk(std::string(700, 'c'));
        }
        if (gate.Pass()) ex.EndChunks();
    });
    auto req = HttpClient::Get(server->Url("/pack.zip"));
    for (std::uint64_t bytes : {700u, 1400u, 2100u}) {
        gate.Open();
        ASSERT_TRUE(StepUntil([&] { return req->BytesReceived() == bytes; })) << bytes;
        EXPECT_EQ(req->DownloadProgress(), 0.0) << bytes;
    }
    gate.Open();
    ASSERT_TRUE(Finish(req));
    EXPECT_TRUE(req->Succeeded());
    EXPECT_EQ(req->BytesReceived(), 2100u);
    EXPECT_EQ(req->DownloadProgress(), 1.0);
}

// ---- Completion, disposal ----

Routine AwaitRequest(HttpClient::Request req, std::vector<std::string>& trace, const Loop& loop,
                     const std::int64_t& completedFrame) {
    co_await WaitFor(*req);
    trace.push_back(std::string("routine step ") + std::to_string(loop.Clock().step) +
                    (loop.FrameCount() == completedFrame ? " same frame" : " other frame"));
}

TEST_F(HttpCurlTransportTest, FinishedTransferResumesItsRoutineInStep3AfterTheCompletion) {
    Serve(Ok);
    std::vector<std::string> trace;
    std::int64_t completedFrame = -1;
    auto req = HttpClient::Get(server->Url("/x"));
    req->OnComplete([&](HttpRequest&) {
        completedFrame = loop().FrameCount();
        trace.push_back("complete step " + std::to_string(loop().Clock().step));
    });
    StartRoutine(&owner, AwaitRequest(req, trace, loop(), completedFrame));
    ASSERT_TRUE(StepUntil([&] { return trace.size() == 2; }));
    EXPECT_EQ(trace, (std::vector<std::string>{"complete step 3", "routine step 3 same frame"}));
}

TEST_F(HttpCurlTransportTest, DisposeInFlightNeverCallsBackAndDropsTheConnection) {
    Serve([](Exchange& ex) {
        ex.Write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nsome");
        ex.WaitForStop(std::chrono::seconds(10));
    });
    int called = 0;
    auto req = HttpClient::Get(server->Url("/pack.zip"));
    req->OnComplete([&](HttpRequest&) { ++called; });
    ASSERT_TRUE(StepUntil([&] { return req->BytesReceived() == 4; }));
    req->Dispose();
    EXPECT_TRUE(req->IsDisposed());
    EXPECT_EQ(HttpClient::InFlight(), 0u);
    for (int i = 0; i < 30; ++i) loop().Step();
    EXPECT_EQ(called, 0);
    EXPECT_EQ(req->BytesReceived(), 4u) << "nothing written after disposal";
}

// ---- The blocking lookup ----

TEST_F(HttpCurlTransportTest, SyncGetReturnsTheReply) {
    Serve([](Exchange& ex) { ex.Respond(200, "<p>Your IP: 198.51.100.7</p>"); });
    const std::int64_t frame = loop().FrameCount();
    auto req = HttpClient::GetSync(server->Url("/ip"));
    ASSERT_TRUE(req->Succeeded()) << req->Error();
    EXPECT_EQ(req->ResponseBody(), "<p>Your IP: 198.51.100.7</p>");
    EXPECT_EQ(loop().FrameCount(), frame) << "the frame stands still";
    EXPECT_EQ(server->Requests()[0].Header("User-Agent"), "Marlowen/0.1");
}

TEST_F(HttpCurlTransportTest, SyncGetGivesUpAfterItsTimeout) {
    Serve([](Exchange& ex) { ex.WaitForStop(std::chrono::seconds(10)); });
    const auto start = std::chrono::steady_clock::now();
    auto req = HttpClient::GetSync(server->Url("/ip"), 0.3);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(req->Succeeded());
    EXPECT_NE(req->Error().find("timed out"), std::string::npos) << req->Error();
    EXPECT_LT(seconds, 3.0);
}

// ---- TLS ----

// Runs a program with its output thrown away; returns its pid, or -1.
pid_t Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

TEST_F(HttpCurlTransportTest, UntrustedCertificateIsRefused) {
    // A TLS server (openssl s_server) with a self-signed certificate for 127.0.0.1.
    Testing::TempDir dir;
    const std::string key = (dir.path() / "key.pem").string();
    const std::string cert = (dir.path() / "cert.pem").string();
    const pid_t maker = Spawn({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                               "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out",
                               cert, "-days", "1", "-subj", "/CN=127.0.0.1"});
    ASSERT_GT(maker, 0) << "openssl is needed for this test";
    int status = 0;
    ::waitpid(maker, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const int port = FreePort();
    const pid_t tls = Spawn({"openssl", "s_server", "-quiet", "-www", "-accept",
                             "127.0.0.1:" + std::to_string(port), "-cert", cert, "-key", key});
    ASSERT_GT(tls, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Accepts(port) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    auto req = HttpClient::Get("https://127.0.0.1:" + std::to_string(port) + "/");
    const bool finished = Finish(req);
    auto sync = HttpClient::GetSync("https://127.0.0.1:" + std::to_string(port) + "/");
    ::kill(tls, SIGTERM);
    ::waitpid(tls, &status, 0);

    ASSERT_TRUE(finished);
    EXPECT_FALSE(req->Succeeded());
    EXPECT_NE(req->Error().find("SSL certificate problem"), std::string::npos) << req->Error();
    EXPECT_NE(sync->Error().find("SSL certificate problem"), std::string::npos) << sync->Error();
}

}  // namespace
