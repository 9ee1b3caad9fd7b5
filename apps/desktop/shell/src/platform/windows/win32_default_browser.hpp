#pragma once

#include <expected>
#include <string>

namespace corvane::platform::windows {

/// Opens `address` in the person's default browser (ShellExecuteW's "open"). The caller decides
/// which addresses may leave the application.
std::expected<void, std::string> open_in_default_browser(const std::wstring& address);

}  // namespace corvane::platform::windows
