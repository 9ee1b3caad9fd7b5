#pragma once

#include <optional>
#include <string_view>

#include "platform/input_synth.hpp"

namespace corvane::input {

/// The key a web key value names: one of the named keys ("Enter", "ArrowLeft", "F4", ...), or a
/// character key when the value is exactly one character of U+0020 or above that is not a
/// control character. Nothing for every other value ("", "Insert", "F13", "ab", "\n", ...).
std::optional<platform::Key> key_of(std::string_view value);

}  // namespace corvane::input
