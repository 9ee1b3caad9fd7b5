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

// The service's database: a small pool of connections, reads that run side by side and writes
// that run one at a time, each unit of work in one transaction. A unit of work that throws
// leaves the database as it found it.
class Store {
 public:
  // Opens (or creates) the database and brings its schema up to date; throws StoreError.
  Store(Location location, unsigned connections);

  // Runs `work(Connection&)` in a read transaction: a consistent snapshot.
  template <typename Work>
  auto read(Work&& work) {
    Lease lease(*this);
    return in_transaction(lease.connection(), &ConnectionEngine::begin_read,
                          std::forward<Work>(work));
  }

  // Runs `work(Connection&)` in a write transaction; writes never interleave.
  template <typename Work>
  auto write(Work&& work) {
    const std::scoped_lock writing(write_mutex_);
    Lease lease(*this);
    return in_transaction(lease.connection(), &ConnectionEngine::begin_write,
                          std::forward<Work>(work));
  }

 private:
  // A connection borrowed from the pool for one unit of work; one whose server connection was
  // lost is opened again first.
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
  static auto in_transaction(Connection& connection, void (ConnectionEngine::*begin)(),
                             Work&& work) {
    (connection.engine().*begin)();
    try {
      if constexpr (std::is_void_v<decltype(work(connection))>) {
        work(connection);
        end_transaction(connection, &ConnectionEngine::commit);
      } else {
        auto result = work(connection);
        end_transaction(connection, &ConnectionEngine::commit);
        return result;
      }
    } catch (...) {
      end_transaction(connection, &ConnectionEngine::rollback);
      throw;
    }
  }

  static void end_transaction(Connection& connection, void (ConnectionEngine::*end)()) {
    connection.finish_statements();
    (connection.engine().*end)();
  }

  Location location_;
  std::mutex pool_mutex_;
  std::condition_variable connection_returned_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::mutex write_mutex_;
};

}  // namespace corvane::service::store
