#pragma once

#include <expected>
#include <span>
#include <string>

#include "assets/asset.hpp"
#include "commands/command_bodies.hpp"
#include "platform/platform_adapters.hpp"

namespace corvane::app {

/// Builds the application in its start-up order (hotkeys, the command bodies' state, the
/// command handler, the window with its web view) and runs the window until it closes.
/// Fails with the reason when the window cannot be opened or run.
std::expected<void, std::string> run_application(platform::PlatformAdapters& adapters,
                                                 commands::CommandBodies& bodies,
                                                 std::span<const assets::Asset> interface);

}  // namespace corvane::app
