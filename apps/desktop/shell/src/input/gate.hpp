#pragma once

#include <chrono>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "input/held_input.hpp"
#include "input/input_event.hpp"
#include "platform/input_synth.hpp"
#include "platform/monotonic_clock.hpp"

namespace corvane::input {

/// What the input commands answer once a command failed while it held the gate's lock.
inline constexpr std::string_view kPoisonedLock = "poisoned lock: another task failed inside";

/// The native side of remote control: which kinds of input are granted and since when, and what
/// remote input holds down. A grant lapses by itself 30 s after it was given or last renewed, so
/// an interface that hangs stops controlling the desktop. Grant, revoke and apply each hold the
/// one lock for their whole body, input calls included, so they never overlap. Should a body
/// throw while holding it, every later call is refused with kPoisonedLock.
class Gate {
 public:
  /// How long a grant lasts; exactly this long after it is still inside.
  static constexpr std::chrono::seconds kGrantLifetime{30};

  /// A gate with nothing granted; `synth` and `clock` must outlive it.
  Gate(platform::InputSynth& synth, const platform::MonotonicClock& clock);

  /// Grants pointer input (`mouse`) and key input (`keyboard`) for another 30 s. A grant of less
  /// than both first lets go of every held key and button.
  std::expected<void, std::string> grant(bool mouse, bool keyboard);
  /// Ends the grant and lets go of every held key and button.
  std::expected<void, std::string> revoke();
  /// Applies one remote event when its kind is granted and the grant has not lapsed; refuses it
  /// with "not permitted" otherwise, opening no input session.
  std::expected<void, std::string> apply(const InputEvent& event);

 private:
  template <class Body>
  std::expected<void, std::string> locked(Body body);
  bool permits(const InputEvent& event) const;
  void release_all();

  platform::InputSynth& synth_;
  const platform::MonotonicClock& clock_;
  // Guards every member below.
  std::mutex mutex_;
  bool poisoned_ = false;
  HeldInput held_;
  bool mouse_ = false;
  bool keyboard_ = false;
  std::optional<platform::MonotonicClock::time_point> granted_at_;
};

}  // namespace corvane::input
