/*
 * Answers a request for a published content file with the status, headers and byte span that the
 * client's own validators call for. Serve checks the name and its folder, opens the file once and
 * takes size and time from that descriptor, which also give the ETag. The conditional headers are
 * weighed before the range, so a client with a current copy gets 304 even when it asked for a
 * range. On success with a body the descriptor moves into the response's FileBody; on the other
 * ways out it is closed here.
 */
#include "game/StaticContent.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "http/HttpServer.h"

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

// The first folder decides. A name without a slash is refused, because the folder is then the
// whole name: "catalogue.json" fails here, while "packs/a.zip" goes on to the list.
bool IsPublished(std::string_view relative) {
    const auto folder = relative.substr(0, relative.find('/'));
    if (folder.size() == relative.size()) return false;
    for (auto published : PublishedFolders) {
        if (folder == published) return true;
    }
    return false;
}

// Compares whole components, so /srv/content2/a is not inside /srv/content, as a comparison of
// characters would have it. The root itself does not count as inside.
bool IsInside(const std::filesystem::path& root, const std::filesystem::path& file) {
    auto r = root.begin();
    auto f = file.begin();
    for (; r != root.end(); ++r, ++f) {
        if (f == file.end() || *r != *f) return false;
    }
    return f != file.end();
}

}  // namespace

