#include "store/migrations.hpp"

#include <array>
#include <string>

namespace corvane::service::store {
namespace {

// Times are Unix milliseconds; identifiers and public IDs are texts; token columns hold the
// SHA-256 of the token, never the token itself.
constexpr std::array migrations{
    R"sql(
CREATE TABLE service_secrets (
  name  TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE users (
  id                 TEXT PRIMARY KEY,
  email              TEXT UNIQUE,
  display_name       TEXT NOT NULL,
  password_hash      TEXT,
  country            TEXT,
  phone              TEXT,
  is_guest           INTEGER NOT NULL,
  email_verified     INTEGER NOT NULL DEFAULT 0,
  mfa_secret         TEXT,
  mfa_pending_secret TEXT,
  mfa_last_step      INTEGER,
  created_at         INTEGER NOT NULL
);
CREATE TABLE refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  family     TEXT NOT NULL,
  user_id    TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL,
  rotated    INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX refresh_tokens_by_family ON refresh_tokens (family);
CREATE INDEX refresh_tokens_by_user ON refresh_tokens (user_id);
CREATE INDEX refresh_tokens_by_expiry ON refresh_tokens (expires_at);
CREATE TABLE account_tokens (
  token_hash TEXT PRIMARY KEY,
  user_id    TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  purpose    TEXT NOT NULL CHECK (purpose IN ('verify', 'reset')),
  expires_at INTEGER NOT NULL
);
CREATE INDEX account_tokens_by_user ON account_tokens (user_id);
CREATE INDEX account_tokens_by_expiry ON account_tokens (expires_at);
CREATE TABLE devices (
  id           TEXT PRIMARY KEY,
  public_id    TEXT NOT NULL UNIQUE,
  user_id      TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  name         TEXT NOT NULL,
  platform     TEXT NOT NULL,
  created_at   INTEGER NOT NULL,
  last_seen_at INTEGER NOT NULL
);
CREATE INDEX devices_by_user ON devices (user_id, created_at);
)sql",
};

}  // namespace

void apply_migrations(Connection& connection) {
  auto& read_version = connection.prepare("PRAGMA user_version");
  read_version.step();
  const auto version = read_version.integer(0);
  read_version.reset();
  if (version > static_cast<std::int64_t>(migrations.size())) {
    throw StoreError("the database has schema version " + std::to_string(version) +
                     ", newer than this service knows (" + std::to_string(migrations.size()) + ")");
  }
  for (auto next = version; next < static_cast<std::int64_t>(migrations.size()); ++next) {
    connection.execute("BEGIN IMMEDIATE");
    try {
      connection.execute(migrations[next]);
      connection.execute(("PRAGMA user_version = " + std::to_string(next + 1)).c_str());
      connection.execute("COMMIT");
    } catch (...) {
      connection.execute("ROLLBACK");
      throw;
    }
  }
}

}  // namespace corvane::service::store
