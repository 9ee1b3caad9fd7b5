#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::web {

// Encodes bytes in the URL-safe base64 alphabet, without padding.
std::string base64url_encode(std::string_view bytes);

// Decodes unpadded base64url text; nullopt unless the text is the one encoding of some bytes
// (no padding, no foreign characters, no leftover character, no non-zero trailing bits).
std::optional<std::string> base64url_decode(std::string_view text);

// Encodes bytes in the standard base64 alphabet, padded with "=" to whole groups of four.
std::string base64_encode(std::string_view bytes);

// Decodes padded standard base64 with the same strictness: whole groups of four, "=" only as
// the padding of the last group, no white space.
std::optional<std::string> base64_decode(std::string_view text);

// Encodes bytes in the upper-case base32 alphabet, without padding.
std::string base32_encode(std::string_view bytes);

// Decodes unpadded base32 text in either case, with the same strictness as base64url_decode.
std::optional<std::string> base32_decode(std::string_view text);

}  // namespace corvane::web
