#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// A request refused with an HTTP status of its own rather than for what its fields hold: a
// user_id without that user's credential (403), a caller that must wait (429, or 503 while the
// password hashes are all taken, with the seconds to wait), a wrong password or an ended sign-in
// (401), an e-mail address already taken (409). It becomes the reply form of a refusal
// (ResultCode 0, Message what()) with that status, so the game keeps what it sent as it does
// after any failed transfer, and the request's transaction is rolled back.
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
