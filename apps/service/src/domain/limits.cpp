#include "domain/limits.hpp"

namespace corvane::service::domain {

Limits::Limits(const LimitSettings& settings)
    : requests_per_viewer(settings.requests_per_viewer),
      requests_per_address(settings.requests_per_address),
      unknown_ids_per_viewer(settings.unknown_ids_per_viewer),
      unknown_ids_per_address(settings.unknown_ids_per_address),
      sign_in_failures_per_account(settings.sign_in_failures_per_account),
      sign_in_failures_per_address(settings.sign_in_failures_per_address),
      wrong_codes_per_account(settings.wrong_codes_per_account),
      guests_per_address(settings.guests_per_address),
      mails_per_address(settings.mails_per_address),
      mails_per_account(settings.mails_per_account),
      pictures_per_account(settings.pictures_per_account) {}

void Limits::forget_idle(TimePoint now) {
  for (auto* limiter : {&requests_per_viewer, &requests_per_address, &unknown_ids_per_viewer,
                        &unknown_ids_per_address, &guests_per_address, &mails_per_address,
                        &mails_per_account, &pictures_per_account}) {
    limiter->forget_idle(now);
  }
  for (auto* delay :
       {&sign_in_failures_per_account, &sign_in_failures_per_address, &wrong_codes_per_account}) {
    delay->forget_idle(now);
  }
}

}  // namespace corvane::service::domain
