/*
 * Drives the command surface through its one entry point with a window label, a command name and
 * JSON arguments, then checks both the JSON that comes back and what the fakes underneath
 * recorded. The fixture inherits a rig that joins the input gate, secret store and hotkey channels
 * to those fakes, so each test starts with nothing granted, stored or registered. Refusals run
 * from tables through one parameterised test that also looks for side effects. The other tests
 * cover calls from a foreign window, accepted commands, and failures that arise inside a command's
 * body.
 */
#include "commands/command_surface.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fakes.hpp"

namespace corvane::commands {
namespace {

using nlohmann::json;
using namespace nlohmann::literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Return;

// A default-constructed expected<void> holds success, so this is what the mocked window operations
// return when they should succeed.
const std::expected<void, std::string> kDone;

class CommandSurfaceTest : public ::testing::Test, protected SurfaceRig {
 protected:
  // Calls as "main", the label the rig gives its surface. A test that plays another window has to
  // use `surface.call` directly.
  std::expected<json, json> call(std::string_view name, const json& args) {
    return surface.call("main", name, args);
  }

  /// What the gate makes of the event now: "applied" or its refusal.
  std::string outcome(const input::InputEvent& event) {
    // This is a real attempt, not a query: an event that is applied also lands in `synth.log` and
    // can leave a button held. Tests that inspect the log afterwards must allow for that.
    const auto applied = gate.apply(event);
    return applied ? "applied" : applied.error();
  }

  /// The secret as the store holds it now; a failure fails the test.
  std::optional<std::string> stored() {
    // Two layers: the expected says whether loading worked, the optional inside it whether a
    // secret exists. A failed load also returns nullopt, but by then the expectation has already
    // marked the test as failed.
    auto text = secrets.load();
    EXPECT_TRUE(text) << text.error();
    return text.value_or(std::nullopt);
  }
};

// One refused call and the complete error text it must give. `args` is a whole JSON value and not
// just an object, so that arrays, strings and null can be passed as the argument record too.
struct Refused {
  std::string_view name;
  json args;
  std::string_view error;

