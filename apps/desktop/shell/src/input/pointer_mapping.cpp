#include "input/pointer_mapping.hpp"

#include <algorithm>
#include <cmath>

namespace corvane::input {
namespace {

constexpr int kMostNotches = 10;

}  // namespace

int pixel_at(double fraction, int extent) {
  const double last = std::max(extent - 1, 0);
  // std::round takes halves away from zero: 959.5 becomes 960.
  return static_cast<int>(std::round(std::clamp(fraction, 0.0, 1.0) * last));
}

int wheel_notches(std::int32_t delta) { return std::clamp(delta, -kMostNotches, kMostNotches); }

}  // namespace corvane::input
