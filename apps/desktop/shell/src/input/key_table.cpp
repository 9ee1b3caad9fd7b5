/*
 * Turns a web key value into a key that synthetic input can press. The value is first looked up,
 * case-sensitively, in a sorted table of names; only when that misses is it decoded as UTF-8 and
 * accepted if it holds exactly one character that is not a control.
 */
#include "input/key_table.hpp"

#include <algorithm>
#include <array>

#include "text/unicode.hpp"

namespace corvane::input {
namespace {

using platform::NamedKey;

struct Name {
  std::string_view value;
  NamedKey key;
};

// Byte order, not numeric order: F10 to F12 stand between F1 and F2. A new entry must keep it.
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

/// C0 controls, DEL and the C1 controls type nothing a viewer could mean.
bool is_control(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

}  // namespace

std::optional<platform::Key> key_of(std::string_view value) {
  const auto* named = std::ranges::lower_bound(kNamedKeys, value, {}, &Name::value);
  // The search gives the first entry not below the value, so "F13" lands on F2 and must still be
  // compared.
  if (named != kNamedKeys.end() && named->value == value) return named->key;
  std::string_view rest = value;
  const auto character = text::take_utf8(rest);
  // Decoding takes one character off the front of `rest`: "F13" leaves "13" and is refused.
  if (!character || !rest.empty() || is_control(*character)) return std::nullopt;
  return platform::CharacterKey{*character};
}

}  // namespace corvane::input
