#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::web {

/// The bytes in base64's standard alphabet ("+" and "/"), padded with "=" to whole groups of
/// four.
std::string base64_encode(std::string_view bytes);

/// The bytes that padded standard base64 text stands for; nothing unless the text is the one
/// encoding of some bytes: whole groups of four, "=" only as the padding of the last group, no
/// white space or other character outside the alphabet, no set bits after the last byte.
std::optional<std::string> base64_decode(std::string_view text);

/// The bytes in base64's URL-safe alphabet ("-" and "_"), without padding.
std::string base64url_encode(std::string_view bytes);

/// The bytes that unpadded URL-safe base64 text stands for; nothing unless the text is the one
/// encoding of some bytes: no padding, no character outside the alphabet, no length of 4n+1, no
/// set bits after the last byte.
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace corvane::web
