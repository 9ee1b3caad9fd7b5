/*
 * Checks the rules that decide what a session's parties may do and when a connection may start:
 * permission lists, verdicts by party and status, plan gates and the rate limiter. The rules take
 * their inputs, the time included, as plain arguments, so the tests are mostly tables of cases
 * that need neither a server nor a store. A table's loop names the failing case in its message,
 * because all its rows share one assertion.
 */
#include "domain/session_rules.hpp"

#include <gtest/gtest.h>

#include <tuple>

#include "domain/permissions.hpp"
#include "domain/plans.hpp"
#include "domain/rate_limiter.hpp"

namespace corvane::service::domain {
namespace {

using namespace std::chrono_literals;

// The text follows a fixed order whatever order was given, drops repeats and trims the spaces
// around names, so equal sets have equal texts.
TEST(PermissionSetTest, ReadsListsAndWritesThemInOneOrder) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"ScreenView", "ScreenView"},
      {"Keyboard,ScreenView", "ScreenView, Keyboard"},
      {"  Mouse ,  Clipboard  ", "Mouse, Clipboard"},
      {"Recording, Audio, FileTransfer, Clipboard, Keyboard, Mouse, ScreenView",
       "ScreenView, Mouse, Keyboard, FileTransfer, Clipboard, Audio, Recording"},
      {"Mouse, Mouse", "Mouse"},
      {"None", "None"},
  };
  for (const auto& [list, text] : cases) {
    const auto permissions = PermissionSet::parse(list);
    // Stops at a list that was refused, since the next line dereferences the result.
    ASSERT_TRUE(permissions) << list;
    EXPECT_EQ(permissions->text(), text) << list;
  }
}

// Names are case-sensitive, and a trailing comma counts as an empty entry. "None" stands only
// alone: beside another name it is looked up as a permission and not found.
TEST(PermissionSetTest, RefusesUnknownNamesAndEmptyEntries) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"", "Name at least one permission, or None."},
      {"mouse", "There is no permission called 'mouse'."},
      {"Mouse,,Keyboard", "The permission list has an empty entry."},
      {"Mouse,", "The permission list has an empty entry."},
      {"None, Mouse", "There is no permission called 'None'."},
  };
  for (const auto& [list, error] : cases) {
    const auto permissions = PermissionSet::parse(list);
    ASSERT_FALSE(permissions) << list;
    EXPECT_EQ(permissions.error(), error) << list;
  }
}

// The set that may be granted here is Mouse, Keyboard and ScreenView. Granting nothing is also
// within it, while a single permission outside it, FileTransfer, refuses the whole grant although
// Mouse was asked for.
TEST(PermissionSetTest, AHostMayGrantWhatWasAskedForAndTheScreen) {
  const auto requested = *PermissionSet::parse("Mouse, Keyboard");
  EXPECT_TRUE(grantable(requested).contains(*PermissionSet::parse("ScreenView, Mouse")));
  EXPECT_TRUE(grantable(requested).contains(PermissionSet{}));
  EXPECT_FALSE(grantable(requested).contains(*PermissionSet::parse("Mouse, FileTransfer")));
}

TEST(SessionRulesTest, WhoMayDoWhatInWhichStatus) {
  using enum SessionAction;
  using enum Party;
  using enum SessionStatus;
  using enum Verdict;
  // Where a viewer tries the owner's part, the status would have allowed the owner to act, so
  // `not_your_part` can come only from the party. The `wrong_status` rows likewise use a party
  // that may take the action in another status.
  const std::vector<std::tuple<SessionAction, Party, SessionStatus, Verdict>> cases{
      // Strangers learn nothing of a session.
      {read, stranger, active, hidden},
      {end, stranger, pending, hidden},
      {signal, stranger, active, hidden},
      {approve, stranger, pending, hidden},
      // Both parties read it in every status.
      {read, owner, expired, allowed},
      {read, viewer, ended, allowed},
      // Only the owner answers, and only a pending request.
      {approve, owner, pending, allowed},
      {approve, viewer, pending, not_your_part},
      {approve, owner, active, wrong_status},
      {approve, owner, expired, wrong_status},
      {reject, owner, pending, allowed},
      {reject, viewer, pending, not_your_part},
      {reject, owner, rejected, wrong_status},
      // Permissions change only while the session runs, by the owner.
      {change_permissions, owner, active, allowed},
      {change_permissions, owner, pending, wrong_status},
      {change_permissions, viewer, active, not_your_part},
      // Either side ends an open session; an ended one needs nothing more.
      {end, owner, pending, allowed},
      {end, viewer, active, allowed},
      {end, viewer, ended, nothing_to_do},
      {end, owner, rejected, nothing_to_do},
      // The owner blocks the viewer whatever the status.
      {block, owner, ended, allowed},
      {block, owner, pending, allowed},
      {block, viewer, active, not_your_part},
      // Signalling needs a running session.
      {signal, viewer, active, allowed},
      {signal, owner, active, allowed},
      {signal, viewer, pending, wrong_status},
      {signal, owner, ended, wrong_status},
  };
  for (const auto& [action, party, status, verdict] : cases) {
    // The numbers in the message are the enumerators' positions, as only the status is printed by
    // name.
    EXPECT_EQ(judge(action, party, status), verdict)
        << "action " << static_cast<int>(action) << ", party " << static_cast<int>(party)
        << ", status " << status_text(status);
  }
}

