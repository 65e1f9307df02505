#pragma once

class Database;

// Every table of the server's store (the game's, the identity pages' and the device credentials),
// created on first start and kept across restarts, on either engine. The version is SQLite's
// user_version, or a schema_version table on PostgreSQL.
class Schema {
  public:
    static constexpr int Version = 4;

    // Creates what is missing; refuses a store written by a newer schema. Servers starting
    // together on one PostgreSQL database take turns.
    static void Apply(Database& db);
};
