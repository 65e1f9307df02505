/*
 * Tells a PostgreSQL URL from a SQLite path by its scheme prefix alone. Redacted then masks a copy
 * in two passes, first the user part, then the query parameters.
 */
#include "store/DatabaseTarget.h"

bool DatabaseTarget::IsPostgres(std::string_view target) {
    return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

std::string DatabaseTarget::Redacted(std::string_view target) {
    std::string text(target);
    if (!IsPostgres(text)) return text;
    const std::size_t authority = text.find("://") + 3;
    const std::size_t authorityEnd = text.find_first_of("/?", authority);
    // The last @ of the authority ends the user part; a password in it may itself hold an @.
    const std::size_t at =
        text.rfind('@', authorityEnd == std::string::npos ? text.size() - 1 : authorityEnd - 1);
    if (at != std::string::npos && at >= authority) {
        const std::size_t colon = text.find(':', authority);
        // A colon after the @ belongs to the host and port, so a user without a password stays as
        // it is.
        if (colon != std::string::npos && colon < at)
            text.replace(colon + 1, at - colon - 1, "***");
    }
    const std::size_t query = text.find('?');
    if (query == std::string::npos) return text;
    for (std::size_t at = query; at != std::string::npos && at < text.size();) {
        const std::size_t start = at + 1;
        const std::size_t end = text.find('&', start);
        const std::size_t length = (end == std::string::npos ? text.size() : end) - start;
        if (text.compare(start, 9, "password=") == 0 && length >= 9) {
            text.replace(start + 9, length - 9, "***");
        }
        // Searched again from start, because the replacement may have moved the next & away from
        // end.
        at = text.find('&', start);
    }
    return text;
}

std::filesystem::path DatabaseTarget::DefaultDataDir(std::string_view target) {
    if (IsPostgres(target)) return "var";
    const std::filesystem::path path(target);
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}
