#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "platform/accelerator.hpp"
#include "platform/hotkey_service.hpp"

namespace corvane::commands {

/// System-wide hotkeys whose presses and releases go to page channels as
/// {"shortcut": "Control+Alt+F4", "state": "Pressed" | "Released"}.
/// Registering and unregistering happen on the event-loop thread; events are emitted on the
/// hotkey service's thread.
class HotkeyChannels {
 public:
  /// Delivers one event to a page channel; called on the hotkey service's thread.
  using Emitter = std::function<void(std::uint64_t channel, nlohmann::json payload)>;

  /// `service` must outlive this object.
  HotkeyChannels(platform::HotkeyService& service, Emitter emit);
  /// Releases every hotkey still registered, so no event reaches a dead emitter.
  ~HotkeyChannels();
  HotkeyChannels(const HotkeyChannels&) = delete;
  HotkeyChannels& operator=(const HotkeyChannels&) = delete;

  /// Registers every accelerator for `channel`, or none: a bad or taken one refuses the call.
  std::expected<void, std::string> register_hotkeys(std::span<const std::string> shortcuts,
                                                    std::uint64_t channel);
  /// Releases the accelerators; one that is not registered is passed over, since the page
  /// releases its hotkeys at the end of a session whether or not registering worked.
  std::expected<void, std::string> unregister_hotkeys(std::span<const std::string> shortcuts);

 private:
  platform::HotkeyService::Listener listener(const platform::Accelerator& accelerator,
                                             std::uint64_t channel) const;
  bool is_registered(const platform::Accelerator& accelerator) const;

  platform::HotkeyService& service_;
  Emitter emit_;
  // Touched on the event-loop thread only; listeners carry copies of what they need.
  std::vector<platform::Accelerator> registered_;
};

}  // namespace corvane::commands
