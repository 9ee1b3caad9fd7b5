/*
 * Reads a whole 32-bit property in one request and returns its items as a copy, so callers hold no
 * memory that Xlib allocated.
 */
#include "platform/linux/x11_window_property.hpp"

#include <cstdint>
#include <limits>
#include <memory>

namespace corvane::platform::x11 {
namespace {

struct XFreeDeleter {
  void operator()(unsigned char* data) const { XFree(data); }
};

}  // namespace

std::optional<std::vector<unsigned long>> read_property(Display* display, Window window,
                                                        Atom property, Atom type) {
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0;
  unsigned long bytes_after = 0;
  unsigned char* raw = nullptr;
  const int status =
      XGetWindowProperty(display, window, property, 0, std::numeric_limits<std::int32_t>::max(),
                         False, type, &actual_type, &actual_format, &count, &bytes_after, &raw);
  // Takes ownership before the checks, so the early return frees the buffer too.
  const std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
  // A missing property comes back as type None and fails here; one that exists without items
  // passes and gives an empty vector.
  if (status != Success || actual_type != type || actual_format != 32) return std::nullopt;
  // Xlib hands 32-bit items out as an array of long, whatever the width of long.
  const auto* items = reinterpret_cast<const unsigned long*>(data.get());
  return std::vector<unsigned long>(items, items + count);
}

}  // namespace corvane::platform::x11
