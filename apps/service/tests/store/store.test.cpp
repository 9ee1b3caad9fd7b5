/*
 * Runs the store and the table functions above it against a real database: a SQLite file in a
 * temporary folder, or PostgreSQL when the settings point there. Work goes through Store::read and
 * Store::write, which hand a Connection to a callback; the tests check that a write is kept whole
 * or not at all, also between threads and instances. Times are plain numbers passed in by the
 * tests, so expiry is checked at exact limits without waiting. Tests that fit only one engine skip
 * or return early on the other.
 */
#include "store/store.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "store/account_tokens.hpp"
#include "store/leases.hpp"
#include "store/migrations.hpp"
#include "store/postgresql_engine.hpp"
#include "store/refresh_tokens.hpp"
#include "store/service_secrets.hpp"
#include "store/users.hpp"
#include "test_service.hpp"

namespace corvane::service::store {
namespace {

using corvane::test_support::TemporaryFolder;

// On the SQLite file, or on a PostgreSQL schema of its own when the tests run on a server.
class StoreTest : public ::testing::Test {
 protected:
  const Location& location() const { return location_; }
  bool on_postgresql() const { return std::holds_alternative<PostgresqlUri>(location_); }

  // Returns the first column of the first row. The result of step() is not looked at, so the query
  // must yield a row, as count(*) does even on an empty table.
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

  // Must stay above location_, whose initializer reads folder_.path(): members are initialized in
  // order of declaration.
  TemporaryFolder folder_;
  Location location_ = test_support::test_settings(folder_.path()).store_location();
};

TEST_F(StoreTest, AWriteThatThrowsLeavesNothingBehind) {
  Store store(location(), 2);
  EXPECT_THROW(store.write([](Connection& connection) {
    add_user(connection, "u1");
    throw std::runtime_error("refused half way");
  }),
               std::runtime_error);
  EXPECT_EQ(count(store, "SELECT count(*) FROM users"), 0);
  // The same id goes in without a clash, which it could not if the first attempt had left its row.
  store.write([](Connection& connection) { add_user(connection, "u1"); });
  EXPECT_EQ(count(store, "SELECT count(*) FROM users"), 1);
}

// The failing statement is the first of its transaction, which the engine may have sent along
// with the transaction's opening.
TEST_F(StoreTest, AUnitOfWorkWhoseFirstStatementFailsLeavesTheConnectionReady) {
  Store store(location(), 1);
  store.write([](Connection& connection) { add_user(connection, "u1"); });
  // The second round shows that the first failure did not leave the connection stuck in a broken
  // transaction. Each round fails on the duplicate u1, so u2 is not stored and the count stays 1.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW(store.write([](Connection& connection) {
      add_user(connection, "u1");
      add_user(connection, "u2");
    }),
                 StoreError);
  }
  EXPECT_EQ(count(store, "SELECT count(*) FROM users"), 1);
  store.write([](Connection& connection) { add_user(connection, "u2"); });
  EXPECT_EQ(count(store, "SELECT count(*) FROM users"), 2);
}

TEST_F(StoreTest, ReopeningKeepsTheDataAndTheSchema) {
  // This temporary Store is destroyed at the end of the statement, so the next one really opens
  // the database anew.
  Store(location(), 1).write([](Connection& connection) { add_user(connection, "u1"); });
  Store reopened(location(), 1);
  EXPECT_EQ(count(reopened, "SELECT count(*) FROM users"), 1);
  EXPECT_EQ(
      reopened.read([](Connection& connection) { return connection.engine().schema_version(); }),
      schema_version());
  if (on_postgresql()) {
    return;
  }
  EXPECT_EQ(reopened.read([](Connection& connection) {
    auto& row = connection.prepare("PRAGMA journal_mode");
    row.step();
    return row.text(0);
  }),
            "wal");
}

TEST_F(StoreTest, ANewDatabaseIsReadableByItsOwnerAlone) {
  if (on_postgresql()) {
    GTEST_SKIP() << "a PostgreSQL database has no file of the service's";
  }
  Store store(location(), 1);
  // The write brings the WAL file into being, and the store stays open during the checks because
  // SQLite normally removes that file when the last connection closes.
  store.write([](Connection& connection) { add_user(connection, "u1"); });
  for (const auto& name : {"service.db", "service.db-wal"}) {
    SCOPED_TRACE(name);
    using std::filesystem::perms;
    // Compared for equality, so a missing owner bit fails just as an extra group or other bit
    // does.
    EXPECT_EQ(std::filesystem::status(folder_.path() / name).permissions() & perms::all,
              perms::owner_read | perms::owner_write);
  }
}

