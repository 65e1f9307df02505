/*
 * Runs one or two GameServers on threads inside the test process and talks to them over HTTP.
 * Start writes the content, binds, starts the threads and waits a short while for a first answer;
 * after that each request opens its own client to port_. The helpers that register, unlock, answer
 * and fetch the catalogue throw unless the reply's ResultCode is 1, so a failed setup step stops
 * the test there. Snapshot and Scalar bypass HTTP and read the store through a connection of their
 * own.
 */
#include "TestServer.h"

#include <httplib.h>

#include <stdexcept>

#include "Balancer.h"
#include "Database.h"
#include "GameServer.h"
#include "IdentityProvider.h"
#include "TestContent.h"

namespace {

// Throws only when no HTTP response came back. An error status such as 401 is returned as a normal
// Reply for the test to check.
TestServer::Reply ToReply(const httplib::Result& result) {
    if (!result) throw std::runtime_error("request failed: " + httplib::to_string(result.error()));
    TestServer::Reply reply;
    reply.status = result->status;
    reply.body = result->body;
    reply.contentType = result->get_header_value("Content-Type");
    // With exceptions turned off, a body that is not JSON gives a discarded value instead of
    // throwing, so other content can pass through here too.
    reply.json = nlohmann::json::parse(reply.body, nullptr, false);
    return reply;
}

}  // namespace

// Members are initialised in the order the class declares them: dir_, then ownDb_, which needs its
// path, then db_, which needs the store's target.
TestServer::TestServer(int bulkQuestions)
    : ownDb_(std::make_unique<TestDatabase>(dir_.path())), db_(ownDb_->Target()) {
    Start(Dir(), bulkQuestions);
}

// ownDb_ stays null here. The store and the data directory belong to `first`, which must therefore
// outlive this server.
TestServer::TestServer(SameStoreAs shared, int bulkQuestions) : db_(shared.first.Db()) {
    Start(shared.first.Dir(), bulkQuestions);
}

