// The Linux adapters: Chromium as the web view, X11 for hotkeys, window stacking and input, the
// Secret Service for the credential store.

#include "platform/platform_adapters.hpp"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/linux/chromium_web_view.hpp"
#include "platform/linux/secret_service_store.hpp"
#include "platform/linux/x11_hotkey_service.hpp"
#include "platform/linux/x11_input_synth.hpp"
#include "platform/linux/x11_window_stacking.hpp"

namespace corvane::platform {
namespace {

// The user's data folder as the XDG base directories define it.
std::expected<std::filesystem::path, std::string> data_home() {
  // The test for a leading slash passes over an empty or relative value as if it were unset. With
  // only HOME=/home/user the result is /home/user/.local/share.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
    return std::filesystem::path(data);
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    return std::filesystem::path(home) / ".local" / "share";
  }
  return std::unexpected("neither XDG_DATA_HOME nor HOME names the user's data folder");
}

}  // namespace

// Opens the parts that can fail first and returns the first error; whatever was opened before it
// is destroyed on the way out.
std::expected<PlatformAdapters, std::string> open_platform_adapters(const std::string& identifier) {
  auto hotkeys = x11::X11HotkeyService::open("");
  if (!hotkeys) return std::unexpected(hotkeys.error());
  auto stacking = x11::X11WindowStacking::open("");
  if (!stacking) return std::unexpected(stacking.error());
  auto input = x11::X11InputSynth::open("");
  if (!input) return std::unexpected(input.error());
  auto data = data_home();
  if (!data) return std::unexpected(data.error());

  // std::function needs a copyable callable, so the lambda holds the stacking through a
  // shared_ptr, which also keeps it alive after this function returns.
  auto shared_stacking = std::make_shared<x11::X11WindowStacking>(std::move(*stacking));
  // The identifier must be a relative path, since an absolute one would replace the data folder
  // when joined with the slash operator.
  auto web_view = std::make_unique<posix::ChromiumWebView>(
      *data / identifier / "web-view", [shared_stacking](pid_t browser, bool above) {
        return shared_stacking->keep_above(browser, above);
      });
  // The credential store reaches for the session bus in each read, write or erase, so a missing
  // Secret Service shows up there and not as a failure here.
  return PlatformAdapters{.web_view = std::move(web_view),
                          .hotkeys = std::move(*hotkeys),
                          .input = std::move(*input),
                          .credentials = std::make_unique<posix::SecretServiceStore>()};
}

}  // namespace corvane::platform
