/*
 * Scans the text once with a depth counter and two string flags, without recursion, stopping at
 * the first bracket too deep.
 */
#include "web/json_nesting.hpp"

namespace corvane::web {

bool json_nested_too_deeply(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char character : text) {
    if (in_string) {
      if (escaped) {
        // Consumes just one character after a backslash, so in `\\"` the quote still ends the
        // string.
        escaped = false;
      } else if (character == '\\') {
        escaped = true;
      } else if (character == '"') {
        in_string = false;
      }
    } else if (character == '"') {
      in_string = true;
    } else if (character == '[' || character == '{') {
      if (++depth > deepest_json_nesting) {
        return true;
      }
    } else if (character == ']' || character == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace corvane::web
