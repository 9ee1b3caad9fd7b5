/*
 * Checks key_of(), which turns the text of a key event into a named key, a single character or
 * nothing. The three tables cover names, characters and refused texts, and all run through the
 * same comparison. A text that is not a listed name has to be exactly one printable code point in
 * valid UTF-8.
 */
#include "input/key_table.hpp"

#include <gtest/gtest.h>

#include "support/recording_input_synth.hpp"

namespace corvane::input {
namespace {

using platform::CharacterKey;
using platform::NamedKey;

// An empty `key` means that the text must be refused.
struct KeyValue {
  std::string_view value;
  std::optional<platform::Key> key;
};

void PrintTo(const KeyValue& key_value, std::ostream* out) {
  *out << '"' << key_value.value << "\" -> "
       << (key_value.key ? test_support::key_text(*key_value.key) : "unsupported");
}

class KeyTable : public ::testing::TestWithParam<KeyValue> {};

// Compares the whole optional, so a named key never equals a character key and a refusal equals
// only another refusal.
TEST_P(KeyTable, NamesTheKey) { EXPECT_EQ(key_of(GetParam().value), GetParam().key); }

// A longer text that matches no name is refused outright, never shortened to its first letter:
// "enter" must not type an e. F12 is the last function key, so F13 is refused.
INSTANTIATE_TEST_SUITE_P(
    NamedKeys, KeyTable,
    ::testing::Values(KeyValue{"Alt", NamedKey::alt}, KeyValue{"ArrowLeft", NamedKey::arrow_left},
                      KeyValue{"Backspace", NamedKey::backspace}, KeyValue{"Delete", NamedKey::del},
                      KeyValue{"F1", NamedKey::f1}, KeyValue{"F9", NamedKey::f9},
                      KeyValue{"F10", NamedKey::f10}, KeyValue{"F12", NamedKey::f12},
                      KeyValue{"Meta", NamedKey::meta}, KeyValue{"PageDown", NamedKey::page_down},
                      KeyValue{"Tab", NamedKey::tab},
                      // Names are compared whole and with their case.
                      KeyValue{"enter", std::nullopt}, KeyValue{"Enter ", std::nullopt},
                      KeyValue{"Insert", std::nullopt}, KeyValue{"NumLock", std::nullopt},
                      KeyValue{"AltGraph", std::nullopt}, KeyValue{"F13", std::nullopt},
                      KeyValue{"Dead", std::nullopt}, KeyValue{"ContextMenu", std::nullopt}));

// Covers each UTF-8 length: "a" takes one byte, "é" two, "€" three and the emoji four. Case is
// kept. U+00A0 is the first code point after the control range that ends at U+009F, and U+10FFFF
// is the highest there is.
INSTANTIATE_TEST_SUITE_P(
    Characters, KeyTable,
    ::testing::Values(KeyValue{"a", CharacterKey{U'a'}}, KeyValue{"A", CharacterKey{U'A'}},
                      KeyValue{" ", CharacterKey{U' '}}, KeyValue{"~", CharacterKey{U'~'}},
                      KeyValue{"\u00A0", CharacterKey{0xA0}}, KeyValue{"é", CharacterKey{U'é'}},
                      KeyValue{"Ж", CharacterKey{U'Ж'}}, KeyValue{"€", CharacterKey{U'€'}},
                      KeyValue{"😀", CharacterKey{U'😀'}},
                      KeyValue{"\U0010FFFF", CharacterKey{0x10FFFF}}));

// The letter with U+0301 looks like one character but is two code points. The NUL needs its
// explicit length, or the view would be empty and repeat the first row. Decoded without checks, C0
// AF would give 2F, the slash; ED A0 80 would give U+D800; and F4 90 80 80 would give U+110000,
// one past the limit.
INSTANTIATE_TEST_SUITE_P(
    Unsupported, KeyTable,
    ::testing::Values(KeyValue{"", std::nullopt}, KeyValue{"ab", std::nullopt},
                      KeyValue{"a\u0301", std::nullopt}, KeyValue{"\n", std::nullopt},
                      KeyValue{"\x1f", std::nullopt}, KeyValue{"\x7f", std::nullopt},
                      KeyValue{"\u0085", std::nullopt}, KeyValue{"\u009F", std::nullopt},
                      KeyValue{std::string_view("\0", 1), std::nullopt},
                      // Not UTF-8: a cut sequence, an overlong slash, an encoded surrogate, a
                      // stray continuation byte and a code point beyond U+10FFFF.
                      KeyValue{"\xC3", std::nullopt}, KeyValue{"\xC0\xAF", std::nullopt},
                      KeyValue{"\xED\xA0\x80", std::nullopt}, KeyValue{"\x80", std::nullopt},
                      KeyValue{"\xF4\x90\x80\x80", std::nullopt},
                      KeyValue{"\xF8\x88\x80\x80\x80", std::nullopt}));

}  // namespace
}  // namespace corvane::input
