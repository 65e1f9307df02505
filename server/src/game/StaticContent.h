#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct HttpRequest;
struct HttpResponse;

// Serves the published folders of the content directory (archives, pictures) read-only. A request
// path is accepted only as plain name segments, and the resolved file must still lie inside the
// directory, so neither "..", odd encodings nor a symbolic link can reach anything outside it.
// A file is sent from its descriptor, never read into memory, with the validators a cache or a
// resumed download needs: ETag and Last-Modified, answered with 304 when the client's copy is
// current, and one byte range of it (206) when asked.
class StaticContent {
  public:
    explicit StaticContent(const std::filesystem::path& root);
    ~StaticContent();
    StaticContent(const StaticContent&) = delete;
    StaticContent& operator=(const StaticContent&) = delete;

    // False when the path is refused or names no regular file.
    bool Serve(std::string_view relative, const HttpRequest& request, HttpResponse& response) const;

    // The one range of "bytes=..." within a file of size bytes, as [first, last]; false for a
    // header that is not one range of bytes (the whole file is sent then). satisfiable is false
    // for a range wholly past the end (416).
    static bool ParseRange(std::string_view header, std::uint64_t size, std::uint64_t& first,
                           std::uint64_t& last, bool& satisfiable);
    // An HTTP date (RFC 9110's IMF-fixdate) and back; -1 for text that is none.
    static std::string HttpDate(std::int64_t seconds);
    static std::int64_t ParseHttpDate(std::string_view text);

    static bool IsSafeRelative(std::string_view relative);
    static std::string ContentType(std::string_view name);

  private:
    // The file's descriptor, or -1: opened beneath the root in one call where the kernel can
    // (openat2), else by its resolved path checked to lie inside the root.
    int Open(std::string_view relative) const;

    std::filesystem::path root_;
    int rootFd_ = -1;
};