TEST_F(StoreTest, ADatabaseOfANewerServiceIsRefused) {
  Store(location(), 1).write([](Connection& connection) {
    connection.engine().set_schema_version(99);
  });
  EXPECT_THROW(Store(location(), 1), StoreError);
}

TEST_F(StoreTest, LapsedTokensAndLinksAreForgotten) {
  Store store(location(), 1);
  store.write([](Connection& connection) {
    add_user(connection, "u1");
    refresh_tokens::insert(
        connection,
        {.token_hash = "old", .family = "f", .user_id = "u1", .expires_at = 100, .rotated = true});
    refresh_tokens::insert(
        connection, {.token_hash = "new", .family = "f", .user_id = "u1", .expires_at = 200});
    account_tokens::issue(connection, "reset", "u1", AccountTokenPurpose::reset_password, 0, 100);
    // Expiry includes the limit itself: "old" ends at 100 and is gone at 100, while "new" lasts
    // until 200.
    refresh_tokens::delete_expired(connection, 100);
    // Issued at 100, the moment the reset link lapses; only this link may be left afterwards.
    account_tokens::issue(connection, "verify", "u1", AccountTokenPurpose::verify_email, 100, 200);
  });
  EXPECT_EQ(count(store, "SELECT count(*) FROM refresh_tokens WHERE token_hash = 'new'"), 1);
  EXPECT_EQ(count(store, "SELECT count(*) FROM refresh_tokens"), 1);
  EXPECT_EQ(count(store, "SELECT count(*) FROM account_tokens WHERE token_hash = 'verify'"), 1);
  EXPECT_EQ(count(store, "SELECT count(*) FROM account_tokens"), 1);
}

TEST_F(StoreTest, ALinkWorksOnceForItsPurposeBeforeItLapses) {
  Store store(location(), 1);
  // Each call is a write of its own, so a link used up by one call is seen as used by the next.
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
  // A link issued until 100 is already dead at 100; below, 99 is the last moment at which one
  // works.
  EXPECT_EQ(redeem("b", AccountTokenPurpose::reset_password, 100), std::nullopt);
  store.write([](Connection& connection) {
    account_tokens::issue(connection, "c", "u1", AccountTokenPurpose::reset_password, 0, 100);
  });
  EXPECT_EQ(redeem("c", AccountTokenPurpose::reset_password, 99), "u1");
  EXPECT_EQ(redeem("c", AccountTokenPurpose::reset_password, 99), std::nullopt);
}

// Two instances of the service on one database, each with its own pool: a read-modify-write in
// one never meets the other's half done.
TEST_F(StoreTest, TheWritesOfTwoInstancesNeverInterleave) {
  constexpr int increments = 200;
  Store first(location(), 2);
  Store second(location(), 2);
  const auto count_up = [](Store& store) {
    for (int done = 0; done < increments; ++done) {
      // Reading and storing share one write. Split in two, both instances could read 7 and both
      // store 8, losing an increment. The first round finds no counter and stores 1.
      store.write([](Connection& connection) {
        const auto kept = service_secrets::find(connection, "counter");
        service_secrets::put(connection, "counter",
                             std::to_string(kept ? std::stoi(*kept) + 1 : 1));
      });
    }
  };
  {
    // The jthreads join at the end of this block, so both loops are done before the counter is
    // read; 200 rounds each must give 400.
    const std::jthread one(count_up, std::ref(first));
    const std::jthread other(count_up, std::ref(second));
  }
  EXPECT_EQ(first.read([](Connection& connection) {
    return service_secrets::find(connection, "counter");
  }),
            std::to_string(2 * increments));
}

