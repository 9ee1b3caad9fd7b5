#pragma once

#include <expected>
#include <memory>
#include <string>

#include "platform/credential_store.hpp"
#include "platform/hotkey_service.hpp"
#include "platform/input_synth.hpp"
#include "platform/web_view_host.hpp"

namespace corvane::platform {

/// This platform's adapters for the ports the shell needs.
struct PlatformAdapters {
  std::unique_ptr<WebViewHost> web_view;
  std::unique_ptr<HotkeyService> hotkeys;
  std::unique_ptr<InputSynth> input;
  std::unique_ptr<CredentialStore> credentials;
};

/// Opens the adapters of the platform this build targets; `identifier` names the application's
/// own data folder (the web view profile lives there). Defined once per platform.
std::expected<PlatformAdapters, std::string> open_platform_adapters(const std::string& identifier);

}  // namespace corvane::platform
