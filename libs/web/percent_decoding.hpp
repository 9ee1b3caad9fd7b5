#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::web {

/// The text with every "%XX" escape replaced by its byte; nothing when an escape is malformed.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace corvane::web
