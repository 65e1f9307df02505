#pragma once

#include <filesystem>
#include <string>

// The store of one test. The server tests run twice: on SQLite, where this is a file in the
// test's own directory, and on PostgreSQL (MARLOWEN_TEST_PGHOST names the socket directory of the
// private cluster ctest starts), where it is a database of its own, created here and dropped
// when the test is done, so tests running side by side never share a row.
class TestDatabase {
  public:
    explicit TestDatabase(const std::filesystem::path& dir, const std::string& file = "server.db");
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // What --db takes: the file's path or the database's postgresql:// URL.
    const std::string& Target() const { return target_; }

    // True when this run of the tests is the PostgreSQL one.
    static bool OnPostgres();

    // Makes the store unreachable for a server using it, and reachable again: a SQLite file
    // moved away and back; a PostgreSQL database closed to connections (its open ones ended)
    // and opened again.
    void TakeDown();
    void BringBack();

  private:
    std::string name_;  // the PostgreSQL database, empty on SQLite
    std::string target_;
};
