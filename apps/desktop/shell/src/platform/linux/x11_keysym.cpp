#include "platform/linux/x11_keysym.hpp"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <array>
#include <charconv>
#include <string>
#include <utility>

namespace corvane::platform::x11 {
namespace {

// Named keys whose spelling differs from the keysym's name.
constexpr std::array<std::pair<std::string_view, KeySym>, 15> kNamedKeys{{
    {"Space", XK_space},
    {"Enter", XK_Return},
    {"Tab", XK_Tab},
    {"Escape", XK_Escape},
    {"Backspace", XK_BackSpace},
    {"Delete", XK_Delete},
    {"Insert", XK_Insert},
    {"Home", XK_Home},
    {"End", XK_End},
    {"PageUp", XK_Page_Up},
    {"PageDown", XK_Page_Down},
    {"ArrowUp", XK_Up},
    {"ArrowDown", XK_Down},
    {"ArrowLeft", XK_Left},
    {"ArrowRight", XK_Right},
}};

bool is_letter_or_digit(std::string_view key) {
  return key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9'));
}

// "F1" to "F24", without leading zeros.
bool is_function_key(std::string_view key) {
  if (key.size() < 2 || key.front() != 'F' || key[1] == '0') return false;
  int number = 0;
  const char* end = key.data() + key.size();
  const auto [stop, error] = std::from_chars(key.data() + 1, end, number);
  return error == std::errc{} && stop == end && number >= 1 && number <= 24;
}

}  // namespace

std::optional<KeySym> keysym_of(std::string_view key) {
  for (const auto& [name, keysym] : kNamedKeys) {
    if (name == key) return keysym;
  }
  // Letters, digits and function keys are spelled as their keysyms are named.
  if (!is_letter_or_digit(key) && !is_function_key(key)) return std::nullopt;
  return XStringToKeysym(std::string(key).c_str());
}

}  // namespace corvane::platform::x11
