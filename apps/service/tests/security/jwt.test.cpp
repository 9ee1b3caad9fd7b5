/*
 * Signs access tokens and verifies them again, then verifies tokens built by hand that are wrong
 * in one respect each. Verification takes the current time as an argument, so the tests choose the
 * moment and never depend on the clock. The helpers below sign arbitrary header and payload texts
 * or take a token apart, which lets a test reach a check behind the signature or look at the bytes
 * that were written.
 */
#include "security/jwt.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "security/digest.hpp"
#include "web/byte_encodings.hpp"

namespace corvane::service::security {
namespace {

using web::base64url_decode;
using web::base64url_encode;

constexpr std::string_view key = "a signing key of the service";
// The exact text the signer must write, compared byte for byte, so order and spacing count.
constexpr std::string_view header = R"({"alg":"HS256","typ":"JWT"})";
constexpr std::int64_t issued_at = 1'700'000'000;
// This is 1700000900. The payloads written by hand repeat both times as plain numbers and must
// change together with these constants.
constexpr std::int64_t expires_at = issued_at + 900;

const AccessClaims user{"user-42", false, "family-7", issued_at, expires_at};
const AccessClaims guest{"user-43", true, "family-8", issued_at, expires_at};

// A token with any header and payload text, correctly signed under `key`, so that a test reaches
// the checks that come after the signature.
std::string signed_token(std::string_view header_text, std::string_view payload_text) {
  // The MAC covers the encoded segments and the dot between them, not the decoded texts.
  const auto signed_part = base64url_encode(header_text) + '.' + base64url_encode(payload_text);
  const auto mac = hmac_sha256(key, signed_part);
  // The raw MAC bytes are encoded, not a hexadecimal form of them.
  return signed_part + '.' +
         base64url_encode({reinterpret_cast<const char*>(mac.data()), mac.size()});
}

// Splits at each dot and keeps empty segments, so a token with n dots gives n + 1 segments and
// ".." gives three empty ones.
std::vector<std::string> segments_of(const std::string& token) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  for (auto dot = token.find('.'); dot != std::string::npos; dot = token.find('.', start)) {
    segments.push_back(token.substr(start, dot - start));
    start = dot + 1;
  }
  segments.push_back(token.substr(start));
  return segments;
}

nlohmann::json payload_of(const std::string& token) {
  // Throws when the segment is missing, cannot be decoded or is not JSON, which fails the calling
  // test.
  return nlohmann::json::parse(base64url_decode(segments_of(token).at(1)).value());
}

TEST(Jwt, RoundTripsTheClaims) {
  for (const auto& claims : {user, guest}) {
    EXPECT_EQ(verify_access_token(sign_access_token(claims, key), key, issued_at), claims);
  }
}

// The guest claim travels as the text "true" or "false", although it is a bool in the claims.
TEST(Jwt, WritesTheFixedHeaderAndGuestAsAString) {
  const auto token = sign_access_token(guest, key);
  EXPECT_EQ(base64url_decode(segments_of(token).at(0)), header);
  const auto payload = payload_of(token);
  EXPECT_EQ(payload.at("guest"), "true");
  EXPECT_TRUE(payload.at("guest").is_string());
  EXPECT_EQ(payload_of(sign_access_token(user, key)).at("guest"), "false");
}

// The expiry time itself is already too late: the last second in which the token is accepted is
// 1700000899.
TEST(Jwt, ExpiresAtTheExpiryTime) {
  const auto token = sign_access_token(user, key);
  EXPECT_EQ(verify_access_token(token, key, expires_at - 1), user);
  EXPECT_EQ(verify_access_token(token, key, expires_at), std::unexpected(TokenError::expired));
}

// At the expiry time both errors would apply, and the signature's must win, so that nothing is
// reported about claims that were not authenticated.
TEST(Jwt, RefusesASignatureUnderAnotherKeyBeforeLookingAtTheExpiry) {
  const auto token = sign_access_token(user, "another key");
  EXPECT_EQ(verify_access_token(token, key, issued_at), std::unexpected(TokenError::bad_signature));
  EXPECT_EQ(verify_access_token(token, key, expires_at),
            std::unexpected(TokenError::bad_signature));
}

// The hand-written payloads below differ from this one only where their names say, so each is
// refused for that difference alone.
TEST(Jwt, AcceptsAHandWrittenPayloadWithEveryClaim) {
  const auto token = signed_token(header, R"({"sub":"user-42","fam":"family-7","iat":1700000000,)"
                                          R"("guest":"false","exp":1700000900})");
  EXPECT_EQ(verify_access_token(token, key, issued_at), user);
}

struct BadToken {
  std::string name;
  std::string token;
  TokenError error;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const BadToken& bad, std::ostream* out) { *out << bad.name; }

std::vector<BadToken> bad_tokens() {
  const auto good = segments_of(sign_access_token(user, key));
  // Well formed and with valid times, but for another subject, so only the old signature gives it
  // away.
  const auto other_payload =
      base64url_encode(R"({"exp":1700000900,"fam":"family-7","guest":"false","iat":1700000000,)"
                       R"("sub":"user-1"})");
  // The first character carries six bits of the MAC, so replacing it changes the decoded bytes.
  // The last of the 43 characters also holds two unused bits, and a change there might not.
  auto changed_signature = good[2];
  changed_signature[0] = changed_signature[0] == 'A' ? 'B' : 'A';
  const auto good_payload = base64url_decode(good[1]).value();
  // The payload of `user` with the "guest" and "exp" members replaced by `members`.
  const auto payload_with = [](std::string_view members) {
    // The members bring their own leading comma, so that a case can leave one out and the text
    // stays valid JSON.
    return std::string(R"({"sub":"user-42","fam":"family-7","iat":1700000000)") +
           std::string(members) + '}';
  };
  // Cases about the header or the claims are signed again where they need a valid signature, as
  // otherwise they could fail as bad_signature. The standard Base64 case replaces two characters
  // with + and /, which keeps the length and leaves only the alphabet wrong. The number
  // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit time.
  return {
      {"ChangedPayload", good[0] + '.' + other_payload + '.' + good[2], TokenError::bad_signature},
      {"ChangedSignature", good[0] + '.' + good[1] + '.' + changed_signature,
       TokenError::bad_signature},
      {"AlgNone", base64url_encode(R"({"alg":"none","typ":"JWT"})") + '.' + good[1] + '.',
       TokenError::malformed},
      {"AlgHs512", signed_token(R"({"alg":"HS512","typ":"JWT"})", good_payload),
       TokenError::malformed},
      {"NoAlg", signed_token(R"({"typ":"JWT"})", good_payload), TokenError::malformed},
      {"HeaderNotJson", signed_token("HS256", good_payload), TokenError::malformed},
      {"TwoSegments", good[0] + '.' + good[1], TokenError::malformed},
      {"FourSegments", good[0] + '.' + good[1] + '.' + good[2] + '.' + good[2],
       TokenError::malformed},
      {"PaddedSignature", good[0] + '.' + good[1] + '.' + good[2] + '=', TokenError::malformed},
      {"StandardBase64Signature", good[0] + '.' + good[1] + ".+/" + good[2].substr(2),
       TokenError::malformed},
      {"GuestAsBoolean", signed_token(header, payload_with(R"(,"guest":true,"exp":1700000900)")),
       TokenError::malformed},
      {"GuestAsOtherText", signed_token(header, payload_with(R"(,"guest":"yes","exp":1700000900)")),
       TokenError::malformed},
      {"MissingExp", signed_token(header, payload_with(R"(,"guest":"false")")),
       TokenError::malformed},
      {"MissingSub",
       signed_token(header, R"({"fam":"family-7","iat":1700000000,"guest":"false",)"
                            R"("exp":1700000900})"),
       TokenError::malformed},
      {"MissingFam",
       signed_token(header, R"({"sub":"user-42","iat":1700000000,"guest":"false",)"
                            R"("exp":1700000900})"),
       TokenError::malformed},
      {"MissingIat",
       signed_token(header, R"({"sub":"user-42","fam":"family-7","guest":"false",)"
                            R"("exp":1700000900})"),
       TokenError::malformed},
      {"ExpAsText", signed_token(header, payload_with(R"(,"guest":"false","exp":"1700000900")")),
       TokenError::malformed},
      {"ExpAsFraction",
       signed_token(header, payload_with(R"(,"guest":"false","exp":1700000900.5)")),
       TokenError::malformed},
      {"ExpBeyondRange",
       signed_token(header, payload_with(R"(,"guest":"false","exp":18446744073709551615)")),
       TokenError::malformed},
      {"PayloadNotJson", signed_token(header, "not json"), TokenError::malformed},
      {"PayloadNotObject", signed_token(header, "[1,2]"), TokenError::malformed},
      {"Empty", "", TokenError::malformed},
      {"OnlyDots", "..", TokenError::malformed},
  };
}

class BadTokenTest : public ::testing::TestWithParam<BadToken> {};

TEST_P(BadTokenTest, IsRefused) {
  // Verified at the time of issue, so that expiry cannot be the reason for a refusal.
  const auto result = verify_access_token(GetParam().token, key, issued_at);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), GetParam().error);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Jwt, BadTokenTest, ::testing::ValuesIn(bad_tokens()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::service::security
