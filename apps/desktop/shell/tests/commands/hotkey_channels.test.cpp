/*
 * Tests how hotkeys are tied to numbered channels: shortcuts are registered for a channel, the
 * fake service fires them, and a recorder collects the events that come out. Registering is all or
 * nothing, so several tests make a later shortcut fail and look at what remains of the earlier
 * ones. The fake can refuse a registration or a release by name, which is how the rollback paths
 * are reached.
 */
#include "commands/hotkey_channels.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "fakes.hpp"

namespace corvane::commands {
namespace {

using nlohmann::json;
using platform::HotkeyState;

// Builds the expected payload. `shortcut` must be the canonical text, whatever spelling was
// registered.
json event(std::string_view shortcut, std::string_view state) {
  return {{"shortcut", shortcut}, {"state", state}};
}

class HotkeyChannelsTest : public ::testing::Test {
 protected:
  using Shortcuts = std::vector<std::string>;

  FakeHotkeyService service;
  std::vector<Emitted> emitted;
  // Optional so that a test can destroy it early. It uses `service` and `emitted`, so it is
  // declared after them and is destroyed first.
  std::optional<HotkeyChannels> hotkeys{std::in_place, service, recorder(emitted)};
};

TEST_F(HotkeyChannelsTest, EveryPressAndReleaseReachesItsChannelInOrder) {
  ASSERT_TRUE(hotkeys->register_hotkeys(Shortcuts{"Control+Alt+F4", "alt+shift+up"}, 3));
  ASSERT_TRUE(hotkeys->register_hotkeys(Shortcuts{"Super+X"}, 4));

  service.fire("Control+Alt+F4", HotkeyState::pressed);
  service.fire("Super+X", HotkeyState::pressed);
  // Registered above as "alt+shift+up"; the canonical text has capitals and turns `up` into
  // `ArrowUp`.
  service.fire("Alt+Shift+ArrowUp", HotkeyState::pressed);
  service.fire("Control+Alt+F4", HotkeyState::released);
  service.fire("Super+X", HotkeyState::released);

  // Channels 3 and 4 are interleaved on purpose: the order must be that of firing, not grouped by
  // channel.
  EXPECT_EQ(emitted, (std::vector<Emitted>{
                         {3, event("Control+Alt+F4", "Pressed")},
                         {4, event("Super+X", "Pressed")},
                         {3, event("Alt+Shift+ArrowUp", "Pressed")},
                         {3, event("Control+Alt+F4", "Released")},
                         {4, event("Super+X", "Released")},
                     }));
}

struct Rejected {
  std::string_view case_name;
  std::vector<std::string> shortcuts;
  std::string_view error;

  friend void PrintTo(const Rejected& rejected, std::ostream* out) { *out << rejected.case_name; }
};

class RejectedRegistration : public HotkeyChannelsTest,
                             public ::testing::WithParamInterface<Rejected> {};

TEST_P(RejectedRegistration, RegistersNoneOfTheShortcuts) {
  ASSERT_TRUE(hotkeys->register_hotkeys(Shortcuts{"Control+Alt+F4"}, 1));
  // Makes the service itself refuse this one, so a case that lists it last fails after its earlier
  // shortcuts were already taken.
  service.taken_elsewhere.insert("Control+Alt+F6");

  const auto result = hotkeys->register_hotkeys(GetParam().shortcuts, 2);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GetParam().error);
  // Each case starts its list with "Control+Alt+F5", which is free, so finding only F4 here shows
  // that F5 was never taken or was given back.
  EXPECT_EQ(service.registered(), std::set<std::string>{"Control+Alt+F4"});

  // The earlier registration still belongs to its own channel.
  service.fire("Control+Alt+F4", HotkeyState::pressed);
  EXPECT_EQ(emitted, (std::vector<Emitted>{{1, event("Control+Alt+F4", "Pressed")}}));
}

// Duplicates are found by canonical text: "Ctrl+Alt+F5" is the same hotkey as "Control+Alt+F5",
// even within one call. The last case needs a rollback of two hotkeys, F5 and F7, once F6 is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedRegistration,
    ::testing::Values(Rejected{"RegisteredByAnEarlierCall",
                               {"Control+Alt+F5", "control+ALT+f4"},
                               "hotkey `Control+Alt+F4`: already registered"},
                      Rejected{"TwiceInOneCall",
                               {"Control+Alt+F5", "Ctrl+Alt+F5"},
                               "hotkey `Control+Alt+F5`: already registered"},
                      Rejected{"UnreadableAccelerator",
                               {"Control+Alt+F5", "Control+Alt+F99"},
                               "accelerator `Control+Alt+F99`: `F99` is not a key"},
                      Rejected{"RefusedByTheSystemAfterOthersWereTaken",
                               {"Control+Alt+F5", "Control+Alt+F7", "Control+Alt+F6"},
                               "hotkey `Control+Alt+F6`: taken by another program"}));

