#include "game/Accounts.h"

#include <cstdio>
#include <limits>
#include <optional>

#include "game/CoinLedger.h"
#include "game/PackLists.h"
#include "game/ServerDay.h"
#include "http/AccessRefused.h"
#include "http/InputError.h"
#include "http/RequestInput.h"
#include "identity/AttemptThrottle.h"
#include "identity/DeviceCredentials.h"
#include "identity/IdentityProvider.h"
#include "identity/IdentityToken.h"
#include "store/Database.h"

namespace {

constexpr std::int64_t MaxInt = std::numeric_limits<std::int32_t>::max();

struct Caller {
    std::int64_t id = 0;
    bool linked = false;
    std::string identityId;
};

Caller LoadCaller(Database& db, std::int64_t userId) {
    Accounts::LockUser(db, userId);
    auto query = db.Prepare("SELECT social_id IS NOT NULL, identity_id FROM users WHERE id = ?1");
    query.Bind(1, userId);
    query.Step();
    return Caller{userId, query.Int(0) != 0, query.Text(1)};
}

std::optional<std::int64_t> AccountOf(Database& db, const std::string& socialId) {
    auto query = db.Prepare("SELECT id FROM users WHERE social_id = ?1");
    query.Bind(1, socialId);
    if (!query.Step()) return std::nullopt;
    return query.Int(0);
}

}  // namespace

Accounts::Accounts(const PackLists& lists, const ServerDay& day, const CoinLedger& ledger)
    : lists_(lists), day_(day), ledger_(ledger) {}

namespace {

void RequireFound(Query& query, std::int64_t userId) {
    if (!query.Step()) throw InputError("unknown user " + std::to_string(userId));
    if (!query.IsNull(0)) {
        throw InputError("user " + std::to_string(userId) +
                         " has been merged into an account; register again");
    }
}

}  // namespace

void Accounts::RequireUser(Database& db, std::int64_t userId) {
    auto query = db.Prepare("SELECT merged_into FROM users WHERE id = ?1");
    query.Bind(1, userId);
    RequireFound(query, userId);
}

void Accounts::LockUser(Database& db, std::int64_t userId) {
    auto query = db.Prepare("SELECT merged_into FROM users WHERE id = ?1 FOR UPDATE");
    query.Bind(1, userId);
    RequireFound(query, userId);
}

nlohmann::ordered_json Accounts::UserObject(Database& db, std::int64_t userId,
                                            bool withPacks) const {
    auto query = db.Prepare(R"sql(
        SELECT identity_id, coins, score, registered_on, username, email, profile_picture
        FROM users WHERE id = ?1)sql");
    query.Bind(1, userId);
    query.Step();
    nlohmann::ordered_json user;
    user["id"] = std::to_string(userId);
    user["name"] = query.Text(4);
    user["identity_id"] = query.Text(0);
    user["coins"] = query.Int(1);
    user["email"] = query.Text(5);
    user["first_name"] = "";
    user["last_name"] = "";
    user["username"] = query.Text(4);
    user["phone"] = "";
    user["profile_picture"] = query.Text(6);
    user["registered_date"] = query.Text(3);
    user["score"] = query.Int(2);
    if (withPacks) user["your_packages"] = lists_.YourPackages(db, userId);
    return user;
}

