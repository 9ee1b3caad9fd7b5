/*
 * Turns a file name into a Content-Type by lowercasing its extension and searching a fixed table,
 * so "LOGO.PNG" gives image/png.
 */
#include "http/media_types.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace corvane::service::http {
namespace {

struct MediaType {
  std::string_view extension;
  std::string_view type;
};

// Extensions are kept in lower case with their dot, the form the search compares against; ".PNG"
// as an entry would never match.
constexpr std::array<MediaType, 12> media_types{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".webmanifest", "application/manifest+json"},
    {".txt", "text/plain; charset=utf-8"},
    {".map", "application/json"},
}};

}  // namespace

std::string_view media_type_for(const std::filesystem::path& file) {
  auto extension = file.extension().string();
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF.
  std::ranges::transform(extension, extension.begin(), [](unsigned char character) {
    return static_cast<char>(std::tolower(character));
  });
  const auto match = std::ranges::find(media_types, extension, &MediaType::extension);
  return match == media_types.end() ? "application/octet-stream" : match->type;
}

}  // namespace corvane::service::http
