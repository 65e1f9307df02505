/*
 * Runs a GameServer on a thread of this process and gives tests typed calls that travel over HTTP
 * to it. Start writes the content, binds the port, launches the thread and waits until something
 * answers; the destructor undoes this in reverse. Form and JSON posts pass through PostRaw, which
 * picks the credential to show, and PostRawAs, which sends the request and remembers the
 * credential a reply gives. Snapshot and Scalar go round the server and read the store over a
 * connection of their own.
 */
#include "TestServer.h"

#include <httplib.h>

#include <optional>
#include <stdexcept>

#include "Balancer.h"
#include "TestContent.h"
#include "game/GameServer.h"
#include "identity/IdentityProvider.h"
#include "store/Database.h"

namespace {

TestServer::Reply ToReply(const httplib::Result& result) {
    // Only a transport failure throws. A 404 or 405 is an ordinary Reply, so tests can check
    // refusals.
    if (!result) throw std::runtime_error("request failed: " + httplib::to_string(result.error()));
    TestServer::Reply reply;
    reply.status = result->status;
    reply.body = result->body;
    reply.contentType = result->get_header_value("Content-Type");
    // With exceptions off, a body that is not JSON, such as a picture, yields a discarded value
    // instead of ending the test.
    reply.json = nlohmann::json::parse(reply.body, nullptr, false);
    return reply;
}

}  // namespace

TestServer::TestServer(int bulkQuestions)
    : ownDb_(std::make_unique<TestDatabase>(dir_.path())), db_(ownDb_->Target()) {
    Start(Dir(), bulkQuestions);
}

TestServer::TestServer(BehindProxy)
    : ownDb_(std::make_unique<TestDatabase>(dir_.path())), db_(ownDb_->Target()) {
    Start(Dir(), 0, true);
}

// Database, data directory and credentials come from `first`, so a user registered through one
// server can be used through the other. `first` must outlive this object, because its destructor
// removes the store; ownDb_ stays null here, so Store() must not be called.
TestServer::TestServer(SameStoreAs shared, int bulkQuestions)
    : credentials_(shared.first.credentials_), db_(shared.first.Db()) {
    Start(shared.first.Dir(), bulkQuestions);
}

