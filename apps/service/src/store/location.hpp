#pragma once

#include <filesystem>
#include <string>
#include <variant>

namespace corvane::service::store {

// A PostgreSQL database, named by a libpq connection URI such as
// postgresql://corvane@db.example:5432/corvane. A password belongs in libpq's password file,
// not in the URI, which the service never prints.
struct PostgresqlUri {
  std::string text;
};

// Where the store lives: the embedded SQLite file, or a PostgreSQL database that several
// instances of the service share.
using Location = std::variant<std::filesystem::path, PostgresqlUri>;

}  // namespace corvane::service::store
