#include "cli/terminal_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::service::cli {
namespace {

struct Shown {
  std::string text;
  // As a column of a row, and as a text of several lines, each line indented.
  std::string line;
  std::string lines;
};

TEST(TerminalText, ControlCharactersAreShownAsEscapesAndEverythingElseAsItIs) {
  for (const auto& [text, line, lines] : std::vector<Shown>{
           {"", "", "  "},
           {"Crash on connect", "Crash on connect", "  Crash on connect"},
           {"José Zoë 李 😀 \xC2\xA0~", "José Zoë 李 😀 \xC2\xA0~", "  José Zoë 李 😀 \xC2\xA0~"},
           {"one\ntwo", "one\\ntwo", "  one\n  two"},
           {"one\r\ntwo\tthree", "one\\r\\ntwo\\tthree", "  one\\r\n  two\\tthree"},
           {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07",
            "  \\x1b[2J\\x1b]0;owned\\x07"},
           {std::string("a\0b", 3), "a\\x00b", "  a\\x00b"},
           {"\x1f\x7f", "\\x1f\\x7f", "  \\x1f\\x7f"},
           {"\xC2\x80\xC2\x9B\xC2\x9F", "\\u0080\\u009b\\u009f", "  \\u0080\\u009b\\u009f"},
           // Marks that reorder text would let a right-to-left terminal rearrange a row.
           {"a\xE2\x80\xAE"
            "b\xE2\x81\xA6"
            "c\xE2\x80\x8F",
            "a\\u202eb\\u2066c\\u200f", "  a\\u202eb\\u2066c\\u200f"},
           // A right-to-left script itself is shown as it is.
           {"سلام", "سلام", "  سلام"},
           // A backslash is doubled, so a text cannot pass for an escape.
           {"C:\\x1b", "C:\\\\x1b", "  C:\\\\x1b"},
           // Bytes that are no UTF-8, one by one.
           {"\x9B"
            "2J",
            "\\x9b2J", "  \\x9b2J"},
           {"a\xFF\xC3", "a\\xff\\xc3", "  a\\xff\\xc3"},
           {"\xE6\x97\n", "\\xe6\\x97\\n", "  \\xe6\\x97\n  "},
       }) {
    EXPECT_EQ(shown_line(text), line) << text;
    EXPECT_EQ(shown_lines(text), lines) << text;
  }
}

}  // namespace
}  // namespace corvane::service::cli
