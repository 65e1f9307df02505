#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>

#include "GameBodies.h"
#include "TestDatabase.h"
#include "support/TempDir.h"

class Balancer;
class GameServer;

// The server running in this process on an ephemeral loopback port, with its own content
// directory, a fresh database and a clock the test sets. Requests go over real HTTP.
class TestServer {
  public:
    // 2023-11-15 03:43:20 in the server's UTC+05:30 day.
    static constexpr std::int64_t StartTime = 1700000000;

    struct Reply {
        int status = 0;
        std::string body;
        std::string contentType;
        nlohmann::json json;  // discarded when the body is not JSON
    };

    explicit TestServer(int bulkQuestions = 0);
    // A server that takes the client's address from X-Real-IP, as behind nginx: tests name the
    // address each request comes from.
    struct BehindProxy {};
    explicit TestServer(BehindProxy);
    // A second server on the store (and the signing key) of `first`, with content of its own of
    // the same shape: two servers behind one balancer.
    struct SameStoreAs {
        const TestServer& first;
    };
    explicit TestServer(SameStoreAs shared, int bulkQuestions = 0);
    ~TestServer();

    std::string Url() const;
    int Port() const { return port_; }
    const std::filesystem::path& Dir() const { return dir_.path(); }
    // The store's --db target: a SQLite file or a PostgreSQL URL, as the run of the tests is.
    const std::string& Db() const { return db_; }
    // The store of a server with one of its own.
    TestDatabase& Store() const { return *ownDb_; }
    std::filesystem::path ContentDir() const { return dir_.path() / "content"; }

    // endpoint is relative to /brennick_admin/api_v1_0/. As the game does, a request whose body
    // names a user_id carries that user's device credential when this test has been given one
    // (by a registration or a social login through any server on the store); a registration
    // carries the credential its identity_id was given last.
    Reply PostForm(const std::string& endpoint, const GameBodies::Fields& fields) const;
    Reply PostRaw(const std::string& endpoint, const std::string& body,
                  const std::string& contentType) const;
    Reply PostJson(const std::string& endpoint, const std::string& body) const;
    Reply Get(const std::string& path) const;  // a path from the server root
    // The same with this Authorization header, or none when it is empty.
    Reply PostRawAs(const std::string& endpoint, const std::string& body,
                    const std::string& contentType, const std::string& authorization) const;
    // "Bearer " and the credential this test was given for userId; "" when none.
    std::string Authorization(std::int64_t userId) const;

    // Registers a device as the game does and returns the user id.
    std::int64_t Register(const std::string& identity) const;
    nlohmann::json Catalogue(std::int64_t userId) const;
    void Unlock(std::int64_t userId, const std::string& packageId, int totalQuestion) const;
    void Answer(std::int64_t userId, const std::vector<GameBodies::Answer>& answers) const;

    // Every row of every table, to show that a refused request changed nothing.
    std::string Snapshot() const;
    std::int64_t Scalar(std::string_view sql, std::int64_t bind = 0) const;

    void SetClock(std::int64_t seconds) { now_ = seconds; }

    // An identity token the server's own provider signs for this social id, as a sign-in gives.
    std::string IdentityToken(const std::string& socialId,
                              const std::string& kind = "facebook") const;
    // A path from the server root, as a form.
    Reply PostPath(const std::string& path, const GameBodies::Fields& fields) const;
    // The same from this client address, for a server BehindProxy.
    Reply PostPathFrom(const std::string& address, const std::string& path,
                       const GameBodies::Fields& fields) const;

  private:
    struct Credentials {
        std::mutex mutex;
        std::map<std::int64_t, std::string> byUser;
        std::map<std::string, std::string> byDevice;  // the identity_id's last registration's
    };
    void Start(const std::filesystem::path& dataDir, int bulkQuestions, bool behindProxy = false);

    Testing::TempDir dir_;
    std::shared_ptr<Credentials> credentials_ = std::make_shared<Credentials>();
    std::unique_ptr<TestDatabase> ownDb_;  // none for a server on another's store
    std::string db_;
    std::atomic<std::int64_t> now_{StartTime};
    std::unique_ptr<GameServer> server_;
    std::thread thread_;
    // With MARLOWEN_TEST_BALANCER set: a second server on the same store and nginx in front of
    // both, which the test's requests then go to (port_ is nginx's).
    std::unique_ptr<GameServer> second_;
    std::thread secondThread_;
    std::unique_ptr<Balancer> balancer_;
    int port_ = 0;
};
