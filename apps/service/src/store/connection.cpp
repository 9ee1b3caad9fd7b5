/*
 * Opens the engine that a location calls for and keeps the statements prepared on it, keyed by
 * their SQL text. Callers fetch a statement, bind it and step through its rows.
 */
#include "store/connection.hpp"

#include "store/postgresql_engine.hpp"
#include "store/sqlite_engine.hpp"

namespace corvane::service::store {
namespace {

std::unique_ptr<ConnectionEngine> open_engine(const Location& location) {
  if (const auto* file = std::get_if<std::filesystem::path>(&location)) {
    return std::make_unique<SqliteEngine>(*file);
  }
  return std::make_unique<PostgresqlEngine>(std::get<PostgresqlUri>(location));
}

}  // namespace

void Statement::run() {
  while (step()) {
  }
}

std::optional<std::string> Statement::optional_text(int column) const {
  if (engine_->is_null(column)) {
    return std::nullopt;
  }
  return text(column);
}

std::optional<std::int64_t> Statement::optional_integer(int column) const {
  if (engine_->is_null(column)) {
    return std::nullopt;
  }
  return integer(column);
}

Connection::Connection(const Location& location) : engine_(open_engine(location)) {}

Statement& Connection::prepare(std::string_view sql) {
  auto found = statements_.find(sql);
  if (found == statements_.end()) {
    // References handed out earlier stay valid, because an unordered_map does not move its
    // elements as it grows.
    found = statements_.try_emplace(sql, engine_->prepare(sql)).first;
  } else {
    // The same text gives the same Statement, so asking again rewinds a loop still reading from
    // it.
    found->second.reset();
  }
  return found->second;
}

void Connection::finish_statements() {
  for (auto& [sql, statement] : statements_) {
    statement.reset();
  }
}

}  // namespace corvane::service::store
