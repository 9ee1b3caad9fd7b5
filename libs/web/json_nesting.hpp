#pragma once

#include <string_view>

namespace corvane::web {

/// The deepest nesting of arrays and objects a JSON text from a client may have. Copying,
/// comparing, writing and destroying JSON values recurse, and parsing a deeply nested text costs
/// far more than its length suggests, so deeper texts are refused before they are parsed.
inline constexpr int deepest_json_nesting = 64;

/// Whether `text`, read as JSON, opens more than `deepest_json_nesting` arrays and objects inside
/// each other. Brackets inside strings do not count; the text need not be valid JSON.
bool json_nested_too_deeply(std::string_view text);

}  // namespace corvane::web
