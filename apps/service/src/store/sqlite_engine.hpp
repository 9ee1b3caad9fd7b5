#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>

#include "store/engine.hpp"

namespace corvane::service::store {

// The embedded store: one connection to the database file, in WAL mode with foreign keys
// enforced.
class SqliteEngine final : public ConnectionEngine {
 public:
  explicit SqliteEngine(const std::filesystem::path& file);

  std::unique_ptr<StatementEngine> prepare(std::string_view sql) override;
  void execute(const char* sql) override;
  int changes() const override;

  void begin_read() override;
  // The service's writes already queue behind its own write lock; IMMEDIATE takes the file's
  // lock at once, so a transaction never fails half way for want of it.
  void begin_write() override;
  void commit() override;
  void rollback() override;

  // Kept in the file's user_version.
  std::int64_t schema_version() override;
  void set_schema_version(std::int64_t version) override;
  std::string adapt_schema(std::string_view migration) const override;

  bool lost() const override { return false; }

 private:
  struct Close {
    void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
  };
  std::unique_ptr<sqlite3, Close> database_;
};

}  // namespace corvane::service::store
