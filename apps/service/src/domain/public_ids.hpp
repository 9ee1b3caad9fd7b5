#pragma once

#include <string>
#include <string_view>

namespace corvane::service::domain {

// Whether `text` is a device's public ID: exactly nine decimal digits.
bool is_public_id(std::string_view text);

// "123 456 789", as people read a public ID out.
std::string spaced_public_id(std::string_view public_id);

}  // namespace corvane::service::domain
