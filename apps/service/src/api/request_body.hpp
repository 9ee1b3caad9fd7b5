#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "http/message.hpp"

namespace corvane::service::api {

// The JSON record a request carries, read field by field. Every fault is a 400 Refusal whose
// title names the field, raised before the endpoint changes anything.
class RequestBody {
 public:
  // An empty body counts as the empty record; anything but a JSON object is refused, and so is
  // a body not declared as application/json: a web page of any origin may send other types
  // without asking the service first.
  explicit RequestBody(const http::Request& request);

  // A field that must be present and be a text.
  std::string text(std::string_view field) const;
  // A field that may be absent or null, and otherwise is a text.
  std::optional<std::string> optional_text(std::string_view field) const;

 private:
  nlohmann::json record_;
};

}  // namespace corvane::service::api
