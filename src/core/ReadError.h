#pragma once
// A reply or file that breaks the reading rules: a missing key, a null, an array where a value was
// expected, an int that is not a decimal 32-bit integer. Thrown so that nothing after the fault
// runs; the handler's boundary (RunReader) logs it.
#include <stdexcept>
#include <string>

namespace QuizCore {

class ReadError : public std::runtime_error {
  public:
    explicit ReadError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace QuizCore
