#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace corvane::platform::posix {

/// Sets the preferences of the browser profile in `profile` that make it behave as the
/// application's engine rather than a browser a person keeps: it offers to save no password
/// typed into the interface. Other preferences are kept as they are; a preferences file that is
/// not a JSON object is left untouched. Called while no browser has the profile open.
std::expected<void, std::string> prepare_browser_profile(const std::filesystem::path& profile);

}  // namespace corvane::platform::posix
