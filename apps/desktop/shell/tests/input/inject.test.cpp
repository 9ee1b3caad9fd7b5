/*
 * Passes one event at a time to inject() with a session that records its calls, and compares the
 * single logged line or the refusal text. The last part checks pixel_at() alone, the scaling from
 * a fraction of the display to a pixel.
 */
#include "input/inject.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "input/pointer_mapping.hpp"
#include "support/recording_input_synth.hpp"

namespace corvane::input {
namespace {

using test_support::RecordingInputSynth;

struct Injected {
  InputEvent event;
  /// What the session sends, or the refusal text.
  std::string sent;
};

void PrintTo(const Injected& injected, std::ostream* out) { *out << injected.sent; }

class Injection : public ::testing::TestWithParam<Injected> {};

TEST_P(Injection, SendsWhatTheEventAsksFor) {
  RecordingInputSynth synth;
  HeldInput held;
  {
    // Opening logs "open", which is cleared so that only the event's own line is compared. The
    // inner scope ends the session, and that adds the "close" expected after it.
    const auto session = synth.open_session();
    ASSERT_TRUE(session);
    synth.log.clear();
    const auto sent = inject(**session, held, GetParam().event);
    // A refused event must leave no trace: nothing sent and nothing recorded as held. The session
    // is still open here, so the log has no "close" either.
    if (!sent) {
      EXPECT_EQ(sent.error(), GetParam().sent);
      EXPECT_THAT(synth.log, ::testing::IsEmpty());
      EXPECT_TRUE(held.empty());
      return;
    }
  }
  EXPECT_THAT(synth.log, ::testing::ElementsAre(GetParam().sent, "close"));
}

// Values out of range are clamped, not refused: a move to 1.5 lands on the last column, 1919, and
// a wheel turn of 25 becomes 10. Only button numbers above 2 are refused. The smallest 32-bit
// delta has no positive counterpart, so the clamp must not negate it.
INSTANTIATE_TEST_SUITE_P(
    Pointer, Injection,
    ::testing::Values(
        // 959.5 and 539.5 round away from zero on a 1920 x 1080 display.
        Injected{MoveEvent{0.5, 0.5}, "move 960 540"}, Injected{MoveEvent{1, 1}, "move 1919 1079"},
        Injected{MoveEvent{0, 0}, "move 0 0"}, Injected{MoveEvent{-0.2, 0.5}, "move 0 540"},
        Injected{MoveEvent{1.5, -1}, "move 1919 0"},
        Injected{ButtonEvent{0, true}, "button left down"},
        Injected{ButtonEvent{1, false}, "button middle up"},
        Injected{ButtonEvent{2, true}, "button right down"},
        Injected{ButtonEvent{3, true}, "unknown button"},
        Injected{ButtonEvent{255, false}, "unknown button"}, Injected{WheelEvent{2}, "wheel 2"},
        Injected{WheelEvent{-2}, "wheel -2"}, Injected{WheelEvent{0}, "wheel 0"},
        Injected{WheelEvent{25}, "wheel 10"}, Injected{WheelEvent{-11}, "wheel -10"},
        Injected{WheelEvent{std::numeric_limits<std::int32_t>::min()}, "wheel -10"}));

// An unsupported name is refused for a release as well as for a press.
INSTANTIATE_TEST_SUITE_P(Keys, Injection,
                         ::testing::Values(Injected{KeyEvent{"a", true}, "key U+0061 down"},
                                           Injected{KeyEvent{"Enter", false}, "key vk 0x0d up"},
                                           Injected{KeyEvent{"Meta", true}, "key vk 0x5b down"},
                                           Injected{KeyEvent{"Insert", true}, "unsupported key"},
                                           Injected{KeyEvent{"", true}, "unsupported key"},
                                           Injected{KeyEvent{"ab", false}, "unsupported key"}));

struct Pixel {
  double fraction;
  int extent;
  int pixel;
};

class PixelAt : public ::testing::TestWithParam<Pixel> {};

// The fraction is clamped to 0..1 and multiplied by extent - 1: 0.499 of 1920 is 0.499 * 1919 =
// 957.6, so 958. With an extent of 3, 0.25 gives 0.5 and must become 1, where rounding halves to
// even would give 0. An extent of 0 has no last pixel and yields 0.
TEST_P(PixelAt, ClampsScalesAndRoundsHalvesAway) {
  EXPECT_EQ(pixel_at(GetParam().fraction, GetParam().extent), GetParam().pixel);
}

INSTANTIATE_TEST_SUITE_P(Fractions, PixelAt,
                         ::testing::Values(Pixel{0.5, 1920, 960}, Pixel{0.5, 1080, 540},
                                           Pixel{0.25, 3, 1}, Pixel{0.75, 3, 2},
                                           Pixel{0.499, 1920, 958}, Pixel{1, 1, 0},
                                           Pixel{0.7, 0, 0}, Pixel{2, 800, 799},
                                           Pixel{-0.0001, 800, 0}));

}  // namespace
}  // namespace corvane::input
