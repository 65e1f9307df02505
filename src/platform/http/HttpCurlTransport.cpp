/*
 * Carries requests over libcurl, each through a Transfer that owns the curl handle and its header
 * list and feeds what arrives to the request. Start configures a Transfer and adds it to one
 * shared pool; Poll and Flush move the whole pool on without blocking, but only Poll reports
 * results and drops what ended. Cancel drops a transfer early, and Fetch runs one alone, outside
 * the pool, blocking its caller. Requests are held by bare pointer, so a request must stay alive
 * until it has been reported or cancelled.
 */
#include "platform/http/HttpCurlTransport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "platform/http/HttpClient.h"

namespace Platform {

namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The constructor calls this ahead of its first curl handle; further transports find the library
// already set up.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool HasScheme(std::string_view url, std::string_view scheme) {
    if (url.size() <= scheme.size() || url[scheme.size()] != ':') return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = url[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i]) {
            return false;
        }
    }
    return true;
}

// Takes the blanks after a header's colon and the line ending: " /next\r\n" becomes "/next".
std::string_view TrimLine(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                             text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Picks out the failures that concern the certificate or the files it is checked against. Other
// TLS errors, such as a broken handshake, fall to the default and are reported as network
// failures.
bool IsCertificateRefusal(CURLcode code) {
    switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Must not move once configured: curl keeps its address for the callbacks and a pointer into
// `error`. The pool therefore holds each one behind a unique_ptr.
struct HttpCurlTransport::Transfer {
    HttpRequest* request = nullptr;
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::unique_ptr<curl_slist, ListDeleter> headers;
    std::array<char, CURL_ERROR_SIZE> error{};
    std::string statusLine;
    std::string setupError;  // a request curl was never given; reported at the next poll
    std::string location;    // the last Location header: where a refused redirect led
    bool tlsSeen = false;    // some hop of this request went over https
    bool downgradeRefused = false;

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        // Anything but the whole count makes curl end the transfer with a write error; the
        // request keeps the reason (its cap, or the download's file).
        if (!self->request->AppendResponse(std::string_view(data, size * count))) return 0;
        return size * count;
    }

    // Runs once per hop, connected but before the request is sent: the last chance to keep a
    // hop that follows https from going out in the clear.
    static int OnPrerequest(void* user, char*, char*, int, int) {
        auto* self = static_cast<Transfer*>(user);
        char* url = nullptr;
        curl_easy_getinfo(self->easy.get(), CURLINFO_EFFECTIVE_URL, &url);
        const std::string_view hop = url ? url : "";
        if (HasScheme(hop, "https")) {
            // Remembered for the rest of the request. http, then https is allowed; http, https,
            // then http again is stopped at the third hop, although the request itself began on
            // http.
            self->tlsSeen = true;
        } else if (self->tlsSeen) {
            self->downgradeRefused = true;
            // The failure text names the refused address; the hop itself serves when no Location
            // header was noted.
            if (self->location.empty()) self->location.assign(hop);
            return CURL_PREREQFUNC_ABORT;
        }
        return CURL_PREREQFUNC_OK;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const std::string_view line(data, size * count);
        // Each response (redirects, "100 Continue") starts with its own status line; the last
        // one belongs to the reply that is kept.
        if (line.starts_with("HTTP/")) {
            std::string_view trimmed = line;
            while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == '\n')) {
                trimmed.remove_suffix(1);
            }
            // Overwritten by each response, which leaves the last one.
            self->statusLine.assign(trimmed);
        } else if (line.size() > 9 && curl_strnequal(line.data(), "location:", 9)) {
            // The line has no ending NUL; being longer than the nine characters of "location:", it
            // covers the whole comparison.
            self->location.assign(TrimLine(line.substr(9)));
        }
        return size * count;
    }

    // Builds the handle from the request; on false the reason is in setupError. The rest of the
    // class reads an empty setupError as "this handle is in the pool", so each failing path has to
    // fill it.
    bool Configure(const Options& options) {
        easy.reset(curl_easy_init());
        if (!easy) {
            setupError = "Could not create a transfer";
            return false;
        }
        CURL* e = easy.get();
        curl_easy_setopt(e, CURLOPT_URL, request->Url().c_str());
        curl_easy_setopt(e, CURLOPT_PRIVATE, this);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error.data());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
        // curl copies string options, so the temporary may go at the end of the line.
        curl_easy_setopt(e, CURLOPT_USERAGENT, std::string(HttpClient::UserAgent).c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // A request that starts on https is never followed to http; the per-hop check above
        // covers one that reaches https on the way.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR,
                         HasScheme(request->Url(), "https") ? "https" : "http,https");
        curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Transfer::OnPrerequest);
        curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
        // Refuses an announced length over the cap before any byte; OnBody counts the rest.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(request->MaxBytes()));
        if (!options.caBundle.empty())
            curl_easy_setopt(e, CURLOPT_CAINFO, options.caBundle.c_str());
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, MaxRedirects);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        // 2 asks for the host name to match the certificate, on top of the check of its chain.
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, DeadTransferSeconds);
        // A large download may rightly take long, so it gets no total deadline and is dropped only
        // when it stays below a minimum speed for DeadTransferSeconds. Other requests may be slow,
        // since the limit of 1 byte per second catches only silence, but have to end within
        // exchangeDeadlineMs.
        if (request->IsDownload()) {
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, SlowDownloadBytesPerSecond);
        } else {
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options.exchangeDeadlineMs);
        }
        curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
        // Signals are the game's; with the threaded resolver curl has no need of them.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
        // Cancelling a transfer whose name lookup is still running would otherwise wait for the
        // lookup to end, holding the frame for as long as the resolver takes.
        curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
