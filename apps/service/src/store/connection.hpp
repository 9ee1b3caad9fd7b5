#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvane::service::store {

// A failure of the database itself (not of a request); the message is SQLite's.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bytes bound as a BLOB, not as text: a picture is no UTF-8.
struct Blob {
  std::string_view bytes;
};

// One prepared statement. Values are bound by position (1-based) and always as parameters, so
// nothing a client sends ever becomes part of SQL text.
class Statement {
 public:
  Statement(sqlite3* database, std::string_view sql);

  // Binds the arguments to ?1, ?2, ... in order.
  template <typename... Values>
  Statement& bind(const Values&... values) {
    int index = 0;
    (bind_one(++index, values), ...);
    return *this;
  }

  // Advances to the next row; false once there is none.
  bool step();
  // Runs a statement that returns no rows.
  void run();

  std::int64_t integer(int column) const;
  std::string text(int column) const;
  std::optional<std::string> optional_text(int column) const;
  std::optional<std::int64_t> optional_integer(int column) const;
  // The bytes of a BLOB column.
  std::string blob(int column) const;

  // Clears the bindings and rewinds, so the statement can run again.
  void reset();

 private:
  void bind_one(int index, std::int64_t value);
  void bind_one(int index, int value) { bind_one(index, std::int64_t{value}); }
  void bind_one(int index, bool value) { bind_one(index, std::int64_t{value ? 1 : 0}); }
  void bind_one(int index, std::string_view value);
  void bind_one(int index, const std::string& value) { bind_one(index, std::string_view(value)); }
  void bind_one(int index, const char* value) { bind_one(index, std::string_view(value)); }
  void bind_one(int index, Blob value);
  void bind_one(int index, std::nullopt_t);
  template <typename Value>
  void bind_one(int index, const std::optional<Value>& value) {
    value ? bind_one(index, *value) : bind_one(index, std::nullopt);
  }
  void check(int result) const;

  struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  sqlite3* database_;
  std::unique_ptr<sqlite3_stmt, Finalize> statement_;
};

// One connection to the database file, in WAL mode with foreign keys enforced. Statements are
// prepared once per connection and kept.
class Connection {
 public:
  explicit Connection(const std::filesystem::path& file);

  // The prepared statement for `sql`, reset and ready to bind. `sql` must outlive the
  // connection: the code passes string literals.
  Statement& prepare(std::string_view sql);

  // Runs SQL text written in the code (several statements allowed; never client input).
  void execute(const char* sql);

  // Resets every statement, so that none still holds a read open when its transaction ends.
  void finish_statements();

  // Rows changed by the last INSERT, UPDATE or DELETE.
  int changes() const;

 private:
  struct Close {
    void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
  };
  std::unique_ptr<sqlite3, Close> database_;
  std::unordered_map<std::string_view, Statement> statements_;
};

}  // namespace corvane::service::store