  // GoogleTest finds this by argument-dependent lookup and uses it to show the failing case as
  // command name and arguments.
  friend void PrintTo(const Refused& refused, std::ostream* out) {
    *out << refused.name << ' ' << refused.args;
  }
};

// Takes the parameter through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in a second, ambiguous copy of that base.
class RefusedCall : public CommandSurfaceTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedCall, IsRejectedWithTheTextAndChangesNothing) {
  const auto result = call(GetParam().name, GetParam().args);
  // Must be an ASSERT: reading `error()` from an expected that holds a value is undefined, so the
  // test has to stop here if the call was accepted.
  ASSERT_FALSE(result);
  // Errors travel as JSON values, so the expected text is wrapped in a JSON string before
  // comparing.
  EXPECT_EQ(result.error(), json(GetParam().error));
  // The window needs no check of its own, since the strict mock fails the test on any call that
  // has no expectation.
  EXPECT_TRUE(hotkey_service.listeners.empty());
  // Neither the input facility nor the credential store heard of it.
  EXPECT_THAT(synth.log, IsEmpty());
  EXPECT_EQ(credentials.writes, 0U);
}

// The texts also pin down how arguments are read. With `{}`, grant_input names `mouse`, so that
// one is checked before `keyboard`. A null record counts as an empty one (apply_input then misses
// `event`), while an array or a string is refused as a record. A null argument counts as present
// but mistyped: `"keyboard": null` must be a boolean, it is not missing. Button 256 is the first
// value past the range, and channels -1 and 1.5 fail as negative and fractional. An unreadable
// accelerator keeps its own text, without the command prefix.
INSTANTIATE_TEST_SUITE_P(
    MissingOrMistypedArguments, RefusedCall,
    ::testing::Values(
        Refused{"grant_input", json::array(), "command grant_input: arguments must be an object"},
        Refused{"revoke_input", "x", "command revoke_input: arguments must be an object"},
        Refused{"grant_input", json::object(), "command grant_input: argument `mouse` is missing"},
        Refused{"grant_input", R"({"mouse": true})"_json,
                "command grant_input: argument `keyboard` is missing"},
        Refused{"grant_input", R"({"keyboard": true})"_json,
                "command grant_input: argument `mouse` is missing"},
        Refused{"grant_input", R"({"mouse": 1, "keyboard": true})"_json,
                "command grant_input: argument `mouse` must be a boolean"},
        Refused{"grant_input", R"({"mouse": true, "keyboard": null})"_json,
                "command grant_input: argument `keyboard` must be a boolean"},
        Refused{"apply_input", nullptr, "command apply_input: argument `event` is missing"},
        Refused{"apply_input", R"({"event": "move"})"_json,
                "command apply_input: argument `event` must be an input event (an input event "
                "must be an object)"},
        Refused{"apply_input", R"({"event": {"type": "jump"}})"_json,
                "command apply_input: argument `event` must be an input event (unknown input "
                "event type `jump`)"},
        Refused{"apply_input", R"({"event": {"type": "button", "button": 256, "down": true}})"_json,
                "command apply_input: argument `event` must be an input event (field `button` "
                "must be an integer from 0 to 255)"},
        Refused{"secret_save", R"({"value": 5})"_json,
                "command secret_save: argument `value` must be a string or null"},
        Refused{"secret_save", R"({"value": {"token": "x"}})"_json,
                "command secret_save: argument `value` must be a string or null"},
        Refused{"plugin:window|show", json::object(),
                "command plugin:window|show: argument `label` is missing"},
        Refused{"plugin:window|unminimize", R"({"label": 1})"_json,
                "command plugin:window|unminimize: argument `label` must be a string"},
        Refused{"plugin:window|set_focus", R"({"label": null})"_json,
                "command plugin:window|set_focus: argument `label` must be a string"},
        Refused{"plugin:window|set_always_on_top", R"({"value": true})"_json,
                "command plugin:window|set_always_on_top: argument `label` is missing"},
        Refused{"plugin:window|set_always_on_top", R"({"label": "main"})"_json,
                "command plugin:window|set_always_on_top: argument `value` is missing"},
        Refused{"plugin:window|set_always_on_top", R"({"label": "main", "value": "true"})"_json,
                "command plugin:window|set_always_on_top: argument `value` must be a boolean"},
        Refused{"plugin:global-shortcut|register", R"({"handler": {"channel": 1}})"_json,
                "command plugin:global-shortcut|register: argument `shortcuts` is missing"},
        Refused{"plugin:global-shortcut|register",
                R"({"shortcuts": "Control+Alt+F4", "handler": {"channel": 1}})"_json,
                "command plugin:global-shortcut|register: argument `shortcuts` must be an array "
                "of strings"},
        Refused{"plugin:global-shortcut|register",
                R"({"shortcuts": ["Control+Alt+F4", 1], "handler": {"channel": 1}})"_json,
                "command plugin:global-shortcut|register: argument `shortcuts` must be an array "
                "of strings"},
        Refused{"plugin:global-shortcut|register", R"({"shortcuts": ["Control+Alt+F4"]})"_json,
                "command plugin:global-shortcut|register: argument `handler` is missing"},
        Refused{"plugin:global-shortcut|register",
                R"({"shortcuts": ["Control+Alt+F4"], "handler": 1})"_json,
                "command plugin:global-shortcut|register: argument `handler` must be a channel"},
        Refused{"plugin:global-shortcut|register",
                R"({"shortcuts": ["Control+Alt+F4"], "handler": {}})"_json,
                "command plugin:global-shortcut|register: argument `handler` must be a channel"},
        Refused{"plugin:global-shortcut|register",
                R"({"shortcuts": ["Control+Alt+F4"], "handler": {"channel": -1}})"_json,
                "command plugin:global-shortcut|register: argument `handler` must be a channel"},
        Refused{"plugin:global-shortcut|register",
                R"({"shortcuts": ["Control+Alt+F4"], "handler": {"channel": 1.5}})"_json,
                "command plugin:global-shortcut|register: argument `handler` must be a channel"},
        Refused{"plugin:global-shortcut|register",
                R"({"shortcuts": ["Control+Alt+F99"], "handler": {"channel": 1}})"_json,
                "accelerator `Control+Alt+F99`: `F99` is not a key"},
        Refused{"plugin:global-shortcut|unregister", json::object(),
                "command plugin:global-shortcut|unregister: argument `shortcuts` is missing"},
        Refused{"plugin:global-shortcut|unregister", R"({"shortcuts": [null]})"_json,
                "command plugin:global-shortcut|unregister: argument `shortcuts` must be an "
                "array of strings"}));

// Labels match exactly: "Main" differs from "main", and an empty label is looked up and not found
// instead of being treated as missing. The arguments are otherwise complete, so the label alone
// causes the refusal.
INSTANTIATE_TEST_SUITE_P(
    OtherWindows, RefusedCall,
    ::testing::Values(
        Refused{"plugin:window|show", R"({"label": "settings"})"_json,
                "window `settings` not found"},
        Refused{"plugin:window|unminimize", R"({"label": "Main"})"_json, "window `Main` not found"},
        Refused{"plugin:window|set_focus", R"({"label": ""})"_json, "window `` not found"},
        Refused{"plugin:window|set_always_on_top", R"({"label": "other", "value": true})"_json,
                "window `other` not found"}));

// These names belong to the two plugins the surface serves, yet the operations are not offered,
// which gives "is not allowed" where an unknown name gives "not found". Adding one of these
// operations to the surface means moving its row out of this table.
INSTANTIATE_TEST_SUITE_P(
    NotAllowed, RefusedCall,
    ::testing::Values(Refused{"plugin:window|hide", R"({"label": "main"})"_json,
                              "command plugin:window|hide is not allowed"},
                      Refused{"plugin:window|close", R"({"label": "main"})"_json,
                              "command plugin:window|close is not allowed"},
                      Refused{"plugin:window|minimize", R"({"label": "main"})"_json,
                              "command plugin:window|minimize is not allowed"},
                      Refused{"plugin:window|set_size", R"({"label": "main"})"_json,
                              "command plugin:window|set_size is not allowed"},
                      Refused{"plugin:window|set_position", R"({"label": "main"})"_json,
                              "command plugin:window|set_position is not allowed"},
                      Refused{"plugin:window|destroy", R"({"label": "main"})"_json,
                              "command plugin:window|destroy is not allowed"},
                      Refused{"plugin:global-shortcut|unregister_all", json::object(),
                              "command plugin:global-shortcut|unregister_all is not allowed"},
                      Refused{"plugin:global-shortcut|is_registered",
                              R"({"shortcut": "Control+Alt+F4"})"_json,
                              "command plugin:global-shortcut|is_registered is not allowed"}));

// Names are compared exactly, with no trimming or case folding. The name "grant_input " keeps its
// trailing blank, so its message has two spaces before "not found", as does the message for the
// empty name. A plugin name without an operation and an unknown plugin also end up here.
INSTANTIATE_TEST_SUITE_P(
    NotFound, RefusedCall,
    ::testing::Values(Refused{"Grant_input", R"({"mouse": true, "keyboard": true})"_json,
                              "command Grant_input not found"},
                      Refused{"GRANT_INPUT", R"({"mouse": true, "keyboard": true})"_json,
                              "command GRANT_INPUT not found"},
                      Refused{"grant_input ", R"({"mouse": true, "keyboard": true})"_json,
                              "command grant_input  not found"},
                      Refused{"", json::object(), "command  not found"},
                      Refused{"plugin:window", json::object(), "command plugin:window not found"},
                      Refused{"plugin:shell|open", json::object(),
                              "command plugin:shell|open not found"}));

// The calling window is checked before the name is looked up, so even "unknown" gets this refusal
// and not "not found". The label "main" in the arguments doesn't help: what counts is the window
// that calls, not the one it names.
TEST_F(CommandSurfaceTest, RefusesEveryCallFromAnotherWindow) {
  for (const auto* name : {"secret_load", "revoke_input", "plugin:window|set_focus", "unknown"}) {
    const auto result = surface.call("settings", name, R"({"label": "main"})"_json);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              json("command " + std::string(name) + " is not allowed from window `settings`"));
  }
}

