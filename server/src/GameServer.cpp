/*
 * Runs the game's HTTP API on httplib over one SQLite store. Bind prepares the store, takes the
 * port, builds the services and registers the routes; Run then blocks serving requests until Stop.
 * Each API POST passes through one wrapper that parses the input, leases a connection, opens a
 * transaction, calls the service and commits before replying. Writers also share writeMutex_, so
 * they queue in this process instead of competing for SQLite's write lock. Failures become the
 * same JSON envelope, with the HTTP status telling the game whether to resend.
 */
#include "GameServer.h"

#include <cstdio>
#include <stdexcept>

#include "Accounts.h"
#include "AnswerLog.h"
#include "ContentCatalogue.h"
#include "ContentUrls.h"
#include "DailyQuiz.h"
#include "Database.h"
#include "DatabaseError.h"
#include "InputError.h"
#include "ListeningServer.h"
#include "Packs.h"
#include "RequestInput.h"
#include "RewardTables.h"
#include "Schema.h"
#include "StaticContent.h"

namespace {

constexpr int ListenBacklog = 512;

// ResultCode 0 marks the refusal inside the body; the caller picks the HTTP status separately,
// which may well be 200.
nlohmann::ordered_json Refusal(const std::string& message) {
    nlohmann::ordered_json reply;
    reply["ResultCode"] = 0;
    reply["Message"] = message;
    return reply;
}

// The dump is compact (indent -1) and leaves non-ASCII text unescaped; the replace handler swaps
// invalid bytes for U+FFFD where the default would throw.
void SendJson(httplib::Response& response, int status, const nlohmann::ordered_json& reply) {
    response.status = status;
    // Stored texts are checked UTF-8, but a reply must never fail on one that is not.
    response.set_content(reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                         "application/json");
}

// Request paths reach the log, so nothing in them may forge or break a log line.
std::string Printable(const std::string& text) {
    constexpr std::size_t MaxLogged = 200;
    std::string out;
    for (char c : text.substr(0, MaxLogged)) {
        // Bytes from 0x80 up fail this test whether char is signed (negative, below 0x20) or
        // unsigned (above 0x7E), so a newline and each byte of a UTF-8 letter all turn into a
        // question mark.
        out += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    if (text.size() > MaxLogged) out += "...";
    return out;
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

// The pool reads options_.db, not the parameter, which has been moved from by then, so options_
// must be initialised before pool_. No connection is opened here; that waits for the first
// Acquire.
GameServer::GameServer(ServerOptions options, ServerDay::Clock clock)
    : options_(std::move(options)), day_(std::move(clock)), pool_(options_.db) {}

GameServer::~GameServer() {
    Stop();
}

// Valid only after Bind has got as far as building urls_; before that there is nothing to
// dereference.
const std::string& GameServer::PublicUrl() const {
    return urls_->Base();
}

// Returns the port actually bound and throws if none could be had. Must succeed before Run, and
// the order inside matters: directory, then schema, then catalogue rows, then the socket, whose
// port the public URL may need.
int GameServer::Bind() {
    // SQLite creates a missing database file but not its directory, so this has to come before the
    // first Acquire.
    if (options_.db.has_parent_path()) {
        std::filesystem::create_directories(options_.db.parent_path());
    }
    const auto catalogue = ContentCatalogue::Load(options_.content);
    // A missing content file is only reported; the server still starts and the catalogue is stored
    // as loaded.
    for (const auto& missing : catalogue.MissingFiles(options_.content)) {
        std::fprintf(stderr, "warning: content file missing: %s\n", missing.c_str());
    }
    {
        // The schema goes first because the catalogue is written into its tables. The inner scope
        // ends the lease before serving begins.
        auto db = pool_.Acquire();
        Schema::Apply(*db);
        catalogue.Store(*db);
    }

    http_ = std::make_unique<ListeningServer>();
    // Replies go out as a header write and a body write; without this Nagle holds the second one
    // for the client's delayed ACK, 40 ms a request. Set before binding: it is a socket option of
    // the listening socket, which accepted connections inherit.
    http_->set_tcp_nodelay(true);
    // Port 0 lets the system choose a free port. Both branches leave -1 in port_ on failure, so
    // one check below covers them.
    if (options_.port == 0) {
        port_ = http_->bind_to_any_port(options_.address);
    } else {
        port_ = http_->bind_to_port(options_.address, options_.port) ? options_.port : -1;
    }
    if (port_ <= 0) {
        throw std::runtime_error("cannot listen on " + options_.address + ":" +
                                 std::to_string(options_.port));
    }
    http_->WidenBacklog(ListenBacklog);

    urls_ = std::make_unique<ContentUrls>(
        options_.publicUrl.empty() ? "http://" + options_.address + ":" + std::to_string(port_)
                                   : options_.publicUrl);
    content_ = std::make_unique<StaticContent>(options_.content);
    accounts_ = std::make_unique<Accounts>(*urls_, day_);
    packs_ = std::make_unique<Packs>(*urls_);
    answers_ = std::make_unique<AnswerLog>(day_);
    quiz_ = std::make_unique<DailyQuiz>(*urls_, day_);

    const int threads = options_.threads;
    // httplib takes ownership of the queue it is handed and deletes it when it stops.
    http_->new_task_queue = [threads] {
        return std::make_unique<httplib::ThreadPool>(threads).release();
    };
    http_->set_payload_max_length(RequestInput::MaxBodyBytes);
    // httplib gives each open connection a thread of its own; idle game connections give theirs
    // back after two seconds.
    http_->set_keep_alive_max_count(100);
    http_->set_keep_alive_timeout(2);
    http_->set_logger(
        [this](const auto& request, const auto& response) { Log(request, response); });
    AddRoutes();
    return port_;
}

// Returns false at once if Bind has not created the server; otherwise blocks until serving ends.
bool GameServer::Run() {
    return http_ && http_->listen_after_bind();
}

void GameServer::Stop() {
    // The check lets Stop, and so the destructor, run on a server that was never bound.
    if (http_) http_->stop();
}

void GameServer::Log(const httplib::Request& request, const httplib::Response& response) {
    // Requests finish on several pool threads at once; the lock keeps their log calls one at a
    // time.
    std::lock_guard lock(logMutex_);
    std::fprintf(stderr, "%s %s %d\n", Printable(request.method).c_str(),
                 Printable(request.path).c_str(), response.status);
}

// Registers one API endpoint and its error handling. The handler captures its arguments by value
// because it outlives this call. An exception from the endpoint skips Commit, so a refused request
// stores nothing.
void GameServer::Post(const std::string& name, Body body, Transaction::Mode mode,
                      Endpoint endpoint) {
    const std::string path = std::string(ApiBase) + name;
    http_->Post(path, [this, name, body, mode, endpoint](const httplib::Request& request,
                                                         httplib::Response& response) {
        try {
            // Parsing comes before the lease and the lock, so malformed input is refused without
            // holding up either.
            const auto input = body == Body::Json ? RequestInput::FromJson(request.body)
                                                  : RequestInput::FromForm(request);
            auto db = pool_.Acquire();
            // Locals are destroyed in reverse order: the transaction ends first, then the write
            // lock is released, then the connection goes back. Declaring the lock after the
            // transaction would let another writer in while this one is still open. Reads leave
            // the lock untaken.
            std::unique_lock<std::mutex> writing(writeMutex_, std::defer_lock);
            if (mode == Transaction::Mode::Write) writing.lock();
            Transaction transaction(*db, mode);
            auto reply = endpoint(input, request, *db);
            // Commit precedes the reply, so a commit that throws is answered with 503 and not with
            // a success already sent.
            transaction.Commit();
            SendJson(response, 200, reply);
        } catch (const InputError& e) {
            // A refusal is a reply, not a transport failure: resending would not help.
            SendJson(response, 200, Refusal(e.what()));
        } catch (const DatabaseError& e) {
            std::fprintf(stderr, "error: %s: %s\n", name.c_str(), e.what());
            // A failed store is worth retrying; an error status makes the game keep its queue.
            SendJson(response, 503, Refusal("the server could not store this, try again"));
        }
    });
    // Without this route a GET on the path would be answered 404 like an unknown page.
    http_->Get(path, [](const httplib::Request&, httplib::Response& response) {
        SendJson(response, 405, Refusal("this endpoint takes a POST"));
    });
}

// For replies that depend on neither the request nor the store: the endpoint gets no input,
// connection or transaction.
void GameServer::Get(const std::string& name, std::function<nlohmann::ordered_json()> endpoint) {
    const std::string path = std::string(ApiBase) + name;
    http_->Get(path, [endpoint](const httplib::Request&, httplib::Response& response) {
        SendJson(response, 200, endpoint());
    });
    http_->Post(path, [](const httplib::Request&, httplib::Response& response) {
        SendJson(response, 405, Refusal("this endpoint takes a GET"));
    });
}

// The mode given to each POST decides whether it takes the write lock, so an endpoint that changes
// rows must be registered as Write. The lambdas use the service pointers when a request arrives,
// by which time Bind has filled them.
void GameServer::AddRoutes() {
    using Mode = Transaction::Mode;
    Post("Register/register_identity", Body::Form, Mode::Write,
         [this](const RequestInput& in, const httplib::Request& request, Database& db) {
             return accounts_->Register(in, request.remote_addr, db);
         });
    Post("Login/social_login", Body::Form, Mode::Write,
         [this](const RequestInput& in, const httplib::Request&, Database& db) {
             return accounts_->SocialLogin(in, db);
         });
    Post("Rewards/update_reward_points", Body::Json, Mode::Write,
         [this](const RequestInput& in, const httplib::Request&, Database& db) {
             return accounts_->UpdateRewardPoints(in, db);
         });
    // get_packages is in the game's endpoint table but unused; it answers like packages.
    for (const char* name : {"Packages/packages", "Packages/get_packages"}) {
        Post(name, Body::Form, Mode::Read,
             [this](const RequestInput& in, const httplib::Request&, Database& db) {
                 return packs_->Catalogue(in, db);
             });
    }
    Post("Packages/get_package_questions", Body::Form, Mode::Read,
         [this](const RequestInput& in, const httplib::Request&, Database& db) {
             return packs_->Questions(in, db);
         });
    Post("Packages/unlock_package", Body::Json, Mode::Write,
         [this](const RequestInput& in, const httplib::Request&, Database& db) {
             return packs_->Unlock(in, db);
         });
    Post("Packages/store_user_answer", Body::Json, Mode::Write,
         [this](const RequestInput& in, const httplib::Request&, Database& db) {
             return answers_->Store(in, db);
         });
    Post("General/quiz_of_the_day", Body::Form, Mode::Write,
         [this](const RequestInput& in, const httplib::Request&, Database& db) {
             return quiz_->Today(in, db);
         });
    Post("General/quiz_answer_store", Body::Form, Mode::Write,
         [this](const RequestInput& in, const httplib::Request&, Database& db) {
             return quiz_->Answer(in, db);
         });
    Get("Purchases/buy_coins", [] { return RewardTables::CoinAmounts(); });
    Get("Rewards/get_reward_points", [this] { return RewardTables::DailyRewards(day_); });

    // The group needs at least one character, so a bare /content/ does not match and falls through
    // to the 404 page.
    http_->Get("/content/(.+)",
               [this](const httplib::Request& request, httplib::Response& response) {
                   if (!content_->Serve(request.matches[1].str(), response)) response.status = 404;
               });
    const std::string probe = ProbePage();
    http_->Get(ProbePath, [probe](const httplib::Request&, httplib::Response& response) {
        response.set_content(probe, "text/html; charset=utf-8");
    });
    http_->Get(AddressPath, [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("Current IP Address: " + request.remote_addr + "\n",
                             "text/plain; charset=utf-8");
    });

    // Status pages httplib produces itself (unknown path, oversized body) get the reply envelope.
    httplib::Server::HandlerWithResponse errorPage = [](const httplib::Request& request,
                                                        httplib::Response& response) {
        // Replies that already carry a body, such as the 405 and 503 envelopes from SendJson, pass
        // through unchanged.
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        std::string message = "no such page";
        if (response.status == 413) {
            message =
                "request body larger than " + std::to_string(RequestInput::MaxBodyBytes) + " bytes";
        } else if (response.status != 404) {
            message = "bad request";
        }
        // rfind with position 0 can match only at the start, which makes this a prefix test. API
        // paths get the JSON envelope, other paths plain text.
        if (request.path.rfind(ApiBase, 0) == 0) {
            SendJson(response, response.status, Refusal(message));
        } else {
            response.set_content(message + "\n", "text/plain; charset=utf-8");
        }
        return httplib::Server::HandlerResponse::Handled;
    };
    http_->set_error_handler(std::move(errorPage));
    // Catches what the POST wrapper does not, meaning exceptions other than InputError and
    // DatabaseError, and whatever the other routes throw. The detail goes to the log while the
    // client gets a fixed message.
    http_->set_exception_handler(
        [](const httplib::Request& request, httplib::Response& response, std::exception_ptr error) {
            std::string what = "unknown";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            std::fprintf(stderr, "error: %s: %s\n", Printable(request.path).c_str(), what.c_str());
            SendJson(response, 500, Refusal("internal server error"));
        });
}
