/*
 * Converts text between UTF-8 and UTF-16 by calling the Windows conversion twice, first to measure
 * the result and then to fill a string of that size.
 */
#include "platform/windows/wide_text.hpp"

#include <windows.h>

namespace corvane::platform::windows {

std::wstring to_wide(std::string_view text) {
  // The conversion call reports a length of zero as an error, so empty text never reaches it.
  if (text.empty()) {
    return {};
  }
  const int source_length = static_cast<int>(text.size());
  // With an explicit source length no terminator is counted: the two bytes of "é" give a length of
  // 1.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), source_length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), source_length, wide.data(), length);
  return wide;
}

std::string to_utf8(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  const int source_length = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), source_length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), source_length, narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

}  // namespace corvane::platform::windows
