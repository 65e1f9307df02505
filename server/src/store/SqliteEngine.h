#pragma once

#include <filesystem>
#include <memory>

class Connection;

// A SQLite file in WAL mode, opened without SQLite's own mutex: a connection is used by one thread
// at a time (the ConnectionPool hands it out).
namespace SqliteEngine {

std::unique_ptr<Connection> Open(const std::filesystem::path& path);

}  // namespace SqliteEngine