void TestServer::Start(const std::filesystem::path& dataDir, int bulkQuestions) {
    TestContent::Write(ContentDir(), bulkQuestions);
    ServerOptions options;
    options.port = 0;
    options.db = Db();
    options.dataDir = dataDir;
    options.content = ContentDir();
    options.threads = 4;
    const bool balanced = Balancer::Requested();
    // The front port is chosen before either server exists because the options they share carry it
    // in publicUrl.
    const int front = balanced ? Balancer::FreePort() : 0;
    if (balanced) {
        options.publicUrl = "http://127.0.0.1:" + std::to_string(front);
        // As operators start them: the caller's address comes from nginx.
        options.trustedProxies = {"127.0.0.1"};
    }
    // Server threads read the clock while the test may be setting it, hence the atomic now_.
    server_ = std::make_unique<GameServer>(options, [this] { return now_.load(); });
    // With port 0 the system picks the port, so the real one is known only once Bind returns.
    port_ = server_->Bind();
    thread_ = std::thread([this] { server_->Run(); });
    if (balanced) {
        // Bound after the first, which has made the schema and the signing key by then.
        second_ = std::make_unique<GameServer>(options, [this] { return now_.load(); });
        const int secondPort = second_->Bind();
        secondThread_ = std::thread([this] { second_->Run(); });
        balancer_ =
            std::make_unique<Balancer>(front, ContentDir(), std::vector<int>{port_, secondPort});
        port_ = front;
    }
    // Requests made before listen() starts would wait in the backlog anyway; this only keeps a
    // failed start from hanging the first request.
    httplib::Client probe("127.0.0.1", port_);
    // Any HTTP answer, even a 404, ends the wait. The pauses add up to at most 200 * 5 ms = 1
    // second, after which the constructor returns anyway.
    for (int i = 0; i < 200 && !probe.Get("/probe.html"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TestServer::~TestServer() {
    // The balancer goes first, while the servers behind it still run. Each Stop comes before its
    // join because join waits for Run to return, and destroying a thread that was never joined
    // would terminate the process.
    balancer_.reset();
    server_->Stop();
    thread_.join();
    if (second_) {
        second_->Stop();
        secondThread_.join();
    }
}

std::string TestServer::Url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

TestServer::Reply TestServer::PostRaw(const std::string& endpoint, const std::string& body,
                                      const std::string& contentType) const {
    httplib::Client client("127.0.0.1", port_);
    return ToReply(client.Post(GameServer::ApiBase + endpoint, body, contentType.c_str()));
}

TestServer::Reply TestServer::PostForm(const std::string& endpoint,
                                       const GameBodies::Fields& fields) const {
    return PostRaw(endpoint, GameBodies::Form(fields), "application/x-www-form-urlencoded");
}

TestServer::Reply TestServer::PostJson(const std::string& endpoint, const std::string& body) const {
    return PostRaw(endpoint, body, "application/json");
}

TestServer::Reply TestServer::Get(const std::string& path) const {
    httplib::Client client("127.0.0.1", port_);
    return ToReply(client.Get(path));
}

std::int64_t TestServer::Register(const std::string& identity) const {
    const auto reply = PostForm("Register/register_identity", GameBodies::Registration(identity));
    if (reply.json.value("ResultCode", 0) != 1) throw std::runtime_error(reply.body);
    // The id arrives as a JSON string, so it is read as text and then converted.
    return std::stoll(reply.json["data"]["id"].get<std::string>());
}

nlohmann::json TestServer::Catalogue(std::int64_t userId) const {
    const auto reply = PostForm("Packages/packages", {{"user_id", std::to_string(userId)}});
    if (reply.json.value("ResultCode", 0) != 1) throw std::runtime_error(reply.body);
    return reply.json;
}

void TestServer::Unlock(std::int64_t userId, const std::string& packageId,
                        int totalQuestion) const {
    const auto reply = PostJson("Packages/unlock_package",
                                GameBodies::UnlockReport(userId, packageId, totalQuestion));
    if (reply.json.value("ResultCode", 0) != 1) throw std::runtime_error(reply.body);
}

void TestServer::Answer(std::int64_t userId, const std::vector<GameBodies::Answer>& answers) const {
    const auto reply =
        PostJson("Packages/store_user_answer", GameBodies::AnswerReport(userId, answers));
    if (reply.json.value("ResultCode", 0) != 1) throw std::runtime_error(reply.body);
}

std::string TestServer::Snapshot() const {
    // The fixed sort orders make two dumps of the same rows equal as text. A row holding 3 and
    // NULL becomes "3|NULL|".
    static constexpr const char* Tables[] = {
        "SELECT * FROM users ORDER BY id",
        "SELECT * FROM user_packs ORDER BY user_id, pack_id",
        "SELECT * FROM answers ORDER BY user_id, question_id",
        "SELECT * FROM quiz_days ORDER BY day",
        "SELECT * FROM quiz_answers ORDER BY user_id, day",
        "SELECT * FROM packs ORDER BY id",
        "SELECT * FROM questions ORDER BY id",
        "SELECT * FROM quiz_questions ORDER BY id",
    };
    Database db(Db());
    std::string dump;
    for (const char* sql : Tables) {
        dump += sql;
        dump += '\n';
        auto query = db.Prepare(sql);
        while (query.Step()) {
            for (int c = 0; c < query.ColumnCount(); ++c) {
                dump += query.IsNull(c) ? "NULL" : query.Text(c);
                dump += '|';
            }
            dump += '\n';
        }
    }
    return dump;
}

std::int64_t TestServer::Scalar(std::string_view sql, std::int64_t bind) const {
    Database db(Db());
    auto query = db.Prepare(sql);
    // bind is used only when the query contains ?1, so callers with a plain query can leave it
    // out.
    if (sql.find("?1") != std::string_view::npos) query.Bind(1, bind);
    if (!query.Step()) throw std::runtime_error("no row for " + std::string(sql));
    return query.Int(0);
}

std::string TestServer::IdentityToken(const std::string& socialId, const std::string& kind) const {
    return server_->Identity().IssueToken(kind, socialId);
}

TestServer::Reply TestServer::PostPath(const std::string& path,
                                       const GameBodies::Fields& fields) const {
    httplib::Client client("127.0.0.1", port_);
    return ToReply(
        client.Post(path, GameBodies::Form(fields), "application/x-www-form-urlencoded"));
}
