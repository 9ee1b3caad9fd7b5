#include "store/store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "store/migrations.hpp"

namespace corvane::service::store {

namespace {

// The database holds password hashes, authenticator keys and the token signing key, so a new
// file is made readable by the service's user alone; SQLite gives its WAL files the same mode.
void create_private_file(const std::filesystem::path& file) {
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor >= 0) {
    ::close(descriptor);
  }
}

}  // namespace

Store::Store(const std::filesystem::path& file, unsigned connections) {
  create_private_file(file);
  auto first = std::make_unique<Connection>(file);
  apply_migrations(*first);
  idle_.push_back(std::move(first));
  while (idle_.size() < connections) {
    idle_.push_back(std::make_unique<Connection>(file));
  }
}

Store::Lease::Lease(Store& store) : store_(store) {
  std::unique_lock lock(store.pool_mutex_);
  store.connection_returned_.wait(lock, [&store] { return !store.idle_.empty(); });
  connection_ = std::move(store.idle_.back());
  store.idle_.pop_back();
}

Store::Lease::~Lease() {
  {
    const std::scoped_lock lock(store_.pool_mutex_);
    store_.idle_.push_back(std::move(connection_));
  }
  store_.connection_returned_.notify_one();
}

}  // namespace corvane::service::store
