#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "store/connection.hpp"

namespace corvane::service::store {

// The service's SQLite database: a small pool of connections, reads that run side by side and
// writes that run one at a time, each unit of work in one transaction. A unit of work that
// throws leaves the database as it found it.
class Store {
 public:
  // Opens (or creates) the file and brings its schema up to date; throws StoreError.
  Store(const std::filesystem::path& file, unsigned connections);

  // Runs `work(Connection&)` in a read transaction: a consistent snapshot.
  template <typename Work>
  auto read(Work&& work) {
    Lease lease(*this);
    return in_transaction(lease.connection(), "BEGIN", std::forward<Work>(work));
  }

  // Runs `work(Connection&)` in a write transaction; writes never interleave.
  template <typename Work>
  auto write(Work&& work) {
    const std::scoped_lock writing(write_mutex_);
    Lease lease(*this);
    return in_transaction(lease.connection(), "BEGIN IMMEDIATE", std::forward<Work>(work));
  }

 private:
  // A connection borrowed from the pool for one unit of work.
  class Lease {
   public:
    explicit Lease(Store& store);
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection& connection() { return *connection_; }

   private:
    Store& store_;
    std::unique_ptr<Connection> connection_;
  };

  template <typename Work>
  static auto in_transaction(Connection& connection, const char* begin, Work&& work) {
    connection.execute(begin);
    try {
      if constexpr (std::is_void_v<decltype(work(connection))>) {
        work(connection);
        end_transaction(connection, "COMMIT");
      } else {
        auto result = work(connection);
        end_transaction(connection, "COMMIT");
        return result;
      }
    } catch (...) {
      end_transaction(connection, "ROLLBACK");
      throw;
    }
  }

  static void end_transaction(Connection& connection, const char* end) {
    connection.finish_statements();
    connection.execute(end);
  }

  std::mutex pool_mutex_;
  std::condition_variable connection_returned_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::mutex write_mutex_;
};

}  // namespace corvane::service::store
