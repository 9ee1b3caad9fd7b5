#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>

namespace corvane::service::http {

// One connection's place among those a listener holds open; the place is free again once it is
// destroyed. An empty place counts for nothing.
class ConnectionPlace {
 public:
  ConnectionPlace() = default;
  ConnectionPlace(ConnectionPlace&& other) noexcept = default;
  ConnectionPlace& operator=(ConnectionPlace&& other) noexcept;
  ~ConnectionPlace();

 private:
  friend class ConnectionCount;
  explicit ConnectionPlace(std::shared_ptr<std::atomic<std::size_t>> taken);
  void leave();

  // Shared with the count, which may end before the last connection does.
  std::shared_ptr<std::atomic<std::size_t>> taken_;
};

// Counts the connections that hold a place, up to a most; safe to use from any thread.
class ConnectionCount {
 public:
  explicit ConnectionCount(std::size_t most);

  // A place for one more connection; nothing while all are taken.
  std::optional<ConnectionPlace> enter();

  std::size_t taken() const { return taken_->load(); }

 private:
  std::size_t most_;
  std::shared_ptr<std::atomic<std::size_t>> taken_;
};

}  // namespace corvane::service::http
