/*
 * Feeds raw message texts to a Bridge and compares the JSON it posts back. A message without the
 * right key and an unsigned integer id is dropped silently; one that has both is answered under
 * its id, with a value or an error. The surface behind the bridge comes from SurfaceRig, whose
 * secrets, credentials, gate and synth let the tests prepare state and observe what a command did.
 */
#include "commands/bridge.hpp"

#include <gtest/gtest.h>

#include "fakes.hpp"

namespace corvane::commands {
namespace {

using nlohmann::json;
using namespace nlohmann::literals;
using ::testing::ElementsAre;

// The messages below spell this key out in their JSON, so a change here must be made there too.
constexpr std::string_view kKey = "5f1e0c2b";

// SurfaceRig is a base class, so its surface is constructed before the bridge member that uses it.
class BridgeTest : public ::testing::Test, protected SurfaceRig {
 protected:
  /// Every text posted so far, read back as JSON.
  std::vector<json> answers() const {
    std::vector<json> read;
    // Parsing throws on malformed text, so a test that reads its answers here also proves that
    // they are valid JSON.
    for (const auto& text : posted) read.push_back(json::parse(text));
    return read;
  }

  // Declared before the bridge, so it outlives the callback that appends to it.
  std::vector<std::string> posted;
  Bridge bridge{std::string(kKey), surface, "main",
                [this](std::string text) { posted.push_back(std::move(text)); }};
};

class DroppedMessage : public BridgeTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(DroppedMessage, IsNeitherServedNorAnswered) {
  bridge.on_message(GetParam());
  EXPECT_TRUE(posted.empty());
}

// The cases go from text that does not parse, through JSON that is not an object, to a key that is
// missing or differs in a digit, letter case, length or type. The last ones have the right key but
// an id that is missing, negative, fractional or not a number.
INSTANTIATE_TEST_SUITE_P(
    NotFromOurPage, DroppedMessage,
    ::testing::Values("", "secret_load", R"({"key": "5f1e0c2b", "id": 1, "cmd": "secret_load")",
                      "[]", R"(["5f1e0c2b", 1, "secret_load"])",
                      R"({"id": 1, "cmd": "secret_load"})",
                      R"({"key": "5f1e0c2c", "id": 1, "cmd": "secret_load"})",
                      R"({"key": "5F1E0C2B", "id": 1, "cmd": "secret_load"})",
                      R"({"key": "5f1e0c2", "id": 1, "cmd": "secret_load"})",
                      R"({"key": "5f1e0c2b0", "id": 1, "cmd": "secret_load"})",
                      R"({"key": "", "id": 1, "cmd": "secret_load"})",
                      R"({"key": null, "id": 1, "cmd": "secret_load"})",
                      R"({"key": ["5f1e0c2b"], "id": 1, "cmd": "secret_load"})",
                      R"({"key": "5f1e0c2b", "cmd": "secret_load"})",
                      R"({"key": "5f1e0c2b", "id": -1, "cmd": "secret_load"})",
                      R"({"key": "5f1e0c2b", "id": 1.5, "cmd": "secret_load"})",
                      R"({"key": "5f1e0c2b", "id": "1", "cmd": "secret_load"})",
                      R"({"key": "5f1e0c2b", "id": null, "cmd": "secret_load"})"));

TEST_F(BridgeTest, AnswersAValueWithItsId) {
  ASSERT_TRUE(secrets.save("tokens"));
  // This id is the largest unsigned 64-bit integer, 2^64 - 1. Held as a double it would round to
  // 2^64, so the answer matches only if the id stays an integer throughout.
  bridge.on_message(R"({"key": "5f1e0c2b", "id": 18446744073709551615, "cmd": "secret_load"})");
  EXPECT_EQ(answers(), std::vector<json>{
                           R"({"id": 18446744073709551615, "ok": true, "value": "tokens"})"_json});
}

TEST_F(BridgeTest, AnswersARejectionWithItsId) {
  // The empty args fail on the first argument the command needs, while the next message names a
  // command that is not allowed; both answers carry an error in place of a value.
  bridge.on_message(R"({"key": "5f1e0c2b", "id": 4, "cmd": "grant_input", "args": {}})");
  bridge.on_message(R"({"key": "5f1e0c2b", "id": 5, "cmd": "plugin:window|hide"})");
  EXPECT_EQ(answers(), (std::vector<json>{
                           R"({"id": 4, "ok": false,
                               "error": "command grant_input: argument `mouse` is missing"})"_json,
                           R"({"id": 5, "ok": false,
                               "error": "command plugin:window|hide is not allowed"})"_json}));
}

TEST_F(BridgeTest, AnswersARequestWithoutACommandName) {
  // Key and id are in order here, so these requests are answered, not dropped. A missing name and
  // one that is not a string get the same error.
  bridge.on_message(R"({"key": "5f1e0c2b", "id": 2})");
  bridge.on_message(R"({"key": "5f1e0c2b", "id": 3, "cmd": 7})");
  EXPECT_EQ(answers(),
            (std::vector<json>{
                R"({"id": 2, "ok": false, "error": "a request needs a command name"})"_json,
                R"({"id": 3, "ok": false, "error": "a request needs a command name"})"_json}));
}

TEST_F(BridgeTest, PassesTheArgumentsAndTreatsNoneAsEmpty) {
  bridge.on_message(
      R"({"key": "5f1e0c2b", "id": 0, "cmd": "grant_input", "args": {"mouse": false, "keyboard": true}})");
  // Keys only, as asked; the key held down is let go by the revoke.
  const auto move = gate.apply(input::MoveEvent{0.5, 0.5});
  // The mouse was not granted, so the move is refused even though the keyboard grant is active.
  ASSERT_FALSE(move);
  EXPECT_EQ(move.error(), "not permitted");
  // The key goes down and is not released, which gives the revoke something to let go.
  ASSERT_TRUE(gate.apply(input::KeyEvent{"a", true}));
  // Clearing the log leaves only what the revoke causes.
  synth.log.clear();
  // This message has no args at all and still succeeds.
  bridge.on_message(R"({"key": "5f1e0c2b", "id": 1, "cmd": "revoke_input"})");
  EXPECT_THAT(synth.log, ElementsAre("open", "key U+0061 up", "close"));
  EXPECT_EQ(answers(), (std::vector<json>{R"({"id": 0, "ok": true, "value": null})"_json,
                                          R"({"id": 1, "ok": true, "value": null})"_json}));
}

TEST_F(BridgeTest, AnswersEvenWhenAFailureTextIsNotUtf8) {
  // The byte 0xFF cannot occur in UTF-8, and the JSON library throws on such text by default when
  // writing it out. The expected answer has U+FFFD in its place. The space after the escape
  // matters: a "b" directly behind it would be read as another hex digit.
  credentials.failure = platform::CredentialFailure{.error = platform::CredentialError::failed,
                                                    .detail = "bad \xFF byte"};
  bridge.on_message(R"({"key": "5f1e0c2b", "id": 9, "cmd": "secret_load"})");
  EXPECT_EQ(answers(), std::vector<json>{R"({"id": 9, "ok": false,
                          "error": "the platform's secure storage failed: bad \ufffd byte"})"_json});
}

TEST_F(BridgeTest, CallsAsItsOwnWindow) {
  // Key and surface are the same as for the main bridge, so the window name alone causes the
  // refusal.
  Bridge other_window{std::string(kKey), surface, "settings",
                      [this](std::string text) { posted.push_back(std::move(text)); }};
  other_window.on_message(R"({"key": "5f1e0c2b", "id": 1, "cmd": "secret_load"})");
  EXPECT_EQ(answers(), std::vector<json>{
                           R"({"id": 1, "ok": false,
                    "error": "command secret_load is not allowed from window `settings`"})"_json});
}

TEST_F(BridgeTest, EmitsChannelEvents) {
  // An event carries a channel number and its payload unchanged, with no id or ok, since it
  // answers no request.
  bridge.emit(3, R"({"shortcut": "Control+Alt+F4", "state": "Pressed"})"_json);
  EXPECT_EQ(
      answers(),
      std::vector<json>{
          R"({"channel": 3, "payload": {"shortcut": "Control+Alt+F4", "state": "Pressed"}})"_json});
}

}  // namespace
}  // namespace corvane::commands
