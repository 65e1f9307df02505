// HttpClient with the scripted transport: what goes out, when replies land in the frame, errors,
// progress, disposal and local file reads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/http/HttpClient.h"
#include "platform/loop/Loop.h"
#include "platform/store/Files.h"
#include "platform/testing/HttpScriptedTransport.h"
#include "support/GameTest.h"

using namespace Platform;
using Reply = HttpScriptedTransport::Reply;

namespace {

// The prefix ends in a slash, so tests append a bare path such as "Rewards/get_reward_points".
// Nothing has to listen at this address, because the fixture puts a scripted transport in place of
// the network.
const std::string Api = "http://127.0.0.1:8080/brennick_admin/api_v1_0/";

// Base for the client tests. GoogleTest builds a new fixture object for each test, so each one
// starts with an empty script and an empty request log. Tests script replies on net, send through
// HttpClient's static functions, then advance the loop by hand, which makes the frame of every
// event predictable.
class HttpClientTest : public Testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // The client and the fixture share this one object: the client sends through it while the
        // test scripts replies and reads the request log. A test that installs another transport
        // must script its replies there, not on net.
        HttpClient::SetTransport(net);
    }

    std::string Stamp(const std::string& what) {
        return what + "@" + std::to_string(loop().FrameCount()) + "." +
               std::to_string(loop().Clock().step);
    }

    std::shared_ptr<HttpScriptedTransport> net = std::make_shared<HttpScriptedTransport>();
    // Only its address matters: it identifies the owner passed to StartRoutine and Invoke. The
    // value is not read.
    int owner = 0;
};

// Typed as 64 bits so that products such as 10 * MiB are computed in 64 bits whatever the type of
// the other factor.
constexpr std::uint64_t MiB = 1ull << 20;

// Yields an empty optional when there is nothing to read. Comparing that with a string is simply
// unequal, so a missing file fails an EXPECT_EQ instead of crashing; dereferencing the result,
// however, requires the file to exist.
std::optional<std::string> Read(const std::filesystem::path& path) {
    return Files::ReadAll(path);
}

// A file large on paper and empty on disk.
void MakeSparse(const std::filesystem::path& path, std::uintmax_t size) {
    // resize_file needs an existing file, so an empty one is created and closed first. Growing it
    // then sets the length without writing the content.
    std::ofstream(path).close();
    std::filesystem::resize_file(path, size);
}

// ---- What goes out ----

