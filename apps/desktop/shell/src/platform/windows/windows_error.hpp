#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace corvane::platform::windows {

/// "0x80070005": an HRESULT as it is written and looked up.
std::string hresult_text(HRESULT result);

/// "<what> failed (0x80070005)": how every Windows failure of the adapters reads.
std::string failure_text(std::string_view what, HRESULT result);

/// The failure text for the calling thread's last Win32 error.
std::string last_error_text(std::string_view what);

}  // namespace corvane::platform::windows
