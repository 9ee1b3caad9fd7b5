#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <vector>

namespace corvane::platform::x11 {

/// The items of a window property of 32-bit format (windows, atoms, cardinals); nothing when the
/// window is gone or the property is missing or of another type.
std::optional<std::vector<unsigned long>> read_property(Display* display, Window window,
                                                        Atom property, Atom type);

}  // namespace corvane::platform::x11
