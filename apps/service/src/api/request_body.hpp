#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "domain/account_rules.hpp"
#include "http/message.hpp"

namespace corvane::service::api {

// The JSON record a request carries, read field by field. Every fault is a 400 Refusal whose
// title names the field, raised before the endpoint changes anything.
class RequestBody {
 public:
  // An empty body counts as the empty record; anything but a JSON object is refused, and so are
  // a body nested too deeply and a body not declared as application/json: a web page of any
  // origin may send other types without asking the service first.
  explicit RequestBody(const http::Request& request);

  // A field that must be present and be a text.
  std::string text(std::string_view field) const;
  // A field that may be absent or null, and otherwise is a text.
  std::optional<std::string> optional_text(std::string_view field) const;
  // A field that holds a whole number; nothing when it is absent or anything else.
  std::optional<std::int64_t> whole_number(std::string_view field) const;
  // A required text that people type, which holds no control characters (but line breaks and
  // tabs when it may have several lines); answered as sent.
  std::string typed_text(std::string_view field, domain::TextLines lines) const;
  // A typed text that is not blank and holds at most `longest` characters; answered as sent.
  std::string limited_text(std::string_view field, std::size_t longest,
                           domain::TextLines lines) const;

 private:
  nlohmann::json record_;
};

}  // namespace corvane::service::api
