#include "security/libsodium.hpp"

#include <sodium.h>

#include <stdexcept>

namespace corvane::service::security {

void initialize_libsodium() {
  // A function-local static is initialised exactly once even when threads race to it; a throw
  // leaves it uninitialised, so a later call tries again.
  static const bool initialised = [] {
    if (sodium_init() < 0) {
      throw std::runtime_error("libsodium could not be initialised");
    }
    return true;
  }();
  static_cast<void>(initialised);
}

}  // namespace corvane::service::security
