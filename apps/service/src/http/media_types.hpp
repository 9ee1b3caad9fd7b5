#pragma once

#include <filesystem>
#include <string_view>

namespace corvane::service::http {

// The Content-Type for a file, chosen by its extension; application/octet-stream when unknown.
std::string_view media_type_for(const std::filesystem::path& file);

}  // namespace corvane::service::http
