/*
 * Checks that preparing a browser profile folder turns password saving off in Default/Preferences
 * without losing the other settings there. Each test makes its own temporary folder, runs
 * prepare_browser_profile on it and reads the file back. Results are compared as parsed JSON where
 * key order and spacing do not matter, and as raw text where the file must stay untouched.
 */
#include "platform/linux/browser_profile.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "testing/temporary_folder.hpp"

namespace corvane::platform::posix {
namespace {

using nlohmann::json;

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in{path, std::ios::binary};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The web-view folder does not exist beforehand, so the call must create it and Default as well as
// the file.
TEST(BrowserProfile, ANewProfileOffersToSaveNoPassword) {
  const test_support::TemporaryFolder profile;
  ASSERT_TRUE(prepare_browser_profile(profile.path() / "web-view"));
  const auto written = json::parse(read_text(profile.path() / "web-view/Default/Preferences"));
  EXPECT_EQ(written, json::parse(R"({"credentials_enable_service": false,
                                     "profile": {"password_manager_enabled": false}})"));
}

// Both texts are JSON: the file as the browser left it, and the whole of what it must hold
// afterwards.
struct KeptCase {
  const char* name;
  const char* before;
  const char* after;
};

class BrowserProfileKeeps : public testing::TestWithParam<KeptCase> {};

TEST_P(BrowserProfileKeeps, WhatTheBrowserStoredBeside) {
  const test_support::TemporaryFolder profile;
  const auto path = profile.write_file("Default/Preferences", GetParam().before);
  ASSERT_TRUE(prepare_browser_profile(profile.path()));
  EXPECT_EQ(json::parse(read_text(path)), json::parse(GetParam().after));
}

// The second case has the number 3 where an object belongs; it is replaced by an object holding
// just the password setting.
INSTANTIATE_TEST_SUITE_P(
    Preferences, BrowserProfileKeeps,
    testing::Values(KeptCase{"OtherPreferences",
                             R"({"browser": {"window_placement": {"left": 10}},
                     "profile": {"name": "Person 1", "password_manager_enabled": true}})",
                             R"({"browser": {"window_placement": {"left": 10}},
                     "credentials_enable_service": false,
                     "profile": {"name": "Person 1", "password_manager_enabled": false}})"},
                    KeptCase{"ProfileThatIsNoObject",
                             R"({"profile": 3, "credentials_enable_service": true})",
                             R"({"credentials_enable_service": false,
                     "profile": {"password_manager_enabled": false}})"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first text does not parse; the other two are valid JSON but no objects. The call still
// succeeds, and the bytes must be unchanged.
TEST(BrowserProfile, LeavesAFileItCannotReadAlone) {
  for (const std::string before : {"{not json", "[1, 2]", "\"text\""}) {
    const test_support::TemporaryFolder profile;
    const auto path = profile.write_file("Default/Preferences", before);
    ASSERT_TRUE(prepare_browser_profile(profile.path())) << before;
    EXPECT_EQ(read_text(path), before);
  }
}

}  // namespace
}  // namespace corvane::platform::posix
