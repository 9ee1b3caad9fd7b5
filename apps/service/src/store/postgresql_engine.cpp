#include "store/postgresql_engine.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <regex>
#include <utility>
#include <vector>

namespace corvane::service::store {
namespace {

// "corvane" in ASCII: the key of the advisory lock that every writer takes.
constexpr std::int64_t write_lock_key = 0x636f7276616e65;

using Result = PostgresqlResult;

// libpq's messages end in a line feed; StoreError texts do not.
std::string message_of(const char* message) {
  std::string text = message == nullptr ? "" : message;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
    text.pop_back();
  }
  return text.empty() ? "the database connection failed" : text;
}

// Why `result` is no finished command or query, if it is not.
std::optional<std::string> failure_of(PGconn* connection, const PGresult* result) {
  const auto status = result == nullptr ? PGRES_FATAL_ERROR : PQresultStatus(result);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
    return std::nullopt;
  }
  return message_of(result == nullptr ? PQerrorMessage(connection) : PQresultErrorMessage(result));
}

// A finished command or query, or StoreError with the server's message.
Result checked(PGconn* connection, PGresult* raw) {
  Result result(raw);
  if (auto failure = failure_of(connection, result.get())) {
    throw StoreError(*failure);
  }
  return result;
}

int changes_of(PGresult* result) {
  const char* text = PQcmdTuples(result);
  int changes = 0;
  std::from_chars(text, text + std::char_traits<char>::length(text), changes);
  return changes;
}

int hex_digit(char digit) {
  if (digit >= '0' && digit <= '9') {
    return digit - '0';
  }
  return std::tolower(static_cast<unsigned char>(digit)) - 'a' + 10;
}

class PostgresqlStatement final : public StatementEngine {
 public:
  PostgresqlStatement(PostgresqlEngine& engine, std::string_view sql) : engine_(engine) {
    const auto numbered = numbered_parameters(sql);
    name_ = engine.next_statement_name();
    checked(engine.native(),
            PQprepare(engine.native(), name_.c_str(), numbered.sql.c_str(), 0, nullptr));
    values_.resize(static_cast<std::size_t>(numbered.count));
    formats_.resize(values_.size());
  }

  void bind_integer(int index, std::int64_t value) override {
    bind(index, std::to_string(value), text_format);
  }
  void bind_text(int index, std::string_view value) override {
    bind(index, std::string(value), text_format);
  }
  void bind_blob(int index, std::string_view bytes) override {
    bind(index, std::string(bytes), binary_format);
  }
  void bind_null(int index) override { parameter(index).reset(); }

  bool step() override {
    if (result_ == nullptr) {
      run();
    }
    return ++row_ < PQntuples(result_.get());
  }

  bool is_null(int column) const override { return PQgetisnull(result_.get(), row_, column) != 0; }

  std::int64_t integer(int column) const override {
    const auto text = value(column);
    std::int64_t number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
  }

  std::string text(int column) const override { return std::string(value(column)); }

  // bytea comes as text in hex (the connection asks for it): \x followed by two digits a byte.
  std::string blob(int column) const override {
    auto hex = value(column);
    if (hex.starts_with("\\x")) {
      hex.remove_prefix(2);
    }
    std::string bytes(hex.size() / 2, '\0');
    for (std::size_t index = 0; index < bytes.size(); ++index) {
      bytes[index] =
          static_cast<char>(hex_digit(hex[2 * index]) * 16 + hex_digit(hex[2 * index + 1]));
    }
    return bytes;
  }

  void reset() override {
    result_.reset();
    row_ = -1;
    for (auto& parameter : values_) {
      parameter.reset();
    }
  }

 private:
  static constexpr int text_format = 0;
  static constexpr int binary_format = 1;

  std::optional<std::string>& parameter(int index) {
    if (index < 1 || static_cast<std::size_t>(index) > values_.size()) {
      throw StoreError("the statement has no parameter ?" + std::to_string(index));
    }
    return values_[static_cast<std::size_t>(index - 1)];
  }

