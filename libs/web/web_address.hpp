#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::web {

/// The origin of an absolute http or https address, "scheme://host[:port]" in lower case, the
/// way a web view writes it; nothing for any other address.
std::optional<std::string> web_origin(std::string_view address);

/// Whether `address` is `origin` itself or an address under it; "https://a.test.evil" is not
/// under "https://a.test".
bool is_within_origin(std::string_view address, std::string_view origin);

/// Whether `address` is an absolute https address with a host: the only kind of address the
/// application hands to the person's default browser.
bool is_https_address(std::string_view address);

}  // namespace corvane::web
