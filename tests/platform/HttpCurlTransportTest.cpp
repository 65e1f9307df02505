// HttpClient over libcurl against a real server on 127.0.0.1: the bytes on the wire, status
// errors, progress of slow and chunked downloads, disposal, the frame step of completion, the
// blocking lookup, reply caps, downloads to a file, and TLS (openssl s_server): certificate
// refusals and redirects that would drop it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/HttpClient.h"
#include "platform/http/HttpCurlTransport.h"
#include "platform/loop/Loop.h"
#include "platform/store/Files.h"
#include "support/GameTest.h"
#include "support/HttpLoopbackServer.h"
#include "support/TlsServer.h"

using namespace Platform;
using Testing::HttpLoopbackServer;
using Exchange = HttpLoopbackServer::Exchange;

namespace {

// Lets a test hold the server's handler between pieces of a reply.
class Gate {
  public:
    // Openings are counted, not flagged, so one made before the handler reaches Pass() is not
    // lost. Two openings let two passes through without a wait.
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
        // The condition is tested under the lock, before sleeping and after each wake-up, so
        // spurious wake-ups do no harm. The limit lets a handler return on its own when a failed
        // test stops opening the gate.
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
    // The transport is static state of HttpClient. Setting a new one here keeps options chosen by
    // an earlier test, such as a trusted certificate or a short deadline, out of the next one.
    void SetUp() override {
        GameTest::SetUp();
        HttpClient::SetTransport(std::make_shared<HttpCurlTransport>());
    }
    // Requests go first: by now the locals of the test body are gone, and a callback of a request
    // still in flight may refer to them.
    void TearDown() override {
        HttpClient::DisposeAll();
        server.reset();
        GameTest::TearDown();
    }

    // Must run before Host() or any use of server. The handler runs apart from the test's thread:
    // it can answer even while that thread is blocked in GetSync, so state shared with it needs a
    // Gate, an atomic, or a value set before the request starts.
    void Serve(HttpLoopbackServer::Handler handler) {
        server = std::make_unique<HttpLoopbackServer>(std::move(handler));
    }

    // Steps frames (with a short real pause, so the server gets to answer) until the condition
    // holds or the limit (five seconds) has passed.
    bool StepUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        // The condition is tested before the clock, so one that already holds succeeds without
        // stepping a frame. The limit is real time, not game time, because the server answers in
        // real time.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            loop().Step();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }
    // True means only that the request has ended, which includes failures; callers check
    // Succeeded() or Failure() themselves. False means it was still running when the limit passed.
    bool Finish(const HttpClient::Request& req) {
        return StepUntil([&] { return req->IsDone(); });
    }

    std::string Host() const { return "127.0.0.1:" + std::to_string(server->Port()); }

