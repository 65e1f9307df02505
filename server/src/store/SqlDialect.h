#pragma once

#include <string>
#include <string_view>

// The server's SQL is written once, in SQLite's dialect; these are the only places that know how
// the other engine spells the same thing. Each runs once per statement, when it is prepared.
namespace SqlDialect {

// For PostgreSQL: ?N and ? placeholders become $N (texts in quotes are left alone), INTEGER is
// the 64-bit BIGINT that SQLite's INTEGER is, and INSERT OR IGNORE becomes INSERT ... ON CONFLICT
// DO NOTHING. INSERT OR REPLACE has no faithful translation (it deletes the old row first) and is
// refused: write an upsert instead.
std::string ForPostgres(std::string_view sql);

// For PostgreSQL, schema and other constant statements: as ForPostgres, and also an INTEGER
// PRIMARY KEY is an identity column (SQLite numbers such rows itself), WITHOUT ROWID is dropped
// and PRAGMA statements (SQLite's settings) are left out.
std::string SchemaForPostgres(std::string_view sql);

// For SQLite: a trailing FOR UPDATE or FOR SHARE row lock is dropped, since a SQLite write
// transaction already holds the whole file.
std::string ForSqlite(std::string_view sql);

}  // namespace SqlDialect
