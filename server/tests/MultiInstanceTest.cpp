#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "Balancer.h"
#include "ChildServer.h"
#include "GameBodies.h"
#include "TestContent.h"
#include "TestDatabase.h"
#include "game/GameServer.h"
#include "store/Database.h"
#include "support/TempDir.h"

namespace {

constexpr int Questions = 1200;

struct Reply {
    int status = 0;  // 0: no reply at all
    nlohmann::json json;
};

// The credential the last registration gave, sent with every request as the game sends its own.
httplib::Headers deviceHeaders;

Reply Post(int port, const std::string& endpoint, const std::string& body,
           const std::string& type) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10);
    const auto result =
        client.Post(std::string(GameServer::ApiBase) + endpoint, deviceHeaders, body, type);
    if (!result) return {};
    return {result->status, nlohmann::json::parse(result->body, nullptr, false)};
}

Reply PostForm(int port, const std::string& endpoint, const GameBodies::Fields& fields) {
    return Post(port, endpoint, GameBodies::Form(fields), "application/x-www-form-urlencoded");
}

// The instances an access log line names, in the order nginx tried them.
std::vector<int> Upstreams(const std::string& line) {
    static const std::regex field("upstream=([^ ]+)");
    static const std::regex port(":([0-9]+)");
    std::vector<int> ports;
    std::smatch found;
    if (!std::regex_search(line, found, field)) return ports;
    const std::string list = found[1];
    for (auto it = std::sregex_iterator(list.begin(), list.end(), port);
         it != std::sregex_iterator(); ++it) {
        ports.push_back(std::stoi((*it)[1]));
    }
    return ports;
}

int StatusOf(const std::string& line) {
    static const std::regex status("\" ([0-9]{3}) ");
    std::smatch found;
    return std::regex_search(line, found, status) ? std::stoi(found[1]) : 0;
}

// Two server processes on one store behind nginx, started as an operator would.
class MultiInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (Balancer::Executable().empty()) {
            GTEST_SKIP() << "nginx is not installed (Debian package nginx-light)";
        }
        TestContent::Write(Content(), Questions);
        const int port = Balancer::FreePort();
        // One data directory for both, as for servers on one machine.
        const std::vector<std::string> args = {
            "--public-url",    "http://127.0.0.1:" + std::to_string(port),
            "--data-dir",      (dir.path() / "data").string(),
            "--trusted-proxy", "127.0.0.1"};
        // One after the other: the first creates the schema and the identity signing key that
        // the second then reads.
        for (int i = 0; i < 2; ++i) {
            instances.push_back(std::make_unique<ChildServer>(Db(), Content(), args));
        }
        balancer = std::make_unique<Balancer>(
            port, Content(), std::vector<int>{instances[0]->Port(), instances[1]->Port()});
    }

    std::filesystem::path Content() const { return dir.path() / "content"; }
    const std::string& Db() const { return store.Target(); }
    int Front() const { return balancer->Port(); }

    std::int64_t Register(const std::string& device) const {
        const auto reply =
            PostForm(Front(), "Register/register_identity", GameBodies::Registration(device));
        if (reply.json.value("ResultCode", 0) != 1) throw std::runtime_error(reply.json.dump());
        deviceHeaders = {
            {"Authorization", "Bearer " + reply.json["credential"].get<std::string>()}};
        return std::stoll(reply.json["data"]["id"].get<std::string>());
    }

    std::int64_t Scalar(const std::string& sql, std::int64_t bind = 0) const {
        Database db(Db());
        auto query = db.Prepare(sql);
        if (sql.find("?1") != std::string::npos) query.Bind(1, bind);
        if (!query.Step()) throw std::runtime_error("no row for " + sql);
        return query.Int(0);
    }

    // The access log once it has `count` lines: nginx writes a line only after the reply has
    // gone out, so the client can be a moment ahead of it.
    std::vector<std::string> Log(std::size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        auto lines = balancer->AccessLog();
        while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            lines = balancer->AccessLog();
        }
        return lines;
    }

    static std::vector<std::string> Of(const std::vector<std::string>& lines,
                                       const std::string& text) {
        std::vector<std::string> found;
        for (const auto& line : lines) {
            if (line.find(text) != std::string::npos) found.push_back(line);
        }
        return found;
    }

    Testing::TempDir dir;
    TestDatabase store{dir.path(), "marlowen.db"};
    std::vector<std::unique_ptr<ChildServer>> instances;
    std::unique_ptr<Balancer> balancer;
};