// The arguments are the user, the device's owner and the viewer. When one user is both, the owner
// must win: as a viewer they could not approve their own request, which `judge` answers with
// `not_your_part`.
TEST(SessionRulesTest, AViewerOfTheirOwnDeviceCountsAsItsOwner) {
  EXPECT_EQ(party_of("ann", "ann", "ann"), Party::owner);
  EXPECT_EQ(party_of("ann", "ann", "bob"), Party::owner);
  EXPECT_EQ(party_of("bob", "ann", "bob"), Party::viewer);
  EXPECT_EQ(party_of("eve", "ann", "bob"), Party::stranger);
}

TEST(SessionRulesTest, StatusTextsRoundTrip) {
  for (const auto status : {SessionStatus::pending, SessionStatus::active, SessionStatus::rejected,
                            SessionStatus::expired, SessionStatus::ended}) {
    // An empty optional never equals a status, so a text that cannot be read back fails here too.
    EXPECT_EQ(parse_status(status_text(status)), status);
  }
  // Texts are matched with their case; the stored form starts with a capital.
  EXPECT_EQ(parse_status("active"), std::nullopt);
}

// Several gates can apply at once and only the first is reported. The rows fix that order for the
// wait and the advertisement: a guest with 12 of 10 minutes used and an advertisement to watch is
// told to wait.
TEST(PlanGatesTest, TheFirstGateThatAConnectionMustPass) {
  const PlanRules rules;  // guests 10 minutes and 1 computer a day, accounts 60 minutes, 30 s wait
  // Usage is counted in milliseconds: 10 minutes are 600,000.
  const auto minutes = [](std::int64_t count) { return count * 60'000; };
  struct Case {
    std::string_view name;
    bool is_guest;
    store::DayUsage usage;
    std::string_view device;
    bool waited;
    bool advertisement_exists;
    bool watched;
    Gate gate;
  };
  // The limits are reached at equality: an account passes at 59 minutes and must wait at 60, a
  // guest at 10. A guest's computer counts against the daily one only if it is not yet in the
  // day's list, so "111111111" passes again while "222222222" needs an account.
  const std::vector<Case> cases{
      {"a fresh account", false, {}, "111111111", false, true, false, Gate::open},
      {"a fresh guest without advertisements",
       true,
       {},
       "111111111",
       false,
       false,
       false,
       Gate::open},
      {"a guest must watch an advertisement",
       true,
       {},
       "111111111",
       false,
       true,
       false,
       Gate::ad_required},
      {"a guest who watched one", true, {}, "111111111", false, true, true, Gate::open},
      {"a guest's second computer of the day",
       true,
       {1, minutes(2), {"111111111"}},
       "222222222",
       false,
       false,
       false,
       Gate::account_required},
      {"a guest's same computer again",
       true,
       {1, minutes(2), {"111111111"}},
       "111111111",
       false,
       false,
       false,
       Gate::open},
      {"a guest after the day's minutes",
       true,
       {3, minutes(10), {"111111111"}},
       "111111111",
       false,
       false,
       false,
       Gate::wait_required},
      {"a guest who served the wait",
       true,
       {3, minutes(10), {"111111111"}},
       "111111111",
       true,
       false,
       false,
       Gate::open},
      {"the wait comes before the advertisement",
       true,
       {3, minutes(12), {"111111111"}},
       "111111111",
       false,
       true,
       false,
       Gate::wait_required},
      {"an account within its hour",
       false,
       {5, minutes(59), {}},
       "111111111",
       false,
       false,
       false,
       Gate::open},
      {"an account after its hour",
       false,
       {5, minutes(60), {}},
       "111111111",
       false,
       false,
       false,
       Gate::wait_required},
      {"accounts see no advertisements",
       false,
       {5, minutes(61), {}},
       "111111111",
       true,
       true,
       false,
       Gate::open},
  };
  for (const auto& item : cases) {
    EXPECT_EQ(first_gate(rules, {.is_guest = item.is_guest,
                                 .usage = item.usage,
                                 .device_public_id = item.device,
                                 .waited = item.waited,
                                 .advertisement_exists = item.advertisement_exists,
                                 .advertisement_watched = item.watched}),
              item.gate)
        << item.name;
  }
  // 120 minutes are past an account's 60, so only the zero wait keeps this gate open.
  EXPECT_EQ(first_gate({.wait = 0s}, {.is_guest = false,
                                      .usage = {5, minutes(120), {}},
                                      .device_public_id = "111111111"}),
            Gate::open)
      << "no wait is configured";
}

TEST(PlanGatesTest, AGuestSessionEndsWhenTheDaysTimeRunsOut) {
  const PlanRules rules;
  const TimePoint start = std::chrono::sys_days{std::chrono::year{2026} / 12 / 14} + 9h;
  // 10 minutes a day less the 4 used leave 6.
  EXPECT_EQ(plan_end_of_session(rules, true, {.milliseconds = 4 * 60'000}, start), start + 6min);
  // Once the day's time is used, a session after the wait gets one more allowance.
  EXPECT_EQ(plan_end_of_session(rules, true, {.milliseconds = 11 * 60'000}, start), start + 10min);
  // Accounts get no planned end, even though their daily minutes lead to a wait before the next
  // connection.
  EXPECT_EQ(plan_end_of_session(rules, false, {.milliseconds = 0}, start), std::nullopt);
  // 14 h 59 min after 09:00 is 23:59, still the same UTC day.
  EXPECT_EQ(day_start(start + 14h + 59min),
            std::chrono::sys_days{std::chrono::year{2026} / 12 / 14});
}

// Three events in 3 s give one back each second. `take` uses up an event when it returns nothing;
// otherwise it returns how long until the next one and uses up none.
TEST(RateLimiterTest, AllowsTheCapacityAndRefillsEvenly) {
  RateLimiter limiter({.events = 3, .window = 3s});
  const TimePoint start{};
  EXPECT_FALSE(limiter.take("ann", start));
  EXPECT_FALSE(limiter.take("ann", start));
  // Asking for the wait uses nothing: the third event is still there on the next line.
  EXPECT_FALSE(limiter.wait_for("ann", start));
  EXPECT_FALSE(limiter.take("ann", start));
  EXPECT_EQ(limiter.take("ann", start), 1000ms);
  // The refused attempt did not push the refill back: 1000 ms less the 400 ms that passed.
  EXPECT_EQ(limiter.wait_for("ann", start + 400ms), 600ms);
  EXPECT_FALSE(limiter.take("bob", start)) << "each key has its own allowance";
  EXPECT_FALSE(limiter.take("ann", start + 1s));
  // The single event that came back after 1 s was taken on the line before.
  EXPECT_TRUE(limiter.take("ann", start + 1s));
}

TEST(RateLimiterTest, ForgetsOnlyTheKeysWhoseAllowanceIsWholeAgain) {
  RateLimiter limiter({.events = 3, .window = 3s});
  const TimePoint start{};
  for (int event = 0; event < 3; ++event) {
    EXPECT_FALSE(limiter.take("ann", start));
  }
  // A millisecond before the bucket is full again, two of its three events are back.
  limiter.forget_idle(start + 2999ms);
  // 2.999 events are back, so two can be taken and 0.999 remains, 1 ms short of a third. A
  // forgotten key would start full and allow the third at once.
  EXPECT_FALSE(limiter.take("ann", start + 2999ms));
  EXPECT_FALSE(limiter.take("ann", start + 2999ms));
  EXPECT_EQ(limiter.take("ann", start + 2999ms), 1ms) << "the drained bucket was kept";
  // Once it is full again, forgetting it changes no answer.
  limiter.forget_idle(start + 6s);
  for (int event = 0; event < 3; ++event) {
    EXPECT_FALSE(limiter.take("ann", start + 6s));
  }
  // The allowance was full again at 5 s and does not grow beyond three by 6 s, so the fourth
  // attempt waits a whole second.
  EXPECT_EQ(limiter.take("ann", start + 6s), 1000ms);
}

}  // namespace
}  // namespace corvane::service::domain
