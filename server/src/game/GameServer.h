#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "game/ServerDay.h"
#include "game/ServerOptions.h"
#include "http/RequestRunner.h"
#include "store/ConnectionPool.h"
#include "store/Transaction.h"

struct HttpRequest;
struct HttpResponse;
class AccessLog;
class Accounts;
class CoinLedger;
class AnswerLog;
class ContentUrls;
class DailyQuiz;
class GroupCommit;
class HttpServer;
class IdentityProvider;
class PackLists;
class PasswordAccounts;
class Packs;
class RequestInput;
class StaticContent;

// The reference server: every endpoint the game calls under /brennick_admin/api_v1_0/, the content
// files under /content/, a connectivity probe page and an address-echo page. Each API request runs
// in one transaction of its own on a pooled connection (RequestRunner).
class GameServer {
  public:
    static constexpr const char* ApiBase = "/brennick_admin/api_v1_0/";
    static constexpr const char* ProbePath = "/probe.html";
    static constexpr const char* AddressPath = "/ip";
    // 200 when the store answers a read, 503 when it does not: for a load balancer or a
    // service manager, where the probe page only shows that the process is up.
    static constexpr const char* HealthPath = "/healthz";
    static constexpr const char* MetricsPath = "/metrics";

    explicit GameServer(ServerOptions options, ServerDay::Clock clock = ServerDay::SystemSeconds);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Opens the store, loads the catalogue and binds the port; returns the port. Throws
    // std::runtime_error (or DatabaseError) with a message for the operator.
    int Bind();
    // Serves until Stop(); returns false if serving failed. serving is called once requests
    // are being answered.
    bool Run(std::function<void()> serving = {});
    // Reads the content again (the catalogue into the store, the pack lists), as at start;
    // safe from any thread while serving. A broken catalogue changes nothing and throws
    // std::runtime_error naming the fault. Every server on a shared store reloads its own.
    void Reload();
    // Holds every request line taken so far until it is written.
    void FlushLog();

    // The address players are given for a server on host:port: an IPv6 host in brackets.
    static std::string HostUrl(const std::string& host, int port);
    // Whether the address is every interface's (0.0.0.0, ::), which no player can reach.
    static bool IsWildcard(const std::string& address);
    // Safe from any thread; has no effect until Run() is listening.
    void Stop();

    int Port() const { return port_; }
    const std::string& PublicUrl() const;
    // Set by Bind().
    const IdentityProvider& Identity() const { return *identity_; }

  private:
    enum class Body { Form, Json };
    using Endpoint =
        std::function<nlohmann::ordered_json(const RequestInput&, const HttpRequest&, Database&)>;
    // An endpoint that writes its reply's JSON text itself.
    using TextEndpoint =
        std::function<std::string(const RequestInput&, const HttpRequest&, Database&)>;

    void AddRoutes();
    void Post(const std::string& name, Body body, Transaction::Mode mode, Endpoint endpoint);
    void PostText(const std::string& name, Body body, Transaction::Mode mode,
                  TextEndpoint endpoint);
    // Reads a request outside any transaction and returns the work that stores it.
    using GroupedEndpoint =
        std::function<std::function<std::string(Database&)>(const RequestInput&)>;
    // A JSON write whose transactions are shared with the other requests of the same endpoint
    // arriving meanwhile (GroupCommit).
    void PostGrouped(const std::string& name, GroupedEndpoint endpoint);
    // Reads the request (throws InputError) and returns its work behind the credential check.
    static std::function<std::string(Database&)> Owned(const GroupedEndpoint& endpoint,
                                                       const HttpRequest& request);
    void Get(const std::string& name, std::function<nlohmann::ordered_json()> endpoint);
    void Log(const HttpRequest& request, const HttpResponse& response);
    void AddOperatorRoutes();
    // Whether the store answers: a read on a pooled connection, and for SQLite the file still
    // where it was opened (a file removed under a running server takes every write with it).
    bool Healthy(std::string& why);

    ServerOptions options_;
    ServerDay day_;
    ConnectionPool pool_;
    std::filesystem::path dataDir_;
    int port_ = -1;
    // Before the HTTP server, whose requests it logs, so that it outlives it.
    std::unique_ptr<AccessLog> log_;
    std::unique_ptr<HttpServer> http_;
    std::unique_ptr<ContentUrls> urls_;
    std::unique_ptr<StaticContent> content_;
    std::unique_ptr<PackLists> lists_;
    std::unique_ptr<CoinLedger> ledger_;
    std::unique_ptr<Accounts> accounts_;
    std::unique_ptr<Packs> packs_;
    std::unique_ptr<AnswerLog> answers_;
    std::unique_ptr<DailyQuiz> quiz_;
    std::unique_ptr<IdentityProvider> identity_;
    std::unique_ptr<PasswordAccounts> passwords_;
    // Writers queue here rather than in SQLite's busy handler, which sleeps and polls (up to
    // 100 ms a turn) instead of waking the next writer when the lock is free.
    std::mutex writeMutex_;
    RequestRunner runner_{pool_, writeMutex_};
    // After the lock it takes, so that it stops first.
    std::unique_ptr<GroupCommit> grouped_;
    std::mutex reloadMutex_;
    std::atomic<std::uint64_t> reloads_{0};
    std::atomic<std::uint64_t> reloadFailures_{0};
};
