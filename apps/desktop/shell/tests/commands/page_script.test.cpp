/*
 * Checks the script that is built from a key, an origin, a window label and a transport
 * expression. The text is examined without being run: the origin check must come before anything
 * else of note, the key must occur once, and awkward values must come back unchanged from the
 * string literals that hold them.
 */
#include "commands/page_script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace corvane::commands {
namespace {

constexpr std::string_view kTransport = "() => ({ send() {}, listen() {} })";

/// The value of the JavaScript string literal that follows `marker` in `script`.
std::string literal_after(const std::string& script, std::string_view marker) {
  const auto at = script.find(marker);
  if (at == std::string::npos) return "<marker missing>";
  const auto open = at + marker.size();
  if (script[open] != '"') return "<no literal>";
  // A backslash skips two characters, so an escaped quote doesn't end the literal: in `"a\"b"` the
  // scan stops at the last quote. Parsing the piece as JSON then undoes the escapes.
  auto close = open + 1;
  while (close < script.size() && script[close] != '"') close += script[close] == '\\' ? 2 : 1;
  return nlohmann::json::parse(script.substr(open, close + 1 - open)).get<std::string>();
}

bool contains_ignoring_case(std::string text, std::string_view part) {
  // Works on its own copy, and `part` must already be lower case. The unsigned char matters
  // because `tolower` is undefined for negative values, which bytes such as \xE2 can be.
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.find(part) != std::string::npos;
}

TEST(DocumentStartScript, ChecksTheOriginBeforeTouchingThePageOrTheTransport) {
  const auto script = document_start_script("k", "https://corvane.localhost", "main", kTransport);
  const auto guard = script.find("if (location.origin !== \"https://corvane.localhost\") return;");
  ASSERT_NE(guard, std::string::npos);
  EXPECT_LT(guard, script.find(kTransport));
  EXPECT_LT(guard, script.find("__CORVANE_SHELL__"));
  EXPECT_LT(guard, script.find("__CORVANE__"));
}

TEST(DocumentStartScript, HoldsTheKeyInOnePlaceOnly) {
  const auto script =
      document_start_script("0a1b2c3d", "https://corvane.localhost", "main", kTransport);
  const auto first = script.find("0a1b2c3d");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(script.find("0a1b2c3d", first + 1), std::string::npos);
}

class HostileText : public ::testing::TestWithParam<std::string> {};

TEST_P(HostileText, StaysInsideItsStringLiteral) {
  const auto& text = GetParam();
  // Puts the same text in each of the three quoted places in turn, with the marker that precedes
  // its literal.
  const struct {
    std::string script;
    std::string_view marker;
  } placements[] = {
      {document_start_script(text, "https://corvane.localhost", "main", kTransport),
       "const key = "},
      {document_start_script("k", text, "main", kTransport), "location.origin !== "},
      {document_start_script("k", "https://corvane.localhost", text, kTransport), "windowLabel: "},
  };
  for (const auto& placement : placements) {
    EXPECT_EQ(literal_after(placement.script, placement.marker), text) << placement.marker;
    // An HTML parser ends a script element at this text in any letter case, even inside a string
    // literal, so it must not appear unescaped.
    EXPECT_FALSE(contains_ignoring_case(placement.script, "</script")) << placement.marker;
    EXPECT_EQ(placement.script.find("\xE2\x80\xA8"), std::string::npos) << placement.marker;
  }
}

// The last text gives its length, 3 + 1 + 4 = 8, because a string built from the bare literal
// would stop at the nul. The bytes \xE2\x80\xA8 are the line separator U+2028.
INSTANTIATE_TEST_SUITE_P(Texts, HostileText,
                         ::testing::Values("\"; window.stolen = key; \"", "\\\"", "'`${key}`'",
                                           "</script><script>alert(1)</script>", "</SCRIPT>",
                                           "line\nbreak", "separator\xE2\x80\xA8here", "@key@",
                                           std::string("nul\0byte", 8)));

}  // namespace
}  // namespace corvane::commands