nlohmann::ordered_json Accounts::Register(const RequestInput& input, const std::string& peerAddress,
                                          std::string_view authorization, Database& db) const {
    const std::string identity = input.Token("identity_id", 128, false);
    const std::string token = input.Token("token", 512, true);
    const std::string deviceType = input.Token("device_type", 16, false);
    // What the game's address lookup found; kept beside the address the connection came from,
    // which is the one to trust.
    const std::string claimedIp = input.Text("ip_address", 64);

    // Two servers registering one new device at once would each find no guest and add one.
    db.Lock("device " + identity);
    std::optional<std::int64_t> found;
    bool issue = false;
    // A device that holds a credential of one of its own guests gets that guest back; when the
    // guest has been merged into an account, the device made that merge itself (a social login
    // needs the guest's credential) and lost its reply: it takes the account. A credential of an
    // account is a device that signed out: it gets a guest, as any device does.
    if (const auto owner = DeviceCredentials::Owner(db, authorization)) {
        auto query = db.Prepare(
            "SELECT identity_id, social_id IS NOT NULL, merged_into FROM users WHERE id = ?1");
        query.Bind(1, *owner);
        if (query.Step() && query.Text(0) == identity) {
            if (!query.IsNull(2)) {
                found = query.Int(2);
                issue = true;
            } else if (query.Int(1) == 0) {
                found = *owner;
            }
        }
    }
    if (!found) {
        // The device's newest user of its own. One that has no credential yet is an older
        // install's, whose identity_id is all it can show: it gets one, slowed per address so
        // that no one tries identity_ids in bulk. One that has a credential already is not the
        // caller's to take: the caller starts a guest of its own.
        auto query = db.Prepare(R"sql(
            SELECT id FROM users
            WHERE identity_id = ?1 AND social_id IS NULL AND merged_into IS NULL
            ORDER BY id DESC LIMIT 1)sql");
        query.Bind(1, identity);
        const std::optional<std::int64_t> guest =
            query.Step() ? std::optional<std::int64_t>(query.Int(0)) : std::nullopt;
        if (guest && !DeviceCredentials::HasAny(db, *guest)) {
            const std::int64_t wait = AttemptThrottle::Reserve(
                db, {{"claim:" + peerAddress, FreeAddressClaims}}, day_.Now());
            if (wait > 0) {
                throw AccessRefused("too many registrations without a credential; try again in " +
                                        std::to_string(wait) + " s",
                                    AccessRefused::TooMany, wait);
            }
            found = guest;
            issue = true;
        }
    }

    std::int64_t userId;
    if (found) {
        userId = *found;
        db.Prepare(R"sql(
            UPDATE users SET push_token = ?2, device_type = ?3, claimed_ip = ?4, peer_ip = ?5
            WHERE id = ?1)sql")
            .Bind(1, userId)
            .Bind(2, token)
            .Bind(3, deviceType)
            .Bind(4, claimedIp)
            .Bind(5, peerAddress)
            .Run();
    } else {
        auto insert = db.Prepare(R"sql(
            INSERT INTO users (identity_id, push_token, device_type, claimed_ip, peer_ip, coins,
                               score, registered_on)
            VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7) RETURNING id)sql");
        insert.Bind(1, identity)
            .Bind(2, token)
            .Bind(3, deviceType)
            .Bind(4, claimedIp)
            .Bind(5, peerAddress)
            .Bind(6, StartingCoins)
            .Bind(7, ServerDay::Timestamp(day_.Now()));
        insert.Step();
        userId = insert.Int(0);
        issue = true;
    }

    nlohmann::ordered_json reply;
    reply["ResultCode"] = 1;
    reply["Message"] = found ? "User found" : "User registered";
    reply["data"] = UserObject(db, userId, true);
    if (issue) reply[DeviceCredentials::ReplyKey] = DeviceCredentials::Issue(db, userId);
    return reply;
}

nlohmann::ordered_json Accounts::SocialLogin(const RequestInput& input, Database& db,
                                             const IdentityProvider& identity) const {
    const std::string socialId = input.Token("social_id", 128, false);
    const std::string type = input.Token("type", 16, false);
    const std::string username = input.Text("username", 200);
    const std::string email = input.Text("email", 254);
    const Caller caller = LoadCaller(db, input.UserId());
    const std::string picture = input.Text("profile_picture", 2048);
    // Anyone can send a social id; only the identity provider's signature says whose it is. The
    // user_id is the caller's own: the route checked its credential.
    identity.Spend(db, input.Token("id_token", IdentityToken::MaxTokenBytes, true), socialId);
    // Two guests linking one new social id at once would each find no account for it.
    db.Lock("social " + socialId);

    std::int64_t accountId;
    const auto existing = AccountOf(db, socialId);
    if (existing) {
        accountId = *existing;
        if (accountId != caller.id && !caller.linked) MergeGuest(db, caller.id, accountId);
    } else if (!caller.linked) {
        // The guest becomes the account and keeps everything it has.
        accountId = caller.id;
    } else {
        // The caller is already another identity's account: that account stays as it is and
        // the new identity starts an account of its own.
        auto insert = db.Prepare(R"sql(
            INSERT INTO users (identity_id, push_token, device_type, claimed_ip, peer_ip, coins,
                               score, registered_on)
            SELECT identity_id, push_token, device_type, claimed_ip, peer_ip, CAST(?2 AS INTEGER),
                   0, CAST(?3 AS TEXT)
            FROM users WHERE id = ?1 RETURNING id)sql");
        insert.Bind(1, caller.id).Bind(2, StartingCoins).Bind(3, ServerDay::Timestamp(day_.Now()));
        insert.Step();
        accountId = insert.Int(0);
    }
    db.Prepare(R"sql(
        UPDATE users SET social_id = ?2, social_type = ?3, username = ?4, email = ?5,
                         profile_picture = ?6
        WHERE id = ?1)sql")
        .Bind(1, accountId)
        .Bind(2, socialId)
        .Bind(3, type)
        .Bind(4, username)
        .Bind(5, email)
        .Bind(6, picture)
        .Run();

    nlohmann::ordered_json reply;
    reply["ResultCode"] = 1;
    reply["Message"] = existing ? "Logged in" : "Account linked";
    reply["data"] = UserObject(db, accountId, false);
    // The device now plays as another user: it needs that user's credential. A guest that became
    // the account keeps the one it has.
    if (accountId != caller.id) {
        reply[DeviceCredentials::ReplyKey] = DeviceCredentials::Issue(db, accountId);
    }
    return reply;
}

