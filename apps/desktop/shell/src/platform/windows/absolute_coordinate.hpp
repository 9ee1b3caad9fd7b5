#pragma once

#include <cstdint>

namespace corvane::platform::windows {

/// The full scale of an absolute pointer coordinate: 65536 steps across the primary display.
inline constexpr std::int64_t kAbsoluteScale = 65536;

/// The absolute coordinate (0 to 65535) of pixel `pixel` of a display `extent` pixels wide or
/// high, for an absolute MOUSEEVENTF_MOVE; `pixel` lies in [0, extent).
constexpr int absolute_coordinate(int pixel, int extent) {
  // Windows maps an absolute coordinate back to the pixel abs * extent / 65536 rounded down.
  // The often used round(pixel * 65535 / (extent - 1)) therefore lands some pixels one off
  // (pixel 1 of a 1280-pixel display gives 51, which maps back to 0). The smallest coordinate
  // that maps back to the pixel, ceil(pixel * 65536 / extent), lands every pixel on itself, and
  // the last pixel's stays below 65536.
  return static_cast<int>((pixel * kAbsoluteScale + extent - 1) / extent);
}

}  // namespace corvane::platform::windows
