#include "platform/linux/browser_profile.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace corvane::platform::posix {
namespace {

using nlohmann::json;

/// The browser keeps each profile's preferences in this file, as one JSON object.
std::filesystem::path preferences_of(const std::filesystem::path& profile) {
  return profile / "Default" / "Preferences";
}

}  // namespace

std::expected<void, std::string> prepare_browser_profile(const std::filesystem::path& profile) {
  const auto path = preferences_of(profile);
  json preferences = json::object();
  if (std::ifstream existing{path, std::ios::binary}) {
    std::ostringstream text;
    text << existing.rdbuf();
    preferences = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (!preferences.is_object()) return {};
  }
  // The sign-in form's password belongs to the credential store, never to the browser's own.
  preferences["credentials_enable_service"] = false;
  if (!preferences["profile"].is_object()) preferences["profile"] = json::object();
  preferences["profile"]["password_manager_enabled"] = false;

  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return std::unexpected("cannot make the browser profile: " + error.message());
  // Written beside it and renamed over it, so a failure leaves the old file whole.
  auto written = path;
  written += ".corvane";
  {
    std::ofstream out{written, std::ios::binary | std::ios::trunc};
    out << preferences.dump();
    if (!out.flush()) return std::unexpected("cannot write the browser's preferences");
  }
  std::filesystem::rename(written, path, error);
  if (error) return std::unexpected("cannot write the browser's preferences: " + error.message());
  return {};
}

}  // namespace corvane::platform::posix
