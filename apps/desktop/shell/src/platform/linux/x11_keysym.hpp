#pragma once

#include <X11/X.h>

#include <optional>
#include <string_view>

namespace corvane::platform::x11 {

/// The keysym of an accelerator's key in its canonical spelling ("A", "7", "F4", "PageUp", ...);
/// nothing for any other text.
std::optional<KeySym> keysym_of(std::string_view key);

}  // namespace corvane::platform::x11
