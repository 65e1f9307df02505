/*
 * Creates a uniquely named directory under the system's temporary path and removes the whole tree
 * on destruction.
 */
#include "TempDir.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

TempDir::TempDir() {
    // mkdtemp overwrites the X's in place, so this must be a writable string.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "marlowen-server-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}
