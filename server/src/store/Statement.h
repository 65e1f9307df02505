#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One prepared SQL statement of a connection, of whichever engine prepared it. Values are only
// ever bound, never spliced into the text. Owned by the Database that prepared it; used through a
// Query, which resets it afterwards.
class Statement {
  public:
    virtual ~Statement() = default;

    virtual void Bind(int index, std::int64_t value) = 0;
    virtual void Bind(int index, std::string_view value) = 0;
    virtual void BindNull(int index) = 0;

    // True while a row is available; false when the statement has run to its end.
    virtual bool Step() = 0;
    virtual void Reset() = 0;

    // A NULL reads as 0 and as the empty text; a true/false column as 1/0.
    virtual std::int64_t Int(int column) const = 0;
    virtual std::string Text(int column) const = 0;
    virtual bool IsNull(int column) const = 0;
    virtual int ColumnCount() const = 0;
};
