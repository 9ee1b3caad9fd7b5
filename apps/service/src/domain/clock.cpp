/*
 * Converts between time points, Unix counts and UTC text, with milliseconds as the common
 * precision.
 */
#include "domain/clock.hpp"

#include <array>
#include <cstdio>

namespace corvane::service::domain {

TimePoint SystemClock::now() const {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

std::int64_t unix_milliseconds(TimePoint time) { return time.time_since_epoch().count(); }

TimePoint from_unix_milliseconds(std::int64_t milliseconds) {
  return TimePoint{std::chrono::milliseconds{milliseconds}};
}

std::int64_t unix_seconds(TimePoint time) {
  // Rounds down rather than toward zero, so one millisecond before 1970 gives -1, not 0.
  return std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
}

std::string utc_text(TimePoint time) {
  using namespace std::chrono;
  // Rounding down keeps the time of day from going negative: -1 ms becomes 1969-12-31 plus
  // 23:59:59.999.
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  // A four-digit year makes 24 characters, and snprintf adds a terminating null that `length`
  // leaves out.
  std::array<char, 32> text{};
  const auto length = std::snprintf(
      text.data(), text.size(), "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
      static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
      static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
      static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()),
      static_cast<int>(clock.subseconds().count()));
  return {text.data(), static_cast<std::size_t>(length)};
}

}  // namespace corvane::service::domain
