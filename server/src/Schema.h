#pragma once

class Database;

// The tables of the server's store, created on first start and kept across restarts.
class Schema {
  public:
    static constexpr int Version = 1;

    // Creates what is missing; refuses a file written by a newer schema.
    static void Apply(Database& db);
};
