#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Statement;

// One use of a cached Statement: starts from a clean statement and resets it again when it goes
// out of scope, so no half-read statement keeps a read snapshot open past its use.
class Query {
  public:
    explicit Query(Statement& statement);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& Bind(int index, std::int64_t value);
    Query& Bind(int index, std::string_view value);
    Query& BindNull(int index);

    bool Step();
    // Runs a statement that returns no rows.
    void Run();

    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    bool IsNull(int column) const;
    int ColumnCount() const;

  private:
    Statement& statement_;
};
