#pragma once
// The key-value preference store of ints and strings, kept in SQLite (WAL, synchronous FULL) in
// the data directory so that a value once written survives the process being killed at any moment.
#include <string>

namespace Platform {

class Prefs {
  public:
    // Opens (creating) the store at path; closes any store already open. A file there that is no
    // sound database is moved aside to <path>.broken and a fresh store opened in its place.
    static bool Open(const std::string& path);
    static void Close();
    static bool IsOpen();

    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
};

}  // namespace Platform
