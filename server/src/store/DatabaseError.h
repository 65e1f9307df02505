#pragma once

#include <stdexcept>
#include <string>

// A fault of the store itself (busy, full disk, corrupt file): the request may succeed when sent
// again, so it is answered with a server error status rather than a refusal.
class DatabaseError : public std::runtime_error {
  public:
    DatabaseError(const std::string& message, int code)
        : std::runtime_error(message), code_(code) {}

    int Code() const { return code_; }

  private:
    int code_;
};