TEST_F(MultiInstanceTest, TheApiIsSharedOutAndTheContentSentByNginx) {
    const auto user = Register("device-a");
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(PostForm(Front(), "Packages/packages", {{"user_id", std::to_string(user)}})
                      .json.value("ResultCode", 0),
                  1);
    }
    std::map<int, int> served;
    for (const auto& line : Of(Log(7), "Packages/packages ")) ++served[Upstreams(line).back()];
    EXPECT_EQ(served, (std::map<int, int>{{instances[0]->Port(), 3}, {instances[1]->Port(), 3}}));

    // Every address a reply hands out leads to nginx, which sends the file itself.
    const auto catalogue =
        PostForm(Front(), "Packages/packages", {{"user_id", std::to_string(user)}}).json;
    const auto& pack = catalogue["your_packages"][0];
    httplib::Client client("127.0.0.1", Front());
    for (const char* key : {"zip_path", "package_image", "package_thumbnail_image"}) {
        const std::string url = pack[key];
        ASSERT_EQ(url.rfind(balancer->Url() + "/content/", 0), 0u) << url;
        const auto relative = url.substr(balancer->Url().size() + 9);
        const auto result = client.Get(url.substr(balancer->Url().size()));
        ASSERT_TRUE(result) << url;
        EXPECT_EQ(result->status, 200) << url;
        EXPECT_EQ(result->body, TestContent::Bytes(relative)) << url;
        EXPECT_EQ(result->get_header_value("Content-Type"),
                  std::string(key) == "zip_path" ? "application/zip" : "image/jpeg");
    }
    const auto content = Of(Log(11), "GET /content/");
    ASSERT_EQ(content.size(), 3u);
    for (const auto& line : content) {
        EXPECT_NE(line.find("upstream=- "), std::string::npos) << line;
    }

    // The caller's address, which only nginx knows.
    const auto ip = client.Get("/ip");
    ASSERT_TRUE(ip);
    EXPECT_EQ(ip->body, "Current IP Address: 127.0.0.1\n");
    EXPECT_EQ(ip->get_header_value("Content-Type"), "text/plain; charset=utf-8");
}

TEST_F(MultiInstanceTest, NginxSendsNothingOutsideThePublishedFolders) {
    std::filesystem::create_symlink("/etc/hostname", Content() / "images" / "link.jpg");
    std::ofstream(Content() / "images" / ".hidden.jpg") << "hidden";
    std::filesystem::create_directories(Content() / "packs" / ".git");
    std::ofstream(Content() / "packs" / ".git" / "config") << "secret";
    const char* paths[] = {
        "/content/catalogue.json",  // every answer is in it
        "/content/",
        "/content/images/link.jpg",
        "/content/images/.hidden.jpg",
        "/content/packs/.git/config",
        "/content/packs/../catalogue.json",
        "/content/packs/%2e%2e/catalogue.json",
        "/content/packs/..%2fcatalogue.json",
        "/content/packs/nothing.zip",
        "/content/../marlowen.db",
    };
    httplib::Client client("127.0.0.1", Front());
    for (const char* path : paths) {
        const auto result = client.Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_TRUE(result->status == 404 || result->status == 400 || result->status == 403)
            << path << " " << result->status;
        EXPECT_EQ(result->body.find("\"packs\""), std::string::npos) << path;
        EXPECT_EQ(result->body.find("secret"), std::string::npos) << path;
        EXPECT_EQ(result->body.find("hidden"), std::string::npos) << path;
    }
}

