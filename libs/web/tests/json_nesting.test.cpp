/*
 * Runs the nesting check over a table of named texts, with two helpers building arrays and objects
 * of an exact depth for both sides of the limit.
 */
#include "web/json_nesting.hpp"

#include <gtest/gtest.h>

#include <string>

namespace corvane::web {
namespace {

// `depth` arrays inside each other.
std::string arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// `depth` objects inside each other, each the value of "a".
std::string objects(int depth) {
  std::string text;
  for (int level = 0; level < depth; ++level) {
    text += R"({"a":)";
  }
  // The 1 is the innermost value: depth 2 gives `{"a":{"a":1}}`, depth 0 the scalar `1`.
  return text + "1" + std::string(depth, '}');
}

struct Case {
  std::string name;
  std::string text;
  bool too_deep;
};

TEST(JsonNesting, CountsOnlyTheBracketsOutsideStrings) {
  // The fixed sizes suit a limit from 40 to 79: 40 + 40 would count as 80 if closing brackets did
  // not lower the depth, and 100 must exceed the limit.
  const Case cases[] = {
      {"an empty text", "", false},
      {"a scalar", "12", false},
      {"arrays at the deepest nesting", arrays(deepest_json_nesting), false},
      {"arrays one level deeper", arrays(deepest_json_nesting + 1), true},
      {"objects at the deepest nesting", objects(deepest_json_nesting), false},
      {"objects one level deeper", objects(deepest_json_nesting + 1), true},
      {"a million levels", objects(1'000'000), true},
      {"levels that close again do not add up", arrays(40) + arrays(40), false},
      {"brackets inside a string",
       R"({"a":")" + std::string(100, '[') + std::string(100, '{') + R"("})", false},
      {"an escaped quote keeps the string open", R"({"a":"\")" + std::string(100, '[') + R"("})",
       false},
      {"an escaped backslash closes the string before the brackets",
       R"(["\\")" + std::string(100, '[') + "]", true},
      {"an unfinished text deep enough", std::string(100, '['), true},
  };
  // The trace names the failing case, and EXPECT_EQ lets the remaining ones run.
  for (const auto& [name, text, too_deep] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(json_nested_too_deeply(text), too_deep);
  }
}

}  // namespace
}  // namespace corvane::web