// Instances that start at once on a new shared database take the migrations in turn, so none
// runs one twice. One instance keeps a SQLite file.
TEST_F(StoreTest, InstancesStartingTogetherOnANewSharedDatabaseMigrateItOnce) {
  if (!on_postgresql()) {
    GTEST_SKIP() << "runs on a PostgreSQL server";
  }
  std::atomic<int> refused = 0;
  {
    // Destroyed at the end of the block, which joins the four threads before refused is checked.
    std::vector<std::jthread> starts;
    for (int instance = 0; instance < 4; ++instance) {
      starts.emplace_back([this, &refused] {
        try {
          Store store(location(), 1);
        } catch (const StoreError&) {
          // Counted rather than thrown on, since an exception leaving a thread's function ends the
          // process.
          ++refused;
        }
      });
    }
  }
  EXPECT_EQ(refused, 0);
  Store store(location(), 1);
  EXPECT_EQ(store.read([](Connection& connection) { return connection.engine().schema_version(); }),
            schema_version());
}

TEST_F(StoreTest, ALeaseHasOneHolderUntilItLapsesOrIsGivenUp) {
  Store store(location(), 1);
  const auto take = [&store](const char* holder, std::int64_t now) {
    return store.write([&](Connection& connection) {
      // A lease runs for 5000 from the moment it is taken or renewed.
      return leases::take(connection, "timers", holder, now, now + 5000);
    });
  };
  const auto release = [&store](const char* holder) {
    store.write([&](Connection& connection) { leases::release(connection, "timers", holder); });
  };
  EXPECT_TRUE(take("a", 0));
  EXPECT_FALSE(take("b", 4999));
  // The refused attempt of b changed nothing, so a can still renew, here from 4000 to 9000. At
  // 8999 b is refused, and at 9000 it gets the lease, until 14000.
  EXPECT_TRUE(take("a", 4000));  // renewed until 9000
  EXPECT_FALSE(take("b", 8999));
  EXPECT_TRUE(take("b", 9000));
  EXPECT_FALSE(take("a", 9001));
  release("a");  // not the holder's: no effect
  EXPECT_FALSE(take("a", 9002));
  release("b");
  // Long before 14000, so it is the release by b that frees the lease.
  EXPECT_TRUE(take("a", 9003));
}

// A server that ended the connection (a restart, an operator) costs the unit of work under way;
// the next one opens the connection again.
TEST_F(StoreTest, ALostPostgresqlConnectionIsOpenedAgain) {
  if (!on_postgresql()) {
    GTEST_SKIP() << "runs on a PostgreSQL server";
  }
  Store store(location(), 1);
  const auto backend = count(store, "SELECT pg_backend_pid()");
  // A connection outside the store, because the one to be ended cannot be relied on to report
  // back.
  Connection other(location());
  other.prepare("SELECT pg_terminate_backend(?1)").bind(backend).run();
  // Meets the ended connection and fails without a retry; the next count succeeds, and the changed
  // backend id proves that it runs on a new connection.
  EXPECT_THROW(count(store, "SELECT count(*) FROM users"), StoreError);
  EXPECT_EQ(count(store, "SELECT count(*) FROM users"), 0);
  EXPECT_NE(count(store, "SELECT pg_backend_pid()"), backend);
}

TEST(PostgresqlParameters, AreNumberedAsPostgresqlNumbersThem) {
  struct Case {
    std::string_view sql;
    std::string_view numbered;
    int count;
  };
  // The count is the highest number used, not how many parameters appear: ?12, ?3, ?12 gives 12.
  // Text in quotes is left alone, and a doubled quote does not end it, so ?2 after it''s stays as
  // it is. A bare ? without a number is neither rewritten nor counted.
  for (const auto& [sql, numbered, count] : {
           Case{"SELECT 1", "SELECT 1", 0},
           Case{"WHERE a = ?1 AND b = ?2", "WHERE a = $1 AND b = $2", 2},
           Case{"VALUES (?12, ?3, ?12)", "VALUES ($12, $3, $12)", 12},
           Case{"WHERE a = '?1' AND b = ?1", "WHERE a = '?1' AND b = $1", 1},
           Case{"WHERE a = 'it''s ?2' OR b = ?1", "WHERE a = 'it''s ?2' OR b = $1", 1},
           Case{"SELECT '?' || ?", "SELECT '?' || ?", 0},
       }) {
    SCOPED_TRACE(sql);
    const auto result = numbered_parameters(sql);
    EXPECT_EQ(result.sql, numbered);
    EXPECT_EQ(result.count, count);
  }
}

}  // namespace
}  // namespace corvane::service::store
