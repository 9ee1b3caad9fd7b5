#include "web/media_types.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace corvane::web {
namespace {

struct MediaType {
  std::string_view extension;
  std::string_view type;
};

// What the interface ships, plus the images and manifests a web build commonly adds.
constexpr std::array<MediaType, 15> media_types{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".txt", "text/plain; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
}};

// The last segment's text from its last dot; a leading dot names a hidden file, not an extension.
std::string_view extension_of(std::string_view path) {
  const auto name = path.substr(path.find_last_of('/') + 1);
  const auto dot = name.find_last_of('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view{} : name.substr(dot);
}

char lower(char character) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
}

}  // namespace

std::string_view media_type_for(std::string_view path) {
  const auto extension = extension_of(path);
  const auto match = std::ranges::find_if(media_types, [extension](const MediaType& known) {
    return std::ranges::equal(known.extension, extension, {}, {}, lower);
  });
  return match == media_types.end() ? "application/octet-stream" : match->type;
}

}  // namespace corvane::web