TEST(HttpFormTest, EncodesFieldsInOrderAsFormText) {
    struct Case {
        const char* name;
        HttpForm form;
        std::string expected;
    };
    // Some rows trace byte by byte: "é" is C3 A9 in UTF-8 and becomes %C3%A9, "✓" becomes
    // %E2%9C%93, and a blank becomes "+", which is why a real plus must go out as %2B. "~" is
    // escaped too, unlike in ordinary URL escaping. 9007199254740993 is 2^53 + 1, which a double
    // cannot hold, so a conversion by way of double would show up as a changed last digit.
    const std::vector<Case> cases = {
        {"order kept", HttpForm().AddField("user_id", "12").AddField("package_id", "7"),
         "user_id=12&package_id=7"},
        {"reverse order kept", HttpForm().AddField("b", "2").AddField("a", "1"), "b=2&a=1"},
        {"blanks", HttpForm().AddField("name", "Anna Maria "), "name=Anna+Maria+"},
        {"ampersand and equals", HttpForm().AddField("q", "a&b=c"), "q=a%26b%3Dc"},
        {"UTF-8", HttpForm().AddField("word", "Café ✓"), "word=Caf%C3%A9+%E2%9C%93"},
        {"unreserved kept", HttpForm().AddField("k", "aZ09*-._"), "k=aZ09*-._"},
        {"others escaped", HttpForm().AddField("k", "~+/%?#\n"), "k=%7E%2B%2F%25%3F%23%0A"},
        {"names escaped too", HttpForm().AddField("a b&", "1"), "a+b%26=1"},
        {"empty value", HttpForm().AddField("token", ""), "token="},
        {"numbers as decimal text",
         HttpForm().AddField("coins", -12).AddField("big", 9007199254740993LL).AddField("u", 7u),
         "coins=-12&big=9007199254740993&u=7"},
        {"no fields", HttpForm(), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.form.Encode(), c.expected) << c.name;
}

// Checks the whole header list rather than searching it, so an extra header fails the test as
// surely as a wrong one.
TEST_F(HttpClientTest, FormPostSendsTheEncodedFieldsWithTheFormContentType) {
    HttpClient::Post(Api + "Register/register_identity", HttpForm()
                                                             .AddField("identity_id", "ab12")
                                                             .AddField("token", "QWE789")
                                                             .AddField("device_type", "android")
                                                             .AddField("ip_address", "1.2.3.4"));
    ASSERT_EQ(net->Requests().size(), 1u);
    const auto& sent = net->Requests()[0];
    // Post must take the asynchronous path; GetSync is the call that marks its request as sync.
    EXPECT_FALSE(sent.sync);
    EXPECT_EQ(sent.method, HttpMethod::Post);
    EXPECT_EQ(sent.url, Api + "Register/register_identity");
    EXPECT_EQ(sent.headers,
              (std::vector<HttpHeader>{{"Content-Type", "application/x-www-form-urlencoded"}}));
    EXPECT_EQ(sent.body, "identity_id=ab12&token=QWE789&device_type=android&ip_address=1.2.3.4");
}

TEST_F(HttpClientTest, RawPostSendsItsBytesWithExactlyOneHeader) {
    // The explicit length keeps the zero byte and the "tail" behind it, which a plain C string
    // would cut off. The count is in bytes: 18 for the JSON, as "é" takes two, then 1 for the zero
    // and 4 for "tail", making 23.
    const std::string body = std::string("{\"answer\":\"Café\"}\0tail", 23);
    HttpClient::PostRaw(Api + "Packages/store_user_answer", body, "Content-Type",
                        "application/json");
    ASSERT_EQ(net->Requests().size(), 1u);
    const auto& sent = net->Requests()[0];
    EXPECT_EQ(sent.method, HttpMethod::Post);
    EXPECT_EQ(sent.body, body);
    EXPECT_EQ(sent.body.size(), 23u);
    EXPECT_EQ(sent.headers, (std::vector<HttpHeader>{{"Content-Type", "application/json"}}));
}

TEST_F(HttpClientTest, GetSendsNoBodyAndNoHeaders) {
    HttpClient::Get(Api + "Rewards/get_reward_points");
    ASSERT_EQ(net->Requests().size(), 1u);
    EXPECT_EQ(net->Requests()[0].method, HttpMethod::Get);
    EXPECT_TRUE(net->Requests()[0].headers.empty());
    EXPECT_TRUE(net->Requests()[0].body.empty());
}

// ---- The script ----

TEST_F(HttpClientTest, RepliesComeByAddressThenFromTheQueueElseNever) {
    const std::string a = Api + "a";
    // Replies given with On belong to one address and are used in turn; Next fills a queue for
    // addresses without their own. The five requests below thus take a1, queued, a2, a2 again, and
    // nothing, since the queue is empty by the time "c" asks.
    net->On(a, Reply::Ok("a1"));
    net->On(a, Reply::Ok("a2"));
    net->Next(Reply::Ok("queued"));
    auto r1 = HttpClient::Get(a);
    auto r2 = HttpClient::Get(Api + "b");
    auto r3 = HttpClient::Get(a);
    auto r4 = HttpClient::Get(a);
    auto r5 = HttpClient::Get(Api + "c");
    loop().Step();
    EXPECT_EQ(r1->ResponseBody(), "a1");
    EXPECT_EQ(r2->ResponseBody(), "queued");
    EXPECT_EQ(r3->ResponseBody(), "a2");
    EXPECT_EQ(r4->ResponseBody(), "a2") << "the last reply of an address stays";
    EXPECT_FALSE(r5->IsDone()) << "no reply left: pending like a silent server";
    loop().RunFrames(100);
    EXPECT_FALSE(r5->IsDone());
    // The argument is the request's position in sending order, counted from zero, so 4 is r5.
    // AfterFrames counts from this answer and not from the sending over 100 frames ago: the first
    // step leaves r5 pending and the second ends it.
    ASSERT_TRUE(net->Answer(4, Reply::Ok("late").AfterFrames(2)));
    loop().Step();
    EXPECT_FALSE(r5->IsDone());
    loop().Step();
    EXPECT_EQ(r5->ResponseBody(), "late");
    EXPECT_FALSE(net->Answer(4, Reply::Ok("again"))) << "no longer pending";
    EXPECT_EQ(net->RequestsTo(a).size(), 3u);
}

TEST_F(HttpClientTest, ReplyTimingInFramesAndSeconds) {
    // All three are sent at frame 10. Five frames later is frame 15, and half a second is 30
    // frames at 60 per second, so frame 40. A delay of zero still waits for the next poll, in
    // frame 11.
    net->On(Api + "frames", Reply::Ok("").AfterFrames(5));
    net->On(Api + "seconds", Reply::Ok("").AfterSeconds(0.5));
    net->On(Api + "zero", Reply::Ok("").AfterSeconds(0));
    loop().RunFrames(10);  // start at frame 10
    std::vector<std::string> trace;
    for (const char* path : {"frames", "seconds", "zero"}) {
        // path is captured by value because the loop variable changes before any completion runs.
        // The request itself is not stored; the client keeps it until it ends.
        HttpClient::Get(Api + path)->OnComplete([&, path](HttpRequest&) {
            trace.push_back(Stamp(path));
        });
    }
    loop().RunFrames(60);
    // The order is that of completion, not of sending: "zero" was sent last and lands first.
    EXPECT_EQ(trace, (std::vector<std::string>{"zero@11.3", "frames@15.3", "seconds@40.3"}));
}

// ---- Results and errors ----

TEST_F(HttpClientTest, StatusAndTransferErrors) {
    struct Case {
        const char* name;
        Reply reply;
        bool succeeded;
        long code;
        std::string error;
        std::string body;
    };
    // Success ends at status 399, so the rows for 399 and 400 pin both sides of the border. A
    // transfer that got no reply has code 0 and carries the transport's message as its error. An
    // error status keeps its body when the reply goes to memory; downloads to a file drop it.
    const std::vector<Case> cases = {
        {"200", Reply::Ok("{\"ResultCode\":1}"), true, 200, "", "{\"ResultCode\":1}"},
        {"302 without a target is no error", Reply::Status(302), true, 302, "", ""},
        {"399", Reply::Status(399, "x"), true, 399, "", "x"},
        {"400", Reply::Status(400), false, 400, "HTTP/1.1 400 Bad Request", ""},
        {"404 keeps its body", Reply::Status(404, "<h1>no</h1>"), false, 404,
         "HTTP/1.1 404 Not Found", "<h1>no</h1>"},
        {"500", Reply::Status(500), false, 500, "HTTP/1.1 500 Internal Server Error", ""},
        {"transfer error", Reply::Fail("Could not resolve host: nowhere"), false, 0,
         "Could not resolve host: nowhere", ""},
    };
    // Each request ends within its own round, so the single queued reply goes to the row it
    // belongs to.
    for (const Case& c : cases) {
        net->Next(c.reply);
        auto req = HttpClient::Get(Api + "x");
        loop().Step();
        ASSERT_TRUE(req->IsDone()) << c.name;
        EXPECT_EQ(req->Succeeded(), c.succeeded) << c.name;
        EXPECT_EQ(req->ResponseCode(), c.code) << c.name;
        EXPECT_EQ(req->Error(), c.error) << c.name;
        EXPECT_EQ(req->ResponseBody(), c.body) << c.name;
    }
}

TEST(HttpRequestTest, StatusErrorText) {
    struct Case {
        long status;
        const char* line;
        const char* expected;
    };
    // The received status line is used, without its line end, when it carries the right code and a
    // reason. HTTP/2 sends no reason, so the standard one is added. A line with another code is
    // ignored and the text is built from the status alone. Codes without a known reason fall back
    // on their class: 418 gives "Client Error" and 599 gives "Server Error".
    const std::vector<Case> cases = {
        {404, "HTTP/1.1 404 Not Found", "HTTP/1.1 404 Not Found"},
        {503, "HTTP/1.1 503 Busy Right Now\r\n", "HTTP/1.1 503 Busy Right Now"},
        {404, "HTTP/2 404", "HTTP/2 404 Not Found"},
        {404, "HTTP/2 404 ", "HTTP/2 404 Not Found"},
        {404, "HTTP/1.1 200 OK", "HTTP/1.1 404 Not Found"},  // a line of another reply
        {404, "", "HTTP/1.1 404 Not Found"},
        {418, "", "HTTP/1.1 418 Client Error"},
        {599, "", "HTTP/1.1 599 Server Error"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HttpRequest::StatusError(c.status, c.line), c.expected)
            << c.status << " " << c.line;
    }
}

// ---- Progress ----

TEST_F(HttpClientTest, ProgressFollowsTheBytesWhenTheLengthIsKnown) {
    // Spread divides the body evenly over the frames: 1000 bytes in 4 frames is 250 each. Without
    // it these tests would have no partial progress to look at.
    net->Next(Reply::Ok(std::string(1000, 'z')).AfterFrames(4).Spread());
    auto req = HttpClient::Get(Api + "pack.zip");
    EXPECT_EQ(req->DownloadProgress(), 0.0);
    std::vector<double> progress;
    std::vector<std::uint64_t> bytes;
    for (int i = 0; i < 4; ++i) {
        loop().Step();
        progress.push_back(req->DownloadProgress());
        bytes.push_back(req->BytesReceived());
    }
    // Exact comparison works here because quarters have an exact binary form.
    EXPECT_EQ(progress, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
    EXPECT_EQ(bytes, (std::vector<std::uint64_t>{250, 500, 750, 1000}));
    EXPECT_TRUE(req->Succeeded());
}

TEST_F(HttpClientTest, ProgressStaysZeroWhileTheLengthIsUnknown) {
    // Without a total there is nothing to divide by, so progress stays at 0 while BytesReceived
    // still counts. Callers that show progress for such a reply have to use the byte count.
    net->Next(Reply::Ok(std::string(1000, 'z')).AfterFrames(4).Spread().UnknownLength());
    auto req = HttpClient::Get(Api + "pack.zip");
    for (std::uint64_t expected : {250u, 500u, 750u}) {
        loop().Step();
        EXPECT_EQ(req->BytesReceived(), expected);
        EXPECT_EQ(req->DownloadProgress(), 0.0);
    }
    // The fourth frame ends the transfer, and success sets progress to 1.0 even though the length
    // was not announced.
    loop().Step();
    EXPECT_TRUE(req->Succeeded());
    EXPECT_EQ(req->DownloadProgress(), 1.0);
}

TEST_F(HttpClientTest, StalledTransferKeepsItsProgressAndNeverEnds) {
    // The body would arrive at 100 bytes per frame, so the stall begins after the third frame. The
    // 200 frames run far past the planned end at frame 10, which shows that neither the script nor
    // the client ends the request by itself.
    net->Next(Reply::Ok(std::string(1000, 'z')).AfterFrames(10).Spread().StallAfter(300));
    auto req = HttpClient::Get(Api + "pack.zip");
    loop().RunFrames(200);
    EXPECT_FALSE(req->IsDone());
    EXPECT_EQ(req->BytesReceived(), 300u);
    EXPECT_DOUBLE_EQ(req->DownloadProgress(), 0.3);
    // Disposal takes effect at once, without another step: the request counts as done and failed,
    // and the transport has let go of the transfer.
    req->Dispose();
    EXPECT_TRUE(req->IsDone());
    EXPECT_TRUE(req->IsDisposed());
    EXPECT_FALSE(req->Succeeded());
    EXPECT_EQ(req->Error(), "Request disposed");
    EXPECT_EQ(net->Active(), 0u);
}

// ---- Completion and disposal ----

Routine AwaitRequest(HttpClient::Request req, std::vector<std::string>& trace, const Loop& loop) {
    // The routine holds its own shared pointer in req, which keeps the awaited request alive while
    // it is suspended. trace and loop are only references and must outlive the routine. The wait
    // ends on disposal as well as on a reply, so the code after it has to ask whether the request
    // succeeded.
    co_await WaitFor(*req);
    trace.push_back("routine@" + std::to_string(loop.FrameCount()) + "." +
                    std::to_string(loop.Clock().step) + (req->Succeeded() ? " ok" : " failed"));
}

TEST_F(HttpClientTest, CompletionThenWaitingRoutineRunInStep3OfTheFrameTheTransferEnds) {
    net->Next(Reply::Ok("x").AfterFrames(3));
    std::vector<std::string> trace;
    auto req = HttpClient::Get(Api + "x");
    req->OnComplete(
        [&](HttpRequest& r) { trace.push_back(Stamp("complete " + r.ResponseBody())); });
    StartRoutine(&owner, AwaitRequest(req, trace, loop()));
    // Due after three frames, the same frame in which the reply ends, so the three stamps show the
    // order inside one frame: completion, then the waiting routine, both in step 3, and the
    // delayed call in step 4.
    Invoke(&owner, "Later", 3.0 / 60.0, [&] { trace.push_back(Stamp("invoke")); });
    loop().RunFrames(5);
    EXPECT_EQ(trace, (std::vector<std::string>{"complete x@3.3", "routine@3.3 ok", "invoke@3.4"}));
}

TEST_F(HttpClientTest, DisposedRequestNeverCallsBackAndReleasesItsWaiter) {
    net->Next(Reply::Ok("x").AfterFrames(5));
    int called = 0;
    std::vector<std::string> trace;
    auto req = HttpClient::Get(Api + "x");
    req->OnComplete([&](HttpRequest&) { ++called; });
    StartRoutine(&owner, AwaitRequest(req, trace, loop()));
    loop().RunFrames(2);
    // Disposed after frame 2, three frames before its reply was due. The routine wakes in step 3
    // of the next frame, while the completion is dropped for good; the ten frames that follow pass
    // frame 5 to prove it.
    req->Dispose();
    loop().RunFrames(10);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(trace, (std::vector<std::string>{"routine@3.3 failed"}));
    EXPECT_EQ(HttpClient::InFlight(), 0u);
    EXPECT_EQ(net->Active(), 0u);
    req->Dispose();  // twice is harmless
}

TEST_F(HttpClientTest, CompletionMayDisposeARequestThatEndedInTheSameFrame) {
    // Both replies land in frame 1, so b has already ended when a's completion disposes it. The
    // client must therefore look at each request again just before calling its completion, rather
    // than decide once for the whole batch.
    net->Next(Reply::Ok("a"));
    net->Next(Reply::Ok("b"));
    std::vector<std::string> calls;
    auto a = HttpClient::Get(Api + "a");
    auto b = HttpClient::Get(Api + "b");
    a->OnComplete([&](HttpRequest&) {
        calls.push_back("a");
        b->Dispose();
    });
    b->OnComplete([&](HttpRequest&) { calls.push_back("b"); });
    loop().RunFrames(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(b->IsDisposed());
}

TEST_F(HttpClientTest, ClientKeepsARequestAliveForItsCompletionWhichRunsOnce) {
    net->Next(Reply::Ok("kept"));
    std::vector<std::string> bodies;
    // The returned pointer is dropped at the end of this statement, so only the client's own
    // reference keeps the request and its completion alive. InFlight counts it until it has ended,
    // and the further frames show that the completion is not repeated.
    HttpClient::Get(Api + "x")->OnComplete(
        [&](HttpRequest& r) { bodies.push_back(r.ResponseBody()); });
    EXPECT_EQ(HttpClient::InFlight(), 1u);
    loop().RunFrames(5);
    EXPECT_EQ(bodies, (std::vector<std::string>{"kept"}));
    EXPECT_EQ(HttpClient::InFlight(), 0u);
}

TEST_F(HttpClientTest, CompletionSetOnAFinishedRequestRunsOnTheNextFrame) {
    net->Next(Reply::Ok("x"));
    auto req = HttpClient::Get(Api + "x");
    loop().Step();
    ASSERT_TRUE(req->IsDone());
    std::vector<std::string> trace;
    // The request ended in frame 1. Calling the completion right here would run it before
    // OnComplete returned, so it waits for the regular place, step 3 of frame 2. Callers can thus
    // set a completion without checking whether the reply has already come.
    req->OnComplete([&](HttpRequest&) { trace.push_back(Stamp("late")); });
    EXPECT_TRUE(trace.empty()) << "not inside the caller";
    loop().RunFrames(3);
    EXPECT_EQ(trace, (std::vector<std::string>{"late@2.3"}));
}

TEST_F(HttpClientTest, ThrowingCompletionIsLoggedAndTheOthersStillRun) {
    net->Next(Reply::Ok("a"));
    net->Next(Reply::Ok("b"));
    bool second = false;
    // Both requests end in the same frame. Exceptions are caught for each completion separately;
    // one that escaped would leave the step and skip the second request. The log names the address
    // and the exception's message.
    HttpClient::Get(Api + "a")->OnComplete(
        [](HttpRequest&) { throw std::runtime_error("bad JSON"); });
    HttpClient::Get(Api + "b")->OnComplete([&](HttpRequest&) { second = true; });
    loop().Step();
    EXPECT_TRUE(second);
    EXPECT_TRUE(log_->Contains("HTTP completion of " + Api + "a failed: bad JSON"));
}

TEST_F(HttpClientTest, ReplacingTheTransportDisposesWhatIsInFlight) {
    int called = 0;
    auto req = HttpClient::Get(Api + "x");
    req->OnComplete([&](HttpRequest&) { ++called; });
    // No reply is scripted, so the request is still pending on the old transport. The swap
    // disposes it, and as with any disposal its completion is not called.
    HttpClient::SetTransport(std::make_shared<HttpScriptedTransport>());
    loop().RunFrames(3);
    EXPECT_TRUE(req->IsDisposed());
    EXPECT_EQ(called, 0);
}

TEST_F(HttpClientTest, EachNewLoopGetsTheTransferHook) {
    net->On(Api + "x", Reply::Ok("x"));
    {
        // This loop is the current one until the block ends, so the request is polled by it and
        // stepping the fixture's loop would not end it. The client has to attach its transfer step
        // to each new loop; attaching once per process would leave requests pending forever after
        // the first loop was gone.
        Loop other(ClockKind::Virtual, 60);
        auto req = HttpClient::Get(Api + "x");
        other.Step();
        EXPECT_TRUE(req->IsDone()) << "polled by the loop current when it started";
    }
    // The other loop is gone (and so its hook); the fixture's loop is current again.
    auto req = HttpClient::Get(Api + "x");
    loop().Step();
    EXPECT_TRUE(req->IsDone());
}

TEST_F(HttpClientTest, TransportIsFlushedAtTheEndOfFramesWithRequestsInFlight) {
    // Flush lets the real transport send what was started during a frame before the next poll.
    class FlushCounting : public HttpScriptedTransport {
      public:
        // Takes a function and not a finished text, because the stamp must be made at the moment
        // of each flush.
        explicit FlushCounting(std::function<std::string()> stamp) : stamp_(std::move(stamp)) {}
        void Flush() override { flushes.push_back(stamp_()); }
        std::vector<std::string> flushes;

      private:
        std::function<std::string()> stamp_;
    };
    auto counting = std::make_shared<FlushCounting>([this] { return Stamp("flush"); });
    counting->Next(Reply::Ok("x").AfterFrames(2));
    HttpClient::SetTransport(counting);
    // The request is sent in step 4 of frame 2, after that frame's poll, and its reply takes two
    // frames. Frames 2 and 3 therefore end with it in flight and are flushed in step 9. In frame 4
    // it ends in step 3, before the flush, so neither that frame nor the idle ones are flushed.
    Invoke(&owner, "Send", 2.0 / 60.0, [] { HttpClient::Get(Api + "x"); });
    loop().RunFrames(6);
    EXPECT_EQ(counting->flushes, (std::vector<std::string>{"flush@2.9", "flush@3.9"}));
}

// ---- The blocking lookup ----

TEST_F(HttpClientTest, SyncGetAnswersBeforeItReturns) {
    net->On("http://echo.local/ip", Reply::Ok("Your address: 203.0.113.9"));
    // No loop step is made: the request is already done when GetSync returns.
    auto req = HttpClient::GetSync("http://echo.local/ip");
    ASSERT_TRUE(req->Succeeded());
    EXPECT_EQ(req->ResponseBody(), "Your address: 203.0.113.9");
    ASSERT_EQ(net->Requests().size(), 1u);
    EXPECT_TRUE(net->Requests()[0].sync);

    // Nothing is scripted for this address, so the time limit decides. It is given in seconds and
    // reported in milliseconds: 2.5 becomes 2500.
    auto silent = HttpClient::GetSync("http://silent.local/", 2.5);
    EXPECT_TRUE(silent->IsDone());
    EXPECT_EQ(silent->Error(), "Operation timed out after 2500 milliseconds");
}

// ---- Local files ----

TEST_F(HttpClientTest, FileAddressIsReadOnTheNextFrameWithoutTheTransport) {
    // The blank and the "#" both need escaping in a URL; an unescaped "#" would start a fragment
    // and cut the file name short.
    const auto path = dataDir() / "starter pack#1.zip";
    // The explicit length carries the zero byte into the string, so the test also proves that file
    // contents are not treated as C strings.
    const std::string bytes("PK\x03\x04 and \0 more", 16);
    ASSERT_TRUE(Files::WriteAtomic(path, bytes));
    const std::string url = HttpClient::FileUrl(path);
    // Slashes stay as they are and only the unusual characters are escaped, to %20 and %23. The
    // expected text takes dataDir() unescaped, so it holds only while that path has no such
    // characters itself.
    EXPECT_EQ(url, "file://" + dataDir().string() + "/starter%20pack%231.zip");

    // File reads follow the same rule as network replies: the result comes with the next frame,
    // not inside the call, so callers need no special case for local addresses.
    auto req = HttpClient::Get(url);
    EXPECT_FALSE(req->IsDone());
    loop().Step();
    ASSERT_TRUE(req->Succeeded()) << req->Error();
    EXPECT_EQ(req->ResponseBody(), bytes);
    EXPECT_EQ(req->DownloadProgress(), 1.0);
    EXPECT_TRUE(net->Requests().empty());

    EXPECT_EQ(HttpClient::GetSync(url)->ResponseBody(), bytes);
}

TEST_F(HttpClientTest, MissingFileFailsWithItsPath) {
    const auto path = dataDir() / "missing.zip";
    auto req = HttpClient::Get(HttpClient::FileUrl(path));
    loop().Step();
    ASSERT_TRUE(req->IsDone());
    EXPECT_EQ(req->Error(), "Couldn't open file " + path.string());
    // A file address needs an absolute path, which gives three slashes in a row. Here "relative"
    // stands where a host name would, so the address is refused as unsupported instead of being
    // looked up.
    auto relative = HttpClient::Get("file://relative/x.zip");
    loop().Step();
    EXPECT_EQ(relative->Error(), "Unsupported file address: file://relative/x.zip");
}

}  // namespace

namespace {

// ---- Reply caps ----

TEST_F(HttpClientTest, EveryReplyIsCappedAndAnOversizedOneFailsWithTheCapInItsError) {
    struct Case {
        const char* name;
        // Stored as a function so that each row can use its own kind of request, and so that
        // sending waits until the row's reply has been queued. The lambdas refer to url, which
        // must outlive the table.
        std::function<HttpClient::Request()> send;
        std::size_t bodyBytes;
        bool succeeded;
        std::string error;
    };
    const std::string url = Api + "Packages/packages";
    // The cap itself is still allowed; one byte more is not. Get, Post and PostRaw share 8 MiB,
    // pictures get 4 MiB, and Get takes another cap in bytes. The error shows whole MiB as such
    // and other caps in bytes, as with 1000.
    const std::vector<Case> cases = {
        {"a page of exactly 8 MiB fits", [&] { return HttpClient::Get(url); }, 8 * MiB, true, ""},
        {"a page one byte over", [&] { return HttpClient::Get(url); }, 8 * MiB + 1, false,
         "Reply too large (over 8 MiB): " + url},
        {"a form post's reply", [&] { return HttpClient::Post(url, HttpForm()); }, 8 * MiB + 1,
         false, "Reply too large (over 8 MiB): " + url},
        {"a JSON post's reply",
         [&] { return HttpClient::PostRaw(url, "{}", "Content-Type", "application/json"); },
         9 * MiB, false, "Reply too large (over 8 MiB): " + url},
        {"a picture of 4 MiB fits", [&] { return HttpClient::GetPicture(url); }, 4 * MiB, true, ""},
        {"a picture one byte over", [&] { return HttpClient::GetPicture(url); }, 4 * MiB + 1, false,
         "Reply too large (over 4 MiB): " + url},
        {"a cap set by hand", [&] { return HttpClient::Get(url, 1000); }, 1001, false,
         "Reply too large (over 1000 bytes): " + url},
    };
    for (const Case& c : cases) {
        net->Next(Reply::Ok(std::string(c.bodyBytes, 'j')));
        auto req = c.send();
        loop().Step();
        ASSERT_TRUE(req->IsDone()) << c.name;
        EXPECT_EQ(req->Succeeded(), c.succeeded) << c.name;
        EXPECT_EQ(req->Error(), c.error) << c.name;
        EXPECT_EQ(req->Failure(), c.succeeded ? HttpFailure::None : HttpFailure::TooLarge)
            << c.name;
        EXPECT_EQ(req->ResponseBody().size(), c.succeeded ? c.bodyBytes : 0u)
            << c.name << ": an oversized body is dropped, not kept";
    }
}

TEST_F(HttpClientTest, AnOversizedReplyFailsInTheFrameItPassesTheCap) {
    // 10 frames of 1 MiB each against a 4 MiB cap: the fifth frame passes it.
    net->Next(Reply::Ok(std::string(10 * MiB, 'p')).AfterFrames(10).Spread().UnknownLength());
    std::vector<std::string> trace;
    auto req = HttpClient::GetPicture(Api + "big.jpg");
    req->OnComplete([&](HttpRequest& r) { trace.push_back(Stamp(r.Error())); });
    loop().RunFrames(4);
    EXPECT_FALSE(req->IsDone());
    // Exactly 4 MiB after four frames is at the cap, not over it, so the request is still running.
    EXPECT_EQ(req->BytesReceived(), 4 * MiB);
    // Runs on to frame 10, where the reply would have ended, to show that the completion came
    // once, in frame 5.
    loop().RunFrames(6);
    EXPECT_EQ(trace,
              (std::vector<std::string>{"Reply too large (over 4 MiB): " + Api + "big.jpg@5.3"}));
    EXPECT_EQ(net->Active(), 0u) << "the transfer was ended, not left running";
}

// ---- Failure kinds and the failure event ----

TEST_F(HttpClientTest, FailuresCarryTheirKindAndAreAnnouncedJustBeforeTheirCompletion) {
    struct Case {
        const char* name;
        Reply reply;
        HttpFailure kind;
    };
    // Fail counts as a network failure unless the script names another kind, as the certificate
    // row does. A status of 400 or more has its own kind, although the transfer itself worked.
    const std::vector<Case> cases = {
        {"ok", Reply::Ok("{}"), HttpFailure::None},
        {"status", Reply::Status(503), HttpFailure::Status},
        {"offline", Reply::Fail("Could not resolve host: server.test"), HttpFailure::Network},
        {"certificate",
         Reply::Fail("SSL certificate problem: self-signed certificate", HttpFailure::Certificate),
         HttpFailure::Certificate},
    };
    std::vector<std::string> trace;
    // failed belongs to the client and not to one request, so this single handler hears of the
    // failures in all the rounds below.
    HttpClient::failed.Add([&](const HttpRequest& r) {
        trace.push_back(Stamp("failed " + std::string(FailureName(r.Failure()))));
    });
    for (const Case& c : cases) {
        trace.clear();
        net->Next(c.reply);
        auto req = HttpClient::Get(Api + "x");
        req->OnComplete([&](HttpRequest&) { trace.push_back(Stamp("complete")); });
        // Worked out before the step, hence the + 1: the loop keeps counting from round to round,
        // and each reply lands in step 3 of the coming frame. Event and completion share that
        // stamp, so only their order in the trace tells them apart.
        const std::string frame = std::to_string(loop().FrameCount() + 1) + ".3";
        loop().Step();
        EXPECT_EQ(req->Failure(), c.kind) << c.name;
        if (c.kind == HttpFailure::None) {
            EXPECT_EQ(trace, (std::vector<std::string>{"complete@" + frame})) << c.name;
        } else {
            EXPECT_EQ(trace, (std::vector<std::string>{
                                 "failed " + std::string(FailureName(c.kind)) + "@" + frame,
                                 "complete@" + frame}))
                << c.name;
        }
    }
    trace.clear();
    // Disposed after one of its three frames. The remaining frames pass the moment when the
    // failure would have landed, and neither the event nor the completion appears.
    net->Next(Reply::Fail("late").AfterFrames(3));
    auto disposed = HttpClient::Get(Api + "x");
    loop().Step();
    disposed->Dispose();
    loop().RunFrames(5);
    EXPECT_EQ(disposed->Failure(), HttpFailure::Disposed);
    EXPECT_TRUE(trace.empty()) << "a disposed request is not announced";
}

TEST_F(HttpClientTest,
       ACompletionThatDisposesAnEndedRequestAndStartsAnotherLeavesTheNewOneRunning) {
    // B's only owner is the client; once A's completion disposes it, a request started right
    // after may be given B's memory. It must not be taken for B and completed in B's place.
    net->Next(Reply::Ok("a"));
    net->Next(Reply::Ok("b"));
    std::vector<std::string> calls;
    HttpClient::Request fresh;
    HttpRequest* b = nullptr;  // not even a weak owner: that would keep B's memory taken
    // Captures b by reference because it is set further down, before the loop first runs. The
    // pointer is valid on entry, since the client still holds that request, but must not be used
    // after Dispose, which may free it.
    HttpClient::Get(Api + "a")->OnComplete([&](HttpRequest&) {
        calls.push_back("a");
        b->Dispose();
        fresh = HttpClient::Get(Api + "fresh");  // no reply scripted: stays pending
        fresh->OnComplete([&](HttpRequest&) { calls.push_back("fresh"); });
    });
    {
        // The block ends this owner's life, leaving the client as the only one, which is what
        // allows the memory to be reused.
        auto req = HttpClient::Get(Api + "b");
        req->OnComplete([&](HttpRequest&) { calls.push_back("b"); });
        b = req.get();
    }
    loop().RunFrames(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->IsDone());
    // Only the new request is left. Had it been mistaken for b, it would have been completed or
    // removed and the count would be 0.
    EXPECT_EQ(HttpClient::InFlight(), 1u);
}

// ---- Downloads to a file ----

class HttpDownloadTest : public HttpClientTest {
  protected:
    std::filesystem::path Target() const { return dataDir() / "animals.zip"; }
    // The unfinished file sits next to its target, in the same directory, so the final rename
    // stays within one file system.
    std::filesystem::path Part() const { return dataDir() / "animals.zip.part"; }
};

TEST_F(HttpDownloadTest, BodyGoesIntoThePartFileAsItArrivesAndIsRenamedWhenWhole) {
    std::string body;
    // The pattern steps by 7 and wraps at 256. The four pieces of 1000 bytes start with the values
    // 0, 88, 176 and 8, so a lost or swapped piece shows in the final comparison.
    for (int i = 0; i < 4000; ++i) body += static_cast<char>(i * 7);
    net->Next(Reply::Ok(body).AfterFrames(4).Spread());
    auto req = HttpClient::Download(Api + "animals.zip", Target());
    EXPECT_TRUE(Files::Exists(Part())) << "created when sent";
    std::vector<std::string> seen;
    req->OnComplete([&](HttpRequest& r) {
        // Reading the target here proves that the rename comes before the completion, so a
        // completion may open the file at once. The dereference relies on that order.
        seen.push_back(Stamp("complete target " + std::to_string(Read(Target())->size())));
        EXPECT_EQ(r.ResponseBody(), "") << "never in memory";
    });
    for (int frame = 1; frame <= 3; ++frame) {
        loop().Step();
        EXPECT_EQ(req->BytesReceived(), 1000u * frame) << frame;
        EXPECT_DOUBLE_EQ(req->DownloadProgress(), 0.25 * frame) << frame;
        EXPECT_FALSE(Files::Exists(Target())) << "no half file under the target's name";
    }
    loop().Step();
    ASSERT_TRUE(req->Succeeded()) << req->Error();
    EXPECT_EQ(seen, (std::vector<std::string>{"complete target 4000@4.3"}));
    EXPECT_EQ(Read(Target()), body);
    EXPECT_FALSE(Files::Exists(Part()));
    EXPECT_EQ(req->DownloadProgress(), 1.0);
    ASSERT_EQ(net->Requests().size(), 1u);
    EXPECT_EQ(net->Requests()[0].saveTo, Target());
    // A download without a cap of its own gets ArchiveLimit, far above the cap for replies held in
    // memory.
    EXPECT_EQ(net->Requests()[0].maxBytes, HttpRequest::ArchiveLimit);
}

TEST_F(HttpDownloadTest, AFailedOrAbandonedDownloadRemovesItsPartFileAndLeavesTheTargetAlone) {
    struct Case {
        const char* name;
        Reply reply;
        std::uint64_t maxBytes;
        // Left empty for the rows that fail by themselves. Those that set it use six-frame
        // replies, so the request is about a third done when it is given up.
        std::function<void(HttpClient::Request&)> abandon;  // after two frames, when set
        HttpFailure kind;
        std::string error;
    };
    const std::string url = Api + "animals.zip";
    // In the cap row 1000 bytes arrive per frame: 2000 after frame 2 still fit, and frame 3 passes
    // the cap. The status row has an error page as its body, which must reach neither the target
    // nor memory.
    const std::vector<Case> cases = {
        {"error status", Reply::Status(404, "<h1>Not here</h1>"), HttpRequest::ArchiveLimit,
         nullptr, HttpFailure::Status, "HTTP/1.1 404 Not Found"},
        {"connection lost", Reply::Fail("Recv failure: Connection reset by peer").AfterFrames(3),
         HttpRequest::ArchiveLimit, nullptr, HttpFailure::Network,
         "Recv failure: Connection reset by peer"},
        {"over its cap", Reply::Ok(std::string(3000, 'z')).AfterFrames(3).Spread(), 2000, nullptr,
         HttpFailure::TooLarge, "Reply too large (over 2000 bytes): " + url},
        {"disposed midway", Reply::Ok(std::string(3000, 'z')).AfterFrames(6).Spread(),
         HttpRequest::ArchiveLimit, [](HttpClient::Request& r) { r->Dispose(); },
         HttpFailure::Disposed, "Request disposed"},
        {"dropped with the client's requests",
         Reply::Ok(std::string(3000, 'z')).AfterFrames(6).Spread(), HttpRequest::ArchiveLimit,
         [](HttpClient::Request& r) {
             // The test's own pointer goes first, so that DisposeAll works on a request nobody but
             // the client owns.
             r.reset();
             HttpClient::DisposeAll();
         },
         HttpFailure::Disposed, "Request disposed"},
    };
    for (const Case& c : cases) {
        // Written anew for each row, so that every kind of failure has an existing archive it
        // could damage.
        ASSERT_TRUE(Files::WriteAtomic(Target(), "the old archive")) << c.name;
        net->Next(c.reply);
        auto req = HttpClient::Download(url, Target(), c.maxBytes);
        // Observes without owning. A shared pointer here would keep the request alive and spoil
        // the last row.
        std::weak_ptr<HttpRequest> weak = req;
        loop().RunFrames(2);
        if (c.abandon) {
            EXPECT_TRUE(Files::Exists(Part())) << c.name;
            EXPECT_GT(req->BytesReceived(), 0u) << c.name;
            c.abandon(req);
        }
        loop().RunFrames(6);
        // In the last row the request may already be gone, and then only the file checks below
        // apply. They hold in either case.
        if (auto r = weak.lock()) {
            ASSERT_TRUE(r->IsDone()) << c.name;
            EXPECT_EQ(r->Failure(), c.kind) << c.name;
            EXPECT_EQ(r->Error(), c.error) << c.name;
            EXPECT_EQ(r->ResponseBody(), "") << c.name << ": an error body is not kept either";
        }
        EXPECT_FALSE(Files::Exists(Part())) << c.name;
        EXPECT_EQ(Read(Target()), "the old archive") << c.name;
    }
}

TEST_F(HttpDownloadTest, AnUnwritablePartFileFailsTheDownloadOnTheNextFrameWithoutSending) {
    // The parent directory is missing and is not created, so opening the part file fails. The
    // error is held back until step 3 of the next frame, like any other result, and nothing is
    // sent for a body that could not be stored.
    const auto target = dataDir() / "no such dir" / "animals.zip";
    std::vector<std::string> trace;
    auto req = HttpClient::Download(Api + "animals.zip", target);
    req->OnComplete([&](HttpRequest& r) { trace.push_back(Stamp(r.Error())); });
    EXPECT_FALSE(req->IsDone()) << "never inside the caller";
    loop().RunFrames(2);
    EXPECT_EQ(trace, (std::vector<std::string>{"Could not create " + target.string() +
                                               ".part: No such file or directory@1.3"}));
    EXPECT_EQ(req->Failure(), HttpFailure::File);
    EXPECT_TRUE(net->Requests().empty());
}

TEST_F(HttpDownloadTest, AWriteErrorMidwayFailsTheDownloadAndRemovesThePartFile) {
    // A file size limit stands in for a full disk: writes past it fail with EFBIG.
    struct sigaction ignore {};
    struct sigaction previous {};
    // By default SIGXFSZ ends the process. Ignored, it lets the write return EFBIG, which the
    // client can report.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered, because a process may raise that again up to its hard limit.
    // The limit holds for the whole process, so it is put back before the assertions that could
    // leave the test early.
    small.rlim_cur = 1 * MiB;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    net->Next(Reply::Ok(std::string(3 * MiB, 'w')).AfterFrames(3).Spread());
    auto req = HttpClient::Download(Api + "animals.zip", Target());
    // One MiB arrives per frame: the first just fills the limit and the second cannot be written.
    // The failure ends the transfer as well, which is why nothing is active afterwards.
    loop().RunFrames(4);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    ASSERT_TRUE(req->IsDone());
    EXPECT_EQ(req->Failure(), HttpFailure::File);
    EXPECT_EQ(req->Error(), "Could not write " + Part().string() + ": File too large");
    EXPECT_FALSE(Files::Exists(Part()));
    EXPECT_FALSE(Files::Exists(Target()));
    EXPECT_EQ(net->Active(), 0u);
}

TEST_F(HttpDownloadTest, ASecondDownloadToTheSameTargetIsRefusedAndTheFirstGoesOn) {
    net->Next(Reply::Ok("first archive").AfterFrames(3));
    auto first = HttpClient::Download(Api + "one.zip", Target());
    loop().Step();
    // The extra "." spells the same file differently, so the check has to compare normalized paths
    // and not the text given. Two downloads to one target would share a part file and mix their
    // bytes. The error repeats the caller's own spelling.
    auto second = HttpClient::Download(Api + "two.zip", dataDir() / "." / "animals.zip");
    loop().Step();
    EXPECT_EQ(second->Failure(), HttpFailure::Invalid);
    EXPECT_EQ(second->Error(),
              "Already downloading to " + (dataDir() / "." / "animals.zip").string());
    // Takes the loop past frame 3, where the first download ends, untouched by the refusal.
    loop().RunFrames(2);
    ASSERT_TRUE(first->Succeeded()) << first->Error();
    EXPECT_EQ(Read(Target()), "first archive");
    EXPECT_EQ(net->Requests().size(), 1u) << "the second was never sent";
}

TEST_F(HttpDownloadTest, ALocalFileIsCopiedAFewMiBPerFrame) {
    // A starter archive read from the assets comes the same way as a downloaded one.
    const auto source = dataDir() / "starter.zip";
    // Two full portions and 100 bytes more, so the copy needs exactly three frames and the last
    // one is short.
    std::string bytes(2 * HttpClient::FileBytesPerFrame + 100, '\0');
    // Marks the start of every 4096-byte block with its number, modulo 256, so that a portion
    // written to the wrong place is noticed.
    for (std::size_t i = 0; i < bytes.size(); i += 4096) bytes[i] = static_cast<char>(i / 4096);
    ASSERT_TRUE(Files::WriteAtomic(source, bytes));
    auto req = HttpClient::Download(HttpClient::FileUrl(source), Target());
    std::vector<std::uint64_t> received;
    for (int i = 0; i < 3; ++i) {
        loop().Step();
        received.push_back(req->BytesReceived());
    }
    EXPECT_EQ(received,
              (std::vector<std::uint64_t>{HttpClient::FileBytesPerFrame,
                                          2 * HttpClient::FileBytesPerFrame, bytes.size()}));
    ASSERT_TRUE(req->Succeeded()) << req->Error();
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both contents, several MiB long,
    // on a mismatch.
    EXPECT_TRUE(Read(Target()) == bytes);
    EXPECT_TRUE(net->Requests().empty());
}

TEST_F(HttpClientTest, ALocalFileOverTheCapIsRefusedUnread) {
    // Sparse files: large on paper, nothing on disk.
    const auto picture = dataDir() / "huge.jpg";
    const auto archive = dataDir() / "huge.zip";
    // Each file is one byte over its own cap: 4 MiB for a picture and ArchiveLimit, 256 MiB, for a
    // download.
    MakeSparse(picture, 4 * MiB + 1);
    MakeSparse(archive, HttpRequest::ArchiveLimit + 1);
    auto p = HttpClient::GetPicture(HttpClient::FileUrl(picture));
    auto a = HttpClient::Download(HttpClient::FileUrl(archive), dataDir() / "copy.zip");
    loop().Step();
    EXPECT_EQ(p->Error(), "Reply too large (over 4 MiB): " + HttpClient::FileUrl(picture));
    EXPECT_EQ(a->Error(), "Reply too large (over 256 MiB): " + HttpClient::FileUrl(archive));
    // Zero bytes received shows that the size was checked before reading. Counting while reading,
    // as for network replies, would have taken in the whole cap first.
    EXPECT_EQ(p->BytesReceived(), 0u);
    EXPECT_EQ(a->BytesReceived(), 0u);
    EXPECT_FALSE(Files::Exists(dataDir() / "copy.zip.part"));
    // The blocking call keeps to a cap for local files too and reports the same kind of failure.
    EXPECT_EQ(HttpClient::GetSync(HttpClient::FileUrl(archive))->Failure(), HttpFailure::TooLarge);
}

}  // namespace
