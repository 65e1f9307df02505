#pragma once
// How the identity pages slow guessers, on the counts every server on the store shares
// (AttemptThrottle): failed sign-ins per account and address pair, with a higher bound per
// account, and sign-ups per address. Each call runs in the caller's write transaction and throws
// AccessRefused (429, with the seconds to wait) for an attempt that must wait.
#include <cstdint>
#include <string>

class Database;

class SignInThrottle {
  public:
    // Failed sign-ins of one account from one address before they are slowed (one household,
    // one mistyping). A stranger who knows the address slows only the pair it tries from.
    static constexpr int FreePairFailures = 3;
    // Failed sign-ins of one account from every address together before all of its sign-ins
    // are slowed: a bound for guessers spread over many addresses, far above what one stranger
    // reaches in an hour once the pair is slowed (about 25).
    static constexpr int FreeAccountFailures = 50;
    // Sign-ups from one address within an hour before they are slowed.
    static constexpr int FreeAddressSignUps = 10;

    // A sign-up from address is counted, or refused.
    static void ReserveSignUp(Database& db, const std::string& address, std::int64_t now);
    // A sign-in to email from address is counted as failed until SignedIn takes it back, or
    // refused.
    static void ReserveSignIn(Database& db, const std::string& email, const std::string& address,
                              std::int64_t now);
    // The sign-in went right: the pair's count ends, and the account's gives its one attempt back.
    static void SignedIn(Database& db, const std::string& email, const std::string& address);
};
