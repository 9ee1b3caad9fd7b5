/*
 * Runs two tables of texts through parse_accelerator, with one test for each row. An accepted text
 * must give the expected modifier bits and key name, and to_text must then produce the canonical
 * spelling, whatever case, alias or modifier order was typed. A refused text must give the exact
 * message, which quotes the whole input and, for a repeated or unknown part, that part as well.
 */
#include "platform/accelerator.hpp"

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

// The key is the name the parser stores, not the one typed: `up` in the text is expected as
// `ArrowUp`. The canonical text is what to_text builds from the parsed result.
struct Readable {
  std::string_view text;
  std::uint8_t modifiers;
  std::string_view key;
  std::string_view canonical;

  // GoogleTest finds this by argument-dependent lookup and shows the accelerator text as the
  // parameter of a failed row.
  friend void PrintTo(const Readable& readable, std::ostream* out) { *out << readable.text; }
};

class ReadableAccelerator : public ::testing::TestWithParam<Readable> {};

TEST_P(ReadableAccelerator, ReadsAsTheCanonicalCombination) {
  const auto& expected = GetParam();
  const auto accelerator = parse_accelerator(expected.text);
  ASSERT_TRUE(accelerator) << accelerator.error();
  // The outer parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(*accelerator, (Accelerator{expected.modifiers, std::string(expected.key)}));
  EXPECT_EQ(to_text(*accelerator), expected.canonical);
}

// Modifiers come out in the fixed order Control, Alt, Shift, Super. So `meta+shift+alt+ctrl+up`
// sets all four bits, with `meta` read as Super and `ctrl` as Control, and is written back as
// `Control+Alt+Shift+Super+ArrowUp`. The rows for F1, F24, 0 and 9 sit at the ends of their key
// ranges.
INSTANTIATE_TEST_SUITE_P(
    Spellings, ReadableAccelerator,
    ::testing::Values(Readable{"Control+Alt+F4", kControl | kAlt, "F4", "Control+Alt+F4"},
                      Readable{"control+alt+f4", kControl | kAlt, "F4", "Control+Alt+F4"},
                      Readable{"CTRL+ALT+F4", kControl | kAlt, "F4", "Control+Alt+F4"},
                      Readable{"Alt+Control+F4", kControl | kAlt, "F4", "Control+Alt+F4"},
                      Readable{"meta+shift+alt+ctrl+up", kControl | kAlt | kShift | kSuper,
                               "ArrowUp", "Control+Alt+Shift+Super+ArrowUp"},
                      Readable{"Super+a", kSuper, "A", "Super+A"},
                      Readable{"Control+Shift+z", kControl | kShift, "Z", "Control+Shift+Z"},
                      Readable{"Alt+0", kAlt, "0", "Alt+0"}, Readable{"Alt+9", kAlt, "9", "Alt+9"},
                      Readable{"Control+F1", kControl, "F1", "Control+F1"},
                      Readable{"Control+f24", kControl, "F24", "Control+F24"},
                      Readable{"Control+space", kControl, "Space", "Control+Space"},
                      Readable{"Control+ENTER", kControl, "Enter", "Control+Enter"},
                      Readable{"Control+Tab", kControl, "Tab", "Control+Tab"},
                      Readable{"Control+Escape", kControl, "Escape", "Control+Escape"},
                      Readable{"Control+Backspace", kControl, "Backspace", "Control+Backspace"},
                      Readable{"Control+Delete", kControl, "Delete", "Control+Delete"},
                      Readable{"Control+Insert", kControl, "Insert", "Control+Insert"},
                      Readable{"Control+Home", kControl, "Home", "Control+Home"},
                      Readable{"Control+End", kControl, "End", "Control+End"},
                      Readable{"Alt+pageup", kAlt, "PageUp", "Alt+PageUp"},
                      Readable{"Alt+PageDown", kAlt, "PageDown", "Alt+PageDown"},
                      Readable{"Alt+arrowleft", kAlt, "ArrowLeft", "Alt+ArrowLeft"},
                      Readable{"Alt+Down", kAlt, "ArrowDown", "Alt+ArrowDown"},
                      Readable{"Alt+Left", kAlt, "ArrowLeft", "Alt+ArrowLeft"},
                      Readable{"Alt+Right", kAlt, "ArrowRight", "Alt+ArrowRight"}));

struct Unreadable {
  std::string_view text;
  std::string_view error;

  friend void PrintTo(const Unreadable& unreadable, std::ostream* out) { *out << unreadable.text; }
};

class UnreadableAccelerator : public ::testing::TestWithParam<Unreadable> {};

// The success check has to come first and stop the test, because reading error() from a result
// that holds a value is undefined.
TEST_P(UnreadableAccelerator, IsRefusedWithTheReason) {
  const auto accelerator = parse_accelerator(GetParam().text);
  ASSERT_FALSE(accelerator);
  EXPECT_EQ(accelerator.error(), GetParam().error);
}

// Parts before the last must be modifiers, so `A+Control` blames `A`. Spaces are not trimmed, so
// `Control + A` blames `Control ` with its space. Shift alone does not satisfy the need for a
// modifier. A repeat is found across case and aliases but quoted as typed: `alt+Alt+A` names
// `Alt`. Function keys stop at F24 and take no leading zero, hence the refusals of F25 and F04.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, UnreadableAccelerator,
    ::testing::Values(
        Unreadable{"", "accelerator ``: a part is empty"},
        Unreadable{"Control+", "accelerator `Control+`: a part is empty"},
        Unreadable{"+A", "accelerator `+A`: a part is empty"},
        Unreadable{"Control++A", "accelerator `Control++A`: a part is empty"},
        Unreadable{"F4", "accelerator `F4`: needs Control, Alt or Super"},
        Unreadable{"Shift+A", "accelerator `Shift+A`: needs Control, Alt or Super"},
        Unreadable{"Control+Alt", "accelerator `Control+Alt`: no key after the modifiers"},
        Unreadable{"Control+Ctrl+A", "accelerator `Control+Ctrl+A`: `Ctrl` repeats a modifier"},
        Unreadable{"alt+Alt+A", "accelerator `alt+Alt+A`: `Alt` repeats a modifier"},
        Unreadable{"Hyper+A", "accelerator `Hyper+A`: `Hyper` is not a modifier"},
        Unreadable{"A+Control", "accelerator `A+Control`: `A` is not a modifier"},
        Unreadable{"Control + A", "accelerator `Control + A`: `Control ` is not a modifier"},
        Unreadable{"Control+F0", "accelerator `Control+F0`: `F0` is not a key"},
        Unreadable{"Control+F04", "accelerator `Control+F04`: `F04` is not a key"},
        Unreadable{"Control+F25", "accelerator `Control+F25`: `F25` is not a key"},
        Unreadable{"Control+F-1", "accelerator `Control+F-1`: `F-1` is not a key"},
        Unreadable{"Control+F1x", "accelerator `Control+F1x`: `F1x` is not a key"},
        Unreadable{"Control+AB", "accelerator `Control+AB`: `AB` is not a key"},
        Unreadable{"Control+-", "accelerator `Control+-`: `-` is not a key"},
        Unreadable{"Control+\xC3\xA9", "accelerator `Control+\xC3\xA9`: `\xC3\xA9` is not a key"},
        Unreadable{"Control+NumLock", "accelerator `Control+NumLock`: `NumLock` is not a key"}));

}  // namespace
}  // namespace corvane::platform
