#include "platform/windows/absolute_coordinate.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace corvane::platform::windows {
namespace {

/// The pixel Windows puts the pointer on for an absolute coordinate: rounded down.
constexpr int pixel_of(int coordinate, int extent) {
  return static_cast<int>(static_cast<std::int64_t>(coordinate) * extent / kAbsoluteScale);
}

// Pixel 1 of 1280 is the one the rounded 65535 / (extent - 1) scale puts on pixel 0.
static_assert(absolute_coordinate(1, 1280) == 52 && pixel_of(52, 1280) == 1);
static_assert(pixel_of(51, 1280) == 0);

TEST(AbsoluteCoordinateTest, EveryPixelOfAScreenMapsBackToItself) {
  // The widths and heights of the lane's screen and of a common full-HD one.
  for (const int extent : {1280, 800, 1920, 1080}) {
    for (int pixel = 0; pixel < extent; ++pixel) {
      ASSERT_EQ(pixel_of(absolute_coordinate(pixel, extent), extent), pixel)
          << "pixel " << pixel << " of " << extent;
    }
    EXPECT_EQ(absolute_coordinate(0, extent), 0) << extent;
    EXPECT_LE(absolute_coordinate(extent - 1, extent), 65535) << extent;
  }
}

}  // namespace
}  // namespace corvane::platform::windows
