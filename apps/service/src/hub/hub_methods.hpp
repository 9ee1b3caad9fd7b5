#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace corvane::service::hub {

// The methods that hub clients invoke.
class HubMethods {
 public:
  virtual ~HubMethods() = default;

  // Runs the method `target` with `arguments` (a JSON array) for the signed-in `user_id`. The
  // value is the invocation's result (null for none); an error is the text the invocation
  // completes with, such as "Unknown hub method 'X'".
  virtual std::expected<nlohmann::json, std::string> invoke(const std::string& user_id,
                                                            std::string_view target,
                                                            const nlohmann::json& arguments) = 0;
};

}  // namespace corvane::service::hub
