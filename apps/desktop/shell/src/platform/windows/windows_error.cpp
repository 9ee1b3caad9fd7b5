/*
 * Formats Windows error codes as failure text, each function building on the one before it.
 */
#include "platform/windows/windows_error.hpp"

#include <cstdint>

namespace corvane::platform::windows {

std::string hresult_text(HRESULT result) {
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  // Unsigned, so that shifting a negative failure code brings in zeros.
  auto value = static_cast<std::uint32_t>(result);
  std::string code(8, '0');
  for (auto digit = code.rbegin(); digit != code.rend(); ++digit, value >>= 4U) {
    *digit = kHexDigits[value & 0xFU];
  }
  return "0x" + code;
}

std::string failure_text(std::string_view what, HRESULT result) {
  return std::string(what) + " failed (" + hresult_text(result) + ")";
}

// Call it before another API call changes the thread's last error; error 5 reads 0x80070005.
std::string last_error_text(std::string_view what) {
  return failure_text(what, HRESULT_FROM_WIN32(GetLastError()));
}

}  // namespace corvane::platform::windows
