// The server as an operator runs it: the health and metrics pages, a reload on SIGHUP, the log
// file and its reopening, the addresses handed to players, the form of the log lines.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "Balancer.h"
#include "ChildServer.h"
#include "TestContent.h"
#include "TestServer.h"
#include "game/GameServer.h"
#include "http/ServerLog.h"

namespace {

// Joined to the route names with no separator, both when posting and when building the route
// labels expected in the metrics.
const std::string Api = GameServer::ApiBase;

// Copies the whole stream buffer at once. A file that cannot be opened gives an empty string
// instead of an error, which lets the polling loops below read a log before it holds what they
// wait for.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The request lines of a log, without their time stamps: "GET /probe.html 200".
std::vector<std::string> RequestLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    // Group 1 is what remains once the time stamp and level are dropped. Lines of another level,
    // or info lines that are not a GET or POST with a three-digit status, do not match, so reload
    // messages never disturb the counts taken from the result.
    const std::regex line(R"(^\S+ info ((GET|POST) \S+ \d{3})$)");
    for (std::string text; std::getline(in, text);) {
        std::smatch found;
        if (std::regex_match(text, found, line)) lines.push_back(found[1]);
    }
    return lines;
}

TEST(HealthTest, AnswersFromTheStoreAnd503WhileTheStoreIsDown) {
    TestServer server;
    const auto up = server.Get(GameServer::HealthPath);
    EXPECT_EQ(up.status, 200);
    EXPECT_EQ(up.body, "ok\n");
    // The server keeps running while its store is down, so the same instance must turn from 200 to
    // 503 and, after BringBack, to 200 again without a restart.
    server.Store().TakeDown();
    const auto down = server.Get(GameServer::HealthPath);
    EXPECT_EQ(down.status, 503);
    EXPECT_EQ(down.body, "database unavailable\n");
    // The probe page still answers: it only shows the process is up.
    EXPECT_EQ(server.Get(GameServer::ProbePath).status, 200);
    server.Store().BringBack();
    EXPECT_EQ(server.Get(GameServer::HealthPath).status, 200);
}

