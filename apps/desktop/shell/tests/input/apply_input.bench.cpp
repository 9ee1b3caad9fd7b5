// What one remote input event costs inside the shell, from the page's message text to the call
// of the input facility (a counting fake here), and what an event refused by the gate costs.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "apply_input_rig.hpp"
#include "input/input_event.hpp"

namespace {

using corvane::input::InputEvent;
using corvane::test_support::ApplyInputRig;

std::string request(const char* event) {
  return std::string(R"({"key": ")") + ApplyInputRig::kKey +
         R"(", "id": 7, "cmd": "apply_input", "args": {"event": )" + event + "}}";
}

void message_to_facility(benchmark::State& state, const char* event) {
  ApplyInputRig rig;
  if (!rig.gate.grant(true, true)) state.SkipWithError("grant failed");
  const std::string text = request(event);
  for (auto _ : state) {
    rig.bridge.on_message(text);
    benchmark::DoNotOptimize(rig.answer);
  }
  if (std::cmp_not_equal(rig.synth.sent, state.iterations()))
    state.SkipWithError(rig.answer.c_str());
}

void move_message(benchmark::State& state) {
  message_to_facility(state, R"({"type": "move", "x": 0.4375, "y": 0.61})");
}
BENCHMARK(move_message);

void key_message(benchmark::State& state) {
  message_to_facility(state, R"({"type": "key", "key": "a", "down": true})");
}
BENCHMARK(key_message);

// Beyond parsing: the event is already a record; the gate's answer is one clock reading away.
void refused_event(benchmark::State& state) {
  ApplyInputRig rig;
  const InputEvent move = corvane::input::MoveEvent{0.5, 0.5};
  for (auto _ : state) {
    auto refused = rig.gate.apply(move);
    benchmark::DoNotOptimize(refused);
  }
  if (rig.synth.sent != 0) state.SkipWithError("a refused event reached the facility");
}
BENCHMARK(refused_event);

// The same, for comparison: an event the gate lets through to the facility.
void applied_event(benchmark::State& state) {
  ApplyInputRig rig;
  if (!rig.gate.grant(true, true)) state.SkipWithError("grant failed");
  const InputEvent move = corvane::input::MoveEvent{0.5, 0.5};
  for (auto _ : state) {
    auto applied = rig.gate.apply(move);
    benchmark::DoNotOptimize(applied);
  }
}
BENCHMARK(applied_event);

}  // namespace
