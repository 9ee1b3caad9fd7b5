#include "api/request_body.hpp"

#include "http/problem.hpp"

namespace corvane::service::api {
namespace {

using boost::beast::http::status;

[[noreturn]] void refuse(std::string title) {
  throw http::Refusal(status::bad_request, std::move(title));
}

}  // namespace

RequestBody::RequestBody(const http::Request& request)
    : record_(request.body().empty()
                  ? nlohmann::json::object()
                  : nlohmann::json::parse(request.body(), nullptr, /*allow_exceptions=*/false)) {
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

}  // namespace corvane::service::api
