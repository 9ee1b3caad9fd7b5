#pragma once

#include <windows.h>

#include <expected>
#include <string>

#include "platform/accelerator.hpp"

namespace corvane::platform::windows {

/// An accelerator as RegisterHotKey takes it.
struct HotkeyCode {
  /// MOD_CONTROL, MOD_ALT, MOD_SHIFT and MOD_WIN flags.
  UINT modifiers = 0;
  UINT virtual_key = 0;

  friend bool operator==(const HotkeyCode&, const HotkeyCode&) = default;
};

/// Maps an accelerator to its modifier flags and virtual key; refuses a key Windows cannot name.
std::expected<HotkeyCode, std::string> hotkey_code(const Accelerator& accelerator);

}  // namespace corvane::platform::windows
