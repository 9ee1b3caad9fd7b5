#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace corvane::platform::windows {

/// The origin of an absolute http or https address, "scheme://host[:port]" in lower case, the
/// way the web view writes it; refuses any other address.
std::expected<std::string, std::string> web_origin(std::string_view address);

/// Whether `address` is `origin` itself or an address under it; "https://a.test.evil" is not
/// under "https://a.test".
bool is_within_origin(std::string_view address, std::string_view origin);

/// The path that `address` names under `origin`: percent-decoded, without query or fragment,
/// "/" at least.
std::string origin_path(std::string_view address, std::string_view origin);

}  // namespace corvane::platform::windows
