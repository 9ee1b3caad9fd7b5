#pragma once

#include <stdexcept>

namespace corvane::service::cli {

// Thrown for command lines the service refuses; the message names the offending flag.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace corvane::service::cli
