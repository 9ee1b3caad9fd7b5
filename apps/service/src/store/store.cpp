#include "store/store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "store/migrations.hpp"

namespace corvane::service::store {

namespace {

// The database holds password hashes, authenticator keys and the token signing key, so a new
// file is made readable by the service's user alone; SQLite gives its WAL files the same mode.
void create_private_file(const Location& location) {
  const auto* file = std::get_if<std::filesystem::path>(&location);
  if (file == nullptr) {
    return;
  }
  const int descriptor = ::open(file->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor >= 0) {
    ::close(descriptor);
  }
}

}  // namespace

Store::Store(Location location, unsigned connections) : location_(std::move(location)) {
  create_private_file(location_);
  auto first = std::make_unique<Connection>(location_);
  apply_migrations(*first);
  idle_.push_back(std::move(first));
  while (idle_.size() < connections) {
    idle_.push_back(std::make_unique<Connection>(location_));
  }
}

Store::Lease::Lease(Store& store) : store_(store) {
  std::unique_lock lock(store.pool_mutex_);
  store.connection_returned_.wait(lock, [&store] { return !store.idle_.empty(); });
  connection_ = std::move(store.idle_.back());
  store.idle_.pop_back();
  lock.unlock();
  if (!connection_->engine().lost()) {
    return;
  }
  // A server that restarted, or a connection it ended, is met again here; while it is away,
  // each unit of work fails and the pool keeps its place for the next.
  try {
    connection_ = std::make_unique<Connection>(store.location_);
  } catch (...) {
    lock.lock();
    store.idle_.push_back(std::move(connection_));
    lock.unlock();
    store.connection_returned_.notify_one();
    throw;
  }
}

Store::Lease::~Lease() {
  {
    const std::scoped_lock lock(store_.pool_mutex_);
    store_.idle_.push_back(std::move(connection_));
  }
  store_.connection_returned_.notify_one();
}

}  // namespace corvane::service::store
