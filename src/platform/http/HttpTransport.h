#pragma once
// What carries HttpClient's requests: libcurl (HttpCurlTransport) in the game, a script
// (HttpScriptedTransport) in unit tests. Called on the frame loop's thread only.
#include <vector>

#include "platform/http/HttpRequest.h"

namespace Platform {

class HttpTransport {
  public:
    virtual ~HttpTransport() = default;

    // Begins sending. The request stays alive until the transport reports it finished or it is
    // cancelled. Must not finish it inside this call: a transfer always ends in a later Poll.
    virtual void Start(HttpRequest& request) = 0;
    // Forgets a started request at once; nothing more is written into it.
    virtual void Cancel(HttpRequest& request) = 0;
    // Advances every transfer without blocking, writing arriving bytes and lengths into the
    // requests, and appends to `finished` those it ended (HttpRequest::Finish) in the order they
    // ended. Called once per frame, in step 3.
    virtual void Poll(std::vector<HttpRequest*>& finished) = 0;
    // Gets what was started since the last poll on its way (connect, send), without completing
    // anything; called at the end of each frame so that a reply can be there by the next poll.
    virtual void Flush() {}
    // Sends and blocks until the request has finished or `timeoutSeconds` have passed.
    virtual void Fetch(HttpRequest& request, double timeoutSeconds) = 0;
};

}  // namespace Platform