    std::unique_ptr<HttpLoopbackServer> server;
    // Only its address matters: StartRoutine takes it as the owner of the routine.
    int owner = 0;
};

constexpr std::uint64_t MiB = 1ull << 20;

void Ok(Exchange& ex) {
    ex.Respond(200, "{\"ResultCode\":1}", {{"Content-Type", "application/json"}});
}

// ---- The bytes on the wire ----

TEST_F(HttpCurlTransportTest, FormPostBytesAreExact) {
    Serve(Ok);
    // The values cover each encoding case: a space becomes +, the reserved & and = become %26 and
    // %3D, and é is escaped as its two UTF-8 bytes, %C3%A9. The fields must also keep the order in
    // which they were added.
    auto req = HttpClient::Post(server->Url("/brennick_admin/api_v1_0/Packages/packages"),
                                HttpForm()
                                    .AddField("user_id", "42")
                                    .AddField("name", "Anna Maria")
                                    .AddField("q", "a&b=c")
                                    .AddField("word", "Café"));
    ASSERT_TRUE(Finish(req));
    ASSERT_TRUE(req->Succeeded()) << req->Error();
    EXPECT_EQ(req->ResponseBody(), "{\"ResultCode\":1}");
    // These are 53 bytes, so the head below must announce a Content-Length of 53. The length
    // counts the encoded form, not the field values.
    const std::string body = "user_id=42&name=Anna+Maria&q=a%26b%3Dc&word=Caf%C3%A9";
    ASSERT_EQ(server->RequestCount(), 1u);
    // Comparing the whole request, not single headers, also catches an added header, a changed
    // order or stray bytes after the body.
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
    // This replaces the w of "answer". Code that took the body for a C string would stop after
    // five bytes, so the length has to come from the string's size.
    body[5] = '\0';
    auto req = HttpClient::PostRaw(server->Url("/store"), body, "Content-Type", "application/json");
    ASSERT_TRUE(Finish(req));
    ASSERT_TRUE(req->Succeeded()) << req->Error();
    ASSERT_EQ(server->RequestCount(), 1u);
    const auto sent = server->Requests()[0];
    // Cutting off as many bytes as the body has leaves the head with its blank line, so a failure
    // here prints a few lines of text.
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
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both bodies of over a megabyte on
    // a mismatch.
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
    // Each request is finished before the next begins, so its connection is idle and can be used
    // again. Overlapping requests could rightly open more than one.
    for (int i = 0; i < 3; ++i) {
        auto req = HttpClient::Post(server->Url("/p"), HttpForm().AddField("i", i));
        ASSERT_TRUE(Finish(req));
    }
    EXPECT_EQ(server->RequestCount(), 3u);
    EXPECT_EQ(server->ConnectionCount(), 1u);
}

TEST_F(HttpCurlTransportTest, TheTestServerClosesABadRequestHeadAndGoesOn) {
    Serve(Ok);
    // A plain socket is used because these heads are malformed on purpose and have to reach the
    // server byte for byte. The result of recv is returned: above zero would mean that the server
    // had replied.
    const auto sendRaw = [&](const std::string& bytes) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(server->Port()));
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        char reply[64];
        // The server closes without a word: 0, or a reset when it left bytes unread.
        const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
        ::close(fd);
        return n;
    };
    // Three ways to be a bad head: a length that is no number, one of twenty nines, which is
    // beyond 64 bits (about 1.8e19), and 70 KiB without the blank line that ends a head.
    EXPECT_LE(sendRaw("POST /x HTTP/1.1\r\nContent-Length: lots\r\n\r\n"), 0);
    EXPECT_LE(sendRaw("POST /x HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n"), 0);
    EXPECT_LE(sendRaw("GET /" + std::string(70 * 1024, 'a')), 0) << "a head without end";
    // A proper request afterwards shows that the bad ones did not stop the server from accepting
    // connections.
    auto req = HttpClient::Get(server->Url("/after"));
    ASSERT_TRUE(Finish(req));
    EXPECT_TRUE(req->Succeeded()) << req->Error();
}

// ---- Replies and errors ----

