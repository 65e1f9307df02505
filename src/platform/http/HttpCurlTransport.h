#pragma once
// The real transport: libcurl's multi interface, driven by HttpClient's once-per-frame poll
// (curl_multi_perform and curl_multi_info_read, never a wait), and a curl easy handle for the
// blocking fetch. TLS peers and host names are always verified; only http and https are spoken,
// redirects included, and a redirect never leads to a weaker scheme: a request that started on
// https, or reached https on the way, is not followed to http (it fails as Redirect before any
// byte of it is sent in the clear). A certificate that cannot be verified fails as Certificate,
// so the game can tell it from being offline. The body is capped at the request's MaxBytes,
// both as announced (Content-Length) and as received.
//
// Limits: 15 s to connect, and a transfer that receives nothing at all for 60 s is ended as dead.
// An exchange held in memory (API replies, pages, pictures) has 60 s in all, so a server that
// sends a byte now and then cannot hold the game waiting for ever; it then fails as a Network
// failure. A download to a file has no overall limit (a large pack may take as long as it needs;
// the game watches for stalls itself), but one that averages under 512 bytes a second for a
// minute is ended too. The blocking fetch has an overall limit, its caller's timeout.
#include <curl/curl.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/http/HttpTransport.h"

namespace Platform {

class HttpCurlTransport : public HttpTransport {
  public:
    static constexpr long ConnectTimeoutSeconds = 15;
    static constexpr long DeadTransferSeconds = 60;
    static constexpr long MaxRedirects = 8;
    static constexpr long ExchangeDeadlineSeconds = 60;
    static constexpr long SlowDownloadBytesPerSecond = 512;

    struct Options {
        // A PEM file of the certificate authorities to trust instead of the system's; empty: the
        // system's (a deployment with its own authority, and tests).
        std::string caBundle;
        // The whole of an exchange held in memory, in milliseconds (tests shorten it).
        long exchangeDeadlineMs = ExchangeDeadlineSeconds * 1000;
    };

    HttpCurlTransport();
    explicit HttpCurlTransport(Options options);
    ~HttpCurlTransport() override;
    HttpCurlTransport(const HttpCurlTransport&) = delete;
    HttpCurlTransport& operator=(const HttpCurlTransport&) = delete;

    void Start(HttpRequest& request) override;
    void Cancel(HttpRequest& request) override;
    void Poll(std::vector<HttpRequest*>& finished) override;
    void Flush() override;
    void Fetch(HttpRequest& request, double timeoutSeconds) override;

    struct Transfer;

  private:
    struct MultiDeleter {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };
    Options options_;
    std::unique_ptr<CURLM, MultiDeleter> multi_;
    std::unordered_map<const HttpRequest*, std::unique_ptr<Transfer>> transfers_;
    bool startedSincePoll_ = false;
};

}  // namespace Platform
