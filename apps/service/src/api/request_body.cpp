#include "api/request_body.hpp"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "http/problem.hpp"
#include "web/json_nesting.hpp"

namespace corvane::service::api {
namespace {

using boost::beast::http::status;

[[noreturn]] void refuse(std::string title) {
  throw http::Refusal(status::bad_request, std::move(title));
}

bool declares_json(const http::Request& request) {
  const auto type = request[boost::beast::http::field::content_type];
  // Parameters are dropped: "application/json; charset=utf-8" is cut at index 16. Without a
  // semicolon find gives npos and substr keeps the whole value.
  const auto media_type = boost::algorithm::trim_copy(type.substr(0, type.find(';')));
  return boost::algorithm::iequals(media_type, "application/json");
}

}  // namespace

RequestBody::RequestBody(const http::Request& request) {
  if (request.body().empty()) {
    record_ = nlohmann::json::object();
    return;
  }
  if (!declares_json(request)) {
    throw http::Refusal(status::unsupported_media_type,
                        "The request body must be sent as application/json.");
  }
  if (web::json_nested_too_deeply(request.body())) {
    refuse("The request body is nested too deeply.");
  }
  record_ = nlohmann::json::parse(request.body(), nullptr, /*allow_exceptions=*/false);
  if (!record_.is_object()) {
    refuse("The request body must be a JSON object.");
  }
}

std::string RequestBody::text(std::string_view field) const {
  auto value = optional_text(field);
  if (!value) {
    refuse("The field '" + std::string(field) + "' is required.");
  }
  return std::move(*value);
}

std::optional<std::string> RequestBody::optional_text(std::string_view field) const {
  const auto found = record_.find(field);
  if (found == record_.end() || found->is_null()) {
    return std::nullopt;
  }
  if (!found->is_string()) {
    refuse("The field '" + std::string(field) + "' must be a text.");
  }
  return found->get<std::string>();
}

std::optional<std::int64_t> RequestBody::whole_number(std::string_view field) const {
  const auto found = record_.find(field);
  // A float such as 5.0 is no integer here and gives nothing, as does the text "5".
  if (found == record_.end() || !found->is_number_integer()) {
    return std::nullopt;
  }
  return found->get<std::int64_t>();
}

std::string RequestBody::typed_text(std::string_view field, domain::TextLines lines) const {
  auto value = text(field);
  if (!domain::is_typed_text(value, lines)) {
    refuse("The field '" + std::string(field) + "' must be " +
           std::string(domain::typed_text_rule(lines)) + ".");
  }
  return value;
}

std::string RequestBody::limited_text(std::string_view field, std::size_t longest,
                                      domain::TextLines lines) const {
  auto value = typed_text(field, lines);
  if (!domain::is_short_text(value, longest, lines)) {
    refuse("The field '" + std::string(field) + "' must be a text of 1 to " +
           std::to_string(longest) + " characters.");
  }
  return value;
}

}  // namespace corvane::service::api
