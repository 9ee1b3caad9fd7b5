#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace corvane::commands {

/// A number the page counts with (request ids, channel ids): a non-negative JSON integer.
std::optional<std::uint64_t> read_page_id(const nlohmann::json& value);

}  // namespace corvane::commands
