/*
 * Checks the SQLite store on a real file: rollback, reopening, file permissions, the schema
 * version and the lifetime of tokens. Work is handed to the store as functions that receive a
 * connection, through write for changes and read for queries, and their result is passed back.
 * Times are plain numbers chosen by the tests, so expiry is checked without waiting.
 */
#include "store/store.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "store/account_tokens.hpp"
#include "store/migrations.hpp"
#include "store/refresh_tokens.hpp"
#include "store/users.hpp"
#include "testing/temporary_folder.hpp"

namespace corvane::service::store {
namespace {

using corvane::test_support::TemporaryFolder;

class StoreTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return folder_.path() / "service.db"; }

  std::int64_t count(Store& store, const char* sql) {
    return store.read([sql](Connection& connection) {
      auto& row = connection.prepare(sql);
      row.step();
      return row.integer(0);
    });
  }

  static void add_user(Connection& connection, const std::string& id) {
    users::insert(connection, UserRow{.id = id, .display_name = "Guest 1000"});
  }

  // As a member of the fixture it outlives the stores local to a test, so those are closed before
  // the folder is destroyed.
  TemporaryFolder folder_;
};

TEST_F(StoreTest, AWriteThatThrowsLeavesNothingBehind) {
  Store store(file(), 2);
  EXPECT_THROW(store.write([](Connection& connection) {
    add_user(connection, "u1");
    throw std::runtime_error("refused half way");
  }),
               std::runtime_error);
  EXPECT_EQ(count(store, "SELECT count(*) FROM users"), 0);
  // Repeating the same insert shows that the store still takes writes after one that threw.
  store.write([](Connection& connection) { add_user(connection, "u1"); });
  EXPECT_EQ(count(store, "SELECT count(*) FROM users"), 1);
}

TEST_F(StoreTest, ReopeningKeepsTheDataAndTheSchema) {
  // The temporary store is destroyed at the end of this statement, so the file is closed before it
  // is opened again.
  Store(file(), 1).write([](Connection& connection) { add_user(connection, "u1"); });
  Store reopened(file(), 1);
  EXPECT_EQ(count(reopened, "SELECT count(*) FROM users"), 1);
  EXPECT_EQ(count(reopened, "PRAGMA user_version"), schema_version());
  EXPECT_EQ(reopened.read([](Connection& connection) {
    auto& row = connection.prepare("PRAGMA journal_mode");
    row.step();
    return row.text(0);
  }),
            "wal");
}

TEST_F(StoreTest, ANewDatabaseIsReadableByItsOwnerAlone) {
  Store store(file(), 1);
  // SQLite creates the -wal file once something is written and removes it when the last connection
  // closes, so the write must come first and the store must stay open during the checks.
  store.write([](Connection& connection) { add_user(connection, "u1"); });
  for (const auto& name : {"service.db", "service.db-wal"}) {
    SCOPED_TRACE(name);
    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(folder_.path() / name).permissions() & perms::all,
              perms::owner_read | perms::owner_write);
  }
}

TEST_F(StoreTest, ADatabaseOfANewerServiceIsRefused) {
  // Leaves a file marked with version 99 and closes it within the statement. The test holds only
  // while schema_version() stays below 99.
  Connection(file()).execute("PRAGMA user_version = 99");
  EXPECT_THROW(Store(file(), 1), StoreError);
}

TEST_F(StoreTest, LapsedTokensAndLinksAreForgotten) {
  Store store(file(), 1);
  store.write([](Connection& connection) {
    add_user(connection, "u1");
    refresh_tokens::insert(
        connection,
        {.token_hash = "old", .family = "f", .user_id = "u1", .expires_at = 100, .rotated = true});
    refresh_tokens::insert(
        connection, {.token_hash = "new", .family = "f", .user_id = "u1", .expires_at = 200});
    account_tokens::issue(connection, "reset", "u1", AccountTokenPurpose::reset_password, 0, 100);
    // A token expiring at 100 already counts as lapsed at 100, so "old" goes and "new", with 200,
    // stays.
    refresh_tokens::delete_expired(connection, 100);
    account_tokens::issue(connection, "verify", "u1", AccountTokenPurpose::verify_email, 100, 200);
  });
  // The count by name shows that the right row survived, the total that no other did.
  EXPECT_EQ(count(store, "SELECT count(*) FROM refresh_tokens WHERE token_hash = 'new'"), 1);
  EXPECT_EQ(count(store, "SELECT count(*) FROM refresh_tokens"), 1);
  EXPECT_EQ(count(store, "SELECT count(*) FROM account_tokens WHERE token_hash = 'verify'"), 1);
  EXPECT_EQ(count(store, "SELECT count(*) FROM account_tokens"), 1);
}

TEST_F(StoreTest, ALinkWorksOnceForItsPurposeBeforeItLapses) {
  Store store(file(), 1);
  // Every attempt is a write of its own, since even a refused one can use up the link.
  const auto redeem = [&store](const char* token, AccountTokenPurpose purpose, std::int64_t now) {
    return store.write([&](Connection& connection) {
      return account_tokens::redeem(connection, token, purpose, now);
    });
  };
  store.write([](Connection& connection) {
    add_user(connection, "u1");
    account_tokens::issue(connection, "a", "u1", AccountTokenPurpose::verify_email, 0, 100);
    account_tokens::issue(connection, "b", "u1", AccountTokenPurpose::reset_password, 0, 100);
  });
  EXPECT_EQ(redeem("a", AccountTokenPurpose::reset_password, 1), std::nullopt);
  // The wrong purpose used the link up too.
  EXPECT_EQ(redeem("a", AccountTokenPurpose::verify_email, 1), std::nullopt);
  // The link lapses at 100 itself; 99, used for "c" below, is the last moment at which it works.
  EXPECT_EQ(redeem("b", AccountTokenPurpose::reset_password, 100), std::nullopt);
  store.write([](Connection& connection) {
    account_tokens::issue(connection, "c", "u1", AccountTokenPurpose::reset_password, 0, 100);
  });
  EXPECT_EQ(redeem("c", AccountTokenPurpose::reset_password, 99), "u1");
  EXPECT_EQ(redeem("c", AccountTokenPurpose::reset_password, 99), std::nullopt);
}

}  // namespace
}  // namespace corvane::service::store
