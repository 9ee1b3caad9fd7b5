#pragma once

namespace corvane::service::security {

// Initialises libsodium once per process, from any thread; throws std::runtime_error when it
// cannot, since without a random source no secret can be drawn.
void initialize_libsodium();

}  // namespace corvane::service::security
