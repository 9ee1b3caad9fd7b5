#include "platform/windows/win32_default_browser.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdint>

#include "platform/windows/windows_error.hpp"

namespace corvane::platform::windows {

std::expected<void, std::string> open_in_default_browser(const std::wstring& address) {
  const HINSTANCE opened =
      ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // Values above 32 mean success; the others are the old error codes, and GetLastError tells.
  if (reinterpret_cast<std::intptr_t>(opened) <= 32) {
    return std::unexpected(last_error_text("opening the default browser"));
  }
  return {};
}

}  // namespace corvane::platform::windows
