#pragma once
// A JSON file that could not be written or deleted, or a name that would put it outside the data
// directory. Thrown so that the operation that asked for the write stops there; the handler's
// boundary (RunReader) logs it.
#include <stdexcept>
#include <string>

namespace QuizCore {

class WriteError : public std::runtime_error {
  public:
    explicit WriteError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace QuizCore
