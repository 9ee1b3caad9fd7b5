#include "domain/account_rules.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <ranges>

#include "security/random.hpp"

namespace corvane::service::domain {
namespace {

// The address limits count bytes, which equal characters here because only ASCII is accepted.
constexpr std::size_t max_local_part_bytes = 64;
constexpr std::size_t max_address_bytes = 254;
constexpr std::size_t max_label_bytes = 63;
constexpr std::size_t min_phone_digits = 7;
constexpr std::size_t max_phone_digits = 15;
constexpr std::size_t guest_number_digits = 4;

// The officially assigned ISO 3166-1 alpha-2 codes, sorted for binary search.
constexpr std::array<std::string_view, 249> country_codes = {
    "AD", "AE", "AF", "AG", "AI", "AL", "AM", "AO", "AQ", "AR", "AS", "AT", "AU", "AW", "AX", "AZ",
    "BA", "BB", "BD", "BE", "BF", "BG", "BH", "BI", "BJ", "BL", "BM", "BN", "BO", "BQ", "BR", "BS",
    "BT", "BV", "BW", "BY", "BZ", "CA", "CC", "CD", "CF", "CG", "CH", "CI", "CK", "CL", "CM", "CN",
    "CO", "CR", "CU", "CV", "CW", "CX", "CY", "CZ", "DE", "DJ", "DK", "DM", "DO", "DZ", "EC", "EE",
    "EG", "EH", "ER", "ES", "ET", "FI", "FJ", "FK", "FM", "FO", "FR", "GA", "GB", "GD", "GE", "GF",
    "GG", "GH", "GI", "GL", "GM", "GN", "GP", "GQ", "GR", "GS", "GT", "GU", "GW", "GY", "HK", "HM",
    "HN", "HR", "HT", "HU", "ID", "IE", "IL", "IM", "IN", "IO", "IQ", "IR", "IS", "IT", "JE", "JM",
    "JO", "JP", "KE", "KG", "KH", "KI", "KM", "KN", "KP", "KR", "KW", "KY", "KZ", "LA", "LB", "LC",
    "LI", "LK", "LR", "LS", "LT", "LU", "LV", "LY", "MA", "MC", "MD", "ME", "MF", "MG", "MH", "MK",
    "ML", "MM", "MN", "MO", "MP", "MQ", "MR", "MS", "MT", "MU", "MV", "MW", "MX", "MY", "MZ", "NA",
    "NC", "NE", "NF", "NG", "NI", "NL", "NO", "NP", "NR", "NU", "NZ", "OM", "PA", "PE", "PF", "PG",
    "PH", "PK", "PL", "PM", "PN", "PR", "PS", "PT", "PW", "PY", "QA", "RE", "RO", "RS", "RU", "RW",
    "SA", "SB", "SC", "SD", "SE", "SG", "SH", "SI", "SJ", "SK", "SL", "SM", "SN", "SO", "SR", "SS",
    "ST", "SV", "SX", "SY", "SZ", "TC", "TD", "TF", "TG", "TH", "TJ", "TK", "TL", "TM", "TN", "TO",
    "TR", "TT", "TV", "TW", "TZ", "UA", "UG", "UM", "US", "UY", "UZ", "VA", "VC", "VE", "VG", "VI",
    "VN", "VU", "WF", "WS", "YE", "YT", "ZA", "ZM", "ZW"};
// Strictly ascending, which also proves that no entry is missing or repeated.
static_assert(std::ranges::adjacent_find(country_codes, std::ranges::greater_equal{}) ==
              country_codes.end());

// Compares ranges rather than calling std::isdigit, so the answer does not depend on the locale
// and negative char values are harmless.
bool is_digit(char character) { return character >= '0' && character <= '9'; }

bool is_letter(char character) {
  return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z');
}

// Bytes from 0x80 up fail whether char is signed or not: as negative values they fail the first
// comparison, as positive ones the second.
bool is_local_part_character(char character) {
  // Printable ASCII, without the space (0x20) and DEL (0x7F).
  return character > ' ' && character < 0x7F && !std::string_view("\"<>").contains(character);
}

// The emptiness test must stay first, since front() and back() need at least one character.
bool is_domain_label(std::string_view label) {
  return !label.empty() && label.size() <= max_label_bytes && label.front() != '-' &&
         label.back() != '-' && std::ranges::all_of(label, [](char character) {
           return is_letter(character) || is_digit(character) || character == '-';
         });
}

// Splitting keeps empty pieces, so "example..org", ".org" and "example.org." each yield an empty
// label and are refused.
bool is_domain(std::string_view domain) {
  // At least two labels: a bare host name receives no mail from outside.
  return domain.contains('.') &&
         std::ranges::all_of(std::views::split(domain, '.'), [](const auto& label) {
           return is_domain_label(std::string_view(label.begin(), label.end()));
         });
}

// The well-formed UTF-8 sequences by lead byte, after RFC 3629 section 4: the range of the
// second byte rules out overlong forms, surrogates and values beyond U+10FFFF.
struct Utf8Form {
  // A form applies when the lead byte lies from first_lead to last_lead, both included. `length`
  // counts the lead byte too.
  unsigned char first_lead;
  unsigned char last_lead;
  std::size_t length;
  unsigned char second_low;
  unsigned char second_high;
};

// The lead ranges do not overlap, so at most one form matches. Bytes in none of them, such as 0x80
// to 0xC1 and 0xF5 to 0xFF, cannot start a sequence. The second-byte bounds of the one-byte form
// are never read.
constexpr std::array<Utf8Form, 9> utf8_forms = {{
    {0x00, 0x7F, 1, 0, 0},
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
}};

// The bits of the lead byte that belong to the code point, by the length of the sequence.
constexpr std::array<unsigned char, 5> lead_bits = {0, 0x7F, 0x1F, 0x0F, 0x07};

bool is_layout_character(char32_t code_point) {
  return code_point == '\n' || code_point == '\r' || code_point == '\t';
}

}  // namespace

bool is_email_address(std::string_view text) {
  const auto at = text.find('@');
  if (text.size() > max_address_bytes || at == std::string_view::npos) {
    return false;
  }
  const auto local_part = text.substr(0, at);
  return !local_part.empty() && local_part.size() <= max_local_part_bytes &&
         std::ranges::all_of(local_part, is_local_part_character) && is_domain(text.substr(at + 1));
}

std::string normalized_email(std::string_view address) {
  std::string normalized(address);
  for (char& character : normalized) {
    if (character >= 'A' && character <= 'Z') {
      character = static_cast<char>(character - 'A' + 'a');
    }
  }
  return normalized;
}

// "+1234567" passes with exactly 7 digits; "+0123456" fails on its leading zero, and "+12 345 678"
// on its blanks.
bool is_e164_phone(std::string_view text) {
  if (!text.starts_with('+')) {
    return false;
  }
  const auto digits = text.substr(1);
  return digits.size() >= min_phone_digits && digits.size() <= max_phone_digits &&
         digits.front() != '0' && std::ranges::all_of(digits, is_digit);
}

bool is_country_code(std::string_view text) {
  return std::ranges::binary_search(country_codes, text);
}

std::optional<Utf8Character> first_character(std::string_view utf8) {
  if (utf8.empty()) {
    return std::nullopt;
  }
  const auto byte = [utf8](std::size_t index) { return static_cast<unsigned char>(utf8[index]); };
  const auto form = std::ranges::find_if(utf8_forms, [lead = byte(0)](const Utf8Form& candidate) {
    return lead >= candidate.first_lead && lead <= candidate.last_lead;
  });
  if (form == utf8_forms.end() || utf8.size() < form->length) {
    return std::nullopt;
  }
  char32_t code_point = byte(0) & lead_bits[form->length];
  for (std::size_t index = 1; index < form->length; ++index) {
    const auto low = index == 1 ? form->second_low : 0x80;
    const auto high = index == 1 ? form->second_high : 0xBF;
    if (byte(index) < low || byte(index) > high) {
      return std::nullopt;
    }
    code_point = (code_point << 6) | (byte(index) & 0x3F);
  }
  return Utf8Character{.code_point = code_point, .length = form->length};
}

std::optional<std::size_t> character_count(std::string_view utf8) {
  std::size_t count = 0;
  while (!utf8.empty()) {
    const auto character = first_character(utf8);
    if (!character) {
      return std::nullopt;
    }
    utf8.remove_prefix(character->length);
    ++count;
  }
  return count;
}

bool is_control_character(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

bool is_typed_text(std::string_view text, TextLines lines) {
  while (!text.empty()) {
    const auto character = first_character(text);
    if (!character || (is_control_character(character->code_point) &&
                       (lines == TextLines::one || !is_layout_character(character->code_point)))) {
      return false;
    }
    text.remove_prefix(character->length);
  }
  return true;
}

std::string_view typed_text_rule(TextLines lines) {
  return lines == TextLines::one
             ? "one line of text, without control characters"
             : "a text without control characters other than line breaks and tabs";
}

bool is_short_text(std::string_view text, std::size_t longest, TextLines lines) {
  return is_typed_text(text, lines) && *character_count(text) <= longest &&
         std::ranges::any_of(
             text, [](char c) { return std::isspace(static_cast<unsigned char>(c)) == 0; });
}

// The number is drawn without checking other guests, so two guests can carry the same name; it
// cannot serve as an identifier.
std::string guest_display_name() { return "Guest " + security::random_digits(guest_number_digits); }

}  // namespace corvane::service::domain