// Errors go to ec instead of being thrown. An empty root_ makes Serve refuse every request, and a
// directory that cannot be opened leaves rootFd_ at -1, so that Open works by path.
StaticContent::StaticContent(const std::filesystem::path& root) {
    std::error_code ec;
    root_ = std::filesystem::weakly_canonical(std::filesystem::absolute(root, ec), ec);
    if (!root_.empty()) rootFd_ = ::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

StaticContent::~StaticContent() {
    if (rootFd_ >= 0) ::close(rootFd_);
}

// The descriptor handed back is the caller's to close.
int StaticContent::Open(std::string_view relative) const {
    const std::string name(relative);
    if (rootFd_ >= 0) {
        // Beneath the root: no absolute link, no ".." and no link out of it is followed, checked
        // by the kernel as it resolves, so nothing can swap a component meanwhile.
        open_how how{};
        how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, rootFd_, name.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        // Only a kernel without openat2 leads on to the path check. Any other error, such as EXDEV
        // for a link that leaves the root, is final.
        if (errno != ENOSYS) return -1;
    }
    std::error_code ec;
    const auto file = std::filesystem::canonical(root_ / std::filesystem::path(name), ec);
    if (ec || !IsInside(root_, file)) return -1;
    // A canonical path does not end in a link, so one met here was put there after the check, and
    // O_NOFOLLOW makes the open fail.
    return ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
}

bool StaticContent::IsSafeRelative(std::string_view relative) {
    std::size_t segments = 0;
    std::size_t start = 0;
    // The <= gives a trailing slash its empty last segment: for "packs/" start is 6 and so is the
    // size, one more turn is made and the name is refused. An empty name fails the same way.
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

// Goes by the text after the last dot, letter case included: "a.jpg" is a picture, "a.JPG" plain
// bytes.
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

namespace {

// Fixed English names, as HTTP dates need them whatever the locale; indexed by tm_wday and tm_mon.
constexpr const char* Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The whole text must be digits: a sign, a space, trailing letters or a value past 64 bits all
// fail.
bool ReadNumber(std::string_view text, std::uint64_t& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Whether an If-None-Match list names this entity tag (weak comparison, as for GET).
bool MatchesTag(std::string_view list, const std::string& tag) {
    std::size_t at = 0;
    while (at < list.size()) {
        auto end = list.find(',', at);
        if (end == std::string_view::npos) end = list.size();
        auto item = list.substr(at, end - at);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        // Without its weak mark, W/"3e8-ff" matches the tag "3e8-ff".
        if (item.rfind("W/", 0) == 0) item.remove_prefix(2);
        if (item == "*" || item == tag) return true;
        at = end + 1;
    }
    return false;
}

}  // namespace

// Zero gives "Thu, 01 Jan 1970 00:00:00 GMT". gmtime_r fills this call's own tm, so threads do not
// share a buffer.
std::string StaticContent::HttpDate(std::int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", Days[utc.tm_wday],
                  utc.tm_mday, Months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    return text;
}

std::int64_t StaticContent::ParseHttpDate(std::string_view text) {
    // "Sun, 06 Nov 1994 08:49:37 GMT": the one form servers send, and clients send back.
    if (text.size() != 29 || text.substr(3, 2) != ", " || text.substr(25) != " GMT") return -1;
    std::tm utc{};
    int month = -1;
    for (int i = 0; i < 12; ++i) {
        if (text.substr(8, 3) == Months[i]) month = i;
    }
    std::uint64_t day = 0, year = 0, hour = 0, minute = 0, second = 0;
    // The length test above makes these fixed positions valid to read. The weekday is not compared
    // with the date; second 60 allows for a leap second; years from 1970 on keep results from
    // being negative, so -1 stays free to mean no date.
    if (month < 0 || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' || text[19] != ':' ||
        text[22] != ':' || !ReadNumber(text.substr(5, 2), day) ||
        !ReadNumber(text.substr(12, 4), year) || !ReadNumber(text.substr(17, 2), hour) ||
        !ReadNumber(text.substr(20, 2), minute) || !ReadNumber(text.substr(23, 2), second) ||
        day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 || year < 1970) {
        return -1;
    }
    utc.tm_mday = static_cast<int>(day);
    utc.tm_mon = month;
    utc.tm_year = static_cast<int>(year) - 1900;
    utc.tm_hour = static_cast<int>(hour);
    utc.tm_min = static_cast<int>(minute);
    utc.tm_sec = static_cast<int>(second);
    // timegm reads the fields as UTC, where mktime would apply the machine's zone. It also carries
    // over: 31 Apr becomes 1 May.
    return static_cast<std::int64_t>(timegm(&utc));
}

// For a file of 1000 bytes, "bytes=0-99" gives 0 and 99, "bytes=500-" gives 500 and 999,
// "bytes=-100" gives 900 and 999, and "bytes=1000-" cannot be satisfied. first and last are set
// only for a range that can be.
bool StaticContent::ParseRange(std::string_view header, std::uint64_t size, std::uint64_t& first,
                               std::uint64_t& last, bool& satisfiable) {
    satisfiable = true;
    if (header.rfind("bytes=", 0) != 0) return false;
    header.remove_prefix(6);
    // Several ranges would need a multipart reply; the whole file answers them as well.
    if (header.find(',') != std::string_view::npos) return false;
    const auto dash = header.find('-');
    if (dash == std::string_view::npos) return false;
    const auto from = header.substr(0, dash);
    const auto to = header.substr(dash + 1);
    std::uint64_t a = 0, b = 0;
    if (from.empty()) {
        // The last b bytes.
        if (!ReadNumber(to, b)) return false;
        // An empty file has no last byte, and size - 1 below would wrap round.
        if (b == 0 || size == 0) {
            satisfiable = false;
            return true;
        }
        first = b >= size ? 0 : size - b;
        last = size - 1;
        return true;
    }
    if (!ReadNumber(from, a)) return false;
    if (to.empty()) {
        b = UINT64_MAX;
    } else if (!ReadNumber(to, b) || b < a) {
        // A backward range such as 9-5 is malformed, so it is ignored and not answered with 416.
        return false;
    }
    // Also catches size 0, so size - 1 below cannot wrap.
    if (a >= size) {
        satisfiable = false;
        return true;
    }
    first = a;
    last = std::min(b, size - 1);
    return true;
}

// response is left as it was when the answer is false, since it is reset only once the file has
// been opened and checked.
bool StaticContent::Serve(std::string_view relative, const HttpRequest& request,
                          HttpResponse& response) const {
    if (root_.empty() || !IsSafeRelative(relative) || !IsPublished(relative)) return false;
    // What is sent is what was checked: the descriptor opened, then its own status read.
    const int fd = Open(relative);
    if (fd < 0) return false;
    // Owns the descriptor from here, so each return before a Release closes it.
    FileBody body(fd, 0, 0);
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const std::int64_t modified = status.st_mtim.tv_sec;
    char tag[64];
    // Time and size in hexadecimal: modified at 1000 with 255 bytes gives "3e8-ff", quotes
    // included.
    std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", static_cast<unsigned long long>(modified),
                  static_cast<unsigned long long>(size));
    const std::string etag = tag;

    response = HttpResponse{};
    response.contentType = ContentType(relative);
    response.headers = {{"Cache-Control", "public, max-age=3600"},
                        {"ETag", etag},
                        {"Last-Modified", HttpDate(modified)},
                        {"Accept-Ranges", "bytes"}};

    // If-None-Match decides alone when present; If-Modified-Since only without it.
    bool current = false;
    if (const auto* match = request.Header("if-none-match")) {
        current = MatchesTag(*match, etag);
    } else if (const auto* since = request.Header("if-modified-since")) {
        const auto date = ParseHttpDate(*since);
        // A date that cannot be read is -1 and counts as no condition, so the file is sent.
        current = date >= 0 && modified <= date;
    }
    if (current) {
        response.status = 304;
        return true;
    }

    std::uint64_t first = 0;
    std::uint64_t last = size == 0 ? 0 : size - 1;
    bool ranged = false;
    const auto* range = request.Header("range");
    // A range is only of the copy the client holds: If-Range names it by tag or date.
    if (range) {
        if (const auto* ifRange = request.Header("if-range")) {
            // A leading quote marks a tag. A weak one starts with W, is read as a date, fails, and
            // gets the whole file. A date must equal the file's time exactly; a later one does not
            // do.
            const bool same =
                !ifRange->empty() && ifRange->front() == '"'
                    ? *ifRange == etag
                    : ParseHttpDate(*ifRange) >= 0 && ParseHttpDate(*ifRange) == modified;
            // Sending the whole file keeps the client from joining pieces of two different copies.
            if (!same) range = nullptr;
        }
    }
    if (range) {
        bool satisfiable = true;
        if (ParseRange(*range, size, first, last, satisfiable)) {
            if (!satisfiable) {
                response.Set(416, "", response.contentType);
                response.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
                return true;
            }
            ranged = true;
        }
    }
    if (ranged) {
        response.status = 206;
        response.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                           std::to_string(last) + "/" +
                                                           std::to_string(size));
        // Both ends are included, so 0-99 is 100 bytes.
        response.file = FileBody(body.Release(), first, last - first + 1);
    } else {
        response.status = 200;
        response.file = FileBody(body.Release(), 0, size);
    }
    return true;
}
