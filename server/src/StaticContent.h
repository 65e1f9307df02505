#pragma once

#include <filesystem>
#include <string>
#include <string_view>

struct HttpResponse;

// Serves the published folders of the content directory (archives, pictures) read-only. A request
// path is accepted only as plain name segments, and the resolved file must still lie inside the
// directory, so neither "..", odd encodings nor a symbolic link can reach anything outside it.
class StaticContent {
  public:
    explicit StaticContent(const std::filesystem::path& root);

    // False when the path is refused or names no regular file.
    bool Serve(std::string_view relative, HttpResponse& response) const;

    static bool IsSafeRelative(std::string_view relative);
    static std::string ContentType(std::string_view name);

  private:
    std::filesystem::path root_;
};
