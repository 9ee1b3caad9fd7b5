#pragma once

#include <string_view>

namespace corvane::web {

/// The Content-Type of a file, chosen by the extension of the path's last segment in any case;
/// application/octet-stream when the extension is unknown or missing.
std::string_view media_type_for(std::string_view path);

}  // namespace corvane::web