TEST(MetricsTest, CountsRequestsByRouteAndStatusInThePrometheusForm) {
    if (Balancer::Requested()) GTEST_SKIP() << "the counts are split between two servers";
    TestServer server;
    const auto user = server.Register("metrics-device");
    // The numbers sent here are the numbers expected below: three catalogue calls, two answers,
    // one unknown path and one pack file. Adding a request to this test means changing the
    // matching sample.
    for (int i = 0; i < 3; ++i) server.Catalogue(user);
    server.Answer(user, {{"1", "101", "CAT"}});
    server.Answer(user, {{"1", "102", "DOG"}});
    EXPECT_EQ(server.Get("/nothing-here").status, 404);
    EXPECT_EQ(server.Get("/content/packs/animals.zip").status, 200);

    const auto metrics = server.Get(GameServer::MetricsPath);
    ASSERT_EQ(metrics.status, 200);
    EXPECT_EQ(metrics.contentType, "text/plain; version=0.0.4; charset=utf-8");
    const std::string expected[] = {
        R"(marlowen_http_requests_total{method="POST",route=")" + Api +
            R"(Packages/packages",status="200"} 3)",
        R"(marlowen_http_requests_total{method="POST",route=")" + Api +
            R"(Packages/store_user_answer",status="200"} 2)",
        R"(marlowen_http_requests_total{route="unmatched",status="404"} 1)",
        R"(marlowen_http_requests_total{method="GET",route="/content/*",status="200"} 1)",
        R"(marlowen_http_request_duration_seconds_count{method="POST",route=")" + Api +
            R"(Packages/packages"} 3)",
        "marlowen_group_commit_size_sum 2",
        "marlowen_group_commit_size_count 2",
        "marlowen_database_errors_total 0",
    };
    for (const auto& line : expected) {
        // The newlines on both sides force a whole-line match. Without the last one, an expected
        // count of 3 would also be found in a sample that reads 30.
        EXPECT_NE(metrics.body.find("\n" + line + "\n"), std::string::npos) << line;
    }
    // Every line is a comment or one sample: a name, labels, a number.
    std::istringstream in(metrics.body);
    // The label block is optional, and a label value may hold anything but a quote, so le="+Inf"
    // passes. The sample's own value is limited to digits, point, sign and exponent, so a value of
    // NaN or Inf fails.
    const std::regex sample(R"(^[a-z_]+(\{[a-z_]+="[^"]*"(,[a-z_]+="[^"]*")*\})? [0-9.e+-]+$)");
    int samples = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# HELP ", 0) == 0 || line.rfind("# TYPE ", 0) == 0) continue;
        EXPECT_TRUE(std::regex_match(line, sample)) << line;
        ++samples;
    }
    // Keeps the loop above from passing on nothing: an empty page, or one of comments alone, would
    // have no line to reject.
    EXPECT_GT(samples, 20);
    const std::regex open(R"(\nmarlowen_http_connections_open ([0-9]+)\n)");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(metrics.body, found, open));
    EXPECT_GE(std::stoi(found[1]), 1) << "the scrape's own connection";
}

// A copy of the catalogue with a fifth pack, and the files it names.
void AddPack(const std::filesystem::path& content) {
    auto catalogue = nlohmann::ordered_json::parse(ReadFile(content / "catalogue.json"));
    // This is a copy, not a reference, so the edits below leave the first pack as it was. Fields
    // not overwritten here keep the first pack's values.
    auto pack = catalogue["packs"][0];
    pack["package_id"] = "5";
    pack["package_name"] = "Ocean";
    pack["package_slug"] = "ocean";
    pack["package_image_name"] = "ocean.jpg";
    pack["starter"] = false;
    pack["package_price"] = 30;
    // Replaces the copied question list, so the new pack does not repeat the first pack's question
    // ids and needs just one question image, wave.jpg.
    pack["questions"] = nlohmann::ordered_json::array(
        {{{"question_id", "501"}, {"answer", "WAVE"}, {"question_image_name", "wave.jpg"}}});
    catalogue["packs"].push_back(pack);
    // An ofstream does not create missing folders, so the pack's image folder has to exist before
    // wave.jpg is written. The files go in before the catalogue that names them, so a reload never
    // finds the pack without its files.
    std::filesystem::create_directories(content / "images" / "ocean");
    for (const std::string file : {"packs/ocean.zip", "package_images/ocean.jpg",
                                   "thumbnails/ocean.jpg", "images/ocean/wave.jpg"}) {
        std::ofstream(content / file, std::ios::binary) << TestContent::Bytes(file);
    }
    // The temporary stream closes at the end of this statement, so the text is fully written
    // before the rename puts it in place.
    std::ofstream(content / "catalogue.json.new") << catalogue.dump();
    // As an operator's deploy does: the new catalogue replaces the old one whole.
    std::filesystem::rename(content / "catalogue.json.new", content / "catalogue.json");
}

// Merges the three lists a pack can appear in and sorts the slugs, so a test compares which packs
// are offered, not their order or the list they are in. No reply gives an empty list, which a
// polling caller treats as not there yet; a body that is not JSON throws.
std::vector<std::string> Slugs(httplib::Client& client, std::int64_t user) {
    const auto reply = client.Post(Api + "Packages/packages", "user_id=" + std::to_string(user),
                                   "application/x-www-form-urlencoded");
    std::vector<std::string> slugs;
    if (!reply) return slugs;
    const auto json = nlohmann::json::parse(reply->body);
    for (const char* list : {"packages", "your_packages", "completed_packages"}) {
        for (const auto& pack : json[list]) slugs.push_back(pack["package_slug"]);
    }
    std::sort(slugs.begin(), slugs.end());
    return slugs;
}

// Registers a device and sends its credential with every later request of the client, as the
// game does.
bool RegisterDevice(httplib::Client& client) {
    const auto reply = client.Post(Api + "Register/register_identity",
                                   GameBodies::Form(GameBodies::Registration("reload-device")),
                                   "application/x-www-form-urlencoded");
    if (!reply) return false;
    // With exceptions turned off, a malformed body becomes a discarded value, which is not an
    // object, so the next check returns false instead of throwing.
    const auto json = nlohmann::json::parse(reply->body, nullptr, false);
    if (!json.is_object() || !json.contains("credential")) return false;
    client.set_default_headers(
        {{"Authorization", "Bearer " + json["credential"].get<std::string>()}});
    return true;
}

// Member order matters: the content, database and log paths are built from dir, so it has to come
// first, and it is destroyed last. SetUp writes the catalogue before the test body starts its
// server, which therefore finds content at its first load.
class ReloadTest : public ::testing::Test {
  protected:
    void SetUp() override { TestContent::Write(content); }

    // Polls until the catalogue's slugs are these, or 20 s have passed.
    std::vector<std::string> AwaitSlugs(httplib::Client& client, std::int64_t user,
                                        const std::vector<std::string>& wanted) {
        auto slugs = Slugs(client, user);
        for (int i = 0; i < 400 && slugs != wanted; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            slugs = Slugs(client, user);
        }
        // On a timeout this is the last list seen, so the caller's comparison fails and prints
        // what the server still offers.
        return slugs;
    }

    Testing::TempDir dir;
    std::filesystem::path content = dir.path() / "content";
    TestDatabase db{dir.path(), "reload.db"};
    std::filesystem::path log = dir.path() / "server.log";
};

TEST_F(ReloadTest, SighupAddsAPackToARunningServer) {
    ChildServer server(db.Target(), content, {"--data-dir", dir.path().string(), "--log", log});
    httplib::Client client("127.0.0.1", server.Port());
    ASSERT_TRUE(RegisterDevice(client));
    const std::vector<std::string> before = {"animals", "food", "space", "zoo_ru"};
    // The literal user 1 relies on this device being the first one registered in the test's own
    // new database.
    ASSERT_EQ(Slugs(client, 1), before);

    AddPack(content);
    // Not before it is told.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Slugs(client, 1), before);
    server.Signal(SIGHUP);
    const std::vector<std::string> after = {"animals", "food", "ocean", "space", "zoo_ru"};
    EXPECT_EQ(AwaitSlugs(client, 1, after), after);
    // Its files are served, and its question list given once it is the user's.
    EXPECT_EQ(client.Get("/content/packs/ocean.zip")->status, 200);
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    EXPECT_NE(ReadFile(log).find(" info content reloaded from "), std::string::npos);
}

TEST_F(ReloadTest, ABrokenCatalogueIsRefusedAndTheOldOneKeptServing) {
    ChildServer server(db.Target(), content, {"--data-dir", dir.path().string(), "--log", log});
    httplib::Client client("127.0.0.1", server.Port());
    ASSERT_TRUE(RegisterDevice(client));
    std::ofstream(content / "catalogue.json") << R"({"packs": [{"package_id": "x"}]})";
    server.Signal(SIGHUP);
    std::string text;
    // Waiting for the refusal in the log comes before checking the catalogue: right after the
    // signal the old packs would be listed simply because the reload had not been handled yet.
    for (int i = 0; i < 400 && text.find("reload refused") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        text = ReadFile(log);
    }
    EXPECT_NE(text.find(" error reload refused, the content served is unchanged: "),
              std::string::npos)
        << text;
    const std::vector<std::string> before = {"animals", "food", "space", "zoo_ru"};
    EXPECT_EQ(Slugs(client, 1), before);
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

// logrotate moves the file and sends SIGHUP: the lines before go to the moved file, the lines
// after to a new one, and none is lost between.
TEST_F(ReloadTest, SighupReopensTheLogWithoutLosingALine) {
    ChildServer server(db.Target(), content, {"--data-dir", dir.path().string(), "--log", log});
    httplib::Client client("127.0.0.1", server.Port());
    // Different counts and different paths on the two sides of the rotation show which file a line
    // went to: 120 probes answered 200, then 80 unknown paths answered 404.
    constexpr int Before = 120;
    constexpr int After = 80;
    for (int i = 0; i < Before; ++i) ASSERT_TRUE(client.Get(GameServer::ProbePath));
    const auto rotated = dir.path() / "server.log.1";
    // A rename does not affect a file that is already open, so the server goes on writing to the
    // moved file until it handles the signal.
    std::filesystem::rename(log, rotated);
    server.Signal(SIGHUP);
    // Waits up to 10 s (400 times 25 ms) for the new file. The next requests must not start
    // earlier, or their lines could still land in the moved file.
    for (int i = 0; i < 400 && !std::filesystem::exists(log); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(std::filesystem::exists(log));
    // The result is true whenever a reply arrives, whatever its status, so a 404 satisfies the
    // assertion.
    for (int i = 0; i < After; ++i) ASSERT_TRUE(client.Get("/nothing-here"));
    EXPECT_EQ(server.Stop(SIGTERM), 0);

    const auto old = RequestLines(ReadFile(rotated));
    const auto now = RequestLines(ReadFile(log));
    // Comparing whole lists catches a lost line, a repeated one and one written to the wrong file.
    EXPECT_EQ(old, std::vector<std::string>(Before, "GET /probe.html 200"));
    EXPECT_EQ(now, std::vector<std::string>(After, "GET /nothing-here 404"));
}

TEST(ServerAddressTest, PlayersAreGivenAnAddressTheyCanFetch) {
    const struct {
        const char* host;
        const char* url;
    } cases[] = {
        {"127.0.0.1", "http://127.0.0.1:8080"},
        {"::1", "http://[::1]:8080"},
        {"fe80::1", "http://[fe80::1]:8080"},
        {"game.example.com", "http://game.example.com:8080"},
    };
    // An IPv6 address contains colons itself, so it needs brackets to set it apart from the port:
    // ::1 with 8080 becomes [::1]:8080. IPv4 addresses and names stay as they are.
    for (const auto& c : cases) EXPECT_EQ(GameServer::HostUrl(c.host, 8080), c.url) << c.host;
}

TEST(ServerAddressTest, AServerOnIpv6LoopbackHandsOutBracketedPackAddresses) {
    Testing::TempDir dir;
    TestContent::Write(dir.path() / "content");
    TestDatabase db(dir.path());
    ServerOptions options;
    options.address = "::1";
    // Port 0 lets the system pick a free port. The number is known only from what Bind returns,
    // and the public address must carry that number, not the 0 from the options.
    options.port = 0;
    options.db = db.Target();
    options.dataDir = dir.path();
    options.content = dir.path() / "content";
    options.threads = 2;
    GameServer server(options);
    int port = 0;
    try {
        port = server.Bind();
    } catch (const std::exception& e) {
        GTEST_SKIP() << "no IPv6 loopback here: " << e.what();
    }
    EXPECT_EQ(server.PublicUrl(), "http://[::1]:" + std::to_string(port));
}

TEST(ServerAddressTest, EveryInterfaceWithoutAPublicAddressIsRefused) {
    // The third address is another spelling of the second, so comparing the text with "::" would
    // not be enough to refuse it.
    for (const char* address : {"0.0.0.0", "::", "0:0::0"}) {
        // A new folder for each address, so the check that no database exists cannot be influenced
        // by an earlier round.
        Testing::TempDir dir;
        TestContent::Write(dir.path() / "content");
        ServerOptions options;
        options.address = address;
        options.port = 0;
        options.db = (dir.path() / "x.db").string();
        options.content = dir.path() / "content";
        GameServer server(options);
        try {
            server.Bind();
            ADD_FAILURE() << address << " was taken without --public-url";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("give --public-url"), std::string::npos)
                << e.what();
        }
        // Refused before anything was written.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.db")) << address;
    }
}

TEST(ServerLogTest, LinesCarryATimeStampAndALevel) {
    const struct {
        ServerLog::Level level;
        const char* text;
        const char* expected;
    } cases[] = {
        {ServerLog::Level::Info, "GET /probe.html 200", R"(info GET /probe\.html 200)"},
        {ServerLog::Level::Warning, "content file missing: x.jpg\n",
         R"(warning content file missing: x\.jpg)"},
        {ServerLog::Level::Error, "store down", R"(error store down)"},
    };
    for (const auto& c : cases) {
        const auto line = ServerLog::Format(c.level, c.text);
        // The stamp has the form 2024-01-31T09:05:07.042Z, with three digits of milliseconds. The
        // pattern ends in a single newline, and the warning's text already brings one, so Format
        // must not add a second. The dots in the expected texts are escaped because they are part
        // of a pattern.
        const std::regex form(std::string(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )") +
                              c.expected + "\n$");
        EXPECT_TRUE(std::regex_match(line, form)) << line;
    }
}

}  // namespace
