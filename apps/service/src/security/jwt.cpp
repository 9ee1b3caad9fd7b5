/*
 * Signs and verifies compact HS256 tokens that carry access claims. Signing joins the encoded
 * header and payload with a dot and appends a MAC over that text. Verification runs the other way:
 * split, decode, check the header, compare the MAC, and only then parse claims and test expiry.
 * The helpers report bad input as nullopt or false, which verification turns into a TokenError.
 * Nothing is kept between calls; key and current time come from the caller.
 */
#include "security/jwt.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "security/digest.hpp"
#include "web/byte_encodings.hpp"

namespace corvane::service::security {
namespace {

using nlohmann::json;

constexpr std::string_view header_json = R"({"alg":"HS256","typ":"JWT"})";

// Returns the 32 raw MAC bytes in a string, not hex or base64url, so that they compare directly
// with a decoded signature segment.
std::string signature_of(std::string_view signed_part, std::string_view key) {
  const auto mac = hmac_sha256(key, signed_part);
  return {reinterpret_cast<const char*>(mac.data()), mac.size()};
}

// The three dot-separated segments of a compact token, or nullopt unless there are exactly three.
std::optional<std::array<std::string_view, 3>> segments_of(std::string_view token) {
  // Exactly two dots guarantee that both finds below succeed. For "a.b.c" the dots are at 1 and 3,
  // so the middle segment is substr(2, 1), "b". Segments may be empty here.
  if (std::ranges::count(token, '.') != 2) {
    return std::nullopt;
  }
  const auto first_dot = token.find('.');
  const auto second_dot = token.find('.', first_dot + 1);
  return std::array{token.substr(0, first_dot),
                    token.substr(first_dot + 1, second_dot - first_dot - 1),
                    token.substr(second_dot + 1)};
}

// Only HS256 is ever issued; trusting the token's own choice of algorithm would let "none" or a
// weaker one through.
bool is_hs256_header(std::string_view text) {
  // With exceptions off, invalid JSON yields a discarded value, which is not an object and so
  // fails the next check.
  const auto header = json::parse(text, nullptr, false);
  if (!header.is_object()) {
    return false;
  }
  const auto algorithm = header.find("alg");
  return algorithm != header.end() && *algorithm == "HS256";
}

std::optional<std::string> string_claim(const json& payload, const char* name) {
  const auto found = payload.find(name);
  if (found == payload.end() || !found->is_string()) {
    return std::nullopt;
  }
  return found->get<std::string>();
}

// An unsigned value above the int64 maximum would change in the conversion, so 9223372036854775808
// gives nullopt while 9223372036854775807 passes. Fractions and numeric strings are refused too.
std::optional<std::int64_t> integer_claim(const json& payload, const char* name) {
  const auto found = payload.find(name);
  if (found == payload.end() || !found->is_number_integer() ||
      (found->is_number_unsigned() &&
       found->get<std::uint64_t>() >
           static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
    return std::nullopt;
  }
  return found->get<std::int64_t>();
}

std::optional<AccessClaims> claims_of(const json& payload) {
  if (!payload.is_object()) {
    return std::nullopt;
  }
  auto user_id = string_claim(payload, "sub");
  const auto guest = string_claim(payload, "guest");
  auto family = string_claim(payload, "fam");
  const auto issued_at = integer_claim(payload, "iat");
  const auto expires_at = integer_claim(payload, "exp");
  // All five claims are required, and a JSON boolean for "guest" already failed as a non-string.
  if (!user_id || !guest || (*guest != "true" && *guest != "false") || !family || !issued_at ||
      !expires_at) {
    return std::nullopt;
  }
  return AccessClaims{std::move(*user_id), *guest == "true", std::move(*family), *issued_at,
                      *expires_at};
}

}  // namespace

// The bound is inclusive: with expires_at 1000, a token is good at 999 and expired at 1000.
bool has_expired(const AccessClaims& claims, std::int64_t now_unix_seconds) {
  return now_unix_seconds >= claims.expires_at;
}

std::string sign_access_token(const AccessClaims& claims, std::string_view key) {
  const json payload = {{"sub", claims.user_id},
                        {"guest", claims.guest ? "true" : "false"},
                        {"fam", claims.family},
                        {"iat", claims.issued_at},
                        {"exp", claims.expires_at}};
  auto token = web::base64url_encode(header_json) + '.' + web::base64url_encode(payload.dump());
  // The right side is computed before the append, so the MAC covers only header and payload.
  token += '.' + web::base64url_encode(signature_of(token, key));
  return token;
}

std::expected<AccessClaims, TokenError> verify_access_token(std::string_view token,
                                                            std::string_view key,
                                                            std::int64_t now_unix_seconds) {
  const auto segments = segments_of(token);
  if (!segments) {
    return std::unexpected(TokenError::malformed);
  }
  const auto header = web::base64url_decode((*segments)[0]);
  const auto payload = web::base64url_decode((*segments)[1]);
  const auto signature = web::base64url_decode((*segments)[2]);
  if (!header || !payload || !signature || !is_hs256_header(*header)) {
    return std::unexpected(TokenError::malformed);
  }
  // The MAC is taken over the text as received, since re-encoding the JSON could change its bytes.
  const auto signed_part = token.substr(0, token.rfind('.'));
  if (!equal_in_constant_time(*signature, signature_of(signed_part, key))) {
    return std::unexpected(TokenError::bad_signature);
  }
  // The payload is read only once its signature has been checked.
  const auto claims = claims_of(json::parse(*payload, nullptr, false));
  if (!claims) {
    return std::unexpected(TokenError::malformed);
  }
  if (has_expired(*claims, now_unix_seconds)) {
    return std::unexpected(TokenError::expired);
  }
  return *claims;
}

}  // namespace corvane::service::security
