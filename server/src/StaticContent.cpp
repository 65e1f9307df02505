/*
 * Answers a request with a file's bytes after three tests: the path's spelling, its top folder,
 * and where the file really lies once links are resolved. The root is resolved once, at
 * construction, and Serve compares against it. Serve leaves the response untouched whenever it
 * returns false.
 */
#include "StaticContent.h"

#include <fstream>
#include <iterator>

#include "HttpServer.h"

namespace {

constexpr std::size_t MaxSegment = 128;
constexpr std::size_t MaxSegments = 4;

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// Only the folders the game downloads from; catalogue.json beside them holds every answer.
constexpr std::string_view PublishedFolders[] = {"packs", "images", "package_images", "thumbnails",
                                                 "qotd"};

bool IsPublished(std::string_view relative) {
    const auto folder = relative.substr(0, relative.find('/'));
    // Without a slash the folder is the whole path, so "packs" alone or a file directly under the
    // root is refused.
    if (folder.size() == relative.size()) return false;
    for (auto published : PublishedFolders) {
        if (folder == published) return true;
    }
    return false;
}

// Compares whole path components, so /srv/content2/a is not inside /srv/content although the text
// begins alike. Both paths must already be canonical. The root itself does not count as inside.
bool IsInside(const std::filesystem::path& root, const std::filesystem::path& file) {
    auto r = root.begin();
    auto f = file.begin();
    for (; r != root.end(); ++r, ++f) {
        if (f == file.end() || *r != *f) return false;
    }
    return f != file.end();
}

}  // namespace

StaticContent::StaticContent(const std::filesystem::path& root) {
    std::error_code ec;
    // The directory need not exist yet. If resolving fails, root_ stays empty and Serve refuses
    // each request.
    root_ = std::filesystem::weakly_canonical(std::filesystem::absolute(root, ec), ec);
}

bool StaticContent::IsSafeRelative(std::string_view relative) {
    std::size_t segments = 0;
    std::size_t start = 0;
    // The bound is <= so that a trailing slash yields an empty last segment: "packs/" is refused,
    // as is an empty path.
    while (start <= relative.size()) {
        auto end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const auto segment = relative.substr(start, end - start);
        // No empty, hidden or parent segments; only a small set of name characters.
        if (segment.empty() || segment.size() > MaxSegment || segment.front() == '.') return false;
        for (char c : segment) {
            if (!IsNameChar(c)) return false;
        }
        if (++segments > MaxSegments) return false;
        start = end + 1;
    }
    return segments > 0;
}

// Goes by the text after the last dot and is case-sensitive: "a.PNG" gets the general binary type.
std::string StaticContent::ContentType(std::string_view name) {
    const auto dot = name.rfind('.');
    const auto ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "png") return "image/png";
    if (ext == "zip") return "application/zip";
    if (ext == "json") return "application/json";
    if (ext == "html") return "text/html; charset=utf-8";
    if (ext == "txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

bool StaticContent::Serve(std::string_view relative, HttpResponse& response) const {
    if (root_.empty() || !IsSafeRelative(relative) || !IsPublished(relative)) return false;
    std::error_code ec;
    // Resolves symbolic links and fails for a missing file, so the containment test below judges
    // the real location.
    const auto file = std::filesystem::canonical(root_ / std::filesystem::path(relative), ec);
    if (ec || !IsInside(root_, file) || !std::filesystem::is_regular_file(file, ec)) return false;

    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Tells a read error from the normal end of the file, so a partly read file is not sent as
    // complete.
    if (in.bad()) return false;
    response.Set(200, std::move(bytes), ContentType(relative));
    // Clients and shared caches may keep the file for an hour, so a replacement under the same
    // name can take that long to show.
    response.headers.emplace_back("Cache-Control", "public, max-age=3600");
    return true;
}