// The game resending its answer queue while the first send is still under way: nginx hands the
// two sends to different instances, and the queue counts once. (SharedStoreTest fires more kinds
// of request at two servers at once, and runs through nginx too.)
TEST_F(MultiInstanceTest, TheSameQueueSentTwiceAtOnceCountsOnce) {
    constexpr int Rounds = 12;
    constexpr int Batch = 20;
    const auto user = Register("resending-device");
    std::size_t requests = 1;
    for (int round = 0; round < Rounds; ++round) {
        std::vector<GameBodies::Answer> queue;
        for (int q = 0; q < Batch; ++q) {
            queue.push_back({"4", std::to_string(4001 + round * Batch + q), "WORD"});
        }
        const auto body = GameBodies::AnswerReport(user, queue);
        std::vector<Reply> replies(2);
        std::latch start(2);
        std::vector<std::thread> senders;
        for (int i = 0; i < 2; ++i) {
            senders.emplace_back([&, i] {
                start.arrive_and_wait();
                replies[i] = Post(Front(), "Packages/store_user_answer", body, "application/json");
            });
        }
        for (auto& sender : senders) sender.join();

        int stored = 0;
        for (const auto& reply : replies) {
            ASSERT_EQ(reply.status, 200);
            ASSERT_EQ(reply.json.value("ResultCode", 0), 1) << reply.json.dump();
            EXPECT_EQ(reply.json.value("stored", 0) + reply.json.value("already_stored", 0), Batch);
            stored += reply.json.value("stored", 0);
        }
        EXPECT_EQ(stored, Batch) << "round " << round;
        requests += 2;
        const auto lines = Log(requests);
        ASSERT_EQ(lines.size(), requests);
        EXPECT_NE(Upstreams(lines[requests - 1]), Upstreams(lines[requests - 2]))
            << "both went to one instance";
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM answers WHERE user_id = ?1", user), Rounds * Batch);
    EXPECT_EQ(Scalar("SELECT answered FROM user_packs WHERE user_id = ?1 AND pack_id = '4'", user),
              Rounds * Batch);
}

// The game's answer queue through nginx while one instance is killed: every answer it was told
// was stored is stored, what it is not told it sends again, and the other instance serves it.
TEST_F(MultiInstanceTest, NothingAcknowledgedIsLostWhenAnInstanceIsKilled) {
    constexpr int Posters = 8;
    constexpr std::size_t KillAfterAcks = 150;
    const auto user = Register("stream-device");

    std::mutex mutex;
    std::set<std::string> acknowledged;
    std::size_t refused = 0;  // replies that were not an acknowledgement
    std::vector<std::thread> posters;
    for (int t = 0; t < Posters; ++t) {
        posters.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", Front());
            client.set_read_timeout(10);
            for (int q = t; q < Questions; q += Posters) {
                const auto id = std::to_string(4001 + q);
                // As the game does: an answer not acknowledged stays queued and goes again.
                for (int attempt = 0; attempt < 5; ++attempt) {
                    const auto result = client.Post(
                        std::string(GameServer::ApiBase) + "Packages/store_user_answer",
                        deviceHeaders, GameBodies::AnswerReport(user, {{"4", id, "WORD"}}),
                        "application/json");
                    const bool acked = result && result->status == 200 &&
                                       nlohmann::json::parse(result->body, nullptr, false)
                                               .value("ResultCode", 0) == 1;
                    std::lock_guard lock(mutex);
                    if (acked) {
                        acknowledged.insert(id);
                        break;
                    }
                    ++refused;
                }
            }
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(mutex);
            if (acknowledged.size() >= KillAfterAcks) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int killed = instances[0]->Port();
    const int survivor = instances[1]->Port();
    const int status = instances[0]->Stop(SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::size_t ackedAtKill = 0;
    {
        std::lock_guard lock(mutex);
        ackedAtKill = acknowledged.size();
    }
    // Replies of the killed instance that were on their way when it died may still be logged.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto linesAtKill = balancer->AccessLog().size();
    for (auto& poster : posters) poster.join();

    const auto errors = balancer->ErrorLog();
    ASSERT_GE(ackedAtKill, KillAfterAcks)
        << refused << " refused; nginx: "
        << errors.substr(errors.size() - std::min<std::size_t>(errors.size(), 3000));
    ASSERT_LT(ackedAtKill, static_cast<std::size_t>(Questions) * 3 / 4) << "killed too late";
    // Only what was under way to the killed instance failed, and each went again.
    EXPECT_EQ(acknowledged.size(), static_cast<std::size_t>(Questions));
    EXPECT_LE(refused, static_cast<std::size_t>(2 * Posters)) << errors;

    const auto lines = balancer->AccessLog();
    std::size_t after = 0;
    for (std::size_t i = linesAtKill; i < lines.size(); ++i) {
        if (lines[i].find("store_user_answer") == std::string::npos) continue;
        ++after;
        if (StatusOf(lines[i]) == 200) {
            EXPECT_EQ(Upstreams(lines[i]).back(), survivor) << lines[i];
        }
    }
    EXPECT_GT(after, 0u);
    EXPECT_NE(errors.find(std::to_string(killed)), std::string::npos);

    // Every answer once, whichever instance stored it and however often it was sent, in a
    // store the kill left whole.
    EXPECT_EQ(Database(Db()).IntegrityCheck(), "ok");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM answers WHERE user_id = ?1", user), Questions);
    EXPECT_EQ(Scalar("SELECT answered FROM user_packs WHERE user_id = ?1 AND pack_id = '4'", user),
              Questions);
}

}  // namespace
