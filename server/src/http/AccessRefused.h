#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// A request refused for who sent it rather than for what it holds: a user_id without that user's
// credential (403), or a caller that must wait (429, with the seconds to wait). It becomes the
// reply form of a refusal (ResultCode 0, Message what()) with that HTTP status, so the game keeps
// what it sent as it does after any failed transfer, and the request's transaction is rolled
// back.
class AccessRefused : public std::runtime_error {
  public:
    static constexpr int Forbidden = 403;
    static constexpr int TooMany = 429;

    explicit AccessRefused(const std::string& message, int status = Forbidden,
                           std::int64_t retryAfter = 0)
        : std::runtime_error(message), status_(status), retryAfter_(retryAfter) {}

    int Status() const { return status_; }
    std::int64_t RetryAfter() const { return retryAfter_; }

  private:
    int status_;
    std::int64_t retryAfter_;
};
