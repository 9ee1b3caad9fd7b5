#include "input/key_table.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace corvane::input {
namespace {

using platform::NamedKey;

struct Name {
  std::string_view value;
  NamedKey key;
};

constexpr std::array<Name, 30> kNamedKeys{{
    {"Alt", NamedKey::alt},
    {"ArrowDown", NamedKey::arrow_down},
    {"ArrowLeft", NamedKey::arrow_left},
    {"ArrowRight", NamedKey::arrow_right},
    {"ArrowUp", NamedKey::arrow_up},
    {"Backspace", NamedKey::backspace},
    {"CapsLock", NamedKey::caps_lock},
    {"Control", NamedKey::control},
    {"Delete", NamedKey::del},
    {"End", NamedKey::end},
    {"Enter", NamedKey::enter},
    {"Escape", NamedKey::escape},
    {"F1", NamedKey::f1},
    {"F10", NamedKey::f10},
    {"F11", NamedKey::f11},
    {"F12", NamedKey::f12},
    {"F2", NamedKey::f2},
    {"F3", NamedKey::f3},
    {"F4", NamedKey::f4},
    {"F5", NamedKey::f5},
    {"F6", NamedKey::f6},
    {"F7", NamedKey::f7},
    {"F8", NamedKey::f8},
    {"F9", NamedKey::f9},
    {"Home", NamedKey::home},
    {"Meta", NamedKey::meta},
    {"PageDown", NamedKey::page_down},
    {"PageUp", NamedKey::page_up},
    {"Shift", NamedKey::shift},
    {"Tab", NamedKey::tab},
}};

static_assert(std::ranges::is_sorted(kNamedKeys, {}, &Name::value),
              "the table is searched by halving");

/// The one code point that `text` encodes in UTF-8, if it is exactly one, well-formed and in its
/// shortest form.
std::optional<char32_t> single_code_point(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<std::uint8_t>(text.front());
  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t lowest = 0;
  if (lead < 0x80) {
    length = 1;
    code_point = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code_point = lead & 0x1F;
    lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code_point = lead & 0x0F;
    lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code_point = lead & 0x07;
    lowest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() != length) return std::nullopt;
  for (const char unit : text.substr(1)) {
    const auto continuation = static_cast<std::uint8_t>(unit);
    if ((continuation & 0xC0) != 0x80) return std::nullopt;
    code_point = (code_point << 6) | (continuation & 0x3F);
  }
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  if (code_point < lowest || code_point > 0x10FFFF || surrogate) return std::nullopt;
  return code_point;
}

/// C0 controls, DEL and the C1 controls type nothing a viewer could mean.
bool is_control(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

}  // namespace

std::optional<platform::Key> key_of(std::string_view value) {
  const auto* named = std::ranges::lower_bound(kNamedKeys, value, {}, &Name::value);
  if (named != kNamedKeys.end() && named->value == value) return named->key;
  const auto character = single_code_point(value);
  if (!character || is_control(*character)) return std::nullopt;
  return platform::CharacterKey{*character};
}

}  // namespace corvane::input