TEST_F(CommandSurfaceTest, GrantInputPassesBothPermissionsAndIgnoresOtherKeys) {
  // The two flags differ so that swapping them would show: the mouse move must be applied and the
  // key refused. The extra `clipboard` key must not cause a rejection.
  EXPECT_EQ(call("grant_input", R"({"keyboard": false, "mouse": true, "clipboard": 1})"_json),
            json(nullptr));
  EXPECT_EQ(outcome(input::MoveEvent{0.5, 0.5}), "applied");
  EXPECT_EQ(outcome(input::KeyEvent{"a", true}), "not permitted");
}

TEST_F(CommandSurfaceTest, RevokeInputTakesAnyOrNoArgumentRecord) {
  for (const auto& args : {json(nullptr), json::object(), R"({"reason": "ended"})"_json}) {
    // Granted anew in each round, because the revoke of the round before took the permissions
    // away.
    ASSERT_TRUE(gate.grant(true, true));
    ASSERT_EQ(outcome(input::ButtonEvent{0, true}), "applied");
    // Drops the entries of the button press, so that the log below holds only what the revoke
    // itself sent.
    synth.log.clear();
    EXPECT_EQ(call("revoke_input", args), json(nullptr));
    // The button pressed above is still down, so revoking has to release it; otherwise it would
    // stay held with nobody permitted to let it go.
    EXPECT_THAT(synth.log, ElementsAre("open", "button left up", "close"));
    EXPECT_EQ(outcome(input::MoveEvent{0.5, 0.5}), "not permitted");
  }
}

