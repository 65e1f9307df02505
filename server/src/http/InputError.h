#pragma once

#include <stdexcept>
#include <string>

// A request the game (or anyone) sent that the server refuses: it becomes a reply with ResultCode 0
// whose Message is what(), and the request's transaction is rolled back.
class InputError : public std::runtime_error {
  public:
    explicit InputError(const std::string& message) : std::runtime_error(message) {}
};
