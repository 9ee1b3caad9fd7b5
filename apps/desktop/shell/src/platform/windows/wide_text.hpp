#pragma once

#include <string>
#include <string_view>

namespace corvane::platform::windows {

/// UTF-8 to the UTF-16 that Windows APIs take; invalid bytes become U+FFFD.
std::wstring to_wide(std::string_view text);

/// UTF-16 from Windows APIs to UTF-8; unpaired surrogates become U+FFFD.
std::string to_utf8(std::wstring_view text);

}  // namespace corvane::platform::windows
