#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane::service::store {

// A failure of the database itself (not of a request); the message is the engine's.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a database engine does for one prepared statement. Indexes of parameters start at 1,
// those of columns at 0.
class StatementEngine {
 public:
  virtual ~StatementEngine() = default;

  virtual void bind_integer(int index, std::int64_t value) = 0;
  virtual void bind_text(int index, std::string_view value) = 0;
  virtual void bind_blob(int index, std::string_view bytes) = 0;
  virtual void bind_null(int index) = 0;

  virtual bool step() = 0;
  virtual bool is_null(int column) const = 0;
  virtual std::int64_t integer(int column) const = 0;
  virtual std::string text(int column) const = 0;
  virtual std::string blob(int column) const = 0;

  virtual void reset() = 0;
};

// What a database engine does for one connection, beside preparing statements.
class ConnectionEngine {
 public:
  virtual ~ConnectionEngine() = default;

  virtual std::unique_ptr<StatementEngine> prepare(std::string_view sql) = 0;
  virtual void execute(const char* sql) = 0;
  virtual int changes() const = 0;

  // A read sees one consistent snapshot; writes never interleave, across every connection to
  // the database.
  virtual void begin_read() = 0;
  virtual void begin_write() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;

  // The number of migrations the database has been through, 0 for a new one.
  virtual std::int64_t schema_version() = 0;
  virtual void set_schema_version(std::int64_t version) = 0;
  // A migration, written in SQLite's types, in this engine's.
  virtual std::string adapt_schema(std::string_view migration) const = 0;

  // Whether the connection to the server was lost, so it must be opened again.
  virtual bool lost() const = 0;
};

}  // namespace corvane::service::store
