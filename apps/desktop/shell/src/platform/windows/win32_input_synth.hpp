#pragma once

#include <expected>
#include <memory>
#include <string>

#include "platform/input_synth.hpp"

namespace corvane::platform::windows {

/// Synthetic input through SendInput on the primary display, with keys mapped in the keyboard
/// layout of the foreground window's thread.
class Win32InputSynth final : public InputSynth {
 public:
  /// Captures the foreground window's keyboard layout for the session; cannot fail.
  std::expected<std::unique_ptr<InputSession>, std::string> open_session() override;
};

}  // namespace corvane::platform::windows
