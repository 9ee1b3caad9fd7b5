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

// The number of Unicode code points in `utf8`, or nullopt when it is not well-formed UTF-8
// (truncated or stray bytes, overlong forms, surrogates, values beyond U+10FFFF).
std::optional<std::size_t> character_count(std::string_view utf8);

// Whether `text` is well-formed UTF-8, not blank and at most `longest` characters long: the rule
// for every short text people type, such as a subject, a message or a name.
bool is_short_text(std::string_view text, std::size_t longest);

// The display name of a new guest: "Guest " followed by 4 random digits, e.g. "Guest 4821".
std::string guest_display_name();

}  // namespace corvane::service::domain