void Accounts::MergeGuest(Database& db, std::int64_t guestId, std::int64_t accountId) const {
    // The guest is locked by the caller. The account is locked too, after it (a guest is never
    // an account, so the order is always guest then account): the progress recounted below must
    // not race an answer report of the account's own.
    LockUser(db, accountId);
    // The account gains what the guest unlocked and answered; coins and score take the larger of
    // the two, so a merge never loses a balance and repeated merges never add one up.
    db.Prepare(R"sql(
        INSERT OR IGNORE INTO answers (user_id, question_id, pack_id, is_skip, answered_on,
                                       received_at)
        SELECT CAST(?2 AS INTEGER), question_id, pack_id, is_skip, answered_on, received_at
        FROM answers WHERE user_id = ?1)sql")
        .Bind(1, guestId)
        .Bind(2, accountId)
        .Run();
    db.Prepare(R"sql(
        INSERT OR IGNORE INTO user_packs (user_id, pack_id, answered, unlocked_on, last_activity)
        SELECT CAST(?2 AS INTEGER), pack_id, 0, unlocked_on, 0 FROM user_packs
        WHERE user_id = ?1)sql")
        .Bind(1, guestId)
        .Bind(2, accountId)
        .Run();
    // Answers in starter packs need no unlock row of the guest's; give the account one.
    db.Prepare(R"sql(
        INSERT OR IGNORE INTO user_packs (user_id, pack_id, answered, unlocked_on, last_activity)
        SELECT DISTINCT user_id, pack_id, 0, '', 0 FROM answers WHERE user_id = ?1)sql")
        .Bind(1, accountId)
        .Run();
    db.Prepare(R"sql(
        UPDATE user_packs SET answered = (
            SELECT COUNT(*) FROM answers a
            WHERE a.user_id = user_packs.user_id AND a.pack_id = user_packs.pack_id)
        WHERE user_id = ?1)sql")
        .Bind(1, accountId)
        .Run();
    db.Prepare(R"sql(
        UPDATE user_packs SET completed_seq = (
            SELECT COALESCE(MAX(completed_seq), 0) + 1 FROM user_packs WHERE user_id = ?1)
        WHERE user_id = ?1 AND completed_seq IS NULL
          AND answered >= (SELECT total_question FROM packs WHERE packs.id = user_packs.pack_id))sql")
        .Bind(1, accountId)
        .Run();
    db.Prepare(R"sql(
        INSERT OR IGNORE INTO quiz_answers (user_id, day, question_id, reward, answered_at)
        SELECT CAST(?2 AS INTEGER), day, question_id, reward, answered_at FROM quiz_answers
        WHERE user_id = ?1)sql")
        .Bind(1, guestId)
        .Bind(2, accountId)
        .Run();
    db.Prepare(R"sql(
        UPDATE users SET
            coins = CASE WHEN guest.coins > users.coins THEN guest.coins ELSE users.coins END,
            score = CASE WHEN guest.score > users.score THEN guest.score ELSE users.score END
        FROM (SELECT coins, score FROM users WHERE id = ?1) AS guest
        WHERE users.id = ?2)sql")
        .Bind(1, guestId)
        .Bind(2, accountId)
        .Run();
    db.Prepare("UPDATE users SET merged_into = ?2 WHERE id = ?1")
        .Bind(1, guestId)
        .Bind(2, accountId)
        .Run();
}

nlohmann::ordered_json Accounts::UpdateRewardPoints(const RequestInput& input, Database& db) const {
    const std::int64_t userId = input.UserId();
    const std::int64_t posted = input.Int("coins", 0, MaxInt);
    const std::int64_t score = input.Int("score", 0, MaxInt);
    // The balance is read, settled and written whole: no other post for this user comes between.
    LockUser(db, userId);
    std::int64_t stored = 0;
    {
        auto query = db.Prepare("SELECT coins FROM users WHERE id = ?1");
        query.Bind(1, userId);
        query.Step();
        stored = query.Int(0);
    }
    const std::int64_t bound = ledger_.Bound(db, userId);
    const std::int64_t coins = CoinLedger::Settle(posted, stored, bound);
    if (coins != posted) {
        std::fprintf(stderr,
                     "update_reward_points: user %lld: balance %lld is above the bound %lld, "
                     "kept %lld\n",
                     static_cast<long long>(userId), static_cast<long long>(posted),
                     static_cast<long long>(bound), static_cast<long long>(coins));
    }
    db.Prepare("UPDATE users SET coins = ?2, score = ?3 WHERE id = ?1")
        .Bind(1, userId)
        .Bind(2, coins)
        .Bind(3, score)
        .Run();

    // The game takes this balance over its own, so a clamped one reaches the device too.
    nlohmann::ordered_json reply;
    reply["ResultCode"] = 1;
    reply["Message"] = "Reward points updated";
    reply["response"] = {{"user_id", std::to_string(userId)}, {"coins", coins}, {"score", score}};
    return reply;
}
