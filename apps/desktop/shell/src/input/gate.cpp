#include "input/gate.hpp"

#include <algorithm>
#include <utility>

#include "input/inject.hpp"

namespace corvane::input {

Gate::Gate(platform::InputSynth& synth, const platform::MonotonicClock& clock)
    : synth_(synth), clock_(clock) {}

template <class Body>
std::expected<void, std::string> Gate::locked(Body body) {
  const std::lock_guard lock(mutex_);
  if (poisoned_) return std::unexpected(std::string(kPoisonedLock));
  try {
    return body();
  } catch (...) {
    // The record may be half changed; nothing may trust it again.
    poisoned_ = true;
    throw;
  }
}

std::expected<void, std::string> Gate::grant(bool mouse, bool keyboard) {
  return locked([&]() -> std::expected<void, std::string> {
    if (!(mouse && keyboard)) release_all();
    mouse_ = mouse;
    keyboard_ = keyboard;
    granted_at_ = clock_.now();
    return {};
  });
}

std::expected<void, std::string> Gate::revoke() {
  return locked([&]() -> std::expected<void, std::string> {
    release_all();
    // The flags stay as they are; without a grant time they allow nothing.
    granted_at_.reset();
    return {};
  });
}

std::expected<void, std::string> Gate::apply(const InputEvent& event) {
  return locked([&]() -> std::expected<void, std::string> {
    if (!permits(event)) return std::unexpected("not permitted");
    auto session = synth_.open_session();
    if (!session) return std::unexpected(std::move(session.error()));
    return inject(**session, held_, event);
  });
}

bool Gate::permits(const InputEvent& event) const {
  if (!granted_at_) return false;
  // A reading before the grant counts as no time elapsed.
  const auto elapsed =
      std::max(clock_.now() - *granted_at_, platform::MonotonicClock::duration::zero());
  if (elapsed > kGrantLifetime) return false;
  return std::holds_alternative<KeyEvent>(event) ? keyboard_ : mouse_;
}

void Gate::release_all() {
  // Renewing an unchanged grant every few seconds costs no input work while nothing is held.
  if (held_.empty()) return;
  auto session = synth_.open_session();
  // Nothing is let go, so the next grant or revoke tries again.
  if (!session) return;
  const HeldInput released = std::exchange(held_, {});
  // A release that fails is ignored; the others are still sent.
  for (const auto& key : released.keys) static_cast<void>((*session)->press_key(key, false));
  for (const auto button : released.buttons) {
    static_cast<void>((*session)->press_button(mouse_button(button), false));
  }
}

}  // namespace corvane::input
