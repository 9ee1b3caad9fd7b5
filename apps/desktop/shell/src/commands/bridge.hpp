#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "commands/command_surface.hpp"

namespace corvane::commands {

/// The message protocol between the page script and the command surface. Requests are
/// {"key", "id", "cmd", "args"}; answers {"id", "ok": true, "value"} or {"id", "ok": false,
/// "error"}; channel events {"channel", "payload"}. Loop thread only.
class Bridge {
 public:
  /// Hands one text to the page script.
  using PostToPage = std::function<void(std::string text)>;

  /// Answers requests carrying `key` as calls of the window `window_label`; `surface` must
  /// outlive the bridge.
  Bridge(std::string key, CommandSurface& surface, std::string window_label,
         PostToPage post_to_page);

  /// Serves one request text. A text without the key, that is not JSON, or without a usable id
  /// is dropped unanswered: it does not come from our page script.
  void on_message(std::string_view text);
  /// Delivers one event to a page channel.
  void emit(std::uint64_t channel, const nlohmann::json& payload);

 private:
  void post(const nlohmann::json& message);

  std::string key_;
  CommandSurface& surface_;
  std::string window_label_;
  PostToPage post_to_page_;
};

}  // namespace corvane::commands
