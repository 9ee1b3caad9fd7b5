/*
 * Drives the gate with a clock set by hand and an input facility that writes each call to a log as
 * text. The tests look at the gate from two sides: the result of apply, grant and revoke, and the
 * log lines a step leaves behind. Between them they fix when a grant ends, which kinds of event it
 * covers, when held keys and buttons are released, and what a failing facility does to that
 * bookkeeping.
 */
#include "input/gate.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <stdexcept>

#include "support/recording_input_synth.hpp"

namespace corvane::input {
namespace {

using namespace std::chrono_literals;
using test_support::FakeClock;
using test_support::RecordingInputSynth;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The middle of the display, logged as "move 960 540" by the recording facility.
const InputEvent kMove = MoveEvent{0.5, 0.5};
const InputEvent kKeyA = KeyEvent{"a", true};

// Googletest builds a new fixture for each test, so the grant, the held input and the log never
// carry over. The gate is declared last because it is built from the other two.
class GateTest : public ::testing::Test {
 protected:
  /// Applies the event and says what came of it: "applied" or the refusal.
  std::string outcome(const InputEvent& event) {
    const auto applied = gate.apply(event);
    return applied ? "applied" : applied.error();
  }

  /// Runs `step`, then hands back only what it sent.
  template <class Step>
  std::vector<std::string> sent_by(Step step) {
    // Drops what earlier steps logged, so set-up calls need not appear in the expectation. An
    // ASSERT that fails inside `step` leaves only that lambda; the test itself goes on.
    synth.log.clear();
    step();
    return synth.log;
  }

  // Sets an absolute reading rather than advancing the clock, so a test can also move time
  // backwards.
  void at(std::chrono::nanoseconds since_start) {
    clock.reading = FakeClock::time_point{} + since_start;
  }

  RecordingInputSynth synth;
  FakeClock clock;
  Gate gate{synth, clock};
};

// Both times count from the same zero, at which the test gives its first grant; `applied` is the
// expected result for an event at `event_at`.
struct Lifetime {
  std::chrono::nanoseconds renewed_at;
  std::chrono::nanoseconds event_at;
  bool applied;

