#pragma once

#include <string>
#include <string_view>

namespace corvane::service::cli {

// Stored text as the operator's terminal may show it in a column of a row: every control
// character, line breaks included, and every mark that reorders text of either direction
// written as a visible escape (`\n`, `\r`, `\t`, `\x1b`, `\u009b`, `\u202e`), a byte that is no
// UTF-8 as `\xNN`, and a backslash doubled, so that no text can move the cursor, clear the
// screen, retitle the window, start or rearrange a row or pass for an escape. Every other
// character, of whatever script, is shown as it is.
std::string shown_line(std::string_view text);

// As shown_line for a text of several lines, such as a message: its line feeds are kept, and
// each of its lines is indented by two spaces, so that none can pass for a line the command
// writes itself (the heading of another message, say).
std::string shown_lines(std::string_view text);

}  // namespace corvane::service::cli
