/*
 * Checks time-based one-time codes against published vectors, then how matching treats clock
 * drift, reuse and malformed input. Times are Unix seconds, and a step is such a time divided by
 * 30. A match yields the step the code belongs to, and that step can be handed back as the last
 * one used, which is how a second use gets refused.
 */
#include "security/totp.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/byte_encodings.hpp"

namespace corvane::service::security {
namespace {

using web::base32_decode;

constexpr std::string_view rfc_secret = "12345678901234567890";
constexpr std::int64_t now = 1'111'111'111;
// Integer division gives step 37037037, which begins at 1111111110, so now lies one second into
// its step.
constexpr std::int64_t now_step = now / 30;

struct RfcVector {
  std::int64_t unix_seconds;
  std::string code;
};

// RFC 6238 appendix B, SHA-1: the last six of the eight digits given there.
const std::vector<RfcVector> rfc_vectors = {
    {59, "287082"},
    {1'111'111'109, "081804"},
    {1'111'111'111, "050471"},
    {1'234'567'890, "005924"},
    {2'000'000'000, "279037"},
    {20'000'000'000, "353130"},
};

TEST(Totp, MatchesRfc6238) {
  // 59 / 30 gives step 1. The last time, 20000000000, no longer fits in 32 bits, so seconds must
  // stay 64 bits wide on the whole path.
  for (const auto& [unix_seconds, code] : rfc_vectors) {
    SCOPED_TRACE(unix_seconds);
    EXPECT_EQ(totp_code(rfc_secret, unix_seconds / 30), code);
    EXPECT_EQ(match_totp(rfc_secret, code, unix_seconds, std::nullopt), unix_seconds / 30);
  }
}

TEST(Totp, AcceptsOneStepEitherWayOnly) {
  struct Offset {
    std::int64_t steps;
    bool accepted;
  };
  for (const auto& [steps, accepted] :
       {Offset{-2, false}, Offset{-1, true}, Offset{0, true}, Offset{1, true}, Offset{2, false}}) {
    SCOPED_TRACE(steps);
    const auto step = now_step + steps;
    // The expected result is the step of the code, not the current one: a code from one step back
    // yields now_step - 1.
    EXPECT_EQ(match_totp(rfc_secret, totp_code(rfc_secret, step), now, std::nullopt),
              accepted ? std::optional(step) : std::nullopt);
  }
}

TEST(Totp, AcceptsEachStepOnce) {
  const auto code = totp_code(rfc_secret, now_step);
  EXPECT_EQ(match_totp(rfc_secret, code, now, now_step), std::nullopt);
  // The used step may lie ahead of the clock. Once now_step + 1 is used, the code of now_step is
  // refused too, although it is within the window.
  EXPECT_EQ(match_totp(rfc_secret, code, now, now_step + 1), std::nullopt);
  EXPECT_EQ(match_totp(rfc_secret, code, now, now_step - 1), now_step);
  const auto next_code = totp_code(rfc_secret, now_step + 1);
  EXPECT_EQ(match_totp(rfc_secret, next_code, now, now_step), now_step + 1);
}

TEST(Totp, RefusesCodesThatAreNotSixDigits) {
  // Each is the right code spoiled, so that a lenient reading (trimming, truncating) would pass it.
  const auto code = totp_code(rfc_secret, now_step);
  // The right code here is 050471, as in the vectors above, so the letter case becomes 05a471 and
  // the short one 05047.
  for (const auto& spoiled : {
           code.substr(0, 5),                         // five digits
           code + "0",                                // seven digits
           code.substr(0, 2) + 'a' + code.substr(3),  // a letter
           " " + code,                                // leading white space
           code + "\n",                               // a trailing line break
           std::string(),                             // nothing
       }) {
    EXPECT_EQ(match_totp(rfc_secret, spoiled, now, std::nullopt), std::nullopt) << spoiled;
  }
}

TEST(Totp, NewSecretsAreTwentyRandomBytes) {
  const auto secret = new_totp_secret();
  EXPECT_EQ(secret.size(), 20u);
  EXPECT_NE(new_totp_secret(), secret);
}

TEST(Totp, UriPercentEncodesTheAccountAndCarriesTheSecretInBase32) {
  const auto uri = otpauth_uri(rfc_secret, "ann lee@example.org");
  EXPECT_EQ(uri,
            "otpauth://totp/Corvane:ann%20lee%40example.org?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"
            "&issuer=Corvane&algorithm=SHA1&digits=6&period=30");
  const auto secret = new_totp_secret();
  const auto text = otpauth_uri(secret, "x");
  // The 7 skips the characters of "secret=". The first '&' in the whole text ends the secret only
  // because the secret is the first parameter of the URI.
  const auto start = text.find("secret=") + 7;
  EXPECT_EQ(base32_decode(text.substr(start, text.find('&') - start)), secret);
}

}  // namespace
}  // namespace corvane::service::security
