/*
 * Implements the storage engine on SQLite's C interface and turns its error codes into StoreError.
 * An engine owns one database handle and makes statements that borrow it; a statement is bound,
 * stepped, read column by column and reset for its next use. Parameters are numbered from 1 and
 * columns from 0, as in SQLite itself.
 */
#include "store/sqlite_engine.hpp"

#include <chrono>
#include <string>

namespace corvane::service::store {
namespace {

// Readers never wait for the writer in WAL mode; writers queue behind the service's own write
// lock, so this only covers another process holding the file.
constexpr std::chrono::milliseconds busy_timeout{5000};

class SqliteStatement final : public StatementEngine {
 public:
  // The length is passed along, so `sql` needs no terminating zero. Only the first statement in
  // the text is compiled. The persistent flag tells SQLite that the statement will be kept and
  // reused.
  SqliteStatement(sqlite3* database, std::string_view sql) : database_(database) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v3(database, sql.data(), static_cast<int>(sql.size()),
                             SQLITE_PREPARE_PERSISTENT, &statement, nullptr));
    statement_.reset(statement);
  }

  void bind_integer(int index, std::int64_t value) override {
    check(sqlite3_bind_int64(statement_.get(), index, value));
  }

  // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the view may end before the
  // statement is stepped.
  void bind_text(int index, std::string_view value) override {
    check(sqlite3_bind_text64(statement_.get(), index, value.data(), value.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
  }

  void bind_blob(int index, std::string_view bytes) override {
    check(
        sqlite3_bind_blob64(statement_.get(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  }

  void bind_null(int index) override { check(sqlite3_bind_null(statement_.get(), index)); }

  bool step() override {
    const auto result = sqlite3_step(statement_.get());
    if (result == SQLITE_ROW) {
      return true;
    }
    if (result == SQLITE_DONE) {
      return false;
    }
    // The message is copied first, since the buffer belongs to SQLite and later calls may
    // overwrite it.
    const auto message = std::string(sqlite3_errmsg(database_));
    sqlite3_reset(statement_.get());
    throw StoreError(message);
  }

  bool is_null(int column) const override {
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
  }

  std::int64_t integer(int column) const override {
    return sqlite3_column_int64(statement_.get(), column);
  }

  // The text must be fetched before its size: fetching may convert the value, and the size then
  // refers to the converted UTF-8. NULL comes back as an empty string, so only `is_null` tells the
  // two apart.
  std::string text(int column) const override {
    const auto* bytes = sqlite3_column_text(statement_.get(), column);
    const auto size = sqlite3_column_bytes(statement_.get(), column);
    return bytes == nullptr ? std::string()
                            : std::string(reinterpret_cast<const char*>(bytes), size);
  }

  std::string blob(int column) const override {
    const auto* bytes = sqlite3_column_blob(statement_.get(), column);
    const auto size = sqlite3_column_bytes(statement_.get(), column);
    return bytes == nullptr ? std::string() : std::string(static_cast<const char*>(bytes), size);
  }

  // Resetting alone keeps the bound values; clearing them sets each parameter to NULL for the next
  // use.
  void reset() override {
    sqlite3_reset(statement_.get());
    sqlite3_clear_bindings(statement_.get());
  }

 private:
  void check(int result) const {
    if (result != SQLITE_OK) {
      throw StoreError(sqlite3_errmsg(database_));
    }
  }

  struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  sqlite3* database_;
  std::unique_ptr<sqlite3_stmt, Finalize> statement_;
};

}  // namespace

SqliteEngine::SqliteEngine(const std::filesystem::path& file) {
  sqlite3* database = nullptr;
  const auto result =
      sqlite3_open_v2(file.c_str(), &database,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // Taken over before the result is checked, because a failed open usually still yields a handle
  // that must be closed.
  database_.reset(database);
  if (result != SQLITE_OK) {
    throw StoreError("cannot open the database " + file.string() + ": " +
                     (database == nullptr ? sqlite3_errstr(result) : sqlite3_errmsg(database)));
  }
  sqlite3_extended_result_codes(database, 1);
  sqlite3_busy_timeout(database, static_cast<int>(busy_timeout.count()));
  execute(
      "PRAGMA journal_mode = WAL;"
      "PRAGMA synchronous = NORMAL;"
      "PRAGMA foreign_keys = ON;");
}

std::unique_ptr<StatementEngine> SqliteEngine::prepare(std::string_view sql) {
  return std::make_unique<SqliteStatement>(database_.get(), sql);
}

// Runs all statements in `sql` and ignores rows. The error text is allocated by SQLite, hence
// copied and then freed.
void SqliteEngine::execute(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(database_.get(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error == nullptr ? "unknown failure" : error;
    sqlite3_free(error);
    throw StoreError(message);
  }
}

// Rows touched by the latest INSERT, UPDATE or DELETE; an UPDATE that matches nothing gives 0.
int SqliteEngine::changes() const { return sqlite3_changes(database_.get()); }

// A plain BEGIN takes no lock yet; the snapshot is fixed by the first read.
void SqliteEngine::begin_read() { execute("BEGIN"); }

void SqliteEngine::begin_write() { execute("BEGIN IMMEDIATE"); }

void SqliteEngine::commit() { execute("COMMIT"); }

void SqliteEngine::rollback() { execute("ROLLBACK"); }

std::int64_t SqliteEngine::schema_version() {
  SqliteStatement version(database_.get(), "PRAGMA user_version");
  version.step();
  return version.integer(0);
}

void SqliteEngine::set_schema_version(std::int64_t version) {
  execute(("PRAGMA user_version = " + std::to_string(version)).c_str());
}

std::string SqliteEngine::adapt_schema(std::string_view migration) const {
  return std::string(migration);
}

}  // namespace corvane::service::store
