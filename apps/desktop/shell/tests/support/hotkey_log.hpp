#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <expected>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/hotkey_service.hpp"

namespace corvane::platform {

/// Lets failure messages name the states.
inline void PrintTo(HotkeyState state, std::ostream* out) {
  *out << (state == HotkeyState::pressed ? "pressed" : "released");
}

}  // namespace corvane::platform

namespace corvane::test_support {

/// What one press of a combination is heard as.
inline const std::vector<platform::HotkeyState> kOnePress{platform::HotkeyState::pressed,
                                                          platform::HotkeyState::released};

/// The error text of a result, or "(no error)", so that a failed check shows what went wrong.
template <class Value>
std::string error_of(const std::expected<Value, std::string>& result) {
  return result ? "(no error)" : result.error();
}

/// Records the states a hotkey listener hears and the threads it hears them on, so that a test
/// can wait for them.
class HotkeyLog {
 public:
  /// Long enough for a loaded machine; states that must come end the wait at once.
  static constexpr std::chrono::seconds kDeadline{30};

  /// A listener that appends to this log.
  platform::HotkeyService::Listener listener() {
    return [this](platform::HotkeyState state) {
      {
        const std::scoped_lock lock(mutex_);
        states_.push_back(state);
        threads_.push_back(std::this_thread::get_id());
      }
      arrived_.notify_all();
    };
  }

  /// Waits for `count` states and removes them from the log; fewer when the deadline passes.
  std::vector<platform::HotkeyState> take(std::size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, kDeadline, [&] { return states_.size() >= count; });
    const auto end = states_.begin() + static_cast<std::ptrdiff_t>(std::min(count, states_.size()));
    std::vector<platform::HotkeyState> taken(states_.begin(), end);
    states_.erase(states_.begin(), end);
    return taken;
  }

  /// The states heard and not taken yet.
  std::vector<platform::HotkeyState> rest() {
    const std::scoped_lock lock(mutex_);
    return states_;
  }

  /// The thread of every state heard, taken or not.
  std::vector<std::thread::id> threads() {
    const std::scoped_lock lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<platform::HotkeyState> states_;
  std::vector<std::thread::id> threads_;
};

}  // namespace corvane::test_support
