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
//
// Every reply is capped (HttpRequest::MaxBytes): Get, Post and PostRaw at 8 MiB, GetPicture at
// 4 MiB, Download at 256 MiB unless told otherwise.
//
// "file://" addresses are read from disk by the client itself, whatever the transport, a few MiB
// per frame (a small file is complete on the next frame, like a transfer). Main thread only; a
// frame loop must be current.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/http/HttpForm.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpTransport.h"
#include "platform/loop/Event.h"

namespace Platform {

class HttpClient {
  public:
    using Request = std::shared_ptr<HttpRequest>;

    static constexpr std::string_view UserAgent = "Marlowen/0.1";
    static constexpr double DefaultSyncTimeoutSeconds = 5.0;
    // How much of a local file is read in one frame.
    static constexpr std::uint64_t FileBytesPerFrame = 8ull << 20;

    // A GET with no body and no extra headers.
    static Request Get(std::string url, std::uint64_t maxBytes = HttpRequest::PageLimit);
    // A GET of a picture: capped at HttpRequest::PictureLimit.
    static Request GetPicture(std::string url);
    // The form's fields URL-encoded, with Content-Type application/x-www-form-urlencoded.
    static Request Post(std::string url, const HttpForm& form);
    // The body as given, with exactly one extra header (e.g. Content-Type: application/json).
    static Request PostRaw(std::string url, std::string body, std::string headerName,
                           std::string headerValue);

    // A GET whose body goes straight into a file, never into memory:
    //  - bytes are written to `target` + ".part" as they arrive (created or emptied when the
    //    request is sent; the directory must exist); BytesReceived() and DownloadProgress() move
    //    with them, ResponseBody() stays empty;
    //  - on success (status below 400, whole body, under `maxBytes`) the part file is renamed over
    //    `target`, in the frame the last byte arrives; `target` is never seen half written, even
    //    after a crash of the game (the rename does not wait for a disk sync, so a power loss at
    //    that moment could still tear it: the caller's unpacking checks what it reads);
    //  - on any failure (network, status of 400 or more, cap passed, a write error), on Dispose()
    //    and when the request is destroyed unfinished, the part file is removed and `target` is
    //    left as it was;
    //  - a second download to the same target while one is in flight fails at once (Invalid) and
    //    leaves the first one alone.
    // The completion and waiting routines run as for any request; a "file://" address is copied
    // the same way.
    static Request Download(std::string url, std::filesystem::path target,
                            std::uint64_t maxBytes = HttpRequest::ArchiveLimit);

    // Starts a request built by hand; returns it.
    static Request Send(Request request);

    // Blocks the caller (and so the frame) until the reply arrives or `timeoutSeconds` pass;
    // the result is done when this returns. For the one synchronous lookup of the game; capped
    // like Get. Not for downloads.
    static Request GetSync(std::string url, double timeoutSeconds = DefaultSyncTimeoutSeconds);

    // "file://" followed by the absolute path, percent-encoded where needed.
    static std::string FileUrl(const std::filesystem::path& path);

    // Raised in step 3 for every request that failed (not for a disposed one), just before its
    // completion runs; listeners must not dispose it.
    static Event<const HttpRequest&> failed;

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
