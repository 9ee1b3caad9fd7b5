#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "domain/clock.hpp"
#include "domain/rate_limiter.hpp"

namespace corvane::service::api {

// Whole seconds, rounded up, as Retry-After counts them.
std::int64_t whole_seconds(std::chrono::milliseconds duration);

// Refuses, when there is a `wait`, with 429 and the title `what`, followed by when to try again
// and, when given, what to do meanwhile ("Too many wrong codes were entered. Try again in 2 minutes.");
// Retry-After carries the wait.
void refuse_during(std::optional<std::chrono::milliseconds> wait, std::string_view what,
                   std::string_view otherwise = {});

// Refuses as refuse_during when `limiter` has no room for `key`; with `take`, uses up one of
// its events when it has.
void within(domain::RateLimiter& limiter, std::string_view key, domain::TimePoint now, bool take,
            std::string_view what, std::string_view otherwise = {});

}  // namespace corvane::service::api
