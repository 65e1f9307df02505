#pragma once
// The real transport: libcurl's multi interface, driven by HttpClient's once-per-frame poll
// (curl_multi_perform and curl_multi_info_read, never a wait), and a curl easy handle for the
// blocking fetch. TLS peers and host names are always verified; only http and https are spoken,
// redirects included.
//
// Limits: 15 s to connect, no overall time limit (a large download may take as long as it needs;
// the game watches for stalls itself), but a transfer that receives nothing at all for 60 s is
// ended as dead. The blocking fetch has an overall limit, its caller's timeout.
#include <curl/curl.h>

#include <memory>
#include <unordered_map>

#include "platform/HttpTransport.h"

namespace Platform {

class HttpCurlTransport : public HttpTransport {
  public:
    static constexpr long ConnectTimeoutSeconds = 15;
    static constexpr long DeadTransferSeconds = 60;
    static constexpr long MaxRedirects = 8;

    HttpCurlTransport();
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
    std::unique_ptr<CURLM, MultiDeleter> multi_;
    std::unordered_map<const HttpRequest*, std::unique_ptr<Transfer>> transfers_;
    bool startedSincePoll_ = false;
};

}  // namespace Platform