#endif

        const auto append = [&](const std::string& line) {
            // curl_slist_append returns the head, which is the same list after the first line.
            curl_slist* head = curl_slist_append(headers.get(), line.c_str());
            // The lines added so far still belong to `headers` and are freed with it.
            if (!head) return false;
            // Only for the first line: a reset to the head it already holds would free the list
            // just extended.
            if (!headers) headers.reset(head);
            return true;
        };
        for (const HttpHeader& h : request->Headers()) {
            // A line break would split one header into several, and a colon inside the name would
            // shift where the value begins. Such a request is refused whole instead of being sent
            // without the header.
            if (h.name.empty() || HasLineBreak(h.name) || HasLineBreak(h.value) ||
                h.name.find(':') != std::string::npos) {
                setupError = "Invalid request header \"" + h.name + "\"";
                return false;
            }
            // curl drops "Name:" with nothing after it; "Name;" sends the header empty.
            if (!append(h.value.empty() ? h.name + ";" : h.name + ": " + h.value)) {
                setupError = "Out of memory";
                return false;
            }
        }
        if (request->Method() == HttpMethod::Post) {
            // Without this, curl would hold back a large body for a "100 Continue" that many
            // servers never send.
            if (!append("Expect:")) {
                setupError = "Out of memory";
                return false;
            }
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // Has to come before the body is copied: curl takes this many bytes, and without it
            // would stop at the first NUL.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request->Body().size()));
            // Copied: the request's buffer is not curl's to keep.
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request->Body().c_str());
        }
        // curl keeps only the pointer, so the list must live as long as the handle uses it.
        if (headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
        return true;
    }

    // curl gives -1 while the length is unknown, and that is passed on as it is. Poll calls this
    // for each running transfer, so progress has a total once the reply's headers are in.
    void UpdateLength() {
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) ==
            CURLE_OK) {
            request->SetExpectedLength(length);
        }
    }

    // Turns curl's result into the request's. The handle must still be alive, as length and status
    // are read from it. The status stays 0 if no reply came, but a transfer that broke off after
    // its headers reports the status it had together with the failure.
    void Complete(CURLcode result) {
        UpdateLength();
        long status = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
        // Says only that the exchange went through: a 404 arrives here too, with its status.
        if (result == CURLE_OK) {
            request->Finish(status, {}, statusLine);
            return;
        }
        // curl's own message for this transfer, if it wrote one, is more exact than the general
        // text for the code.
        std::string text =
            error[0] != '\0' ? std::string(error.data()) : curl_easy_strerror(result);
        HttpFailure kind = HttpFailure::Network;
        if (IsCertificateRefusal(result)) {
            kind = HttpFailure::Certificate;
        } else if (result == CURLE_FILESIZE_EXCEEDED) {
            request->FailTooLarge();
        } else if (downgradeRefused ||
                   (result == CURLE_UNSUPPORTED_PROTOCOL && !location.empty())) {
            // Stopping a hop in OnPrerequest ends the transfer with a code that doesn't name
            // redirects, hence the flag. An unsupported protocol counts as a redirect only after a
            // Location header; otherwise the request's own address was at fault.
            kind = HttpFailure::Redirect;
            const bool weaker = (downgradeRefused || HasScheme(request->Url(), "https")) &&
                                HasScheme(location, "http");
            text = weaker ? "Refused a redirect from https to http: " + location
                          : "Refused a redirect to an unsupported address: " + location;
        } else if (result == CURLE_TOO_MANY_REDIRECTS) {
            kind = HttpFailure::Redirect;
        }
        request->Finish(status, std::move(text), {}, kind);
    }
};

