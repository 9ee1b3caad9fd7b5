#include "http/static_files.hpp"

#include <algorithm>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

#include "http/problem.hpp"
#include "web/media_types.hpp"
#include "web/percent_decoding.hpp"

namespace corvane::service::http {
namespace {

using namespace std::string_view_literals;

const std::filesystem::path index_file = "index.html";

// The file a request path names, relative to the interface folder, or nothing when the
// path is malformed or tries to climb out of the folder.
std::optional<std::filesystem::path> relative_file_of(std::string_view path) {
  const auto decoded = web::percent_decode(path);
  if (!decoded || !decoded->starts_with('/') ||
      decoded->find_first_of("\\\0"sv) != std::string::npos) {
    return std::nullopt;
  }
  std::filesystem::path relative;
  for (const auto segment : std::views::split(*decoded, '/')) {
    const std::string_view name(segment.begin(), segment.end());
    if (name == "..") {
      return std::nullopt;
    }
    // Empty segments are skipped so that "//x" cannot become the absolute path "/x".
    if (!name.empty() && name != ".") {
      relative /= name;
    }
  }
  return relative;
}

bool lies_within(const std::filesystem::path& file, const std::filesystem::path& directory) {
  return std::ranges::mismatch(directory, file).in1 == directory.end();
}

// Files under assets/ carry a content hash in their name, so they never change;
// index.html names the current hashes and so must be revalidated every time.
std::optional<std::string_view> cache_control_for(const std::filesystem::path& relative) {
  if (relative == index_file) {
    return "no-cache";
  }
  if (!relative.empty() && *relative.begin() == "assets") {
    return "public, max-age=31536000, immutable";
  }
  return std::nullopt;
}

StringResponse path_not_allowed() {
  return make_problem_response(beast::http::status::bad_request, "Path not allowed");
}

}  // namespace

StaticFiles::StaticFiles(const std::filesystem::path& root)
    : root_(std::filesystem::canonical(root)) {}

Response StaticFiles::serve(const Request& request) const {
  if (request.method() != beast::http::verb::get && request.method() != beast::http::verb::head) {
    return make_method_not_allowed_response("GET, HEAD");
  }
  auto relative = relative_file_of(target_path(request.target()));
  if (!relative) {
    return path_not_allowed();
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(root_ / *relative, error)) {
    relative = index_file;
  }
  // Resolving links catches files that are reachable by name but stored elsewhere.
  const auto file = std::filesystem::canonical(root_ / *relative, error);
  if (error) {
    return make_problem_response(beast::http::status::not_found, "Interface file not found");
  }
  if (!lies_within(file, root_)) {
    return path_not_allowed();
  }

  beast::http::file_body::value_type body;
  beast::error_code open_error;
  body.open(file.string().c_str(), beast::file_mode::scan, open_error);
  if (open_error) {
    return make_problem_response(beast::http::status::internal_server_error,
                                 "File could not be read");
  }
  FileResponse response{std::piecewise_construct, std::forward_as_tuple(std::move(body)),
                        std::forward_as_tuple(beast::http::status::ok, 11)};
  response.set(beast::http::field::content_type, web::media_type_for(relative->generic_string()));
  if (const auto cache_control = cache_control_for(*relative)) {
    response.set(beast::http::field::cache_control, *cache_control);
  }
  response.prepare_payload();
  return response;
}

}  // namespace corvane::service::http