TEST_F(HotkeyChannelsTest, ARolledBackHotkeyIsFreeAgain) {
  service.taken_elsewhere.insert("Control+Alt+F6");
  ASSERT_FALSE(hotkeys->register_hotkeys(Shortcuts{"Control+Alt+F5", "Control+Alt+F6"}, 1));
  // The rollback must clear the channels' own record as well as the service, or this would fail as
  // already registered.
  EXPECT_TRUE(hotkeys->register_hotkeys(Shortcuts{"Control+Alt+F5"}, 2));
}

TEST_F(HotkeyChannelsTest, AHotkeyThatCannotBeRolledBackStaysOnRecord) {
  service.taken_elsewhere.insert("Control+Alt+F6");
  // F5 registers normally but can't be released, so the rollback forced by F6 fails for it.
  service.stuck.insert("Control+Alt+F5");
  ASSERT_FALSE(hotkeys->register_hotkeys(Shortcuts{"Control+Alt+F5", "Control+Alt+F6"}, 1));

  // The service still holds F5, so it has to stay on record; if it were forgotten, nothing could
  // release it later. Releasing it keeps failing until the service gives way, and then succeeds.
  EXPECT_EQ(hotkeys->register_hotkeys(Shortcuts{"Control+Alt+F5"}, 2).error(),
            "hotkey `Control+Alt+F5`: already registered");
  EXPECT_EQ(hotkeys->unregister_hotkeys(Shortcuts{"Control+Alt+F5"}).error(),
            "hotkey `Control+Alt+F5`: cannot be released");
  service.stuck.clear();
  EXPECT_TRUE(hotkeys->unregister_hotkeys(Shortcuts{"Control+Alt+F5"}));
  EXPECT_TRUE(service.listeners.empty());
}

TEST_F(HotkeyChannelsTest, UnregisteringReleasesOnlyTheNamedHotkeys) {
  ASSERT_TRUE(hotkeys->register_hotkeys(Shortcuts{"Control+Alt+F4", "Control+Alt+F5"}, 1));
  ASSERT_TRUE(hotkeys->unregister_hotkeys(Shortcuts{"ctrl+alt+f4"}));
  EXPECT_EQ(service.registered(), std::set<std::string>{"Control+Alt+F5"});

  // Free again, for any channel.
  ASSERT_TRUE(hotkeys->register_hotkeys(Shortcuts{"Control+Alt+F4"}, 2));
  // F4 now reports to channel 2 while F5, which was left alone, still reports to channel 1.
  service.fire("Control+Alt+F4", HotkeyState::pressed);
  service.fire("Control+Alt+F5", HotkeyState::pressed);
  EXPECT_EQ(emitted, (std::vector<Emitted>{{2, event("Control+Alt+F4", "Pressed")},
                                           {1, event("Control+Alt+F5", "Pressed")}}));
}

TEST_F(HotkeyChannelsTest, UnregisteringAnUnregisteredHotkeySucceedsQuietly) {
  ASSERT_TRUE(hotkeys->register_hotkeys(Shortcuts{"Control+Alt+F4"}, 1));
  // The unknown F9 comes first and must not keep F4 from being released.
  EXPECT_TRUE(hotkeys->unregister_hotkeys(Shortcuts{"Control+Alt+F9", "Control+Alt+F4"}));
  EXPECT_TRUE(hotkeys->unregister_hotkeys(Shortcuts{"Control+Alt+F4"}));
  EXPECT_TRUE(service.listeners.empty());
}

TEST_F(HotkeyChannelsTest, UnregisteringWithAnUnreadableAcceleratorReleasesNothing) {
  ASSERT_TRUE(hotkeys->register_hotkeys(Shortcuts{"Control+Alt+F4"}, 1));
  // All accelerators are read before any is released: "F4" lacks a required modifier, so the valid
  // one ahead of it stays registered.
  EXPECT_EQ(hotkeys->unregister_hotkeys(Shortcuts{"Control+Alt+F4", "F4"}).error(),
            "accelerator `F4`: needs Control, Alt or Super");
  EXPECT_EQ(service.registered(), std::set<std::string>{"Control+Alt+F4"});
}

TEST_F(HotkeyChannelsTest, ReleasesEveryHotkeyWhenDestroyed) {
  ASSERT_TRUE(hotkeys->register_hotkeys(Shortcuts{"Control+Alt+F4", "Control+Alt+F5"}, 1));
  // Destroys the channels while the service lives on, so that its listeners can be inspected
  // afterwards.
  hotkeys.reset();
  EXPECT_TRUE(service.listeners.empty());
}

}  // namespace
}  // namespace corvane::commands
