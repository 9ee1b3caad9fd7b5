/*
 * Wraps SQLite so that failures become StoreError and handles are released by their owners.
 * Connection keeps one Statement per SQL text; a caller prepares it, binds values, then steps
 * through rows or runs it to the end, reading columns only while step() has returned true. Because
 * the Statement is shared, preparing the same text again rewinds a result that is still being
 * read. The connection is opened without SQLite's own mutex, so two threads must not use it at the
 * same time.
 */
#include "store/connection.hpp"

#include <chrono>

namespace corvane::service::store {
namespace {

// Readers never wait for the writer in WAL mode; writers queue behind the service's own write
// lock, so this only covers another process holding the file.
constexpr std::chrono::milliseconds busy_timeout{5000};

}  // namespace

Statement::Statement(sqlite3* database, std::string_view sql) : database_(database) {
  sqlite3_stmt* statement = nullptr;
  // The length is passed explicitly, so the view needs no terminating zero. On failure SQLite
  // leaves the pointer null, so throwing here leaks nothing.
  check(sqlite3_prepare_v3(database, sql.data(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &statement, nullptr));
  statement_.reset(statement);
}

// After false, another call would start the statement over with the same bindings, so a write
// would be carried out twice.
bool Statement::step() {
  const auto result = sqlite3_step(statement_.get());
  if (result == SQLITE_ROW) {
    return true;
  }
  if (result == SQLITE_DONE) {
    return false;
  }
  // Copied before the reset, as later SQLite calls may overwrite the message. The reset keeps the
  // failed statement from staying active.
  const auto message = std::string(sqlite3_errmsg(database_));
  sqlite3_reset(statement_.get());
  throw StoreError(message);
}

void Statement::run() {
  while (step()) {
  }
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(statement_.get(), column);
}

std::string Statement::text(int column) const {
  // The text has to be fetched before its size, because fetching may convert the value and the
  // size must be that of the UTF-8 result. NULL reads as an empty string here; optional_text tells
  // the two apart.
  const auto* bytes = sqlite3_column_text(statement_.get(), column);
  const auto size = sqlite3_column_bytes(statement_.get(), column);
  return bytes == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(bytes), size);
}

std::optional<std::string> Statement::optional_text(int column) const {
  if (sqlite3_column_type(statement_.get(), column) == SQLITE_NULL) {
    return std::nullopt;
  }
  return text(column);
}

std::optional<std::int64_t> Statement::optional_integer(int column) const {
  if (sqlite3_column_type(statement_.get(), column) == SQLITE_NULL) {
    return std::nullopt;
  }
  return integer(column);
}

std::string Statement::blob(int column) const {
  const auto* bytes = sqlite3_column_blob(statement_.get(), column);
  const auto size = sqlite3_column_bytes(statement_.get(), column);
  return bytes == nullptr ? std::string() : std::string(static_cast<const char*>(bytes), size);
}

void Statement::reset() {
  // The result is ignored because it only repeats an error that step() has already thrown.
  // Rewinding keeps the old bindings, hence the separate call to clear them to NULL.
  sqlite3_reset(statement_.get());
  sqlite3_clear_bindings(statement_.get());
}

void Statement::bind_one(int index, std::int64_t value) {
  check(sqlite3_bind_int64(statement_.get(), index, value));
}

void Statement::bind_one(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries may be gone by the time the
  // statement steps. A view whose data pointer is null binds NULL, not empty text.
  check(sqlite3_bind_text64(statement_.get(), index, value.data(), value.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8));
}

void Statement::bind_one(int index, Blob value) {
  check(sqlite3_bind_blob64(statement_.get(), index, value.bytes.data(), value.bytes.size(),
                            SQLITE_TRANSIENT));
}

void Statement::bind_one(int index, std::nullopt_t) {
  check(sqlite3_bind_null(statement_.get(), index));
}

void Statement::check(int result) const {
  if (result != SQLITE_OK) {
    throw StoreError(sqlite3_errmsg(database_));
  }
}

Connection::Connection(const std::filesystem::path& file) {
  sqlite3* database = nullptr;
  const auto result =
      sqlite3_open_v2(file.c_str(), &database,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // Owned before the result is checked, since SQLite usually returns a handle even when opening
  // fails, and it must be closed.
  database_.reset(database);
  if (result != SQLITE_OK) {
    throw StoreError("cannot open the database " + file.string() + ": " +
                     (database == nullptr ? sqlite3_errstr(result) : sqlite3_errmsg(database)));
  }
  sqlite3_extended_result_codes(database, 1);
  sqlite3_busy_timeout(database, static_cast<int>(busy_timeout.count()));
  // Foreign key enforcement belongs to the connection rather than the file, so it has to be
  // switched on at each open.
  execute(
      "PRAGMA journal_mode = WAL;"
      "PRAGMA synchronous = NORMAL;"
      "PRAGMA foreign_keys = ON;");
}

Statement& Connection::prepare(std::string_view sql) {
  auto found = statements_.find(sql);
  if (found == statements_.end()) {
    // The map stores only a view of the text as its key. Its elements do not move when it grows,
    // so references returned earlier stay valid. If preparing throws, no entry is added.
    found = statements_.try_emplace(sql, database_.get(), sql).first;
  } else {
    found->second.reset();
  }
  return found->second;
}

void Connection::execute(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(database_.get(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error == nullptr ? "unknown failure" : error;
    // SQLite allocated this message, so it is released with SQLite's own function once copied.
    sqlite3_free(error);
    throw StoreError(message);
  }
}

void Connection::finish_statements() {
  for (auto& [sql, statement] : statements_) {
    statement.reset();
  }
}

// A SELECT does not alter this count, so it must be read right after the write it is meant for.
int Connection::changes() const { return sqlite3_changes(database_.get()); }

}  // namespace corvane::service::store
