#pragma once

class Database;

// One request's unit of work: everything it writes lands together or not at all. Rolls back on
// destruction unless committed, so an exception anywhere leaves the store as it was.
class Transaction {
  public:
    enum class Mode {
        Read,    // a consistent snapshot for several reads
        Write,   // SQLite: BEGIN IMMEDIATE, the write lock up front, so no upgrade deadlock later
        Schema,  // a write that also keeps every other server starting on the store waiting
    };

    Transaction(Database& db, Mode mode);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit();

  private:
    Database& db_;
    bool open_ = true;
};
