#pragma once
// The game's HTTP client. Requests run in the background of the frame loop: the client polls its
// transport once per frame, in step 3 (a hook it installs in the current loop), never blocking the
// frame, and completes the finished requests there, so a routine waiting for one resumes in that
// same step. Requests started during a frame are sent at its end (a second, non-blocking hook), so
// a quick reply is complete by the next frame.
//
//   auto req = HttpClient::Post(url, HttpForm().AddField("user_id", id));
//   co_await WaitFor(*req);
//   if (!req->Succeeded()) Log::Error(req->Error());
//
// or `req->OnComplete([](HttpRequest& r) { ... })`. The client keeps every request alive while it
// is in flight, so a caller may drop its pointer and rely on the completion alone.
// "file://" addresses are read from disk by the client itself, whatever the transport, and
// complete on the next frame like a transfer. Main thread only; a frame loop must be current.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/HttpForm.h"
#include "platform/HttpRequest.h"
#include "platform/HttpTransport.h"

namespace Platform {

class HttpClient {
  public:
    using Request = std::shared_ptr<HttpRequest>;

    static constexpr std::string_view UserAgent = "Marlowen/0.1";
    static constexpr double DefaultSyncTimeoutSeconds = 5.0;

    // A GET with no body and no extra headers.
    static Request Get(std::string url);
    // The form's fields URL-encoded, with Content-Type application/x-www-form-urlencoded.
    static Request Post(std::string url, const HttpForm& form);
    // The body as given, with exactly one extra header (e.g. Content-Type: application/json).
    static Request PostRaw(std::string url, std::string body, std::string headerName,
                           std::string headerValue);
    // Starts a request built by hand; returns it.
    static Request Send(Request request);

    // Blocks the caller (and so the frame) until the reply arrives or `timeoutSeconds` pass;
    // the result is done when this returns. For the one synchronous lookup of the game.
    static Request GetSync(std::string url, double timeoutSeconds = DefaultSyncTimeoutSeconds);

    // "file://" followed by the absolute path, percent-encoded where needed.
    static std::string FileUrl(const std::filesystem::path& path);

    // Replaces the transport (nullptr: back to libcurl). Requests in flight are disposed first.
    static void SetTransport(std::shared_ptr<HttpTransport> transport);
    static HttpTransport& Transport();

    static std::size_t InFlight();
    static void DisposeAll();
    // One poll of the transport and completion of what ended; run by the loop hook each frame.
    static void Poll();

  private:
    friend class HttpRequest;
    static void Dispose(HttpRequest& request);
};

}  // namespace Platform
