#pragma once

#include <expected>
#include <string>

#include "input/held_input.hpp"
#include "input/input_event.hpp"
#include "platform/input_synth.hpp"

namespace corvane::input {

/// Sends one permitted event through `session`: a move to the pixel its fractions address on the
/// primary display, a button (0 left, 1 middle, 2 right), up to 10 wheel notches, or a key of the
/// key table. Notes what goes down or up in `held` before sending, so a failed send still leaves
/// the key or button to be let go later. Fails with "unknown button" or "unsupported key"
/// (sending nothing, `held` unchanged) or with the facility's text.
std::expected<void, std::string> inject(platform::InputSession& session, HeldInput& held,
                                        const InputEvent& event);

/// The button a viewer's number 0 to 2 names.
platform::MouseButton mouse_button(std::uint8_t number);

}  // namespace corvane::input
