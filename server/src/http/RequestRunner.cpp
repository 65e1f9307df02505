#include "http/RequestRunner.h"

#include <nlohmann/json.hpp>

#include "http/AccessRefused.h"
#include "http/HttpServer.h"
#include "http/InputError.h"
#include "http/ServerLog.h"
#include "store/DatabaseError.h"

std::string RequestRunner::Refusal(const std::string& message) {
    nlohmann::ordered_json reply;
    reply["ResultCode"] = 0;
    reply["Message"] = message;
    // Stored texts are checked UTF-8, but a reply must never fail on one that is not.
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void RequestRunner::Reply(const std::string& name, const Pages& pages, HttpResponse& response,
                          const std::function<std::string()>& produce) {
    std::int64_t retryAfter = 0;
    try {
        response.Set(200, produce(), "application/json");
    } catch (const AccessRefused& e) {
        // An HTTP error status, so that the game keeps what it sent and takes its way out.
        response.Set(e.Status(), Refusal(e.what()), "application/json");
        retryAfter = e.RetryAfter();
    } catch (const InputError& e) {
        response.Set(pages.refusalStatus, Refusal(e.what()), "application/json");
    } catch (const DatabaseError& e) {
        ++storeFailures_;
        ServerLog::Error(name + ": " + e.what());
        // A failed store is worth retrying; an error status makes the game keep its queue.
        response.Set(503, Refusal("the server could not store this, try again"),
                     "application/json");
    } catch (const std::exception& e) {
        ServerLog::Error(name + ": " + e.what());
        response.Set(500, Refusal("internal server error"), "application/json");
    }
    if (pages.noStore) response.headers.emplace_back("Cache-Control", "no-store");
    if (retryAfter > 0) response.headers.emplace_back("Retry-After", std::to_string(retryAfter));
}
