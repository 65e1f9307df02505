#pragma once

#include <memory>
#include <string>

class Connection;

// A PostgreSQL server reached through libpq, with a postgresql:// (or postgres://) connection
// string. Statements are prepared on the server once per connection and run with bound values.
namespace PostgresEngine {

std::unique_ptr<Connection> Open(const std::string& url);

}  // namespace PostgresEngine
