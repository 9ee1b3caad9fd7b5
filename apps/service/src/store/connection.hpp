#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "store/engine.hpp"
#include "store/location.hpp"

namespace corvane::service::store {

// Bytes bound as a BLOB, not as text: a picture is no UTF-8.
struct Blob {
  std::string_view bytes;
};

// One prepared statement. Values are bound by position (1-based) and always as parameters, so
// nothing a client sends ever becomes part of SQL text.
class Statement {
 public:
  explicit Statement(std::unique_ptr<StatementEngine> engine) : engine_(std::move(engine)) {}

  // Binds the arguments to ?1, ?2, ... in order.
  template <typename... Values>
  Statement& bind(const Values&... values) {
    int index = 0;
    (bind_one(++index, values), ...);
    return *this;
  }

  // Advances to the next row; false once there is none.
  bool step() { return engine_->step(); }
  // Runs a statement that returns no rows.
  void run();

  std::int64_t integer(int column) const { return engine_->integer(column); }
  std::string text(int column) const { return engine_->text(column); }
  std::optional<std::string> optional_text(int column) const;
  std::optional<std::int64_t> optional_integer(int column) const;
  // The bytes of a BLOB column.
  std::string blob(int column) const { return engine_->blob(column); }

  // Clears the bindings and rewinds, so the statement can run again.
  void reset() { engine_->reset(); }

 private:
  void bind_one(int index, std::int64_t value) { engine_->bind_integer(index, value); }
  void bind_one(int index, int value) { bind_one(index, std::int64_t{value}); }
  void bind_one(int index, bool value) { bind_one(index, std::int64_t{value ? 1 : 0}); }
  void bind_one(int index, std::string_view value) { engine_->bind_text(index, value); }
  void bind_one(int index, const std::string& value) { bind_one(index, std::string_view(value)); }
  void bind_one(int index, const char* value) { bind_one(index, std::string_view(value)); }
  void bind_one(int index, Blob value) { engine_->bind_blob(index, value.bytes); }
  void bind_one(int index, std::nullopt_t) { engine_->bind_null(index); }
  template <typename Value>
  void bind_one(int index, const std::optional<Value>& value) {
    value ? bind_one(index, *value) : bind_one(index, std::nullopt);
  }

  std::unique_ptr<StatementEngine> engine_;
};

// One connection to the database, SQLite or PostgreSQL. Statements are prepared once per
// connection and kept. The queries are written in the SQL both engines speak, with SQLite's
// numbered parameters ?1, ?2, ...
class Connection {
 public:
  // Opens the database at `location`; throws StoreError.
  explicit Connection(const Location& location);

  // The prepared statement for `sql`, reset and ready to bind. `sql` must outlive the
  // connection: the code passes string literals.
  Statement& prepare(std::string_view sql);

  // Runs SQL text written in the code (several statements allowed; never client input).
  void execute(const char* sql) { engine_->execute(sql); }

  // Resets every statement, so that none still holds a read open when its transaction ends.
  void finish_statements();

  // Rows changed by the last INSERT, UPDATE or DELETE.
  int changes() const { return engine_->changes(); }

  // What the engine of this connection does in its own way: transactions, the schema's version
  // and its column types.
  ConnectionEngine& engine() { return *engine_; }

 private:
  std::unique_ptr<ConnectionEngine> engine_;
  std::unordered_map<std::string_view, Statement> statements_;
};

}  // namespace corvane::service::store
