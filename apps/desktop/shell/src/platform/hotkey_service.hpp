#pragma once

#include <expected>
#include <functional>
#include <string>

#include "platform/accelerator.hpp"

namespace corvane::platform {

/// Whether a hotkey's combination went down or came up.
enum class HotkeyState { pressed, released };

/// System-wide hotkeys of this process.
class HotkeyService {
 public:
  /// Called for every press and release, in order, on the service's own thread.
  using Listener = std::function<void(HotkeyState)>;

  virtual ~HotkeyService() = default;

  /// Claims the combination for this process; fails when it is taken (also by this process).
  virtual std::expected<void, std::string> register_hotkey(const Accelerator& accelerator,
                                                           Listener listener) = 0;
  /// Releases the combination; no listener call for it follows.
  virtual std::expected<void, std::string> unregister_hotkey(const Accelerator& accelerator) = 0;
};

}  // namespace corvane::platform
