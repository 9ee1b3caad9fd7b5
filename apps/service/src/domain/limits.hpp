#pragma once

#include <chrono>

#include "domain/clock.hpp"
#include "domain/failure_delay.hpp"
#include "domain/rate_limiter.hpp"

namespace corvane::service::domain {

// Every limit the service sets against guessing and flooding, in one table. Limits per address
// count the client's IP address, which a household or an office behind one router shares, so
// they allow more than those per viewer or account.
struct LimitSettings {
  // Requests for sessions, and more tightly those for IDs that belong to no device, so that IDs
  // cannot be found by trying them in turn.
  Allowance requests_per_viewer{.events = 20, .window = std::chrono::minutes{1}};
  Allowance requests_per_address{.events = 60, .window = std::chrono::minutes{1}};
  Allowance unknown_ids_per_viewer{.events = 10, .window = std::chrono::minutes{10}};
  Allowance unknown_ids_per_address{.events = 30, .window = std::chrono::minutes{10}};
  // Failed sign-ins, per e-mail address whether an account has it or not (so the limit tells
  // nothing about accounts) and per client address, against guessing passwords one account at a
  // time and across many.
  FailureAllowance sign_in_failures_per_account{.free_failures = 5,
                                                .first_wait = std::chrono::seconds{1},
                                                .longest_wait = std::chrono::minutes{15},
                                                .forgiven_every = std::chrono::minutes{15}};
  FailureAllowance sign_in_failures_per_address{.free_failures = 20,
                                                .first_wait = std::chrono::seconds{1},
                                                .longest_wait = std::chrono::minutes{15},
                                                .forgiven_every = std::chrono::minutes{1}};
  // Wrong authenticator codes of one account, at sign-in and when two-step verification is
  // turned on or off.
  FailureAllowance wrong_codes_per_account{.free_failures = 5,
                                           .first_wait = std::chrono::seconds{1},
                                           .longest_wait = std::chrono::minutes{15},
                                           .forgiven_every = std::chrono::minutes{15}};
  // New guests, which would otherwise let a limited guest come back as a fresh one.
  Allowance guests_per_address{.events = 30, .window = std::chrono::hours{1}};
  // Account e-mails (verification and password-reset links) asked for from one address, and
  // sent to one account.
  Allowance mails_per_address{.events = 20, .window = std::chrono::hours{1}};
  Allowance mails_per_account{.events = 5, .window = std::chrono::hours{1}};
  // Pictures kept with support tickets, of up to 5 MiB each.
  Allowance pictures_per_account{.events = 5, .window = std::chrono::days{1}};
};

// The limiters of the table, which remember recent callers.
struct Limits {
  explicit Limits(const LimitSettings& settings);

  RateLimiter requests_per_viewer;
  RateLimiter requests_per_address;
  RateLimiter unknown_ids_per_viewer;
  RateLimiter unknown_ids_per_address;
  FailureDelay sign_in_failures_per_account;
  FailureDelay sign_in_failures_per_address;
  FailureDelay wrong_codes_per_account;
  RateLimiter guests_per_address;
  RateLimiter mails_per_address;
  RateLimiter mails_per_account;
  RateLimiter pictures_per_account;

  // Forgets the callers that are within their limits again.
  void forget_idle(TimePoint now);
};

}  // namespace corvane::service::domain