HttpCurlTransport::HttpCurlTransport() : HttpCurlTransport(Options{}) {}

HttpCurlTransport::HttpCurlTransport(Options options) : options_(std::move(options)) {
    InitCurlOnce();
    // If this yields null, Start records a setup error for each request and Flush does nothing.
    multi_.reset(curl_multi_init());
}

HttpCurlTransport::~HttpCurlTransport() {
    for (auto& [request, transfer] : transfers_) {
        // Only handles that were really added are taken out of the pool.
        if (transfer->easy && transfer->setupError.empty()) {
            curl_multi_remove_handle(multi_.get(), transfer->easy.get());
        }
    }
    // Frees the handles here, while the pool they belonged to still exists.
    transfers_.clear();
}

// Never finishes the request itself. A failed setup is stored like any transfer, and the next Poll
// reports it, so the caller sees a failure arrive the same way as a reply.
void HttpCurlTransport::Start(HttpRequest& request) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = &request;
    if (!multi_) {
        transfer->setupError = "Could not create the transfer pool";
    } else if (transfer->Configure(options_)) {
        const CURLMcode added = curl_multi_add_handle(multi_.get(), transfer->easy.get());
        if (added != CURLM_OK) transfer->setupError = curl_multi_strerror(added);
    }
    transfers_[&request] = std::move(transfer);
    // Tells Flush that there is something new to send this frame.
    startedSincePoll_ = true;
}

// A request that is not in the map, such as one already reported, is ignored. The handle leaves
// the pool before the erase frees it.
void HttpCurlTransport::Cancel(HttpRequest& request) {
    auto it = transfers_.find(&request);
    if (it == transfers_.end()) return;
    if (it->second->setupError.empty()) {
        curl_multi_remove_handle(multi_.get(), it->second->easy.get());
    }
    transfers_.erase(it);
}

void HttpCurlTransport::Poll(std::vector<HttpRequest*>& finished) {
    if (transfers_.empty()) return;
    // Setup failures go first and leave the map, so every transfer that remains below has a handle
    // in the pool.
    for (auto it = transfers_.begin(); it != transfers_.end();) {
        Transfer& t = *it->second;
        if (t.setupError.empty()) {
            ++it;
            continue;
        }
        t.request->Finish(0, t.setupError, {}, HttpFailure::Invalid);
        finished.push_back(t.request);
        it = transfers_.erase(it);
    }
    int running = 0;
    curl_multi_perform(multi_.get(), &running);
    // The call above has also begun whatever Start added, which leaves Flush nothing to do until
    // the next Start.
    startedSincePoll_ = false;
    for (auto& [request, transfer] : transfers_) transfer->UpdateLength();
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_.get(), &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        // Gives back the `this` stored by Configure, which leads from curl's handle to the
        // transfer.
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        if (!t) continue;
        // Copied out of the message, which is no longer valid once its handle leaves the pool.
        const CURLcode result = msg->data.result;
        t->Complete(result);
        finished.push_back(t->request);
        // Complete has read what it needs from the handle by now; it leaves the pool first, and
        // the erase then frees it.
        curl_multi_remove_handle(multi_.get(), t->easy.get());
        transfers_.erase(t->request);
    }
}

// One push for transfers started since the last poll. A transfer that ends during it is not lost:
// curl keeps its message until Poll reads it.
void HttpCurlTransport::Flush() {
    if (!startedSincePoll_ || !multi_) return;
    startedSincePoll_ = false;
    int running = 0;
    curl_multi_perform(multi_.get(), &running);
}

void HttpCurlTransport::Fetch(HttpRequest& request, double timeoutSeconds) {
    Transfer t;
    t.request = &request;
    if (!t.Configure(options_)) {
        request.Finish(0, t.setupError, {}, HttpFailure::Invalid);
        return;
    }
    // At least 1 ms, because curl takes 0 as no limit: 0.0004 s rounds to 0 and becomes 1, while
    // 5.0 s gives 5000.
    const long timeoutMs = std::max(1L, std::lround(timeoutSeconds * 1000.0));
    // Replaces the deadline set by Configure with the caller's.
    curl_easy_setopt(t.easy.get(), CURLOPT_TIMEOUT_MS, timeoutMs);
    // Connecting may use the whole of a short timeout, but no more than the usual connect limit of
    // a long one.
    curl_easy_setopt(t.easy.get(), CURLOPT_CONNECTTIMEOUT_MS,
                     std::min(timeoutMs, ConnectTimeoutSeconds * 1000L));
    t.Complete(curl_easy_perform(t.easy.get()));
}

}  // namespace Platform
