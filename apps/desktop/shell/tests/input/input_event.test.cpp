/*
 * Feeds JSON records to parse_input_event() and checks both sides of its result: the event for a
 * readable record, the exact error text for an unreadable one. Each case is a row in a table, so a
 * new rule needs a new row and no new test body. Parsing settles only the shape, types and integer
 * ranges of the fields; whether a position, button or key makes sense is left to the code that
 * applies the event.
 */
#include "input/input_event.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace corvane::input {
namespace {

using nlohmann::json;
using namespace nlohmann::literals;

// A record and the event it must be read as.
struct Readable {
  json record;
  InputEvent event;

  // Googletest finds this through the argument's type and prints the record as JSON when a case
  // fails.
  friend void PrintTo(const Readable& readable, std::ostream* out) { *out << readable.record; }
};

class ReadableInputEvent : public ::testing::TestWithParam<Readable> {};

TEST_P(ReadableInputEvent, ReadsAsTheEvent) {
  const auto event = parse_input_event(GetParam().record);
  // Stops here on an error, since the next line may only dereference a result that holds an event.
  ASSERT_TRUE(event) << event.error();
  EXPECT_EQ(*event, GetParam().event);
}

// Positions outside 0..1 pass through unclamped, and fields the event does not know are ignored. A
// number written as 2.0 counts as the integer 2. The rows with 255, 2147483647 and -2147483648 sit
// on the very edge of their ranges, which are inclusive.
INSTANTIATE_TEST_SUITE_P(
    Records, ReadableInputEvent,
    ::testing::Values(
        Readable{R"({"type": "move", "x": 0.5, "y": 0.25})"_json, MoveEvent{0.5, 0.25}},
        Readable{R"({"type": "move", "x": 1, "y": -1})"_json, MoveEvent{1, -1}},
        Readable{R"({"type": "move", "x": 1.5, "y": 0, "extra": [1]})"_json, MoveEvent{1.5, 0}},
        Readable{R"({"type": "button", "button": 0, "down": true})"_json, ButtonEvent{0, true}},
        Readable{R"({"type": "button", "button": 255, "down": false})"_json,
                 ButtonEvent{255, false}},
        Readable{R"({"type": "button", "button": 2.0, "down": true})"_json, ButtonEvent{2, true}},
        Readable{R"({"type": "wheel", "delta": -2})"_json, WheelEvent{-2}},
        Readable{R"({"type": "wheel", "delta": 0})"_json, WheelEvent{0}},
        Readable{R"({"type": "wheel", "delta": 2147483647})"_json, WheelEvent{2147483647}},
        Readable{R"({"type": "wheel", "delta": -2147483648})"_json,
                 WheelEvent{std::numeric_limits<std::int32_t>::min()}},
        Readable{R"({"type": "key", "key": "a", "down": true})"_json, KeyEvent{"a", true}},
        Readable{R"({"type": "key", "key": "ArrowLeft", "down": false})"_json,
                 KeyEvent{"ArrowLeft", false}},
        // Whether a key exists is decided when it is applied, not here.
        Readable{R"({"type": "key", "key": "", "down": true})"_json, KeyEvent{"", true}}));

// A record and the full text of its refusal. The view does not own its text, so it must point at a
// literal or a constant.
struct Unreadable {
  json record;
  std::string_view error;

  friend void PrintTo(const Unreadable& unreadable, std::ostream* out) {
    *out << unreadable.record;
  }
};

class UnreadableInputEvent : public ::testing::TestWithParam<Unreadable> {};

// The text is compared whole, so rewording a message in the parser means changing it here too.
TEST_P(UnreadableInputEvent, IsRefusedWithTheReason) {
  const auto event = parse_input_event(GetParam().record);
  ASSERT_FALSE(event);
  EXPECT_EQ(event.error(), GetParam().error);
}

// One message serves for a wrong type, a fraction and a value out of range; only an absent field
// has a message of its own.
constexpr std::string_view kButtonRange = "field `button` must be an integer from 0 to 255";
constexpr std::string_view kDeltaRange =
    "field `delta` must be an integer from -2147483648 to 2147483647";

// A null counts as present but of the wrong type, not as missing. Infinity is built in C++ because
// JSON text cannot express it. Some numbers would turn into acceptable ones if simply converted:
// 256 cut to eight bits is 0, and 18446744073709551615 read as a signed 64-bit number is -1. For
// 1e300 the conversion to an integer is undefined, so the range has to be checked first. Booleans
// are not taken as 0 or 1.
INSTANTIATE_TEST_SUITE_P(
    Records, UnreadableInputEvent,
    ::testing::Values(
        Unreadable{R"([])"_json, "an input event must be an object"},
        Unreadable{R"("move")"_json, "an input event must be an object"},
        Unreadable{R"({})"_json, "field `type` is missing"},
        Unreadable{R"({"type": 1})"_json, "field `type` must be a string"},
        Unreadable{R"({"type": "Move", "x": 0, "y": 0})"_json, "unknown input event type `Move`"},
        Unreadable{R"({"type": "scroll", "delta": 1})"_json, "unknown input event type `scroll`"},
        Unreadable{R"({"type": "move", "x": 0})"_json, "field `y` is missing"},
        Unreadable{R"({"type": "move", "x": "0.5", "y": 0})"_json,
                   "field `x` must be a finite number"},
        Unreadable{R"({"type": "move", "x": 0, "y": null})"_json,
                   "field `y` must be a finite number"},
        Unreadable{json{{"type", "move"}, {"x", std::numeric_limits<double>::infinity()}, {"y", 0}},
                   "field `x` must be a finite number"},
        Unreadable{R"({"type": "button", "down": true})"_json, "field `button` is missing"},
        Unreadable{R"({"type": "button", "button": 256, "down": true})"_json, kButtonRange},
        Unreadable{R"({"type": "button", "button": -1, "down": true})"_json, kButtonRange},
        Unreadable{R"({"type": "button", "button": 1.5, "down": true})"_json, kButtonRange},
        Unreadable{R"({"type": "button", "button": "1", "down": true})"_json, kButtonRange},
        Unreadable{R"({"type": "button", "button": 1})"_json, "field `down` is missing"},
        Unreadable{R"({"type": "button", "button": 1, "down": 1})"_json,
                   "field `down` must be a boolean"},
        Unreadable{R"({"type": "wheel"})"_json, "field `delta` is missing"},
        Unreadable{R"({"type": "wheel", "delta": 2147483648})"_json, kDeltaRange},
        Unreadable{R"({"type": "wheel", "delta": -2147483649})"_json, kDeltaRange},
        Unreadable{R"({"type": "wheel", "delta": 18446744073709551615})"_json, kDeltaRange},
        Unreadable{R"({"type": "wheel", "delta": 1e300})"_json, kDeltaRange},
        Unreadable{R"({"type": "wheel", "delta": 0.5})"_json, kDeltaRange},
        Unreadable{R"({"type": "wheel", "delta": true})"_json, kDeltaRange},
        Unreadable{R"({"type": "key", "down": true})"_json, "field `key` is missing"},
        Unreadable{R"({"type": "key", "key": 65, "down": true})"_json,
                   "field `key` must be a string"},
        Unreadable{R"({"type": "key", "key": "a", "down": "true"})"_json,
                   "field `down` must be a boolean"}));

}  // namespace
}  // namespace corvane::input
