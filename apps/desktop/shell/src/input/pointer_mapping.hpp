#pragma once

#include <cstdint>

namespace corvane::input {

/// The pixel a fraction of a display's extent (width or height) addresses: the fraction clamped
/// to 0..1, times the last pixel's index, rounded half away from zero. 0 for an empty extent.
int pixel_at(double fraction, int extent);

/// The wheel turn a viewer's delta asks for, clamped to 10 notches either way.
int wheel_notches(std::int32_t delta);

}  // namespace corvane::input
