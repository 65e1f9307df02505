#include "store/Transaction.h"

#include "store/Connection.h"
#include "store/Database.h"

Transaction::Transaction(Database& db, Mode mode) : db_(db) {
    db_.connection_->Begin(mode);
}

Transaction::~Transaction() {
    if (!open_) return;
    try {
        db_.connection_->Rollback();
    } catch (...) {
        // A failed rollback leaves the engine to roll back when the connection next begins (or
        // closes); nothing better can be done from a destructor.
    }
}

void Transaction::Commit() {
    // A SQLite commit that fails leaves the transaction open; the destructor rolls it back.
    db_.connection_->Commit();
    open_ = false;
}
