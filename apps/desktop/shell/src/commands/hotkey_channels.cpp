/*
 * Turns the page's shortcut texts into registrations with the hotkey service and keeps a list of
 * what this object holds there. Both calls parse their whole list before touching the service, so
 * a malformed text changes nothing. Registering gives each accelerator a listener that forwards
 * its presses and releases to one page channel; unregistering and the destructor work from the
 * list.
 */
#include "commands/hotkey_channels.hpp"

#include <algorithm>
#include <utility>

namespace corvane::commands {
namespace {

using platform::Accelerator;

// Stops at the first text that does not parse and returns that error alone, dropping the
// accelerators read so far.
std::expected<std::vector<Accelerator>, std::string> parse_all(
    std::span<const std::string> shortcuts) {
  std::vector<Accelerator> accelerators;
  for (const auto& shortcut : shortcuts) {
    auto accelerator = platform::parse_accelerator(shortcut);
    if (!accelerator) return std::unexpected(accelerator.error());
    accelerators.push_back(std::move(*accelerator));
  }
  return accelerators;
}

std::string hotkey_failure(const Accelerator& accelerator, std::string_view reason) {
  return "hotkey `" + platform::to_text(accelerator) + "`: " + std::string(reason);
}

}  // namespace

HotkeyChannels::HotkeyChannels(platform::HotkeyService& service, Emitter emit)
    : service_(service), emit_(std::move(emit)) {}

HotkeyChannels::~HotkeyChannels() {
  for (const auto& accelerator : registered_) {
    // Nothing is left to tell about a failure while shutting down.
    static_cast<void>(service_.unregister_hotkey(accelerator));
  }
}

std::expected<void, std::string> HotkeyChannels::register_hotkeys(
    std::span<const std::string> shortcuts, std::uint64_t channel) {
  const auto accelerators = parse_all(shortcuts);
  if (!accelerators) return std::unexpected(accelerators.error());
  for (auto it = accelerators->begin(); it != accelerators->end(); ++it) {
    // The search covers only the entries before this one, so in a list A, B, A the third finds the
    // first and the call is refused before anything is registered.
    if (is_registered(*it) || std::find(accelerators->begin(), it, *it) != it) {
      return std::unexpected(hotkey_failure(*it, "already registered"));
    }
  }
  for (std::size_t done = 0; done < accelerators->size(); ++done) {
    const auto& accelerator = (*accelerators)[done];
    const auto registered = service_.register_hotkey(accelerator, listener(accelerator, channel));
    if (!registered) {
      // All or nothing: release what this call took. One that cannot be released stays on
      // record, so the registry keeps telling the truth and a later unregister can retry.
      for (std::size_t undo = done; undo-- > 0;) {
        // Undoing runs backwards from the last success: a failure at index 2 releases 1, then 0.
        const auto& taken = (*accelerators)[undo];
        if (!service_.unregister_hotkey(taken)) registered_.push_back(taken);
      }
      return std::unexpected(hotkey_failure(accelerator, registered.error()));
    }
  }
  registered_.insert(registered_.end(), accelerators->begin(), accelerators->end());
  return {};
}

std::expected<void, std::string> HotkeyChannels::unregister_hotkeys(
    std::span<const std::string> shortcuts) {
  const auto accelerators = parse_all(shortcuts);
  if (!accelerators) return std::unexpected(accelerators.error());
  for (const auto& accelerator : *accelerators) {
    const auto found = std::ranges::find(registered_, accelerator);
    if (found == registered_.end()) continue;
    // A failure ends the call midway: earlier accelerators are already released and off the list,
    // this one and later ones stay on it, and repeating the call passes over the finished ones.
    if (const auto released = service_.unregister_hotkey(accelerator); !released) {
      return std::unexpected(hotkey_failure(accelerator, released.error()));
    }
    registered_.erase(found);
  }
  return {};
}

platform::HotkeyService::Listener HotkeyChannels::listener(const Accelerator& accelerator,
                                                           std::uint64_t channel) const {
  // The text is built once, from the parsed accelerator, so events carry the spelling of `to_text`
  // and not the page's own.
  return [emit = emit_, channel,
          shortcut = platform::to_text(accelerator)](platform::HotkeyState state) {
    const auto* state_name = state == platform::HotkeyState::pressed ? "Pressed" : "Released";
    emit(channel, {{"shortcut", shortcut}, {"state", state_name}});
  };
}

bool HotkeyChannels::is_registered(const Accelerator& accelerator) const {
  return std::ranges::find(registered_, accelerator) != registered_.end();
}

}  // namespace corvane::commands
