#include "assets/serve_asset.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "assets/brotli_decoding.hpp"
#include "web/media_types.hpp"
#include "web/percent_decoding.hpp"

namespace corvane::assets {
namespace {

constexpr std::string_view entry_page_path = "/index.html";

// A query or fragment names no file, and escapes stand for the bytes of the file's UTF-8 name
// ("gr%C3%B6%C3%9Fe.txt"); a malformed escape names no file at all.
std::optional<std::string> requested_path(std::string_view url_path) {
  auto path = web::percent_decode(url_path.substr(0, url_path.find_first_of("?#")));
  if (path && path->ends_with('/')) path->pop_back();
  return path;
}

// "/devices" may be the page "/devices.html" or the folder page "/devices/index.html"; the empty
// path of the site root becomes the entry page this way too.
const Asset* lookup(std::span<const Asset> table, std::string_view url_path) {
  const auto path = requested_path(url_path);
  if (!path) return nullptr;
  for (const std::string_view suffix : {"", ".html", "/index.html"}) {
    if (const Asset* asset = find_asset(table, *path + std::string(suffix))) return asset;
  }
  return nullptr;
}

}  // namespace

const Asset* find_asset(std::span<const Asset> table, std::string_view path) {
  const auto it = std::ranges::lower_bound(table, path, {}, &Asset::path);
  return it != table.end() && it->path == path ? &*it : nullptr;
}

// The packer refuses a folder without an entry page and the build's tests decode every entry of
// the table, so neither failure below can happen in a sound executable. If one does, the
// executable itself is damaged: the process stops rather than hand the page something other than
// the file it asked for, which would fail later in ways that point nowhere near the cause.
platform::WebResponse serve_asset(std::span<const Asset> table, std::string_view url_path) {
  const Asset* asset = lookup(table, url_path);
  if (asset == nullptr) asset = find_asset(table, entry_page_path);
  if (asset == nullptr) std::abort();
  auto bytes = brotli_decode(asset->bytes);
  if (!bytes) std::abort();
  const auto media_type = web::media_type_for(asset->path);
  return {.bytes = std::move(*bytes),
          .media_type = media_type,
          .content_security_policy =
              media_type.starts_with("text/html") ? kContentSecurityPolicy : std::string_view{}};
}

}  // namespace corvane::assets
