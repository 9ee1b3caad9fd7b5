#pragma once

#include <stdexcept>

namespace corvane::service::cli {

// An operator's command refused, with the text shown to the operator; nothing was changed.
class CommandRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace corvane::service::cli
