#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

class CoinLedger;
class Database;
class PackLists;
class RequestInput;
class ServerDay;

// Users: a device registers as a guest; a social login ties a guest to an account (or merges it
// into an account that already exists), after which that device registers as a fresh guest.
// Coins and score are kept per user as the game last posted them, the coins within the bound of
// the user's CoinLedger.
class IdentityProvider;

class Accounts {
  public:
    static constexpr std::int64_t StartingCoins = 100;

    Accounts(const PackLists& lists, const ServerDay& day, const CoinLedger& ledger);

    // Registrations from one address within an hour that may take a credential for a user that
    // has none (an older install) before they are slowed.
    static constexpr int FreeAddressClaims = 10;

    // The reply carries a new device credential (DeviceCredentials::ReplyKey) whenever the
    // device did not show one of the user it gets.
    nlohmann::ordered_json Register(const RequestInput& input, const std::string& peerAddress,
                                    std::string_view authorization, Database& db) const;
    // Refuses, before it changes anything, an id_token that `identity` does not accept for the
    // social_id sent, or one that has served a social login already. The reply carries the
    // account's credential when the device moves to another user (a merge, or a second account).
    nlohmann::ordered_json SocialLogin(const RequestInput& input, Database& db,
                                       const IdentityProvider& identity) const;
    nlohmann::ordered_json UpdateRewardPoints(const RequestInput& input, Database& db) const;

    // Refuses an id that names no user, or a guest that has been merged into an account.
    static void RequireUser(Database& db, std::int64_t userId);
    // RequireUser for a request that writes the user's rows: it also holds the user's row until
    // the transaction ends, so two servers on one store take a user's writes one after the
    // other (a merge never misses an answer stored meanwhile, a balance is read and written
    // whole).
    static void LockUser(Database& db, std::int64_t userId);

  private:
    nlohmann::ordered_json UserObject(Database& db, std::int64_t userId, bool withPacks) const;
    void MergeGuest(Database& db, std::int64_t guestId, std::int64_t accountId) const;

    const PackLists& lists_;
    const ServerDay& day_;
    const CoinLedger& ledger_;
};
