#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

#include "store/engine.hpp"
#include "store/location.hpp"

namespace corvane::service::store {

struct ClearResult {
  void operator()(PGresult* result) const { PQclear(result); }
};
using PostgresqlResult = std::unique_ptr<PGresult, ClearResult>;

// The shared store of several service instances: one libpq connection to a PostgreSQL
// database. The schema is the one SQLite's migrations make, in PostgreSQL's types; queries come
// in the SQL both engines speak, their ?N parameters turned into PostgreSQL's $N.
class PostgresqlEngine final : public ConnectionEngine {
 public:
  explicit PostgresqlEngine(const PostgresqlUri& uri);

  std::unique_ptr<StatementEngine> prepare(std::string_view sql) override;
  void execute(const char* sql) override;
  int changes() const override { return changes_; }

  // A snapshot of the whole database, as SQLite's reads see. The commands that open a
  // transaction go out with its first statement, in one round trip to the server; a unit of
  // work that runs none opens none.
  void begin_read() override;
  // Every instance's writes queue behind one advisory lock, held to the end of the
  // transaction: they run one at a time, as on SQLite, so no unit of work meets another's half
  // done and none has to be tried again.
  void begin_write() override;
  void commit() override;
  void rollback() override;

  // Kept in the table schema_version, which only this engine has.
  std::int64_t schema_version() override;
  void set_schema_version(std::int64_t version) override;
  std::string adapt_schema(std::string_view migration) const override;

  bool lost() const override;

  // What the statements of this connection need of it.
  PGconn* native() const { return connection_.get(); }
  std::string next_statement_name() { return "s" + std::to_string(++statements_); }
  // Runs the prepared statement `name`, behind the commands that open the transaction if they
  // are still to go; its result, or StoreError.
  PostgresqlResult run_prepared(const std::string& name, const std::vector<const char*>& values,
                                const std::vector<int>& lengths, const std::vector<int>& formats);

 private:
  // Runs `sql` (several statements allowed) behind the commands still to go, in one round trip.
  PostgresqlResult run(const std::string& sql);

  struct Finish {
    void operator()(PGconn* connection) const { PQfinish(connection); }
  };
  std::unique_ptr<PGconn, Finish> connection_;
  int changes_ = 0;
  int statements_ = 0;
  // What opens the transaction begun last, until its first statement takes it along.
  std::vector<std::string> opening_;
};

// The query with SQLite's numbered parameters ?N written as PostgreSQL's $N (outside quoted
// texts), and the highest N.
struct NumberedParameters {
  std::string sql;
  int count = 0;
};
NumberedParameters numbered_parameters(std::string_view sql);

}  // namespace corvane::service::store
