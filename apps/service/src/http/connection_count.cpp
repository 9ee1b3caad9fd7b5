/*
 * Hands out movable places that share one atomic count, each giving its unit back when destroyed
 * or overwritten.
 */
#include "http/connection_count.hpp"

#include <utility>

namespace corvane::service::http {

ConnectionPlace::ConnectionPlace(std::shared_ptr<std::atomic<std::size_t>> taken)
    : taken_(std::move(taken)) {}

ConnectionPlace& ConnectionPlace::operator=(ConnectionPlace&& other) noexcept {
  if (this != &other) {
    leave();
    taken_ = std::move(other.taken_);
  }
  return *this;
}

ConnectionPlace::~ConnectionPlace() { leave(); }

void ConnectionPlace::leave() {
  if (taken_) {
    --*taken_;
    taken_.reset();
  }
}

ConnectionCount::ConnectionCount(std::size_t most)
    : most_(most), taken_(std::make_shared<std::atomic<std::size_t>>(0)) {}

std::optional<ConnectionPlace> ConnectionCount::enter() {
  // Adding before comparing keeps two threads from sharing the last place: with a most of 2, a
  // third caller reads 2 and backs out.
  if (taken_->fetch_add(1) >= most_) {
    --*taken_;
    return std::nullopt;
  }
  return ConnectionPlace(taken_);
}

}  // namespace corvane::service::http
