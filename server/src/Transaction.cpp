#include "Transaction.h"

#include "Database.h"

Transaction::Transaction(Database& db, Mode mode) : db_(db) {
    db_.Prepare(mode == Mode::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED").Run();
}

Transaction::~Transaction() {
    if (!open_) return;
    try {
        db_.Prepare("ROLLBACK").Run();
    } catch (...) {
        // A failed rollback leaves SQLite to roll back when the connection next begins; nothing
        // better can be done from a destructor.
    }
}

void Transaction::Commit() {
    db_.Prepare("COMMIT").Run();
    open_ = false;
}
