/*
 * Forwards calls to a borrowed Statement, which must outlive the Query because the destructor
 * still resets it.
 */
#include "store/Query.h"

#include "store/Statement.h"

Query::Query(Statement& statement) : statement_(statement) {
    // With PostgresStatement this also clears old bindings, so a parameter left unbound goes out
    // as NULL.
    statement_.Reset();
}

Query::~Query() {
    statement_.Reset();
}

Query& Query::Bind(int index, std::int64_t value) {
    statement_.Bind(index, value);
    return *this;
}

Query& Query::Bind(int index, std::string_view value) {
    statement_.Bind(index, value);
    return *this;
}

Query& Query::BindNull(int index) {
    statement_.BindNull(index);
    return *this;
}

bool Query::Step() {
    return statement_.Step();
}

void Query::Run() {
    // PostgresStatement keeps its result until Reset, so a second Run on one Query executes
    // nothing.
    while (statement_.Step()) {
    }
}

std::int64_t Query::Int(int column) const {
    return statement_.Int(column);
}

std::string Query::Text(int column) const {
    return statement_.Text(column);
}

bool Query::IsNull(int column) const {
    return statement_.IsNull(column);
}

int Query::ColumnCount() const {
    return statement_.ColumnCount();
}
