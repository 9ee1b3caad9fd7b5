/*
 * Claims a single named lease through store writes, with a random identifier drawn per object to
 * tell one holder from another.
 */
#include "domain/timer_lease.hpp"

#include <string_view>

#include "domain/tokens.hpp"
#include "store/leases.hpp"

namespace corvane::service::domain {
namespace {

constexpr std::string_view lease_name = "timers";

}  // namespace

TimerLease::TimerLease(store::Store& store) : store_(store), holder_(new_identifier()) {}

TimerLease::~TimerLease() {
  // An exception that left a destructor would end the process, so a store error stops here.
  try {
    store_.write([this](store::Connection& connection) {
      store::leases::release(connection, lease_name, holder_);
    });
  } catch (const store::StoreError&) {
  }
}

bool TimerLease::hold(TimePoint now) {
  return store_.write([this, now](store::Connection& connection) {
    return store::leases::take(connection, lease_name, holder_, unix_milliseconds(now),
                               unix_milliseconds(now + lifetime));
  });
}

}  // namespace corvane::service::domain
