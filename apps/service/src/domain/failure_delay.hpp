#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "domain/clock.hpp"

namespace corvane::service::domain {

// How failures of one key are answered: the first `free_failures` cost nothing; each further
// one makes the key wait, `first_wait` after the first of them and twice as long after each
// next, up to `longest_wait`. One failure is forgiven for every `forgiven_every` that passes
// without one, so a key that fails seldom never waits and one left alone starts afresh, while
// one that tries again as soon as it may stays at its wait.
struct FailureAllowance {
  unsigned free_failures;
  std::chrono::milliseconds first_wait;
  std::chrono::milliseconds longest_wait;
  std::chrono::milliseconds forgiven_every;
};

// Counts each key's failures and makes it wait longer the more it fails, so that guessing
// slows to a crawl without locking out a person who mistypes a few times. Safe to use from
// several threads.
class FailureDelay {
 public:
  explicit FailureDelay(FailureAllowance allowance);

  // How long `key` must wait before it may try again; nothing when it may try now.
  std::optional<std::chrono::milliseconds> wait_for(std::string_view key, TimePoint now);
  // Counts a failure of `key`.
  void fail(std::string_view key, TimePoint now);
  // Forgets the failures of `key`, after it succeeded.
  void clear(std::string_view key);

  // Drops the keys that have nothing left to wait or forgive, so memory follows only recent
  // callers.
  void forget_idle(TimePoint now);

 private:
  struct Failures {
    unsigned count;
    TimePoint last;
    // When the key may try again.
    TimePoint free_at;
  };
  // The count of `failures` less those forgiven by `now`.
  unsigned unforgiven(const Failures& failures, TimePoint now) const;
  // The wait after a key's `count`th failure.
  std::chrono::milliseconds wait_after(unsigned count) const;

  FailureAllowance allowance_;
  std::mutex mutex_;
  std::unordered_map<std::string, Failures> keys_;
};

}  // namespace corvane::service::domain