  void bind(int index, std::string value, int format) {
    parameter(index) = std::move(value);
    formats_[static_cast<std::size_t>(index - 1)] = format;
  }

  std::string_view value(int column) const {
    return {PQgetvalue(result_.get(), row_, column),
            static_cast<std::size_t>(PQgetlength(result_.get(), row_, column))};
  }

  void run() {
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const auto& parameter : values_) {
      values.push_back(parameter ? parameter->c_str() : nullptr);
      lengths.push_back(parameter ? static_cast<int>(parameter->size()) : 0);
    }
    result_ = engine_.run_prepared(name_, values, lengths, formats_);
    row_ = -1;
  }

  PostgresqlEngine& engine_;
  std::string name_;
  std::vector<std::optional<std::string>> values_;
  std::vector<int> formats_;
  Result result_;
  int row_ = -1;
};

}  // namespace

NumberedParameters numbered_parameters(std::string_view sql) {
  NumberedParameters numbered;
  numbered.sql.reserve(sql.size());
  bool quoted = false;
  for (std::size_t index = 0; index < sql.size(); ++index) {
    const char character = sql[index];
    quoted = character == '\'' ? !quoted : quoted;
    if (character != '?' || quoted || index + 1 == sql.size() ||
        std::isdigit(static_cast<unsigned char>(sql[index + 1])) == 0) {
      numbered.sql += character;
      continue;
    }
    numbered.sql += '$';
    int number = 0;
    std::from_chars(sql.data() + index + 1, sql.data() + sql.size(), number);
    numbered.count = std::max(numbered.count, number);
  }
  return numbered;
}

PostgresqlEngine::PostgresqlEngine(const PostgresqlUri& uri) {
  // The URI may name these as well; the service needs UTF-8 whatever the server's default.
  const std::array<const char*, 4> keywords{"dbname", "client_encoding", "application_name",
                                            nullptr};
  const std::array<const char*, 4> values{uri.text.c_str(), "UTF8", "corvane-service", nullptr};
  connection_.reset(PQconnectdbParams(keywords.data(), values.data(), 1));
  if (connection_ == nullptr || PQstatus(connection_.get()) != CONNECTION_OK) {
    throw StoreError(
        "cannot connect to PostgreSQL: " +
        message_of(connection_ == nullptr ? nullptr : PQerrorMessage(connection_.get())));
  }
  // The server's notices (such as "already exists, skipping") are no failures; libpq would
  // print them on standard error.
  PQsetNoticeProcessor(
      connection_.get(), [](void*, const char*) {}, nullptr);
  // Pictures are read back from the hex form, whatever the server's default.
  execute("SET bytea_output = 'hex'");
}

std::unique_ptr<StatementEngine> PostgresqlEngine::prepare(std::string_view sql) {
  return std::make_unique<PostgresqlStatement>(*this, sql);
}

void PostgresqlEngine::execute(const char* sql) { run(sql); }

PostgresqlResult PostgresqlEngine::run(const std::string& sql) {
  std::string commands;
  for (const auto& command : std::exchange(opening_, {})) {
    commands += command + ";";
  }
  auto result = checked(connection_.get(), PQexec(connection_.get(), (commands + sql).c_str()));
  changes_ = changes_of(result.get());
  return result;
}

