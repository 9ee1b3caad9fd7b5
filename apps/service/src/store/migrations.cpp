/*
 * Holds the schema as an ordered list of SQL scripts and brings a database up to the end of it.
 * The database's stored version counts the scripts it has been through, so it is also the index of
 * the next one to run. The engine keeps that number, opens the transactions and rewrites each
 * script in its own types, while the loop here decides what runs. Because a script is not run
 * again once counted, a schema change belongs in a new script at the end; editing or reordering
 * earlier ones would leave existing databases different from new ones.
 */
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
    // Sessions keep the host device's public ID and name, so their history outlives the device.
    // `expires_at` is the deadline of a pending request, `must_end_at` a plan's end of an active
    // session.
    R"sql(
CREATE TABLE sessions (
  id                 TEXT PRIMARY KEY,
  device_id          TEXT NOT NULL,
  device_public_id   TEXT NOT NULL,
  device_name        TEXT NOT NULL,
  owner_user_id      TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  viewer_user_id     TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  viewer_public_id   TEXT NOT NULL,
  viewer_device_name TEXT NOT NULL,
  status             TEXT NOT NULL,
  end_reason         TEXT,
  requested          TEXT NOT NULL,
  granted            TEXT NOT NULL,
  created_at         INTEGER NOT NULL,
  expires_at         INTEGER,
  started_at         INTEGER,
  must_end_at        INTEGER,
  ended_at           INTEGER
);
CREATE INDEX sessions_by_owner ON sessions (owner_user_id, status);
CREATE INDEX sessions_by_viewer ON sessions (viewer_user_id, created_at);
CREATE INDEX sessions_by_device ON sessions (device_public_id, status);
CREATE INDEX sessions_by_expiry ON sessions (status, expires_at);
CREATE INDEX sessions_by_end ON sessions (status, must_end_at);
CREATE TABLE blocks (
  id              TEXT PRIMARY KEY,
  owner_user_id   TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  blocked_user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  created_at      INTEGER NOT NULL,
  UNIQUE (owner_user_id, blocked_user_id)
);
CREATE TABLE enrolments (
  device_id      TEXT NOT NULL REFERENCES devices (id) ON DELETE CASCADE,
  viewer_user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  permissions    TEXT NOT NULL,
  created_at     INTEGER NOT NULL,
  PRIMARY KEY (device_id, viewer_user_id)
);
CREATE TABLE wait_tickets (
  id         TEXT PRIMARY KEY,
  user_id    TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  ready_at   INTEGER NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE INDEX wait_tickets_by_expiry ON wait_tickets (expires_at);
CREATE TABLE advertisements (
  id         TEXT PRIMARY KEY,
  title      TEXT NOT NULL,
  body       TEXT NOT NULL,
  link_url   TEXT,
  image_url  TEXT,
  seconds    INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE ad_impressions (
  id               TEXT PRIMARY KEY,
  user_id          TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  advertisement_id TEXT NOT NULL REFERENCES advertisements (id) ON DELETE CASCADE,
  handed_out_at    INTEGER NOT NULL,
  completed_at     INTEGER,
  used_at          INTEGER
);
CREATE INDEX ad_impressions_by_user ON ad_impressions (user_id);
)sql",
    // A user's own records: the address book, notifications, support conversations with their
    // pictures, and abuse reports. Staff accounts may read every support conversation. A sign-in
    // family remembers whether it began while its user was a guest.
    R"sql(
ALTER TABLE users ADD COLUMN is_staff INTEGER NOT NULL DEFAULT 0;
ALTER TABLE refresh_tokens ADD COLUMN from_guest INTEGER NOT NULL DEFAULT 0;
CREATE INDEX blocks_by_owner ON blocks (owner_user_id, created_at);
CREATE TABLE contacts (
  id               TEXT PRIMARY KEY,
  user_id          TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  name             TEXT NOT NULL,
  device_public_id TEXT NOT NULL,
  created_at       INTEGER NOT NULL
);
CREATE INDEX contacts_by_user ON contacts (user_id, created_at);
CREATE TABLE notifications (
  id         TEXT PRIMARY KEY,
  user_id    TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  title      TEXT NOT NULL,
  body       TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  read_at    INTEGER
);
CREATE INDEX notifications_by_user ON notifications (user_id, created_at);
CREATE TABLE support_tickets (
  id           TEXT PRIMARY KEY,
  user_id      TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  subject      TEXT NOT NULL,
  type         TEXT NOT NULL CHECK (type IN ('bug', 'improvement', 'question')),
  status       TEXT NOT NULL,
  user_unread  INTEGER NOT NULL DEFAULT 0,
  staff_unread INTEGER NOT NULL DEFAULT 1,
  created_at   INTEGER NOT NULL,
  updated_at   INTEGER NOT NULL
);
CREATE INDEX support_tickets_by_user ON support_tickets (user_id, updated_at);
CREATE INDEX support_tickets_by_update ON support_tickets (updated_at);
CREATE TABLE support_attachments (
  id         TEXT PRIMARY KEY,
  ticket_id  TEXT NOT NULL REFERENCES support_tickets (id) ON DELETE CASCADE,
  content    BLOB NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX support_attachments_by_ticket ON support_attachments (ticket_id);
CREATE TABLE support_messages (
  id            TEXT PRIMARY KEY,
  ticket_id     TEXT NOT NULL REFERENCES support_tickets (id) ON DELETE CASCADE,
  from_staff    INTEGER NOT NULL,
  author        TEXT NOT NULL,
  body          TEXT NOT NULL,
  attachment_id TEXT REFERENCES support_attachments (id) ON DELETE SET NULL,
  created_at    INTEGER NOT NULL
);
CREATE INDEX support_messages_by_ticket ON support_messages (ticket_id, created_at);
CREATE TABLE abuse_reports (
  id          TEXT PRIMARY KEY,
  user_id     TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  description TEXT NOT NULL,
  created_at  INTEGER NOT NULL
);
)sql",
    // Work that must happen once across every instance of the service on one database, such as
    // ending the sessions whose deadlines have passed, is done by whoever holds its lease.
    R"sql(
CREATE TABLE leases (
  name       TEXT PRIMARY KEY,
  holder     TEXT NOT NULL,
  expires_at INTEGER NOT NULL
);
)sql",
};

}  // namespace

