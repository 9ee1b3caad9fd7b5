/*
 * Converts key combinations between text and a set of modifier bits plus one key name. Parsing
 * walks the text from one plus sign to the next: every piece before the last must be a modifier,
 * and the last must be a key. Accepted spellings are replaced by canonical ones on the way in, so
 * equal combinations compare equal however they were typed. Writing goes through the same modifier
 * table, whose order fixes the order of the output.
 */
#include "platform/accelerator.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace corvane::platform {
namespace {

/// A modifier's canonical name and its other accepted spelling ("" when it has none).
struct ModifierName {
  Modifier flag;
  std::string_view name;
  std::string_view alias;
};

// In the order of the canonical text.
constexpr std::array<ModifierName, 4> kModifiers{{
    {kControl, "Control", "Ctrl"},
    {kAlt, "Alt", ""},
    {kShift, "Shift", ""},
    {kSuper, "Super", "Meta"},
}};

/// A named key's canonical name and its other accepted spelling ("" when it has none).
struct KeyName {
  std::string_view name;
  std::string_view alias;
};

constexpr std::array<KeyName, 15> kNamedKeys{{
    {"Space", ""},
    {"Enter", ""},
    {"Tab", ""},
    {"Escape", ""},
    {"Backspace", ""},
    {"Delete", ""},
    {"Insert", ""},
    {"Home", ""},
    {"End", ""},
    {"PageUp", ""},
    {"PageDown", ""},
    {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"},
}};

constexpr int kHighestFunctionKey = 24;

// ASCII only: names are ASCII, and the C library's tolower depends on the locale.
char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return to_lower(x) == to_lower(y); });
}

// The check for an empty alias keeps an empty piece from matching entries that have no second
// spelling.
bool names(std::string_view piece, std::string_view name, std::string_view alias) {
  return equals_ignoring_case(piece, name) ||
         (!alias.empty() && equals_ignoring_case(piece, alias));
}

std::optional<Modifier> modifier_named(std::string_view piece) {
  for (const auto& modifier : kModifiers) {
    if (names(piece, modifier.name, modifier.alias)) return modifier.flag;
  }
  return std::nullopt;
}

/// "F1".."F24" without leading zeros, as the number.
std::optional<int> function_key_number(std::string_view piece) {
  // Refusing a zero after the F rules out both "F0" and "F01", so each function key has one
  // spelling apart from case.
  if (piece.size() < 2 || to_lower(piece.front()) != 'f' || piece[1] == '0') return std::nullopt;
  const auto digits = piece.substr(1);
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The number must use up the whole piece: "F1x" stops at the x and is refused. A number too
  // large for int sets the error.
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  if (number < 1 || number > kHighestFunctionKey) return std::nullopt;
  return number;
}

// Single characters are settled first, so a lone "f" is the letter F and never reaches the
// function keys.
std::optional<std::string> canonical_key(std::string_view piece) {
  if (piece.size() == 1) {
    const char c = piece.front();
    if (c >= '0' && c <= '9') return std::string(1, c);
    const char lower = to_lower(c);
    if (lower >= 'a' && lower <= 'z') return std::string(1, static_cast<char>(lower - 'a' + 'A'));
    return std::nullopt;
  }
  if (const auto number = function_key_number(piece)) return "F" + std::to_string(*number);
  for (const auto& key : kNamedKeys) {
    if (names(piece, key.name, key.alias)) return std::string(key.name);
  }
  return std::nullopt;
}

std::string quoted(std::string_view text) { return "`" + std::string(text) + "`"; }

}  // namespace

std::expected<Accelerator, std::string> parse_accelerator(std::string_view text) {
  const auto refuse = [text](std::string_view reason) {
    return std::unexpected("accelerator " + quoted(text) + ": " + std::string(reason));
  };
  Accelerator accelerator;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find('+', start);
    const auto piece = text.substr(start, end == std::string_view::npos ? end : end - start);
    // Catches empty text, a leading or doubled plus, and a trailing one: after "Ctrl+" the start
    // equals the text's length, which substr allows, giving an empty piece. The plus key itself
    // therefore cannot be named.
    if (piece.empty()) return refuse("a part is empty");
    if (end == std::string_view::npos) {
      if (modifier_named(piece)) return refuse("no key after the modifiers");
      auto key = canonical_key(piece);
      if (!key) return refuse(quoted(piece) + " is not a key");
      accelerator.key = std::move(*key);
      break;
    }
    const auto modifier = modifier_named(piece);
    if (!modifier) return refuse(quoted(piece) + " is not a modifier");
    // Both spellings share one bit, so "Ctrl+Control+A" is a repeat too.
    if ((accelerator.modifiers & *modifier) != 0)
      return refuse(quoted(piece) + " repeats a modifier");
    accelerator.modifiers |= *modifier;
    start = end + 1;
  }
  if ((accelerator.modifiers & (kControl | kAlt | kSuper)) == 0) {
    return refuse("needs Control, Alt or Super");
  }
  return accelerator;
}

// Typed order is not kept: "meta+SHIFT+up", once parsed, is written as "Shift+Super+ArrowUp".
std::string to_text(const Accelerator& accelerator) {
  std::string text;
  for (const auto& modifier : kModifiers) {
    if ((accelerator.modifiers & modifier.flag) != 0) {
      text += modifier.name;
      text += '+';
    }
  }
  return text + accelerator.key;
}

}  // namespace corvane::platform
