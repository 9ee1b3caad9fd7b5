/*
 * Builds the Windows set of adapters, starting the hotkey service first because its start is the
 * step here that reports an error to pass on.
 */
#include "platform/platform_adapters.hpp"

#include <memory>
#include <utility>

#include "platform/windows/web_view2_host.hpp"
#include "platform/windows/win32_credential_store.hpp"
#include "platform/windows/win32_hotkey_service.hpp"
#include "platform/windows/win32_input_synth.hpp"

namespace corvane::platform {

std::expected<PlatformAdapters, std::string> open_platform_adapters(const std::string& identifier) {
  auto hotkeys = windows::Win32HotkeyService::start();
  // No other adapter exists yet, so a failed start leaves none to take down.
  if (!hotkeys) {
    return std::unexpected(hotkeys.error());
  }
  return PlatformAdapters{.web_view = std::make_unique<windows::WebView2Host>(identifier),
                          .hotkeys = std::move(*hotkeys),
                          .input = std::make_unique<windows::Win32InputSynth>(),
                          .credentials = std::make_unique<windows::Win32CredentialStore>()};
}

}  // namespace corvane::platform
