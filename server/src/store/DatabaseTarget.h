#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// What --db names: a SQLite file, or a PostgreSQL server by its connection URL.
namespace DatabaseTarget {

// postgresql://... or postgres://...
bool IsPostgres(std::string_view target);

// The target as it may be logged: a password in the URL, before the host or as a password=
// parameter, is replaced by ***. A file path is returned as it is.
std::string Redacted(std::string_view target);

// Where the server keeps its own files (the identity signing key) by default: beside a SQLite
// file, or var/ for a PostgreSQL server.
std::filesystem::path DefaultDataDir(std::string_view target);

}  // namespace DatabaseTarget