TEST_F(CommandSurfaceTest, ApplyInputHandsOverTheParsedEvent) {
  // Grants the keyboard only, which is enough for the key event below. Its "a" appears in the log
  // as U+0061.
  ASSERT_TRUE(gate.grant(false, true));
  EXPECT_EQ(call("apply_input", R"({"event": {"type": "key", "key": "a", "down": true}})"_json),
            json(nullptr));
  EXPECT_THAT(synth.log, ElementsAre("open", "key U+0061 down", "close"));
}

TEST_F(CommandSurfaceTest, SecretSaveWithoutAValueDeletes) {
  // An absent record, a record without `value` and an explicit null all mean the same thing:
  // delete.
  for (const auto& args : {json(nullptr), json::object(), R"({"value": null})"_json}) {
    // Saved again in each round, so that an empty store afterwards proves a deletion and not just
    // an untouched start.
    ASSERT_TRUE(secrets.save("earlier"));
    EXPECT_EQ(call("secret_save", args), json(nullptr));
    EXPECT_EQ(stored(), std::nullopt);
  }
  EXPECT_EQ(call("secret_save", R"({"value": "tokens"})"_json), json(nullptr));
  EXPECT_EQ(stored(), "tokens");
}

TEST_F(CommandSurfaceTest, SecretLoadGivesTheStoredTextOrNull) {
  EXPECT_EQ(call("secret_load", nullptr), json(nullptr));
  // An empty secret is still a secret: it loads as "", whereas the store that was never written
  // gave null above.
  ASSERT_TRUE(secrets.save(""));
  EXPECT_EQ(call("secret_load", nullptr), json(""));
  ASSERT_TRUE(secrets.save("tokens"));
  EXPECT_EQ(call("secret_load", nullptr), json("tokens"));
}

TEST_F(CommandSurfaceTest, BodyFailuresReachThePageUnchanged) {
  // Set up before the first call because GoogleMock wants expectations in place before the mock is
  // used, although the window is reached only at the end of the test.
  EXPECT_CALL(window, set_focus()).WillOnce(Return(std::unexpected("no window manager")));

  // Nothing is granted yet.
  EXPECT_EQ(call("apply_input", R"({"event": {"type": "wheel", "delta": 2}})"_json).error(),
            json("not permitted"));
  // An input call that breaks down leaves the gate refusing every later one.
  ASSERT_TRUE(gate.grant(true, true));
  // Everything that needs a working gate must come before this. The thrown error gets the prefix
  // "command apply_input failed:", unlike the returned "not permitted" above, and the gate then
  // refuses even a new grant.
  synth.send_throws = true;
  EXPECT_EQ(call("apply_input", R"({"event": {"type": "wheel", "delta": 2}})"_json).error(),
            json("command apply_input failed: the facility broke down"));
  EXPECT_EQ(call("grant_input", R"({"mouse": true, "keyboard": true})"_json).error(),
            json("poisoned lock: another task failed inside"));
  // The secret store doesn't depend on the gate, so it still answers with its own failure: a
  // general text for `inaccessible`, followed by the detail given here.
  credentials.failure = platform::CredentialFailure{
      .error = platform::CredentialError::inaccessible, .detail = "no logon session"};
  EXPECT_EQ(call("secret_load", nullptr).error(),
            json("the platform's secure storage cannot be accessed: no logon session"));
  EXPECT_EQ(call("plugin:window|set_focus", R"({"label": "main"})"_json).error(),
            json("no window manager"));
}

