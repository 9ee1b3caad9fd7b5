#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "commands/hotkey_channels.hpp"
#include "input/gate.hpp"
#include "platform/window_control.hpp"
#include "secrets/secret_store.hpp"

namespace corvane::commands {

/// The one way from the page into native code: the application's commands and the few window
/// and hotkey operations the page may use, all answered on the event-loop thread.
class CommandSurface {
 public:
  /// The window allowed to call, and the facilities behind the commands; the facilities must
  /// outlive the surface.
  struct Setup {
    std::string window_label;
    /// Remote input: grant_input, revoke_input and apply_input.
    input::Gate& gate;
    /// The interface's secret: secret_save and secret_load.
    secrets::SecretStore& secrets;
    platform::WindowControl& window;
    HotkeyChannels& hotkeys;
  };

  /// Serves calls as `setup` describes.
  explicit CommandSurface(Setup setup);

  /// Runs the command `name` for the window `window_label`: its JSON result, or the rejection as
  /// a JSON string. A refused call changes nothing.
  std::expected<nlohmann::json, nlohmann::json> call(std::string_view window_label,
                                                     std::string_view name,
                                                     const nlohmann::json& args);

 private:
  Setup setup_;
};

}  // namespace corvane::commands