PostgresqlResult PostgresqlEngine::run_prepared(const std::string& name,
                                                const std::vector<const char*>& values,
                                                const std::vector<int>& lengths,
                                                const std::vector<int>& formats) {
  auto* connection = connection_.get();
  const auto count = static_cast<int>(values.size());
  if (opening_.empty()) {
    auto result = checked(connection, PQexecPrepared(connection, name.c_str(), count, values.data(),
                                                     lengths.data(), formats.data(), 0));
    changes_ = changes_of(result.get());
    return result;
  }
  // In one pipeline: the opening commands, the statement, and a sync that ends the lot. After a
  // failure the server skips the rest, up to the sync.
  const auto opening = std::exchange(opening_, {});
  if (PQenterPipelineMode(connection) != 1) {
    throw StoreError(message_of(PQerrorMessage(connection)));
  }
  for (const auto& command : opening) {
    PQsendQueryParams(connection, command.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
  }
  PQsendQueryPrepared(connection, name.c_str(), count, values.data(), lengths.data(),
                      formats.data(), 0);
  PQpipelineSync(connection);
  std::optional<std::string> failure;
  Result last;
  for (std::size_t sent = 0; sent <= opening.size(); ++sent) {
    Result result(PQgetResult(connection));
    if (result == nullptr) {
      failure = failure.value_or(message_of(PQerrorMessage(connection)));
      break;
    }
    if (PQresultStatus(result.get()) != PGRES_PIPELINE_ABORTED && !failure) {
      failure = failure_of(connection, result.get());
    }
    // Each command's results end with a null one.
    Result(PQgetResult(connection));
    last = std::move(result);
  }
  while (!lost()) {
    const Result result(PQgetResult(connection));
    if (result != nullptr && PQresultStatus(result.get()) == PGRES_PIPELINE_SYNC) {
      break;
    }
  }
  PQexitPipelineMode(connection);
  if (failure) {
    throw StoreError(*failure);
  }
  changes_ = changes_of(last.get());
  return last;
}

void PostgresqlEngine::begin_read() {
  opening_ = {"BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY"};
}

void PostgresqlEngine::begin_write() {
  opening_ = {"BEGIN", "SELECT pg_advisory_xact_lock(" + std::to_string(write_lock_key) + ")"};
}

// A transaction whose opening is still to go was never opened on the server.
void PostgresqlEngine::commit() {
  if (std::exchange(opening_, {}).empty()) {
    execute("COMMIT");
  }
}

// A lost connection has no transaction left to undo, and the failure that lost it is the one
// to report.
void PostgresqlEngine::rollback() {
  if (std::exchange(opening_, {}).empty() && !lost()) {
    execute("ROLLBACK");
  }
}

std::int64_t PostgresqlEngine::schema_version() {
  const auto result =
      run("SELECT CASE WHEN to_regclass('schema_version') IS NULL THEN 0 ELSE 1 END");
  if (std::string_view(PQgetvalue(result.get(), 0, 0)) == "0") {
    return 0;
  }
  const auto version = run("SELECT version FROM schema_version");
  return PQntuples(version.get()) == 0 ? 0 : std::stoll(PQgetvalue(version.get(), 0, 0));
}

void PostgresqlEngine::set_schema_version(std::int64_t version) {
  execute(("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL);"
           "DELETE FROM schema_version;"
           "INSERT INTO schema_version (version) VALUES (" +
           std::to_string(version) + ")")
              .c_str());
}

// SQLite's INTEGER holds 64 bits, PostgreSQL's 32: times in milliseconds need BIGINT. Every table
// gets the row number SQLite keeps of its own accord, which the queries order by to keep rows
// of the same millisecond in the order they were added.
std::string PostgresqlEngine::adapt_schema(std::string_view migration) const {
  static const std::regex integer(R"(\bINTEGER\b)");
  static const std::regex blob(R"(\bBLOB\b)");
  static const std::regex table(R"((CREATE TABLE \w+ \()\n)");
  auto adapted = std::regex_replace(std::string(migration), integer, "BIGINT");
  adapted = std::regex_replace(adapted, blob, "BYTEA");
  return std::regex_replace(adapted, table, "$1\n  rowid BIGINT GENERATED ALWAYS AS IDENTITY,\n");
}

bool PostgresqlEngine::lost() const { return PQstatus(connection_.get()) == CONNECTION_BAD; }

}  // namespace corvane::service::store