TEST_F(CommandSurfaceTest, ABodyThatThrowsRejectsOnlyItsOwnCall) {
  // Unlike an exception inside the gate, one from the credential store leaves no lasting mark:
  // once the fake stops throwing, the next load succeeds and finds nothing stored.
  credentials.throws = true;
  EXPECT_EQ(call("secret_load", nullptr).error(),
            json("command secret_load failed: the store broke down"));
  credentials.throws = false;
  EXPECT_EQ(call("secret_load", nullptr), json(nullptr));
}

TEST_F(CommandSurfaceTest, WindowOperationsReachTheWindow) {
  {
    ::testing::InSequence in_order;
    // Expectations made while the InSequence object lives must be met in this order, and they stay
    // ordered after the block ends. The two `set_always_on_top` lines differ in their argument,
    // which shows that the value is passed through.
    EXPECT_CALL(window, show()).WillOnce(Return(kDone));
    EXPECT_CALL(window, unminimize()).WillOnce(Return(kDone));
    EXPECT_CALL(window, set_focus()).WillOnce(Return(kDone));
    EXPECT_CALL(window, set_always_on_top(true)).WillOnce(Return(kDone));
    EXPECT_CALL(window, set_always_on_top(false)).WillOnce(Return(kDone));
  }
  const auto main = R"({"label": "main"})"_json;
  EXPECT_EQ(call("plugin:window|show", main), json(nullptr));
  EXPECT_EQ(call("plugin:window|unminimize", main), json(nullptr));
  EXPECT_EQ(call("plugin:window|set_focus", main), json(nullptr));
  EXPECT_EQ(call("plugin:window|set_always_on_top", R"({"label": "main", "value": true})"_json),
            json(nullptr));
  EXPECT_EQ(call("plugin:window|set_always_on_top", R"({"label": "main", "value": false})"_json),
            json(nullptr));
}

TEST_F(CommandSurfaceTest, RegisteredHotkeysSendTheirEventsToTheHandlerChannel) {
  // Registered in lower case but fired and released as "Control+Alt+F4": the shortcut is reduced
  // to one canonical text, which is also the key of the fake's listeners. Were it kept as typed,
  // `fire` would throw for want of that key.
  EXPECT_EQ(call("plugin:global-shortcut|register",
                 R"({"shortcuts": ["control+alt+f4"], "handler": {"channel": 7}})"_json),
            json(nullptr));
  hotkey_service.fire("Control+Alt+F4", platform::HotkeyState::pressed);
  EXPECT_EQ(call("plugin:global-shortcut|unregister", R"({"shortcuts": ["Control+Alt+F4"]})"_json),
            json(nullptr));

  // The event carries the channel number from `handler` and the canonical spelling, not the one
  // the page sent.
  EXPECT_EQ(
      emitted,
      (std::vector<Emitted>{{7, R"({"shortcut": "Control+Alt+F4", "state": "Pressed"})"_json}}));
  EXPECT_TRUE(hotkey_service.listeners.empty());
}

TEST_F(CommandSurfaceTest, RegisteringATakenHotkeyIsRejected) {
  const auto args = R"({"shortcuts": ["Control+Alt+F4"], "handler": {"channel": 1}})"_json;
  ASSERT_TRUE(call("plugin:global-shortcut|register", args));
  // The text shows who refuses. The fake service would say "taken by this program", so "already
  // registered" comes from the channels' own record.
  const auto again = call("plugin:global-shortcut|register", args);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), json("hotkey `Control+Alt+F4`: already registered"));
}

}  // namespace
}  // namespace corvane::commands
