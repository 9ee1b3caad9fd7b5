#pragma once

#include <cstddef>
#include <string>

namespace corvane::service::security {

// `count` bytes from the system's secure random source.
std::string random_bytes(std::size_t count);

// 32 random bytes as base64url text (43 characters): refresh, verification and reset tokens, IDs.
std::string random_token();

// A public ID: nine decimal digits drawn uniformly from 100000000 to 999999999.
std::string random_public_id();

// `count` decimal digits, each drawn uniformly; leading zeros included.
std::string random_digits(std::size_t count);

}  // namespace corvane::service::security
