/*
 * Checks the limits of the rules for e-mail addresses, phone numbers, country codes and user text,
 * and the form of guest names. Most tests run a table of inputs through one function and print the
 * input on failure, so that the row at fault can be found. Accepted and refused tables often meet
 * at a limit, one holding the longest value that passes and the other the same shape one step
 * longer. The tests share no state and may run in any order.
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
  // The caller must pick a size that leaves at least five bytes after the loop, four for ".org"
  // and one for its label. With fewer than four left the unsigned subtraction in the return wraps
  // round to a huge count.
  auto address = std::string(64, 'a') + '@';
  // Stops with 1 to 64 bytes to fill, so the last label has at most 60. For 254 the address grows
  // from 65 to 129 to 193, and 57 times 'c' plus ".org" fill the remaining 61.
  while (address.size() + 64 < size) {
    address += std::string(63, 'b') + '.';
  }
  return address + std::string(size - address.size() - 4, 'c') + ".org";
}

TEST(AccountRules, AcceptsEmailAddresses) {
  // Three rows sit exactly on a limit: 64 bytes before the @, a label of 63 and 254 bytes in
  // total.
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

TEST(AccountRules, RefusesWhatIsNoEmailAddress) {
  // The last three rows each break one limit by a single byte. The address of 255 bytes still has
  // a local part of 64 and labels of at most 63, so only its total length can get it refused.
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
  // The local part is lowered along with the domain, and the "+tag" stays.
  EXPECT_EQ(normalized_email("Ann.Lee+Tag@Example.ORG"), "ann.lee+tag@example.org");
  EXPECT_EQ(normalized_email("a@b.co"), "a@b.co");
}

TEST(AccountRules, AcceptsE164Numbers) {
  // The shortest number here has 7 digits and the longest 15; the refused table holds 6 and 16.
  for (const std::string_view phone :
       {"+919876543210", "+10000000", "+1234567", "+123456789012345"}) {
    EXPECT_TRUE(is_e164_phone(phone)) << phone;
  }
}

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

TEST(AccountRules, RefusesOtherCountryCodes) {
  // XX, UK, EU, AA and ZZ have the right shape, so a check for two capital letters would not pass
  // this test. Lower case is refused, not converted.
  for (const std::string_view code : {"in", "Us", "XX", "UK", "EU", "AA", "ZZ", "I", "", "USA"}) {
    EXPECT_FALSE(is_country_code(code)) << code;
  }
}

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
    // The count is of code points, not bytes: "a😀b" takes six bytes and gives 3. Empty text gives
    // 0, which differs from the nullopt of malformed text.
    EXPECT_EQ(character_count(text), characters) << text;
  }
}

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
    // One bad sequence spoils the whole text: "a\xE6\x97" gives no count, not 1 for its valid
    // first letter.
    EXPECT_EQ(character_count(text), std::nullopt) << text;
  }
}

TEST(AccountRules, AShortTextIsWellFormedNotBlankAndWithinItsLength) {
  // The limit is 3 characters, not bytes, since "ééé" passes with six bytes. "ab\xC3" is three
  // bytes long but malformed.
  const std::vector<std::pair<std::string, bool>> cases{
      {"abc", true}, {" a ", true},  {"ééé", true},   {"éééé", false},
      {"", false},   {"   ", false}, {"\t\n", false}, {"ab\xC3", false},
  };
  // The expected result is the same for both kinds of text. "\t\n" fails even where layout is
  // allowed, because it is blank.
  for (const auto lines : {TextLines::one, TextLines::several}) {
    for (const auto& [text, accepted] : cases) {
      EXPECT_EQ(is_short_text(text, 3, lines), accepted) << text;
    }
  }
}

TEST(AccountRules, ReadsTheFirstCharacterOfUtf8) {
  struct Read {
    std::string_view text;
    char32_t code_point;
    // Counted in bytes, so it is also the offset of the next character: 2 for "é!".
    std::size_t length;
  };
  for (const auto& [text, code_point, length] : {
           Read{"Ab", U'A', 1},
           Read{"é!", U'é', 2},
           Read{"\xC2\x9B", 0x9B, 2},
           Read{"李", U'李', 3},
           Read{"😀", U'😀', 4},
           Read{"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
       }) {
    const auto character = first_character(text);
    // Stops the test before the lines below dereference an empty optional, which would be
    // undefined behaviour.
    ASSERT_TRUE(character) << text;
    EXPECT_EQ(character->code_point, code_point) << text;
    EXPECT_EQ(character->length, length) << text;
  }
  // Empty text has no first character and gives the same nullopt as a malformed start.
  for (const std::string_view text : {"", "\x80", "\xC3", "\xED\xA0\x80"}) {
    EXPECT_EQ(first_character(text), std::nullopt) << text;
  }
}

// The UTF-8 of a code point below U+00A0.
std::string utf8_of(char32_t code_point) {
  // From U+0080 to U+009F the second byte equals the code point itself, so U+009B becomes C2 9B.
  // The count of 1 keeps code point 0 as a real NUL byte in the string.
  return code_point < 0x80 ? std::string(1, static_cast<char>(code_point))
                           : std::string{static_cast<char>(0xC2), static_cast<char>(code_point)};
}

TEST(AccountRules, ATypedTextHoldsNoControlCharacterButTheLayoutOfSeveralLines) {
  std::vector<char32_t> controls;
  for (char32_t code_point = 0; code_point <= 0x9F; ++code_point) {
    if (code_point < 0x20 || code_point >= 0x7F) {
      controls.push_back(code_point);
    }
  }
  ASSERT_EQ(controls.size(), 65U) << "32 C0 controls, DEL and 32 C1 controls";
  for (const auto code_point : controls) {
    const auto text = "a" + utf8_of(code_point) + "b";
    // Only these three may pass, and only in a text of several lines; the other 62 controls are
    // refused in both kinds.
    const bool layout = code_point == '\n' || code_point == '\r' || code_point == '\t';
    EXPECT_TRUE(is_control_character(code_point)) << static_cast<unsigned>(code_point);
    EXPECT_FALSE(is_typed_text(text, TextLines::one)) << static_cast<unsigned>(code_point);
    EXPECT_EQ(is_typed_text(text, TextLines::several), layout) << static_cast<unsigned>(code_point);
  }
  // Printable characters on either side of the controls, and the texts people type.
  for (const std::string_view text : {" ", "~", "\xC2\xA0", "José", "Zoë", "李", "😀",
                                      "\xEF\xBF\xBD", "Ærøskøbing, Δ, Ж, ע, ب", ""}) {
    // Empty text passes here, unlike in is_short_text, so a field that must be filled in needs
    // that check too.
    EXPECT_TRUE(is_typed_text(text, TextLines::one)) << text;
    EXPECT_TRUE(is_typed_text(text, TextLines::several)) << text;
  }
  for (const auto code_point : {U' ', U'~', char32_t{0xA0}, U'李'}) {
    // Space, '~' and U+00A0 are the direct neighbours of the control ranges, so a range one too
    // wide at any of these ends fails here.
    EXPECT_FALSE(is_control_character(code_point)) << static_cast<unsigned>(code_point);
  }
  // A stray byte of the C1 range is no character at all.
  for (const std::string_view text : {"\x9B", "a\xC3", "\xC0\x9B"}) {
    EXPECT_FALSE(is_typed_text(text, TextLines::one)) << text;
    EXPECT_FALSE(is_typed_text(text, TextLines::several)) << text;
  }
}

TEST(AccountRules, NamesGuestsWithFourRandomDigits) {
  std::set<std::string> names;
  for (int draw = 0; draw < 100; ++draw) {
    const auto name = guest_display_name();
    // Six characters of "Guest " and four digits, so a low number needs leading zeros, as in
    // "Guest 0007". This also ensures that substr(6) below is in range.
    ASSERT_EQ(name.size(), 10u) << name;
    ASSERT_TRUE(name.starts_with("Guest ")) << name;
    ASSERT_TRUE(std::ranges::all_of(name.substr(6), [](char c) { return c >= '0' && c <= '9'; }))
        << name;
    // Names may repeat: among 100 even draws from 10000 a duplicate turns up about four times in
    // ten, so the test cannot ask for 100 different ones.
    names.insert(name);
  }
  // 100 draws of one name in 10000 all alike would be a fault, not chance.
  EXPECT_GT(names.size(), 1u);
}

}  // namespace
}  // namespace corvane::service::domain
