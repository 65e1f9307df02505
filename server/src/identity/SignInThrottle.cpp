/*
 * Turns sign-ups and sign-ins into limits for AttemptThrottle, and the wait it answers into a
 * refusal. ReserveSignIn counts an attempt before its outcome is known, and SignedIn hands the
 * same two limits back after a success, so both build them with SignInLimits. A sign-up has no
 * such step back.
 */
#include "identity/SignInThrottle.h"

#include <vector>

#include "http/AccessRefused.h"
#include "identity/AttemptThrottle.h"

namespace {

// The pair first: a good sign-in ends its count, and takes its one attempt back from the
// account's.
std::vector<AttemptThrottle::Limit> SignInLimits(const std::string& email,
                                                 const std::string& address) {
    return {{"pair:" + email + " " + address, SignInThrottle::FreePairFailures},
            {"account:" + email, SignInThrottle::FreeAccountFailures}};
}

void Reserve(Database& db, const std::vector<AttemptThrottle::Limit>& limits, std::int64_t now,
             const char* what) {
    const std::int64_t wait = AttemptThrottle::Reserve(db, limits, now);
    // Zero or less lets the attempt go on; a wait of 30 throws "too many failed sign-ins; try
    // again in 30 s".
    if (wait > 0) {
        throw AccessRefused(
            std::string("too many ") + what + "; try again in " + std::to_string(wait) + " s",
            AccessRefused::TooMany, wait);
    }
}

}  // namespace

void SignInThrottle::ReserveSignUp(Database& db, const std::string& address, std::int64_t now) {
    Reserve(db, {{"sign-up:" + address, FreeAddressSignUps}}, now, "sign-ups");
}

void SignInThrottle::ReserveSignIn(Database& db, const std::string& email,
                                   const std::string& address, std::int64_t now) {
    Reserve(db, SignInLimits(email, address), now, "failed sign-ins");
}

void SignInThrottle::SignedIn(Database& db, const std::string& email, const std::string& address) {
    AttemptThrottle::Forgive(db, SignInLimits(email, address));
}