TEST_F(HttpCurlTransportTest, StatusErrorsCarryTheStatusLine) {
    Serve([](Exchange& ex) {
        const std::string& t = ex.request.target;
        if (t == "/404") ex.Respond(404, "nope");
        if (t == "/500") ex.Respond(500, "");
        // The unusual reason phrase shows that the error text repeats the status line as it was
        // received; a table of standard phrases would give "Service Unavailable".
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
        // An empty expected error doubles as the expectation of success, so 204 and the followed
        // redirect must both count as succeeded.
        EXPECT_EQ(req->Succeeded(), c.error.empty()) << c.path;
        EXPECT_EQ(req->ResponseBody(), c.body) << c.path;
    }
}

TEST_F(HttpCurlTransportTest, RefusedConnectionFailsWithCurlsText) {
    std::string url;
    {
        // The server lives only for this block. It supplies a port that was just in use and is
        // released at the brace, which is surer than guessing a free number.
        HttpLoopbackServer closed([](Exchange&) {});
        url = closed.Url("/x");
    }  // nothing listens on that port any more
    auto req = HttpClient::Get(url);
    ASSERT_TRUE(Finish(req));
    EXPECT_FALSE(req->Succeeded());
    // No status line ever arrived, so the code stays 0 and cannot be mistaken for an answer of the
    // server.
    EXPECT_EQ(req->ResponseCode(), 0);
    EXPECT_NE(req->Error().find("Failed to connect to 127.0.0.1 port"), std::string::npos)
        << req->Error();
}

TEST_F(HttpCurlTransportTest, BodyCutShortIsAnErrorNotASuccess) {
    Serve([](Exchange& ex) {
        // The head promises 1000 bytes and 400 follow, hence the "600 bytes remaining" expected
        // below. The status is already 200 by then, so a check of the status alone would take the
        // torn body for a whole one.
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
    // The requests start as the list is built, before the first of them is waited for.
    std::vector<Case> cases;
    cases.push_back({"line break in a header name",
                     HttpClient::PostRaw(server->Url("/a"), "{}", "X-A\r\nInjected", "1"),
                     "Invalid request header"});
    cases.push_back({"line break in a header value",
                     HttpClient::PostRaw(server->Url("/a"), "{}", "Content-Type",
                                         "application/json\r\nX-Injected: 1"),
                     "Invalid request header"});
    // If the name were passed on as it is, this would become two header lines, "Content-Type:
    // text/plain" and "X: 1". A check for CR LF pairs alone would miss it, since only a bare line
    // feed is used.
    cases.push_back(
        {"colon in a header name",
         HttpClient::PostRaw(server->Url("/a"), "{}", "Content-Type: text/plain\nX", "1"),
         "Invalid request header"});
    for (Case& c : cases) {
        ASSERT_TRUE(Finish(c.request)) << c.name;
        EXPECT_NE(c.request->Error().find(c.error), std::string::npos)
            << c.name << ": " << c.request->Error();
    }
    // This has to stand before the redirect cases, which do reach the server and raise the count.
    EXPECT_EQ(server->RequestCount(), 0u) << "nothing malformed went out";

    const std::vector<std::pair<std::string, std::string>> redirects = {
        {"/to-file", "Refused a redirect to an unsupported address: file:///etc/passwd"},
        {"/to-ftp", "Refused a redirect to an unsupported address: ftp://127.0.0.1/x"},
    };
    for (const auto& redirect : redirects) {
        const std::string& path = redirect.first;
        auto req = HttpClient::Get(server->Url(path));
        ASSERT_TRUE(Finish(req)) << path;
        EXPECT_FALSE(req->Succeeded()) << path;
        // The failure has its own kind, so callers can tell a refused redirect from a network
        // error without reading the text.
        EXPECT_EQ(req->Failure(), HttpFailure::Redirect) << path;
        EXPECT_EQ(req->Error(), redirect.second) << path;
        // Had the file address been followed, the body would hold the account list, which has a
        // line starting with "root:".
        EXPECT_EQ(req->ResponseBody().find("root:"), std::string::npos) << path;
    }
}

// ---- Progress ----

TEST_F(HttpCurlTransportTest, ProgressOfASlowDownloadWithALength) {
    Gate gate;
    Serve([&](Exchange& ex) {
        // The head goes out at once, so the total is known before the first piece is let through.
        ex.Write("HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n");
        for (int i = 0; i < 4; ++i) {
            if (!gate.Pass()) return;
            ex.Write(std::string(1000, static_cast<char>('a' + i)));
        }
    });
    auto req = HttpClient::Get(server->Url("/pack.zip"));
    // Server and test move in lockstep: one opening releases one piece, and the next waits until
    // that piece has been counted. That makes the fractions exact: 1000 of 4000 is 0.25, then 0.5
    // and 0.75.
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
        // The end mark has its own opening. The test can thus see all 2100 bytes received while
        // the request is still unfinished.
        if (gate.Pass()) ex.EndChunks();
    });
    auto req = HttpClient::Get(server->Url("/pack.zip"));
    for (std::uint64_t bytes : {700u, 1400u, 2100u}) {
        gate.Open();
        ASSERT_TRUE(StepUntil([&] { return req->BytesReceived() == bytes; })) << bytes;
        // Without a total there is nothing to divide by, so the progress stays at 0 even with 2100
        // bytes in. It goes to 1 only on completion.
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
    // completedFrame is a reference and is read only after the wait, when the callback has set it.
    // Passed by value it would still hold the starting -1 and every run would say "other frame".
    trace.push_back(std::string("routine step ") + std::to_string(loop.Clock().step) +
                    (loop.FrameCount() == completedFrame ? " same frame" : " other frame"));
}

TEST_F(HttpCurlTransportTest, FinishedTransferResumesItsRoutineInStep3AfterTheCompletion) {
    Serve(Ok);
    std::vector<std::string> trace;
    // No frame has this number, so a routine that resumed before the callback would be reported as
    // "other frame".
    std::int64_t completedFrame = -1;
    auto req = HttpClient::Get(server->Url("/x"));
    req->OnComplete([&](HttpRequest&) {
        completedFrame = loop().FrameCount();
        trace.push_back("complete step " + std::to_string(loop().Clock().step));
    });
    StartRoutine(&owner, AwaitRequest(req, trace, loop(), completedFrame));
    // Two entries are expected, one from the callback and one from the routine; their order in the
    // trace is checked as well as the step and frame.
    ASSERT_TRUE(StepUntil([&] { return trace.size() == 2; }));
    EXPECT_EQ(trace, (std::vector<std::string>{"complete step 3", "routine step 3 same frame"}));
}

TEST_F(HttpCurlTransportTest, DisposeInFlightNeverCallsBackAndDropsTheConnection) {
    Serve([](Exchange& ex) {
        ex.Write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nsome");
        // Keeps the connection open with 4 of 100000 bytes sent, so the request can neither
        // complete nor fail by itself before it is disposed.
        ex.WaitForStop(std::chrono::seconds(10));
    });
    int called = 0;
    auto req = HttpClient::Get(server->Url("/pack.zip"));
    req->OnComplete([&](HttpRequest&) { ++called; });
    ASSERT_TRUE(StepUntil([&] { return req->BytesReceived() == 4; }));
    req->Dispose();
    EXPECT_TRUE(req->IsDisposed());
    EXPECT_EQ(HttpClient::InFlight(), 0u);
    // A late completion would arrive through the loop, so thirty more frames give it the chance to
    // show itself.
    for (int i = 0; i < 30; ++i) loop().Step();
    EXPECT_EQ(called, 0);
    EXPECT_EQ(req->BytesReceived(), 4u) << "nothing written after disposal";
}

// ---- The blocking lookup ----

TEST_F(HttpCurlTransportTest, SyncGetReturnsTheReply) {
    Serve([](Exchange& ex) { ex.Respond(200, "<p>Your IP: 198.51.100.7</p>"); });
    // GetSync must wait without stepping the loop. If it stepped frames inside, game code could
    // run in the middle of the caller's lookup.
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
    // The timeout is in seconds. The handler stays silent for up to ten, so the bound of 3 below
    // leaves room for a slow machine and still proves that the timeout ended the wait.
    auto req = HttpClient::GetSync(server->Url("/ip"), 0.3);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(req->Succeeded());
    EXPECT_NE(req->Error().find("timed out"), std::string::npos) << req->Error();
    EXPECT_LT(seconds, 3.0);
}

// ---- TLS ----

TEST_F(HttpCurlTransportTest, ACertificateRefusalIsToldApartFromBeingOffline) {
    Testing::TlsServer tls(Testing::TlsServer::Mode::Www);
    ASSERT_EQ(tls.Error(), "");
    std::string closedUrl;
    {
        HttpLoopbackServer closed([](Exchange&) {});
        closedUrl = closed.Url("/x");
    }
    struct Case {
        const char* name;
        // Each case brings its own transport because the trusted certificate is an option fixed at
        // construction. The first two cases differ in nothing else: same server, same address.
        std::shared_ptr<HttpCurlTransport> transport;
        std::string url;
        HttpFailure kind;
        std::string error;  // expected inside the error text
    };
    const std::vector<Case> cases = {
        {"self-signed, system authorities", std::make_shared<HttpCurlTransport>(), tls.Url("/"),
         HttpFailure::Certificate, "SSL certificate problem"},
        {"the same server, its certificate trusted",
         std::make_shared<HttpCurlTransport>(HttpCurlTransport::Options{tls.CertFile().string()}),
         tls.Url("/"), HttpFailure::None, ""},
        {"nothing listening", std::make_shared<HttpCurlTransport>(), closedUrl,
         HttpFailure::Network, "Failed to connect to 127.0.0.1 port"},
    };
    for (const Case& c : cases) {
        HttpClient::SetTransport(c.transport);
        auto req = HttpClient::Get(c.url);
        ASSERT_TRUE(Finish(req)) << c.name;
        EXPECT_EQ(req->Failure(), c.kind) << c.name << ": " << req->Error();
        // For the trusted case the expected text is empty, and find("") matches at 0 in any
        // string. There the check of Failure() does the work.
        EXPECT_NE(req->Error().find(c.error), std::string::npos) << c.name << ": " << req->Error();
        // The blocking path is held to the same kinds of failure as the one driven by the loop.
        auto sync = HttpClient::GetSync(c.url);
        EXPECT_EQ(sync->Failure(), c.kind) << c.name << " (sync): " << sync->Error();
    }
}

TEST_F(HttpCurlTransportTest, ARedirectFromHttpsToHttpIsNeverFollowed) {
    Serve([](Exchange& ex) {
        if (ex.request.target == "/final") ex.Respond(200, "sent in the clear");
    });
    // Taken first because the TLS server's fixed reply has this address built into it.
    const std::string clear = server->Url("/final");
    Testing::TlsServer tls(
        Testing::TlsServer::Mode::Reply,
        "HTTP/1.1 302 Found\r\nLocation: " + clear + "\r\nContent-Length: 0\r\n\r\n");
    ASSERT_EQ(tls.Error(), "");
    // The certificate is trusted here so that the handshake succeeds and the redirect is what
    // fails. Otherwise the request would end as a Certificate failure and prove nothing about the
    // hop.
    HttpClient::SetTransport(
        std::make_shared<HttpCurlTransport>(HttpCurlTransport::Options{tls.CertFile().string()}));
    auto req = HttpClient::Get(tls.Url("/brennick_admin/api_v1_0/Packages/packages"));
    ASSERT_TRUE(Finish(req));
    EXPECT_EQ(req->Failure(), HttpFailure::Redirect);
    EXPECT_EQ(req->Error(), "Refused a redirect from https to http: " + clear);
    EXPECT_EQ(req->ResponseBody(), "");
    // The error alone would not show when the refusal came. The plain server's count shows that it
    // came before anything was sent.
    EXPECT_EQ(server->RequestCount(), 0u) << "nothing went out in the clear";
}

TEST_F(HttpCurlTransportTest, AHopBackToHttpAfterReachingHttpsIsRefusedBeforeItIsSent) {
    // The two servers need each other's address: the plain one redirects to tls, whose reply names
    // the plain one. So the handler captures this empty pointer by reference, and it is filled
    // before the first request.
    std::unique_ptr<Testing::TlsServer> tls;
    Serve([&](Exchange& ex) {
        if (ex.request.target == "/start") ex.Respond(302, "", {{"Location", tls->Url("/tls")}});
        if (ex.request.target == "/final") ex.Respond(200, "sent in the clear");
    });
    const std::string clear = server->Url("/final");
    tls = std::make_unique<Testing::TlsServer>(
        Testing::TlsServer::Mode::Reply,
        "HTTP/1.1 302 Found\r\nLocation: " + clear + "\r\nContent-Length: 0\r\n\r\n");
    ASSERT_EQ(tls->Error(), "");
    HttpClient::SetTransport(
        std::make_shared<HttpCurlTransport>(HttpCurlTransport::Options{tls->CertFile().string()}));
    // The path is http /start, https /tls, then http /final, where it must stop. The request
    // itself began on http, so comparing the last hop only with the first address would let it
    // through.
    auto req = HttpClient::Get(server->Url("/start"));
    ASSERT_TRUE(Finish(req));
    EXPECT_EQ(req->Failure(), HttpFailure::Redirect);
    EXPECT_EQ(req->Error(), "Refused a redirect from https to http: " + clear);
    std::vector<std::string> targets;
    for (const auto& r : server->Requests()) targets.push_back(r.target);
    EXPECT_EQ(targets, (std::vector<std::string>{"/start"})) << "the hop back was never sent";
}

// ---- Reply caps ----

TEST_F(HttpCurlTransportTest, AnEndlessOrOversizedReplyStopsAtItsCap) {
    // Written by the handler's thread and read by the test's, hence atomic.
    std::atomic<bool> endlessStopped{false};
    Serve([&](Exchange& ex) {
        const std::string& t = ex.request.target;
        const std::string piece(64 * 1024, 'e');
        if (t == "/endless") {
            // Chunked, no length: only the cap can end it.
            ex.StartChunked(200);
            // Chunk() returns false once the connection is gone. That is the only way out of this
            // loop, so reaching the flag proves that the client hung up.
            while (ex.Chunk(piece)) {
            }
            endlessStopped = true;
        } else if (t == "/announced") {
            // Nine billion does not fit in 32 bits, so a length cut down to that size would be
            // misread. The request is to fail on this number alone, before any of the body is
            // taken.
            ex.Write("HTTP/1.1 200 OK\r\nContent-Length: 9000000000\r\n\r\n");
            while (ex.Write(piece)) {
            }
        } else if (t == "/picture") {
            // One byte over the 4 MiB cap for pictures, while /fits below is exactly the general
            // cap of 8 MiB, or 8388608 bytes. Together they fix the edge: the cap itself is
            // allowed, one byte more is not.
            ex.Respond(200, std::string(4 * MiB + 1, 'p'));
        } else if (t == "/fits") {
            ex.Respond(200, std::string(8 * MiB, 'f'));
        }
    });
    struct Case {
        const char* name;
        HttpClient::Request request;
        std::string error;
    };
    // All four transfers are started before the first is waited for, so they also run side by
    // side. The checks after the loop use the positions: 1 is the announced length, 3 the exact
    // fit.
    std::vector<Case> cases;
    cases.push_back({"endless", HttpClient::Get(server->Url("/endless")),
                     "Reply too large (over 8 MiB): " + server->Url("/endless")});
    cases.push_back({"announced too long", HttpClient::Get(server->Url("/announced")),
                     "Reply too large (over 8 MiB): " + server->Url("/announced")});
    cases.push_back({"picture", HttpClient::GetPicture(server->Url("/picture")),
                     "Reply too large (over 4 MiB): " + server->Url("/picture")});
    cases.push_back({"exactly the cap", HttpClient::Get(server->Url("/fits")), ""});
    for (Case& c : cases) {
        ASSERT_TRUE(Finish(c.request)) << c.name;
        EXPECT_EQ(c.request->Error(), c.error) << c.name;
        EXPECT_EQ(c.request->Failure(), c.error.empty() ? HttpFailure::None : HttpFailure::TooLarge)
            << c.name;
        EXPECT_LE(c.request->BytesReceived(), c.request->MaxBytes()) << c.name;
        if (!c.error.empty()) {
            // Capacity is checked, not size, because clearing a string usually keeps its memory. A
            // refused reply should not hold on to megabytes for as long as the request object
            // lives.
            EXPECT_LT(c.request->ResponseBody().capacity(), 1024u) << c.name << ": memory freed";
        }
    }
    EXPECT_EQ(cases[1].request->BytesReceived(), 0u) << "refused on its announced length";
    EXPECT_EQ(cases[3].request->ResponseBody().size(), 8 * MiB);
    // The server sees the connection go.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The handler notices the closed connection only at a later write, some time after the request
    // has failed, so this waits in real time instead of checking once.
    while (!endlessStopped && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(endlessStopped);

    // The ten seconds are far more than 8 MiB needs over loopback, so the cap and not the timeout
    // has to end this.
    auto sync = HttpClient::GetSync(server->Url("/endless"), 10.0);
    EXPECT_EQ(sync->Failure(), HttpFailure::TooLarge) << sync->Error();
}

// ---- Downloads to a file ----

TEST_F(HttpCurlTransportTest, ADownloadIsWrittenToItsPartFileAndRenamedOnlyWhenWhole) {
    Gate gate;
    std::string body;
    // 900000 bytes of a repeating alphabet. 300000 leaves a remainder of 12 when divided by 26, so
    // the second piece starts with m instead of a, and pieces written twice or out of order would
    // show in the comparison.
    for (int i = 0; i < 3 * 300000; ++i) body += static_cast<char>('a' + i % 26);
    Serve([&](Exchange& ex) {
        if (ex.request.target == "/cut") {
            ex.Write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(400, 'x'));
            ex.Close();
            return;
        }
        ex.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
        for (int i = 0; i < 3; ++i) {
            if (!gate.Pass()) return;
            // The view lets each third be cut out without copying the rest of the body.
            ex.Write(std::string_view(body).substr(i * 300000, 300000));
        }
    });
    const auto target = dataDir() / "animals.zip";
    const auto part = dataDir() / "animals.zip.part";
    auto req = HttpClient::Download(server->Url("/animals.zip"), target);
    for (std::uint64_t bytes : {300000u, 600000u}) {
        gate.Open();
        ASSERT_TRUE(StepUntil([&] { return req->BytesReceived() == bytes; })) << bytes;
        EXPECT_DOUBLE_EQ(req->DownloadProgress(), static_cast<double>(bytes) / 900000) << bytes;
        // While bytes arrive, only the part file may exist. Anyone who finds the target can then
        // take it as complete.
        EXPECT_TRUE(Files::Exists(part)) << bytes;
        EXPECT_FALSE(Files::Exists(target)) << bytes;
    }
    gate.Open();
    ASSERT_TRUE(Finish(req));
    ASSERT_TRUE(req->Succeeded()) << req->Error();
    // The bytes went to the file, so none are kept in memory as well.
    EXPECT_EQ(req->ResponseBody(), "");
    EXPECT_TRUE(Files::ReadAll(target) == body);
    EXPECT_FALSE(Files::Exists(part));

    // Puts an older file in place, to show that a failed download leaves the previous copy as it
    // was and removes only its own part file.
    ASSERT_TRUE(Files::WriteAtomic(target, "kept"));
    auto cut = HttpClient::Download(server->Url("/cut"), target);
    ASSERT_TRUE(Finish(cut));
    EXPECT_EQ(cut->Failure(), HttpFailure::Network);
    EXPECT_NE(cut->Error().find("600 bytes remaining"), std::string::npos) << cut->Error();
    EXPECT_FALSE(Files::Exists(part));
    EXPECT_EQ(Files::ReadAll(target), "kept");
}

}  // namespace

// A server that sends a byte now and then must not keep the game waiting for ever: an exchange
// held in memory ends at its deadline as a Network failure; a download to a file, which may take
// as long as its size needs, is not cut by it.
TEST_F(HttpCurlTransportTest, ADrippingReplyEndsAtTheExchangeDeadlineButADownloadGoesOn) {
    HttpCurlTransport::Options options;
    // Shortened so that the test need not sit through the default deadline.
    options.exchangeDeadlineMs = 600;
    HttpClient::SetTransport(std::make_shared<HttpCurlTransport>(options));
    Serve([](Exchange& ex) {
        if (!ex.Write("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n")) return;
        // 5000 bytes at one per 50 ms would take over four minutes, so neither request can finish
        // within the test. Data keeps coming about twenty times a second, so only a limit on the
        // whole exchange can end it, not one on silence.
        for (int i = 0; i < 5000; ++i) {
            if (!ex.Write("x") || ex.WaitForStop(std::chrono::milliseconds(50))) return;
        }
    });
    const auto started = std::chrono::steady_clock::now();
    auto get = HttpClient::Get(server->Url("/catalogue"));
    // Started alongside the first with the same transport and the same dripping reply, so the only
    // difference between the two is where the bytes go.
    auto download = HttpClient::Download(server->Url("/pack.zip"), dataDir() / "pack.zip");
    ASSERT_TRUE(Finish(get));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(get->Succeeded());
    EXPECT_EQ(get->Failure(), HttpFailure::Network);
    EXPECT_NE(get->Error().find("timed out"), std::string::npos) << get->Error();
    EXPECT_GT(get->BytesReceived(), 0u) << "bytes were arriving all along";
    EXPECT_LT(took, std::chrono::seconds(3));
    // The condition never holds, so this just runs frames for another 600 ms and its result is of
    // no use. The download has then lived for about twice the deadline.
    StepUntil([] { return false; }, std::chrono::milliseconds(600));
    EXPECT_FALSE(download->IsDone()) << download->Error();
    // Rules out that the download is unfinished merely because it never started.
    EXPECT_GT(download->BytesReceived(), 0u);
}