// Taken from the length of the list, so adding a script raises it without a second number to keep
// in step. With the four scripts above it is 4.
std::int64_t schema_version() { return static_cast<std::int64_t>(migrations.size()); }

// Takes one script per pass and reads the version afresh each time, as another instance may have
// moved it on between two transactions. A new database goes through five passes: versions 0 to 3
// each run a script, and the fifth finds 4 and returns. A call on a database that is already
// current makes one pass and changes nothing in the schema.
void apply_migrations(Connection& connection) {
  auto& engine = connection.engine();
  // Signed like the engine's version, so the comparisons below don't mix signed and unsigned
  // numbers.
  const auto newest = static_cast<std::int64_t>(migrations.size());
  // Each step reads the version under the write lock, so instances that start together on one
  // database take the migrations in turn and none runs one twice.
  while (true) {
    // Stands before the try, so a failure to begin is passed on without a rollback. On PostgreSQL
    // this only queues the opening commands; the lock is really taken when the version is read,
    // the first statement to go out.
    engine.begin_write();
    try {
      const auto version = engine.schema_version();
      // A higher version means scripts this list doesn't have, and it would also index past the
      // end of the array below. The throw lands in the catch, which ends the transaction before
      // the caller sees the error.
      if (version > newest) {
        throw StoreError("the database has schema version " + std::to_string(version) +
                         ", newer than this service knows (" + std::to_string(newest) + ")");
      }
      // Reached by the last pass, and by an instance that waited for the lock while another ran
      // the remaining scripts. Nothing was written in this pass; the commit ends the transaction
      // and with it the lock.
      if (version == newest) {
        engine.commit();
        return;
      }
      // At version 2 this runs the third script, the one that adds contacts. PostgreSQL's
      // adaptation works by pattern on the text: it needs INTEGER and BLOB in capitals, and a line
      // break right after the opening bracket of CREATE TABLE, or the table gets no rowid column.
      // The adapted string is a temporary that lives until the call returns, long enough for the
      // pointer passed.
      connection.execute(engine.adapt_schema(migrations[version]).c_str());
      // In the same transaction as the script, so both take effect or neither does. Were the
      // version stored separately, a crash in between would make the next start run the script
      // again and fail on tables that already exist.
      engine.set_schema_version(version + 1);
      engine.commit();
    } catch (...) {
      // Undoes only the current script. If the third fails, the first two stay committed, the
      // version stays 2, and the next call begins with the third again.
      engine.rollback();
      // Passes the original exception on with its type and leaves the loop, since the later
      // scripts build on this one.
      throw;
    }
  }
}

}  // namespace corvane::service::store
