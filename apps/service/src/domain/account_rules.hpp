#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::service::domain {

// Whether `text` is an email address in practical syntax: one "@"; a local part of 1 to 64
// printable ASCII bytes without spaces, quotes or angle brackets; a domain of at least two
// dot-separated labels of letters, digits and hyphens, none starting or ending with a hyphen;
// at most 254 bytes in all.
bool is_email_address(std::string_view text);

// The address in ASCII lower case, the form in which addresses are stored and compared; expects
// text that is_email_address accepts.
std::string normalized_email(std::string_view address);

// Whether `text` is an international number in E.164 form: "+", then 7 to 15 digits, the first
// of them not 0, and no separators.
bool is_e164_phone(std::string_view text);

// Whether `text` is an officially assigned ISO 3166-1 alpha-2 code, in upper case.
bool is_country_code(std::string_view text);

// One character of UTF-8 text: its code point and the bytes it takes.
struct Utf8Character {
  char32_t code_point;
  std::size_t length;
};

// The character `utf8` starts with, or nullopt when it starts with no well-formed UTF-8 sequence
// (truncated or stray bytes, overlong forms, surrogates, values beyond U+10FFFF) or is empty.
std::optional<Utf8Character> first_character(std::string_view utf8);

// The number of Unicode code points in `utf8`, or nullopt when it is not well-formed UTF-8.
std::optional<std::size_t> character_count(std::string_view utf8);

// Whether `code_point` is a control character: a C0 control (U+0000 to U+001F), DEL (U+007F) or
// a C1 control (U+0080 to U+009F). Shown raw, one can move a terminal's cursor, clear its screen
// or retitle its window.
bool is_control_character(char32_t code_point);

// What a typed text may span: a name or a subject stays on one line, a message may have several.
enum class TextLines { one, several };

// Whether `text` is well-formed UTF-8 without control characters, except that a text of several
// lines keeps its line breaks (line feeds and carriage returns) and tabs: the rule for every
// text people type, so that none of it can act on a terminal or a log that shows it.
bool is_typed_text(std::string_view text, TextLines lines);

// The rule of is_typed_text in words, to complete "The field 'name' must be ...".
std::string_view typed_text_rule(TextLines lines);

// Whether `text` is a typed text that is not blank and at most `longest` characters long: the
// rule for every short text people type, such as a subject, a message or a name.
bool is_short_text(std::string_view text, std::size_t longest, TextLines lines);

// The display name of a new guest: "Guest " followed by 4 random digits, e.g. "Guest 4821".
std::string guest_display_name();

}  // namespace corvane::service::domain
