#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "assets/asset.hpp"
#include "input/gate.hpp"
#include "platform/platform_adapters.hpp"
#include "secrets/secret_store.hpp"

namespace corvane::app {

/// Where the window finds its interface.
struct InterfaceSource {
  /// The first address the window opens; its origin is the only one the commands answer.
  std::string_view start_url;
  /// The assets served at that origin; empty when the page comes over the network instead, as
  /// from a development server.
  std::span<const assets::Asset> embedded;
};

/// Builds the application in its start-up order (hotkeys, the command handler over `gate` and
/// `secrets`, the window with its web view) and runs the window until it closes.
/// Fails with the reason when the window cannot be opened or run.
std::expected<void, std::string> run_application(platform::PlatformAdapters& adapters,
                                                 input::Gate& gate, secrets::SecretStore& secrets,
                                                 const InterfaceSource& interface);

}  // namespace corvane::app
