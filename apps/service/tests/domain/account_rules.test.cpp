/*
 * Runs the checks on account fields (e-mail address, phone number, country code, text length and
 * guest name) against tables of accepted and refused values. Accepting and refusing tables come in
 * pairs that sit on both sides of a limit, such as 254 and 255 bytes for an address, so a limit
 * moved by one fails one of the two. The checks on text build on counting code points, where
 * malformed UTF-8 gives no count at all.
 */
#include "domain/account_rules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::service::domain {
namespace {

// An address of `size` bytes: a local part of 64 bytes and a domain of labels of at most 63.
std::string address_of_size(std::size_t size) {
  auto address = std::string(64, 'a') + '@';
  // For 254 the address grows from 65 to 129 to 193 bytes and stops, as 193 + 64 passes 254. The
  // last label then takes 254 - 193 - 4 = 57 bytes, within the 63 a label may have.
  while (address.size() + 64 < size) {
    address += std::string(63, 'b') + '.';
  }
  // The subtraction is unsigned: at least five bytes must be left after the loop, one for the
  // label and four for ".org".
  return address + std::string(size - address.size() - 4, 'c') + ".org";
}

// The long entries sit exactly on a limit: 64 bytes before the @, 63 in a label, 254 in all. A
// last label of digits is accepted too.
TEST(AccountRules, AcceptsEmailAddresses) {
  for (const auto& address : std::vector<std::string>{
           "a@b.co",
           "first.last+tag@example.org",
           "A@B.CO",
           "o'brien@mail.example-site.org",
           "x@1.2.3",
           std::string(64, 'a') + "@example.org",
           "x@" + std::string(63, 'b') + ".org",
           address_of_size(254),
       }) {
    EXPECT_TRUE(is_email_address(address)) << address;
  }
}

// The last three entries are one byte over those limits. The others each break the form, including
// quoted local parts and letters outside ASCII, which are refused on either side of the @.
TEST(AccountRules, RefusesWhatIsNoEmailAddress) {
  for (const auto& address : std::vector<std::string>{
           "",
           "no-at-sign",
           "two@@example.org",
           "a@b@example.org",
           "trailing@dot.",
           "@example.org",
           "x@",
           "x@-bad.org",
           "x@bad-.org",
           "x@localhost",
           "x@.example.org",
           "x@example..org",
           "x@exa_mple.org",
           "x@example.org ",
           "x y@example.org",
           "\"x\"@example.org",
           "<x>@example.org",
           "x\t@example.org",
           "ü@example.org",
           "x@exämple.org",
           std::string(65, 'a') + "@example.org",
           "x@" + std::string(64, 'b') + ".org",
           address_of_size(255),
       }) {
    EXPECT_FALSE(is_email_address(address)) << address;
  }
}

TEST(AccountRules, NormalizesEmailToLowerCase) {
  EXPECT_EQ(normalized_email("Ann.Lee+Tag@Example.ORG"), "ann.lee+tag@example.org");
  EXPECT_EQ(normalized_email("a@b.co"), "a@b.co");
}

// The shortest accepted number has 7 digits after the plus and the longest 15.
TEST(AccountRules, AcceptsE164Numbers) {
  for (const std::string_view phone :
       {"+919876543210", "+10000000", "+1234567", "+123456789012345"}) {
    EXPECT_TRUE(is_e164_phone(phone)) << phone;
  }
}

// Six and sixteen digits fall just outside the range, and a leading zero is refused whatever the
// length.
TEST(AccountRules, RefusesWhatIsNoE164Number) {
  for (const std::string_view phone : {
           "",
           "+",
           "+0123456789",
           "919876543210",
           "+91 98765",
           "+91-9876543210",
           "++919876543210",
           "+91987654321a",
           "+123456",
           "+1234567890123456",
       }) {
    EXPECT_FALSE(is_e164_phone(phone)) << phone;
  }
}

TEST(AccountRules, AcceptsAssignedCountryCodes) {
  for (const std::string_view code : {"IN", "US", "GB", "VA", "AD", "AX", "ZW"}) {
    EXPECT_TRUE(is_country_code(code)) << code;
  }
}

// Two capital letters are not enough: "UK" and "EU" are in common use but are not assigned country
// codes. Lower case is refused, not converted.
TEST(AccountRules, RefusesOtherCountryCodes) {
  for (const std::string_view code : {"in", "Us", "XX", "UK", "EU", "AA", "ZZ", "I", "", "USA"}) {
    EXPECT_FALSE(is_country_code(code)) << code;
  }
}

// The escaped texts are the last code points of one, two, three and four bytes, where a wrong
// range check would show first.
TEST(AccountRules, CountsCodePoints) {
  struct Count {
    std::string_view text;
    std::size_t characters;
  };
  for (const auto& [text, characters] : {
           Count{"", 0}, Count{"abc", 3}, Count{"\x7F", 1}, Count{"ü", 1},
           Count{"\xDF\xBF", 1},                           // U+07FF
           Count{"日本", 2}, Count{"\xEF\xBF\xBF", 1},     // U+FFFF
           Count{"a😀b", 3}, Count{"\xF4\x8F\xBF\xBF", 1},  // U+10FFFF
       }) {
    EXPECT_EQ(character_count(text), characters) << text;
  }
}

// No value is the answer for malformed text, which keeps it apart from the count of 0 for an empty
// one.
TEST(AccountRules, RefusesMalformedUtf8) {
  for (const std::string_view text : {
           "\x80",              // a stray continuation byte
           "\xC0\x80",          // an overlong NUL
           "\xC1\xBF",          // an overlong U+007F
           "\xE0\x9F\xBF",      // an overlong U+07FF
           "\xED\xA0\x80",      // the surrogate U+D800
           "\xED\xBF\xBF",      // the surrogate U+DFFF
           "\xF0\x8F\xBF\xBF",  // an overlong U+FFFF
           "\xF4\x90\x80\x80",  // beyond U+10FFFF
           "\xF5\x80\x80\x80",  // a lead byte that is never used
           "\xFF",              // a byte that is never used
           "\xC3",              // a truncated sequence
           "a\xE6\x97",         // a truncated sequence
           "\xC3(",             // a missing continuation byte
           "\xE6\x97(",         // a missing continuation byte
           "\xF0\x9F\x98(",     // a missing continuation byte
       }) {
    EXPECT_EQ(character_count(text), std::nullopt) << text;
  }
}

// The limit counts code points, not bytes: "ééé" is six bytes but three characters and passes.
// Blanks around a letter count towards the length, while a text of blanks alone is refused.
TEST(AccountRules, AShortTextIsWellFormedNotBlankAndWithinItsLength) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"abc", true}, {" a ", true},  {"ééé", true},   {"éééé", false},
      {"", false},   {"   ", false}, {"\t\n", false}, {"ab\xC3", false},
  };
  for (const auto& [text, accepted] : cases) {
    EXPECT_EQ(is_short_text(text, 3), accepted) << text;
  }
}

TEST(AccountRules, NamesGuestsWithFourRandomDigits) {
  std::set<std::string> names;
  for (int draw = 0; draw < 100; ++draw) {
    const auto name = guest_display_name();
    // "Guest " is six bytes and the digits four. The check also keeps substr(6) below within the
    // name, as it throws past the end.
    ASSERT_EQ(name.size(), 10u) << name;
    ASSERT_TRUE(name.starts_with("Guest ")) << name;
    ASSERT_TRUE(std::ranges::all_of(name.substr(6), [](char c) { return c >= '0' && c <= '9'; }))
        << name;
    names.insert(name);
  }
  // 100 draws of one name in 10000 all alike would be a fault, not chance.
  EXPECT_GT(names.size(), 1u);
}

}  // namespace
}  // namespace corvane::service::domain