void TestServer::Start(const std::filesystem::path& dataDir, int bulkQuestions, bool behindProxy) {
    TestContent::Write(ContentDir(), bulkQuestions);
    ServerOptions options;
    // Port 0 lets the system choose a free one, which Bind returns; tests running side by side
    // then do not compete for a port.
    options.port = 0;
    options.db = Db();
    options.dataDir = dataDir;
    options.content = ContentDir();
    options.threads = 4;
    if (behindProxy) options.trustedProxies = {"127.0.0.1"};
    const bool balanced = Balancer::Requested();
    // Chosen before any server exists, because publicUrl must already name the front port when the
    // servers are constructed.
    const int front = balanced ? Balancer::FreePort() : 0;
    if (balanced) {
        options.publicUrl = "http://127.0.0.1:" + std::to_string(front);
        // As operators start them: the caller's address comes from nginx.
        options.trustedProxies = {"127.0.0.1"};
    }
    // The clock is read through the atomic now_ at each call, so SetClock takes effect in a
    // running server, and in the second one too.
    server_ = std::make_unique<GameServer>(options, [this] { return now_.load(); });
    port_ = server_->Bind();
    thread_ = std::thread([this] { server_->Run(); });
    if (balanced) {
        // Bound after the first, which has made the schema and the signing key by then.
        second_ = std::make_unique<GameServer>(options, [this] { return now_.load(); });
        const int secondPort = second_->Bind();
        secondThread_ = std::thread([this] { second_->Run(); });
        balancer_ =
            std::make_unique<Balancer>(front, ContentDir(), std::vector<int>{port_, secondPort});
        // From here on requests and Url() go to the balancer rather than straight to the first
        // server.
        port_ = front;
    }
    // Requests made before listen() starts would wait in the backlog anyway; this only keeps a
    // failed start from hanging the first request.
    httplib::Client probe("127.0.0.1", port_);
    // Any HTTP reply ends the wait, even a 404. The pauses add up to at most one second (200 times
    // 5 ms); after that the start goes on, and the first real request throws if nothing listens.
    for (int i = 0; i < 200 && !probe.Get("/probe.html"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TestServer::~TestServer() {
    // The balancer goes first, while its back ends still run. Each server is then stopped before
    // its thread is joined, since Run would otherwise not return, and destroying an unjoined
    // thread would terminate the process.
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

namespace {

// The user a body names, as the server reads it: a form field or a key of the JSON object.
std::optional<std::int64_t> NamedUser(const std::string& body, const std::string& contentType) {
    std::string text;
    if (contentType == "application/json") {
        const auto json = nlohmann::json::parse(body, nullptr, false);
        if (!json.is_object() || !json.contains("user_id")) return std::nullopt;
        const auto& id = json["user_id"];
        // Accepts both "7" and 7; other types leave the text empty and so name no user.
        text = id.is_string() ? id.get<std::string>() : id.is_number_integer() ? id.dump() : "";
    } else {
        // The added '&' lets the first field match too and keeps a name like other_user_id from
        // matching. It also shifts positions by one, hence 8 and not 9: in "a=1&user_id=7" the
        // match is at 4 and the value starts at 12 of the body.
        const auto at = ("&" + body).find("&user_id=");
        if (at == std::string::npos) return std::nullopt;
        const std::string encoded = body.substr(at + 8, body.find('&', at + 8) - (at + 8));
        for (std::size_t i = 0; i < encoded.size(); ++i) {
            if (encoded[i] == '+') continue;  // a blank, which the server trims
            if (encoded[i] == '%' && encoded.compare(i, 3, "%20") == 0) {
                // Two here and one from the loop step over the three characters of the escape.
                i += 2;
                continue;
            }
            text += encoded[i];
        }
    }
    // Digits only, so a sign or any other escape means no user. At most 18 digits always fit in 64
    // bits, so stoll cannot overflow.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 18) {
        return std::nullopt;
    }
    return std::stoll(text);
}

}  // namespace

TestServer::Reply TestServer::PostRaw(const std::string& endpoint, const std::string& body,
                                      const std::string& contentType) const {
    const auto user = NamedUser(body, contentType);
    std::string authorization = user ? Authorization(*user) : "";
    // A device registering again shows the credential it was given last.
    std::string device;
    if (endpoint == "Register/register_identity") {
        // The same one-character shift as in NamedUser. The value is kept still encoded, which
        // works as a key because it is only compared with other values cut out the same way.
        const auto at = ("&" + body).find("&identity_id=");
        if (at != std::string::npos) {
            device = body.substr(at + 12, body.find('&', at + 12) - (at + 12));
            std::lock_guard lock(credentials_->mutex);
            const auto found = credentials_->byDevice.find(device);
            // The device's credential replaces one found through user_id; an unknown device keeps
            // whatever was chosen above.
            if (found != credentials_->byDevice.end()) authorization = "Bearer " + found->second;
        }
    }
    // The lock must not be held here: PostRawAs takes the same mutex, which is not recursive.
    auto reply = PostRawAs(endpoint, body, contentType, authorization);
    if (!device.empty() && reply.json.is_object() && reply.json.contains("credential") &&
        reply.json["credential"].is_string()) {
        // PostRawAs has already filed the credential under the user id; this files it under the
        // device as well, for its next registration.
        std::lock_guard lock(credentials_->mutex);
        credentials_->byDevice[device] = reply.json["credential"].get<std::string>();
    }
    return reply;
}

TestServer::Reply TestServer::PostRawAs(const std::string& endpoint, const std::string& body,
                                        const std::string& contentType,
                                        const std::string& authorization) const {
    // A new client for each call, so threads posting at once share no connection; the credential
    // maps are the shared state, and the mutex guards them.
    httplib::Client client("127.0.0.1", port_);
    httplib::Headers headers;
    if (!authorization.empty()) headers.emplace("Authorization", authorization);
    auto reply =
        ToReply(client.Post(GameServer::ApiBase + endpoint, headers, body, contentType.c_str()));
    // Kept as the game keeps its credential: the one a reply gives is the device's from now on.
    if (reply.json.is_object() && reply.json.contains("credential") &&
        reply.json["credential"].is_string() && reply.json.contains("data") &&
        reply.json["data"].is_object() && reply.json["data"].contains("id")) {
        // The reply sends the id as a string, while the map is keyed by the number Authorization
        // looks up. A newer credential overwrites the older one.
        const auto id = std::stoll(reply.json["data"]["id"].get<std::string>());
        std::lock_guard lock(credentials_->mutex);
        credentials_->byUser[id] = reply.json["credential"].get<std::string>();
    }
    return reply;
}

std::string TestServer::Authorization(std::int64_t userId) const {
    std::lock_guard lock(credentials_->mutex);
    const auto found = credentials_->byUser.find(userId);
    // An empty result makes PostRawAs leave the header out, so an unknown user's request goes
    // unauthenticated.
    return found == credentials_->byUser.end() ? "" : "Bearer " + found->second;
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
    // A missing ResultCode counts as failure. Throwing with the body ends the test at the setup
    // step that failed and shows the server's own message.
    if (reply.json.value("ResultCode", 0) != 1) throw std::runtime_error(reply.body);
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
    // ResultCode 1 alone is not enough, as the reply may still list packs under refused; an absent
    // list counts as empty.
    if (reply.json.value("ResultCode", 0) != 1 ||
        !reply.json.value("refused", nlohmann::json::array()).empty())
        throw std::runtime_error(reply.body);
}

void TestServer::Answer(std::int64_t userId, const std::vector<GameBodies::Answer>& answers) const {
    const auto reply =
        PostJson("Packages/store_user_answer", GameBodies::AnswerReport(userId, answers));
    if (reply.json.value("ResultCode", 0) != 1) throw std::runtime_error(reply.body);
}

std::string TestServer::Snapshot() const {
    // Each query is ordered by key columns, so two dumps can be compared as text without depending
    // on the order the engine returns rows in. A new table has to be added here to be covered.
    static constexpr const char* Tables[] = {
        "SELECT * FROM users ORDER BY id",
        "SELECT * FROM user_packs ORDER BY user_id, pack_id",
        "SELECT * FROM answers ORDER BY user_id, question_id",
        "SELECT * FROM quiz_days ORDER BY day",
        "SELECT * FROM quiz_answers ORDER BY user_id, day",
        "SELECT * FROM packs ORDER BY id",
        "SELECT * FROM questions ORDER BY id",
        "SELECT * FROM quiz_questions ORDER BY id",
        "SELECT * FROM device_credentials ORDER BY secret_hash",
        "SELECT * FROM identity_spent_tokens ORDER BY token_hash",
    };
    Database db(Db());
    std::string dump;
    for (const char* sql : Tables) {
        dump += sql;
        dump += '\n';
        auto query = db.Prepare(sql);
        while (query.Step()) {
            for (int c = 0; c < query.ColumnCount(); ++c) {
                // NULL is written out, so a column changing from NULL to an empty string shows up
                // in the comparison.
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
    // The bind value is used only when the statement has a ?1, so callers may leave it out for
    // plain queries. Only the first column of the first row is returned, and no row at all throws.
    if (sql.find("?1") != std::string_view::npos) query.Bind(1, bind);
    if (!query.Step()) throw std::runtime_error("no row for " + std::string(sql));
    return query.Int(0);
}

std::string TestServer::IdentityToken(const std::string& socialId, const std::string& kind) const {
    // The two arguments change places: the provider takes the kind first. The first server issues
    // the token even when a balancer stands in front.
    return server_->Identity().IssueToken(kind, socialId);
}

TestServer::Reply TestServer::PostPath(const std::string& path,
                                       const GameBodies::Fields& fields) const {
    // Goes round PostRaw and PostRawAs: the path gets no API prefix, no credential is sent, and
    // none in the reply is remembered.
    httplib::Client client("127.0.0.1", port_);
    return ToReply(
        client.Post(path, GameBodies::Form(fields), "application/x-www-form-urlencoded"));
}

TestServer::Reply TestServer::PostPathFrom(const std::string& address, const std::string& path,
                                           const GameBodies::Fields& fields) const {
    httplib::Client client("127.0.0.1", port_);
    return ToReply(client.Post(path, {{"X-Real-IP", address}}, GameBodies::Form(fields),
                               "application/x-www-form-urlencoded"));
}