  friend void PrintTo(const Lifetime& lifetime, std::ostream* out) {
    *out << "renewed at " << lifetime.renewed_at.count() << " ns, event at "
         << lifetime.event_at.count() << " ns";
  }
};

class GrantLifetime : public GateTest, public ::testing::WithParamInterface<Lifetime> {};

// Grants twice so that the renewal is what counts: with a renewal at 25 s, an event at 55 s is 55
// s after the first grant but 30 s after the second, and must still be applied.
TEST_P(GrantLifetime, LastsThirtySecondsFromTheLatestGrant) {
  at(0s);
  ASSERT_TRUE(gate.grant(true, true));
  at(GetParam().renewed_at);
  ASSERT_TRUE(gate.grant(true, true));
  at(GetParam().event_at);

  EXPECT_EQ(outcome(kMove), GetParam().applied ? "applied" : "not permitted");
}

// The limit is inclusive and exact to the nanosecond: 30 s elapsed is applied, 30 s and 1 ns is
// refused. Comparing in whole seconds or milliseconds would let that last nanosecond slip through.
INSTANTIATE_TEST_SUITE_P(Boundaries, GrantLifetime,
                         ::testing::Values(Lifetime{0s, 29900ms, true}, Lifetime{0s, 30s, true},
                                           Lifetime{0s, 30s + 1ns, false},
                                           Lifetime{0s, 30001ms, false}, Lifetime{25s, 55s, true},
                                           Lifetime{25s, 55001ms, false},
                                           // A reading before the grant counts as no time elapsed.
                                           Lifetime{10s, 5s, true}));

TEST_F(GateTest, RefusesEverythingBeforeTheFirstGrantWithoutOpeningASession) {
  EXPECT_EQ(outcome(kMove), "not permitted");
  EXPECT_EQ(outcome(kKeyA), "not permitted");
  // An opened session would log "open" and "close", so an empty log shows that the refusal comes
  // before the facility is touched.
  EXPECT_THAT(synth.log, IsEmpty());
}

// The two flags go to grant; `pointer` and `key` are the outcomes expected for mouse events and
// for key events.
struct Kinds {
  bool mouse;
  bool keyboard;
  std::string_view pointer;
  std::string_view key;
};

class GrantedKinds : public GateTest, public ::testing::WithParamInterface<Kinds> {};

// Moves, wheel turns and buttons all hang on the mouse flag. The button event is a release with
// nothing held, which is applied like any other.
TEST_P(GrantedKinds, DecideWhichEventsAct) {
  ASSERT_TRUE(gate.grant(GetParam().mouse, GetParam().keyboard));
  EXPECT_EQ(outcome(kMove), GetParam().pointer);
  EXPECT_EQ(outcome(WheelEvent{2}), GetParam().pointer);
  EXPECT_EQ(outcome(ButtonEvent{0, false}), GetParam().pointer);
  EXPECT_EQ(outcome(kKeyA), GetParam().key);
}

// Granting neither kind is itself a success, yet every event is then refused.
INSTANTIATE_TEST_SUITE_P(Grants, GrantedKinds,
                         ::testing::Values(Kinds{true, true, "applied", "applied"},
                                           Kinds{true, false, "applied", "not permitted"},
                                           Kinds{false, true, "not permitted", "applied"},
                                           Kinds{false, false, "not permitted", "not permitted"}));

// The session lasts for one event only: it is opened for the move and closed before apply returns.
TEST_F(GateTest, AppliesAnEventInOneSession) {
  ASSERT_TRUE(gate.grant(true, true));
  EXPECT_THAT(sent_by([&] { EXPECT_EQ(outcome(kMove), "applied"); }),
              ElementsAre("open", "move 960 540", "close"));
}

// The presses are Control, a, right, left. The releases keep the order of pressing, and the
// buttons go up too, although the new grant still allows the mouse.
TEST_F(GateTest, AGrantOfOneKindLetsGoOfHeldKeysAndButtonsInOrder) {
  ASSERT_TRUE(gate.grant(true, true));
  for (const InputEvent& event :
       {InputEvent{KeyEvent{"Control", true}}, InputEvent{kKeyA}, InputEvent{ButtonEvent{2, true}},
        InputEvent{ButtonEvent{0, true}}}) {
    ASSERT_EQ(outcome(event), "applied");
  }

  EXPECT_THAT(sent_by([&] { ASSERT_TRUE(gate.grant(true, false)); }),
              ElementsAre("open", "key vk 0x11 up", "key U+0061 up", "button right up",
                          "button left up", "close"));
  EXPECT_EQ(outcome(kKeyA), "not permitted");
  EXPECT_EQ(outcome(kMove), "applied");
  // Both lists are empty now.
  EXPECT_THAT(sent_by([&] { ASSERT_TRUE(gate.revoke()); }), IsEmpty());
}

TEST_F(GateTest, AFullGrantKeepsWhatIsHeld) {
  ASSERT_TRUE(gate.grant(true, true));
  ASSERT_EQ(outcome(ButtonEvent{0, true}), "applied");
  // The empty log shows that a full grant neither releases anything nor opens a session; the
  // revoke below then proves that the button was still on record.
  EXPECT_THAT(sent_by([&] { ASSERT_TRUE(gate.grant(true, true)); }), IsEmpty());
  EXPECT_THAT(sent_by([&] { ASSERT_TRUE(gate.revoke()); }),
              ElementsAre("open", "button left up", "close"));
}

// Renewals come at 10, 20 and 30 s, well inside each grant's lifetime, so it is the one-kind grant
// and not expiry that releases the button. Each one clears the record, which is why the loop has
// to press again.
TEST_F(GateTest, RenewingAOneKindGrantDuringADragLetsGoOfTheButtonEachTime) {
  ASSERT_TRUE(gate.grant(true, false));
  for (int renewal = 1; renewal <= 3; ++renewal) {
    ASSERT_EQ(outcome(ButtonEvent{0, true}), "applied");
    at(renewal * 10s);
    EXPECT_THAT(sent_by([&] { ASSERT_TRUE(gate.grant(true, false)); }),
                ElementsAre("open", "button left up", "close"));
  }
}

TEST_F(GateTest, RevokeWithNothingHeldOpensNoSession) {
  ASSERT_TRUE(gate.grant(true, true));
  EXPECT_THAT(sent_by([&] { ASSERT_TRUE(gate.revoke()); }), IsEmpty());
}

// Both kinds were granted before, so these refusals show that revoke withdraws the grant as a
// whole and a new one is needed.
TEST_F(GateTest, AfterRevokeKeysAreRefusedThoughTheKeyboardFlagStaysSet) {
  ASSERT_TRUE(gate.grant(true, true));
  ASSERT_TRUE(gate.revoke());
  EXPECT_EQ(outcome(kKeyA), "not permitted");
  EXPECT_EQ(outcome(kMove), "not permitted");
}

TEST_F(GateTest, HeldListsKeepEachKeyAndButtonOnce) {
  ASSERT_TRUE(gate.grant(true, true));
  EXPECT_THAT(sent_by([&] {
                for (int press = 0; press < 2; ++press) {
                  ASSERT_EQ(outcome(ButtonEvent{0, true}), "applied");
                  ASSERT_EQ(outcome(kKeyA), "applied");
                }
              }),
              // A repeated key-down presses again: the viewer's key repetition arrives this way.
              ElementsAre("open", "button left down", "close", "open", "key U+0061 down", "close",
                          "open", "button left down", "close", "open", "key U+0061 down", "close"));
  // Two presses each lead to a single release each. The key goes up first although the button was
  // pressed first: keys are released before buttons, whatever the order between the two kinds.
  EXPECT_THAT(sent_by([&] { ASSERT_TRUE(gate.revoke()); }),
              ElementsAre("open", "key U+0061 up", "button left up", "close"));
}

TEST_F(GateTest, AButtonHeldWhenTheGrantLapsesStaysDownUntilANewGrantLetsItGo) {
  ASSERT_TRUE(gate.grant(true, true));
  ASSERT_EQ(outcome(ButtonEvent{0, true}), "applied");
  // One second past the 30 s limit. The release is refused like any other event, so the button
  // remains on record.
  at(31s);
  EXPECT_EQ(outcome(ButtonEvent{0, false}), "not permitted");

  // A full grant leaves the held button alone, so the viewer's own release can now go through.
  // That takes it off the record, and the revoke at the end has nothing to send.
  ASSERT_TRUE(gate.grant(true, true));
  EXPECT_THAT(sent_by([&] {
                ASSERT_EQ(outcome(ButtonEvent{0, false}), "applied");
              }),
              ElementsAre("open", "button left up", "close"));
  EXPECT_THAT(sent_by([&] { ASSERT_TRUE(gate.revoke()); }), IsEmpty());
}

// Revoke does not need a live grant: at 40 s the grant has lapsed, but Shift is still let go.
TEST_F(GateTest, ALapsedGrantKeepsWhatIsHeldForRevoke) {
  ASSERT_TRUE(gate.grant(true, true));
  ASSERT_EQ(outcome(KeyEvent{"Shift", true}), "applied");
  at(40s);
  EXPECT_THAT(sent_by([&] { ASSERT_TRUE(gate.revoke()); }),
              ElementsAre("open", "key vk 0x10 up", "close"));
}

// Failing to open a session is not reported by revoke or by a one-kind grant: both succeed and
// keep the button on record. Once sessions open again, the next revoke releases it.
TEST_F(GateTest, WhenNoSessionOpensNothingIsLetGoAndTheNextRevokeTriesAgain) {
  ASSERT_TRUE(gate.grant(true, true));
  ASSERT_EQ(outcome(ButtonEvent{1, true}), "applied");

  synth.open_failure = "no input desktop";
  EXPECT_TRUE(gate.revoke());
  EXPECT_TRUE(gate.grant(true, false));
  synth.open_failure.reset();

  EXPECT_THAT(sent_by([&] { ASSERT_TRUE(gate.revoke()); }),
              ElementsAre("open", "button middle up", "close"));
}

// Once a session is open, each release is tried once and then forgotten, whether or not it worked.
// Both attempts are logged, revoke still succeeds, and the second revoke finds nothing held.
// Compare the test above, where no session opened and the record was kept.
TEST_F(GateTest, AFailedReleaseDoesNotStopTheOthers) {
  ASSERT_TRUE(gate.grant(true, true));
  ASSERT_EQ(outcome(kKeyA), "applied");
  ASSERT_EQ(outcome(ButtonEvent{2, true}), "applied");

  synth.send_failure = "input blocked";
  EXPECT_THAT(sent_by([&] { ASSERT_TRUE(gate.revoke()); }),
              ElementsAre("open", "key U+0061 up", "button right up", "close"));
  synth.send_failure.reset();
  EXPECT_THAT(sent_by([&] { ASSERT_TRUE(gate.revoke()); }), IsEmpty());
}

// The caller gets the facility's own error text, unchanged, from each of the three stages: opening
// the session, asking for the display size and sending.
TEST_F(GateTest, TheFacilitysFailuresReachTheCaller) {
  ASSERT_TRUE(gate.grant(true, true));

  synth.open_failure = "no input desktop";
  EXPECT_EQ(outcome(kMove), "no input desktop");
  synth.open_failure.reset();

  synth.display_failure = "no primary display";
  // The display size is asked for inside the session, so the session is opened and closed even
  // though no move is sent.
  EXPECT_THAT(sent_by([&] { EXPECT_EQ(outcome(kMove), "no primary display"); }),
              ElementsAre("open", "close"));
  synth.display_failure.reset();

  // The button counts as held although the system refused it, so revoke still lets it go.
  synth.send_failure = "input blocked";
  EXPECT_EQ(outcome(ButtonEvent{0, true}), "input blocked");
  synth.send_failure.reset();
  EXPECT_THAT(sent_by([&] { ASSERT_TRUE(gate.revoke()); }),
              ElementsAre("open", "button left up", "close"));
}

// An exception that leaves apply while the gate is locked marks the lock for good. From then on
// apply, grant and revoke all answer with kPoisonedLock, so no command works on state that may be
// half changed.
TEST_F(GateTest, AFailureInsideTheLockRefusesEveryLaterInputCommand) {
  ASSERT_TRUE(gate.grant(true, true));
  synth.send_throws = true;
  EXPECT_THROW(static_cast<void>(gate.apply(kMove)), std::runtime_error);
  // Makes the facility work again, so the refusals below can only come from the gate.
  synth.send_throws = false;

  EXPECT_EQ(outcome(kMove), kPoisonedLock);
  EXPECT_EQ(gate.grant(true, true).error(), kPoisonedLock);
  EXPECT_EQ(gate.revoke().error(), kPoisonedLock);
}

}  // namespace
}  // namespace corvane::input
