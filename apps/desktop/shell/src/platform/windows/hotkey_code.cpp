/*
 * Translates an accelerator into the two numbers that RegisterHotKey takes. The key name is
 * resolved first: as a single letter or digit, then as a function key, then through the table of
 * named keys. A name that none of these knows ends the translation with an error, before any
 * modifier is looked at.
 */
#include "platform/windows/hotkey_code.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <utility>

namespace corvane::platform::windows {
namespace {

constexpr std::array<std::pair<std::string_view, UINT>, 15> kNamedKeys{{
    {"Space", VK_SPACE},
    {"Enter", VK_RETURN},
    {"Tab", VK_TAB},
    {"Escape", VK_ESCAPE},
    {"Backspace", VK_BACK},
    {"Delete", VK_DELETE},
    {"Insert", VK_INSERT},
    {"Home", VK_HOME},
    {"End", VK_END},
    {"PageUp", VK_PRIOR},
    {"PageDown", VK_NEXT},
    {"ArrowUp", VK_UP},
    {"ArrowDown", VK_DOWN},
    {"ArrowLeft", VK_LEFT},
    {"ArrowRight", VK_RIGHT},
}};

constexpr std::array<std::pair<Modifier, UINT>, 4> kModifiers{{
    {kControl, MOD_CONTROL},
    {kAlt, MOD_ALT},
    {kShift, MOD_SHIFT},
    {kSuper, MOD_WIN},
}};

/// "F1".."F24" as 1..24; 0 for anything else.
unsigned function_key_number(std::string_view key) {
  // Lets "F1" and "F24" through to the parser, but not "F", "F01" or "F100".
  if (key.size() < 2 || key.size() > 3 || key.front() != 'F' || key[1] == '0') {
    return 0;
  }
  unsigned number = 0;
  const auto [end, error] = std::from_chars(key.data() + 1, key.data() + key.size(), number);
  const bool whole = error == std::errc{} && end == key.data() + key.size();
  // "F1x" parses only in part and "F25" is above the limit, so both give 0.
  return whole && number <= 24 ? number : 0;
}

/// The virtual key of a canonical key name, or 0 when Windows has none for it.
UINT virtual_key(std::string_view key) {
  // Letters and digits are their own virtual keys (upper-case ASCII).
  if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9'))) {
    return static_cast<UINT>(key[0]);
  }
  if (const unsigned number = function_key_number(key); number != 0) {
    // Function keys have consecutive codes: "F1" gives VK_F1 itself and "F5" gives VK_F1 + 4.
    return VK_F1 + number - 1;
  }
  const auto named = std::ranges::find(kNamedKeys, key, &std::pair<std::string_view, UINT>::first);
  return named != kNamedKeys.end() ? named->second : 0;
}

}  // namespace

std::expected<HotkeyCode, std::string> hotkey_code(const Accelerator& accelerator) {
  const UINT key = virtual_key(accelerator.key);
  // No virtual key has the code 0, so it can stand for "not found".
  if (key == 0) {
    return std::unexpected("unknown key: " + accelerator.key);
  }
  HotkeyCode code{.modifiers = 0, .virtual_key = key};
  for (const auto& [modifier, flag] : kModifiers) {
    if ((accelerator.modifiers & modifier) != 0) {
      code.modifiers |= flag;
    }
  }
  return code;
}

}  // namespace corvane::platform::windows
