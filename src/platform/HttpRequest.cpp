/*
 * Takes one exchange from pending to done, through Finish when it ends with a result or through
 * MarkDisposed when it is abandoned. The flags done_, disposed_ and inFlight_ decide what a later
 * call may still change: Finish does nothing once done_ is set, while MarkDisposed can overrule a
 * finished result as long as inFlight_ holds. A completion leaves its slot before it is called, so
 * the callback may itself set a new one.
 */
#include "platform/HttpRequest.h"

#include <algorithm>
#include <utility>

#include "platform/HttpClient.h"
#include "platform/Loop.h"

namespace Platform {

namespace {

// Codes without a case fall back by class: 507 gives "Server Error", 418 gives "Client Error".
// Finish asks only for 400 and up.
std::string_view ReasonPhrase(long status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 402:
            return "Payment Required";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 406:
            return "Not Acceptable";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 416:
            return "Range Not Satisfiable";
        case 422:
            return "Unprocessable Entity";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return status >= 500 ? "Server Error" : "Client Error";
    }
}

// The result points into the argument's storage and must not outlive it. Stripping "\r\n" lets a
// raw header line be passed in.
std::string_view Trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

HttpRequest::HttpRequest(HttpMethod method, std::string url, std::string body,
                         std::vector<HttpHeader> headers)
    : method_(method), url_(std::move(url)), body_(std::move(body)), headers_(std::move(headers)) {}

double HttpRequest::DownloadProgress() const {
    if (Succeeded()) return 1.0;
    // Catches the unknown length (-1) and also an announced 0, which would otherwise divide by
    // zero.
    if (expected_ <= 0) return 0.0;
    // Capped because more may arrive than was announced: 150 bytes of 100 gives 1.0, not 1.5.
    return std::min(1.0, static_cast<double>(response_.size()) / static_cast<double>(expected_));
}

void HttpRequest::OnComplete(Completion completion) {
    completion_ = std::move(completion);
    if (!done_ || disposed_ || !completion_) return;
    // Already finished: run on the next frame rather than inside the caller.
    Loop::Current().Post([weak = weak_from_this()] {
        // The weak pointer lets the request die before the posted work runs, and disposed_ is
        // tested again because Dispose may come in between. Two calls on a done request post two
        // jobs: the first takes the newest callback, the second finds the slot empty.
        if (auto self = weak.lock(); self && !self->disposed_) {
            if (Completion run = self->TakeCompletion()) run(*self);
        }
    });
}

void HttpRequest::Dispose() {
    if (inFlight_) {
        HttpClient::Dispose(*this);  // calls MarkDisposed
        return;
    }
    MarkDisposed();
}

void HttpRequest::MarkDisposed() {
    completion_ = nullptr;
    // Still registered with the client means the game has not been told of its end yet (it may
    // have finished earlier in this very poll): it counts as disposed, not as finished.
    if (!done_ || inFlight_) {
        // Overrules a result Finish has just stored: status_ and response_ stay, but the new error
        // text makes Succeeded() false.
        disposed_ = true;
        done_ = true;
        error_ = "Request disposed";
    }
}

std::string HttpRequest::StatusError(long status, std::string_view statusLine) {
    const std::string code = std::to_string(status);
    std::string_view line = Trim(statusLine);
    std::string_view version = "HTTP/1.1";
    if (!line.empty()) {
        const auto space = line.find(' ');
        // Without a space, find gives npos and the whole line becomes the version.
        version = line.substr(0, space);
        if (space != std::string_view::npos) {
            std::string_view rest = Trim(line.substr(space + 1));
            const auto codeEnd = rest.find(' ');
            const std::string_view sentCode = rest.substr(0, codeEnd);
            const std::string_view reason =
                codeEnd == std::string_view::npos ? std::string_view{} : Trim(rest.substr(codeEnd));
            // The server's line is used only if it agrees with `status`: "HTTP/1.1 200 OK" with
            // status 404 is rebuilt as "HTTP/1.1 404 Not Found".
            if (sentCode == code && !reason.empty()) return std::string(line);
        }
    }
    std::string text(version);
    text += ' ';
    text += code;
    text += ' ';
    text += ReasonPhrase(status);
    return text;
}

void HttpRequest::Finish(long status, std::string transportError, std::string_view statusLine) {
    // The first end wins, so a late Finish cannot replace "Request disposed".
    if (done_) return;
    done_ = true;
    status_ = status;
    // A transport error takes precedence over the status text, though status_ is kept in either
    // case.
    if (!transportError.empty()) {
        error_ = std::move(transportError);
    } else if (status >= 400) {
        error_ = StatusError(status, statusLine);
    }
}

HttpRequest::Completion HttpRequest::TakeCompletion() {
    Completion taken = std::move(completion_);
    // A moved-from std::function has an unspecified value, so the slot is emptied explicitly.
    completion_ = nullptr;
    return taken;
}

}  // namespace Platform
