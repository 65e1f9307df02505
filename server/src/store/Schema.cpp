#include "store/Schema.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "store/Database.h"
#include "store/DatabaseError.h"
#include "store/Transaction.h"

namespace {

// Pack and question ids are kept as the exact texts of the catalogue: the game compares them as
// texts, so "007" must come back as "007". Progress columns last_activity and completed_seq are
// per-user counters rather than clock readings, so two events in one second still order.
constexpr const char* Tables = R"sql(
CREATE TABLE IF NOT EXISTS packs (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    slug TEXT NOT NULL,
    other_name TEXT NOT NULL,
    description TEXT NOT NULL,
    price INTEGER NOT NULL,
    hint_coin INTEGER NOT NULL,
    hint_advertise_coin INTEGER NOT NULL,
    starter INTEGER NOT NULL,
    total_question INTEGER NOT NULL,
    sort_order INTEGER NOT NULL,
    active INTEGER NOT NULL
) WITHOUT ROWID;

CREATE TABLE IF NOT EXISTS questions (
    id TEXT PRIMARY KEY,
    pack_id TEXT NOT NULL REFERENCES packs(id),
    answer TEXT NOT NULL,
    image_name TEXT NOT NULL,
    sort_order INTEGER NOT NULL,
    active INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS questions_by_pack ON questions(pack_id, sort_order);

CREATE TABLE IF NOT EXISTS quiz_questions (
    id TEXT PRIMARY KEY,
    answer TEXT NOT NULL,
    image_name TEXT NOT NULL,
    reward INTEGER NOT NULL,
    sort_order INTEGER NOT NULL,
    active INTEGER NOT NULL
) WITHOUT ROWID;

CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    identity_id TEXT NOT NULL,
    push_token TEXT NOT NULL,
    device_type TEXT NOT NULL,
    claimed_ip TEXT NOT NULL,
    peer_ip TEXT NOT NULL,
    coins INTEGER NOT NULL,
    score INTEGER NOT NULL,
    registered_on TEXT NOT NULL,
    social_id TEXT UNIQUE,
    social_type TEXT NOT NULL DEFAULT '',
    username TEXT NOT NULL DEFAULT '',
    email TEXT NOT NULL DEFAULT '',
    profile_picture TEXT NOT NULL DEFAULT '',
    merged_into INTEGER REFERENCES users(id)
);
CREATE INDEX IF NOT EXISTS guests_by_device ON users(identity_id)
    WHERE social_id IS NULL AND merged_into IS NULL;

CREATE TABLE IF NOT EXISTS user_packs (
    user_id INTEGER NOT NULL REFERENCES users(id),
    pack_id TEXT NOT NULL REFERENCES packs(id),
    answered INTEGER NOT NULL DEFAULT 0,
    unlocked_on TEXT NOT NULL,
    last_activity INTEGER NOT NULL,
    completed_seq INTEGER,
    PRIMARY KEY (user_id, pack_id)
) WITHOUT ROWID;

CREATE TABLE IF NOT EXISTS answers (
    user_id INTEGER NOT NULL REFERENCES users(id),
    question_id TEXT NOT NULL REFERENCES questions(id),
    pack_id TEXT NOT NULL REFERENCES packs(id),
    is_skip INTEGER NOT NULL,
    answered_on TEXT NOT NULL,
    received_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, question_id)
) WITHOUT ROWID;

CREATE TABLE IF NOT EXISTS quiz_days (
    day INTEGER PRIMARY KEY,
    question_id TEXT NOT NULL REFERENCES quiz_questions(id)
);

CREATE TABLE IF NOT EXISTS quiz_answers (
    user_id INTEGER NOT NULL REFERENCES users(id),
    day INTEGER NOT NULL,
    question_id TEXT NOT NULL,
    reward INTEGER NOT NULL,
    answered_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, day)
) WITHOUT ROWID;
)sql";

// Version 2: failed sign-ins are counted in the store, so every server in front of it slows the
// same guesser; last_at is indexed for the sweep of long-past rows.
constexpr const char* SignInAttempts = R"sql(
CREATE TABLE IF NOT EXISTS identity_attempts (
    attempt_key TEXT PRIMARY KEY,
    failures INTEGER NOT NULL,
    last_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS identity_attempts_by_time ON identity_attempts(last_at);
)sql";

// Version 3: the password accounts of the identity pages, their refresh tokens, the identity
// tokens already spent on a social login, and the devices' credentials. Servers before it made
// these tables on every start, outside the version, so a store of version 2 mostly has them
// already and keeps their rows.
constexpr const char* IdentityAndCredentials = R"sql(
CREATE TABLE IF NOT EXISTS identity_accounts (
    id INTEGER PRIMARY KEY,
    public_id TEXT NOT NULL UNIQUE,
    email TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    password_hash TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS identity_refresh (
    token_hash TEXT PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES identity_accounts(id),
    kind TEXT NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS identity_spent_tokens (
    token_hash TEXT PRIMARY KEY,
    expires_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS identity_spent_tokens_by_time ON identity_spent_tokens(expires_at);

CREATE TABLE IF NOT EXISTS device_credentials (
    secret_hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id)
);
CREATE INDEX IF NOT EXISTS device_credentials_by_user ON device_credentials(user_id);
)sql";

// Version 4: the language of each pack, which the letter pool draws its fillers from and the
// catalogue names. A table of its own rather than a column of packs, so that the step stays
// idempotent on both engines (SQLite has no ADD COLUMN IF NOT EXISTS); a pack without a row is
// English, as every pack was before.
constexpr const char* PackLanguages = R"sql(
CREATE TABLE IF NOT EXISTS pack_languages (
    pack_id TEXT PRIMARY KEY REFERENCES packs(id),
    language TEXT NOT NULL
) WITHOUT ROWID;
)sql";

// Each entry brings a store of the version before it to its own; all are idempotent, so a store
// that says it is older than it is still comes out whole.
constexpr const char* Steps[] = {Tables, SignInAttempts, IdentityAndCredentials, PackLanguages};
static_assert(std::size(Steps) == Schema::Version);

}  // namespace

void Schema::Apply(Database& db) {
    Transaction transaction(db, Transaction::Mode::Schema);
    const std::int64_t found = db.SchemaVersion();
    if (found > Version) {
        throw DatabaseError("database schema " + std::to_string(found) +
                                " is newer than this server (" + std::to_string(Version) + ")",
                            0);
    }
    // The first step runs on every start, so a table missing from a store of any version is
    // still made; the later ones only on the stores that predate them.
    db.Execute(Steps[0]);
    for (std::int64_t step = std::max<std::int64_t>(found, 1); step < Version; ++step) {
        db.Execute(Steps[step]);
    }
    if (found != Version) db.SetSchemaVersion(Version);
    transaction.Commit();
}
