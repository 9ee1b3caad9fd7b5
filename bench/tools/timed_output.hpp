#pragma once

#include <chrono>
#include <cstdarg>
#include <cstdio>

namespace corvane::bench {

/// Milliseconds since the epoch on the wall clock, which a page reads as
/// performance.timeOrigin + performance.now().
inline double epoch_ms() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double, std::milli>(since_epoch).count();
}

/// Writes one line of output at once, so the reader sees it when it happens, not when a buffer
/// fills.
[[gnu::format(printf, 1, 2)]] inline void print_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::putchar('\n');
  std::fflush(stdout);
}

}  // namespace corvane::bench
