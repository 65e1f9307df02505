#include "game/GameServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "game/Accounts.h"
#include "game/AnswerLog.h"
#include "game/CoinLedger.h"
#include "game/ContentCatalogue.h"
#include "game/ContentUrls.h"
#include "game/DailyQuiz.h"
#include "game/InfoPages.h"
#include "game/PackLists.h"
#include "game/Packs.h"
#include "game/RewardTables.h"
#include "game/StaticContent.h"
#include "http/AccessLog.h"
#include "http/AccessRefused.h"
#include "http/HttpServer.h"
#include "http/InputError.h"
#include "http/RequestInput.h"
#include "http/ServerLog.h"
#include "identity/DeviceCredentials.h"
#include "identity/IdentityProvider.h"
#include "identity/PasswordAccounts.h"
#include "store/Database.h"
#include "store/DatabaseError.h"
#include "store/DatabaseTarget.h"
#include "store/GroupCommit.h"
#include "store/Schema.h"

namespace {

constexpr int PostgresCommitters = 4;

// Stored texts are checked UTF-8, but a reply must never fail on one that is not.
std::string Dump(const nlohmann::ordered_json& reply) {
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void SendJson(HttpResponse& response, int status, const nlohmann::ordered_json& reply) {
    response.Set(status, Dump(reply), "application/json");
}

void SendRefusal(HttpResponse& response, int status, const std::string& message) {
    response.Set(status, RequestRunner::Refusal(message), "application/json");
}

// The two pages the game's settings point at for its connectivity probe (which wants more than
// 500 bytes) and its address lookup (which takes the first dotted quad it finds).
std::string ProbePage() {
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Marlowen server</title></head>"
        "<body><h1>Marlowen game server</h1><p>This page answers the game's connectivity probe. "
        "The game fetches it every two seconds and counts itself online when the page arrives "
        "whole, so it is kept a little over half a kilobyte.</p>";
    while (page.size() < 700) page += "<p>Marlowen is a picture-guessing word game.</p>";
    page += "</body></html>\n";
    return page;
}

}  // namespace

// The report's work with the route's one check of whose it is in front, run in the shared
// transaction inside the report's own savepoint: a refused report rolls back alone.
GroupCommit::Work GameServer::Owned(const GroupedEndpoint& endpoint, const HttpRequest& request) {
    auto input = std::make_shared<const RequestInput>(RequestInput::FromJson(request.body));
    return [input, store = endpoint(*input), authorization = request.authorization](Database& db) {
        DeviceCredentials::RequireOwner(db, *input, authorization);
        return store(db);
    };
}

GameServer::GameServer(ServerOptions options, ServerDay::Clock clock)
    : options_(std::move(options)),
      day_(std::move(clock)),
      pool_(options_.db),
      dataDir_(options_.dataDir.empty() ? DatabaseTarget::DefaultDataDir(options_.db)
                                        : options_.dataDir) {}

GameServer::~GameServer() {
    Stop();
}

const std::string& GameServer::PublicUrl() const {
    return urls_->Base();
}

std::string GameServer::HostUrl(const std::string& host, int port) {
    const bool v6 = host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool GameServer::IsWildcard(const std::string& address) {
    const auto canonical = HttpServer::CanonicalAddress(address);
    return canonical == "0.0.0.0" || canonical == "::";
}

int GameServer::Bind() {
    if (options_.publicUrl.empty() && IsWildcard(options_.address)) {
        // The players would be handed http://0.0.0.0:port/ for every archive and picture.
        throw std::runtime_error("--address " + options_.address +
                                 " listens on every interface, which is no address a player "
                                 "can fetch packs from: give --public-url (MARLOWEN_PUBLIC_URL) "
                                 "with the address players reach this server at");
    }
    // The content first: a server started where it is not makes no directory before it says so.
    const auto catalogue = ContentCatalogue::Load(options_.content);
    std::filesystem::create_directories(dataDir_);
    if (!DatabaseTarget::IsPostgres(options_.db)) {
        std::filesystem::create_directories(DatabaseTarget::DefaultDataDir(options_.db));
    }
    for (const auto& missing : catalogue.MissingFiles(options_.content)) {
        ServerLog::Warning("content file missing: " + missing);
    }
    {
        auto db = pool_.Acquire();
        Schema::Apply(*db);
        catalogue.Store(*db);
    }

    HttpServer::Settings settings;
    settings.address = options_.address;
    settings.port = options_.port;
    settings.workers = options_.threads;
    settings.ioThreads = options_.ioThreads;
    settings.maxBody = RequestInput::MaxBodyBytes;
    settings.maxFormBody = RequestInput::MaxFormBytes;
    settings.trustedProxies = options_.trustedProxies;
    settings.maxConnectionsPerAddress = static_cast<unsigned>(options_.maxConnectionsPerAddress);
    settings.requestDeadline = std::chrono::seconds(options_.requestSeconds);
    http_ = std::make_unique<HttpServer>(settings);
    port_ = http_->Bind();

    urls_ = std::make_unique<ContentUrls>(
        options_.publicUrl.empty() ? HostUrl(options_.address, port_) : options_.publicUrl);
    content_ = std::make_unique<StaticContent>(options_.content);
    {
        auto db = pool_.Acquire();
        lists_ = std::make_unique<PackLists>(*db, *urls_);
        answers_ = std::make_unique<AnswerLog>(*db, day_);
    }
    ledger_ = std::make_unique<CoinLedger>(day_, options_.videosPerDay);
    accounts_ = std::make_unique<Accounts>(*lists_, day_, *ledger_);
    packs_ = std::make_unique<Packs>(*urls_, *lists_);
    // PostgreSQL runs writers side by side, and each statement is a round trip: one committer
    // would spend most of its time waiting on the socket.
    grouped_ = DatabaseTarget::IsPostgres(options_.db)
                   ? std::make_unique<GroupCommit>(pool_, PostgresCommitters)
                   : std::make_unique<GroupCommit>(pool_, writeMutex_);
    quiz_ = std::make_unique<DailyQuiz>(*urls_, day_);
    identity_ = std::make_unique<IdentityProvider>(dataDir_, [this] { return day_.Now(); });
    passwords_ = std::make_unique<PasswordAccounts>(*identity_, [this] { return day_.Now(); });

    log_ = std::make_unique<AccessLog>(STDERR_FILENO);
    http_->SetLogger([this](const auto& request, const auto& response) { Log(request, response); });
    AddRoutes();
    return port_;
}

bool GameServer::Run(std::function<void()> serving) {
    if (http_) http_->OnServing(std::move(serving));
    const bool served = http_ && http_->Run();
    // Every request answered is in the log once serving has ended.
    if (log_) log_->Flush();
    return served;
}

void GameServer::Stop() {
    if (http_) http_->Stop();
}

void GameServer::FlushLog() {
    if (log_) log_->Flush();
}

void GameServer::Reload() {
    // Two reloads at once would only race each other to the same end.
    std::lock_guard reloading(reloadMutex_);
    try {
        const auto catalogue = ContentCatalogue::Load(options_.content);
        for (const auto& missing : catalogue.MissingFiles(options_.content)) {
            ServerLog::Warning("content file missing: " + missing);
        }
        auto db = pool_.Acquire();
        {
            // As every writer of this server does, so no request's write waits in SQLite.
            std::lock_guard writing(writeMutex_);
            catalogue.Store(*db);
        }
        lists_->Reload(*db);
        ++reloads_;
        ServerLog::Info("content reloaded from " + options_.content.string() + ": " +
                        std::to_string(catalogue.Packs().size()) + " packs");
    } catch (...) {
        ++reloadFailures_;
        throw;
    }
}

void GameServer::Log(const HttpRequest& request, const HttpResponse& response) {
    // Whole lines into the batch: lines from the I/O and worker threads never mix.
    std::string line = HttpServer::Printable(request.method);
    line += ' ';
    line += HttpServer::Printable(request.path);
    line += ' ';
    line += std::to_string(response.status);
    log_->Write(ServerLog::Format(ServerLog::Level::Info, line));
}

bool GameServer::Healthy(std::string& why) {
    try {
        if (!DatabaseTarget::IsPostgres(options_.db)) {
            struct stat status {};
            if (::stat(options_.db.c_str(), &status) != 0) {
                why = "the database file " + options_.db + " is gone";
                return false;
            }
        }
        return runner_.InTransaction(Transaction::Mode::Read, [](Database& db) {
            db.Prepare("SELECT COUNT(*) FROM packs").Step();
            return true;
        });
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
}

void GameServer::AddOperatorRoutes() {
    // A worker: on PostgreSQL the read is a round trip, and a store that hangs must not stall
    // an I/O thread's connections.
    http_->Route("GET", HealthPath, HttpServer::Runs::OnWorker,
                 [this](const HttpRequest&, HttpResponse& response) {
                     std::string why;
                     if (Healthy(why)) {
                         response.Set(200, "ok\n", "text/plain; charset=utf-8");
                     } else {
                         runner_.CountStoreFailure();
                         ServerLog::Error("healthz: " + why);
                         response.Set(503, "database unavailable\n", "text/plain; charset=utf-8");
                     }
                     response.headers.emplace_back("Cache-Control", "no-store");
                 });
    http_->Route("GET", MetricsPath, HttpServer::Runs::OnIoThread,
                 [this](const HttpRequest&, HttpResponse& response) {
                     std::string out;
                     http_->WriteMetrics(out);
                     const auto line = [&out](const char* name, const char* type, const char* help,
                                              const std::string& value) {
                         out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name +
                                " " + type + "\n" + name + " " + value + "\n";
                     };
                     line("marlowen_database_errors_total", "counter",
                          "Requests the store failed (answered 503).",
                          std::to_string(runner_.StoreFailures()));
                     out += grouped_->Metrics();
                     line("marlowen_content_reloads_total", "counter",
                          "Content reloads that took effect.", std::to_string(reloads_.load()));
                     line("marlowen_content_reload_failures_total", "counter",
                          "Content reloads refused (the old content kept).",
                          std::to_string(reloadFailures_.load()));
                     response.Set(200, std::move(out), "text/plain; version=0.0.4; charset=utf-8");
                     response.headers.emplace_back("Cache-Control", "no-store");
                 });
}

void GameServer::Post(const std::string& name, Body body, Transaction::Mode mode,
                      Endpoint endpoint) {
    PostText(name, body, mode,
             [endpoint](const RequestInput& input, const HttpRequest& request, Database& db) {
                 return Dump(endpoint(input, request, db));
             });
}

void GameServer::PostText(const std::string& name, Body body, Transaction::Mode mode,
                          TextEndpoint endpoint) {
    const std::string path = std::string(ApiBase) + name;
    // SQLite reads never wait on a lock in WAL mode and are answered on the thread that read the
    // request; writes may queue for the write lock and the disk sync, so they go to a worker. On
    // PostgreSQL every statement is a round trip to the database, which would stall all the
    // connections of an I/O thread meanwhile: reads go to a worker too.
    const bool readInPlace =
        mode == Transaction::Mode::Read && !DatabaseTarget::IsPostgres(options_.db);
    const auto runs = readInPlace ? HttpServer::Runs::OnIoThread : HttpServer::Runs::OnWorker;
    http_->Route(
        "POST", path, runs,
        [this, name, body, mode, endpoint](const HttpRequest& request, HttpResponse& response) {
            runner_.Reply(name, RequestRunner::Api, response, [&] {
                const auto input = body == Body::Json ? RequestInput::FromJson(request.body)
                                                      : RequestInput::FromForm(request);
                return runner_.InTransaction(mode, [&](Database& db) {
                    DeviceCredentials::RequireOwner(db, input, request.authorization);
                    return endpoint(input, request, db);
                });
            });
        });
    http_->Route("GET", path, HttpServer::Runs::OnIoThread,
                 [](const HttpRequest&, HttpResponse& response) {
                     SendRefusal(response, 405, "this endpoint takes a POST");
                 });
}

void GameServer::PostGrouped(const std::string& name, GroupedEndpoint endpoint) {
    const std::string path = std::string(ApiBase) + name;
    http_->RouteDeferred(
        "POST", path,
        [this, name, endpoint](const HttpRequest& request, HttpResponse& response,
                               HttpServer::Finish finish) {
            // Read on the I/O thread, so that the shared transaction only stores.
            GroupCommit::Work work;
            try {
                work = Owned(endpoint, request);
            } catch (const InputError&) {
                const auto error = std::current_exception();
                runner_.Reply(name, RequestRunner::Api, response,
                              [&]() -> std::string { std::rethrow_exception(error); });
                finish();
                return;
            }
            // The response lives until finish() has been called.
            grouped_->Submit(std::move(work), [this, name, &response, finish](
                                                  std::string reply, std::exception_ptr error) {
                runner_.Reply(name, RequestRunner::Api, response, [&] {
                    if (error) std::rethrow_exception(error);
                    return std::move(reply);
                });
                finish();
            });
        });
    http_->Route("GET", path, HttpServer::Runs::OnIoThread,
                 [](const HttpRequest&, HttpResponse& response) {
                     SendRefusal(response, 405, "this endpoint takes a POST");
                 });
}

void GameServer::Get(const std::string& name, std::function<nlohmann::ordered_json()> endpoint) {
    const std::string path = std::string(ApiBase) + name;
    http_->Route("GET", path, HttpServer::Runs::OnIoThread,
                 [endpoint](const HttpRequest&, HttpResponse& response) {
                     SendJson(response, 200, endpoint());
                 });
    http_->Route("POST", path, HttpServer::Runs::OnIoThread,
                 [](const HttpRequest&, HttpResponse& response) {
                     SendRefusal(response, 405, "this endpoint takes a GET");
                 });
}

void GameServer::AddRoutes() {
    using Mode = Transaction::Mode;
    Post("Register/register_identity", Body::Form, Mode::Write,
         [this](const RequestInput& in, const HttpRequest& request, Database& db) {
             return accounts_->Register(in, request.remoteAddress, request.authorization, db);
         });
    Post("Login/social_login", Body::Form, Mode::Write,
         [this](const RequestInput& in, const HttpRequest&, Database& db) {
             return accounts_->SocialLogin(in, db, *identity_);
         });
    Post("Rewards/update_reward_points", Body::Json, Mode::Write,
         [this](const RequestInput& in, const HttpRequest&, Database& db) {
             return accounts_->UpdateRewardPoints(in, db);
         });
    // get_packages is in the game's endpoint table but unused; it answers like packages.
    for (const char* name : {"Packages/packages", "Packages/get_packages"}) {
        PostText(name, Body::Form, Mode::Read,
                 [this](const RequestInput& in, const HttpRequest&, Database& db) {
                     return packs_->Catalogue(in, db);
                 });
    }
    Post("Packages/get_package_questions", Body::Form, Mode::Read,
         [this](const RequestInput& in, const HttpRequest&, Database& db) {
             return packs_->Questions(in, db);
         });
    Post("Packages/unlock_package", Body::Json, Mode::Write,
         [this](const RequestInput& in, const HttpRequest&, Database& db) {
             return packs_->Unlock(in, db);
         });
    // The answer report is the write the game sends most: reports are committed in groups.
    PostGrouped("Packages/store_user_answer", [this](const RequestInput& in) {
        auto report = std::make_shared<const AnswerLog::Report>(answers_->Read(in));
        return [this, report](Database& db) { return answers_->Store(*report, db); };
    });
    Post("General/quiz_of_the_day", Body::Form, Mode::Write,
         [this](const RequestInput& in, const HttpRequest&, Database& db) {
             return quiz_->Today(in, db);
         });
    Post("General/quiz_answer_store", Body::Form, Mode::Write,
         [this](const RequestInput& in, const HttpRequest&, Database& db) {
             return quiz_->Answer(in, db);
         });
    passwords_->AddRoutes(*http_, runner_);
    identity_->AddRoutes(*http_);
    AddOperatorRoutes();
    InfoPages::AddRoutes(*http_);
    Get("Purchases/buy_coins", [] { return RewardTables::CoinAmounts(); });
    Get("Rewards/get_reward_points", [this] { return RewardTables::DailyRewards(day_); });

    const std::string contentPrefix = "/content/";
    // Opening a file and reading its status does not wait on anything a request does; the
    // bytes go out from the descriptor as the socket takes them.
    http_->RoutePrefix("GET", contentPrefix, HttpServer::Runs::OnIoThread,
                       [this, contentPrefix](const HttpRequest& request, HttpResponse& response) {
                           const auto relative = request.path.substr(contentPrefix.size());
                           if (!content_->Serve(relative, request, response)) {
                               response.Set(404, "no such page\n", "text/plain; charset=utf-8");
                           }
                       });
    const std::string probe = ProbePage();
    http_->Route("GET", ProbePath, HttpServer::Runs::OnIoThread,
                 [probe](const HttpRequest&, HttpResponse& response) {
                     response.Set(200, probe, "text/html; charset=utf-8");
                 });
    http_->Route("GET", AddressPath, HttpServer::Runs::OnIoThread,
                 [](const HttpRequest& request, HttpResponse& response) {
                     response.Set(200, "Current IP Address: " + request.remoteAddress + "\n",
                                  "text/plain; charset=utf-8");
                 });

    // Status pages the HTTP layer makes itself get the reply envelope under the API.
    http_->SetStatusPage([](const HttpRequest& request, HttpResponse& response) {
        std::string message = "bad request";
        if (response.status == 404) {
            message = "no such page";
        } else if (response.status == 413) {
            // The cap the HTTP layer held this body to: a form's is the smaller one.
            const bool form =
                request.contentType.rfind("application/x-www-form-urlencoded", 0) == 0;
            message =
                "request body larger than " +
                std::to_string(form ? RequestInput::MaxFormBytes : RequestInput::MaxBodyBytes) +
                " bytes";
        } else if (response.status == 503) {
            message = "the server is stopping, try again";
        } else if (response.status == 500) {
            message = "internal server error";
        } else if (response.status == 501) {
            message = "transfer encoding not supported, send the body with a length or chunked";
        } else if (response.status == 400) {
            message = "bad request: conflicting or malformed body length";
        }
        // The identity pages answer the sign-in sheet, which reads the same envelope.
        if (request.path.rfind(ApiBase, 0) == 0 ||
            request.path.rfind(IdentityProvider::PathPrefix, 0) == 0) {
            SendRefusal(response, response.status, message);
        } else {
            response.Set(response.status, message + "\n", "text/plain; charset=utf-8");
        }
    });
}
