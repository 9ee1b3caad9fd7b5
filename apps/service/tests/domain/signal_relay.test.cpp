// The signal relay: only the two users of an active session hear its messages, and a session
// counts as ended from its deadline on, exactly when the REST interface reports it ended.
#include "domain/signal_relay.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "test_service.hpp"

namespace corvane::service {
namespace {

using namespace std::chrono_literals;
using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;
using test_support::json_of;
using test_support::Party;
using test_support::TestService;

// Every event sent, in order.
class RecordingSink final : public domain::EventSink {
 public:
  // The defaulted comparison covers all three fields, so a test can compare the whole list at
  // once: receivers, contents and order.
  struct Sent {
    std::string user_id;
    std::string name;
    json argument;
    friend bool operator==(const Sent&, const Sent&) = default;
  };

  void send_to_user(const std::string& user_id, std::string_view name,
                    const json& argument) override {
    // Copies the name, because a `string_view` need not outlive the call.
    sent.push_back({user_id, std::string(name), argument});
  }
  // The relay ends no sign-ins.
  void end_sign_in(std::string_view) override {}
  void end_sign_ins_of_user(std::string_view) override {}
  void end_other_sign_ins(std::string_view, std::string_view) override {}

  std::vector<Sent> sent;
};

// Sets up a host and a guest in a running service, and beside it a relay of its own that reads the
// same store and clock but sends into `sink_`. Sessions are made through the REST interface, so
// the relay sees them as the service stored them.
class SignalRelayTest : public ::testing::Test {
 protected:
  // A guest's session to the host, approved at once: it must end ten minutes later.
  std::string active_session() {
    const auto asked =
        service_.call(verb::post, "/api/v1/sessions",
                      json{{"devicePublicId", host_.public_id}, {"permissions", "ScreenView"}},
                      guest_.user.access_token);
    // `EXPECT` rather than `ASSERT`, which works only in functions that return nothing. A refused
    // request then fails at `at("id")`.
    EXPECT_EQ(asked.result(), status::created) << asked.body();
    const auto id = json_of(asked).at("id").get<std::string>();
    const auto approved =
        service_.call(verb::post, "/api/v1/sessions/" + id + "/approve",
                      json{{"permissions", "ScreenView"}}, host_.user.access_token);
    // The clock starts at 09:00 and the guest has used none of the day's 10 minutes, so the
    // deadline is 09:10.
    EXPECT_EQ(json_of(approved).at("mustEndAtUtc"), "2026-12-14T09:10:00.000Z");
    return id;
  }
  // The host's change of the running session's permissions: refused once it has ended.
  status change_permissions(const std::string& id) {
    // Sends the permissions the session already has, so the answer depends on its status alone:
    // 204 while it runs, 409 afterwards.
    return service_
        .call(verb::put, "/api/v1/sessions/" + id + "/permissions",
              json{{"permissions", "ScreenView"}}, host_.user.access_token)
        .result();
  }

  // Declared first, since the parties and the relay are built from it. Members go in reverse
  // order, so the relay goes before the sink and the service it was given.
  TestService service_;
  Party host_ = service_.with_device(service_.account("host@example.com"), "Front desk");
  Party guest_ = service_.with_device(service_.guest(), "Kiosk");
  RecordingSink sink_;
  domain::SignalRelay relay_{service_.server().store(), service_.clock(), sink_};
};

TEST_F(SignalRelayTest, RelaysToBothUsersOfAnActiveSession) {
  const auto id = active_session();
  ASSERT_TRUE(relay_.relay(guest_.user.user_id, id, "offer", "{\"sdp\":\"x\"}"));
  const json message{{"sessionId", id}, {"type", "offer"}, {"payload", "{\"sdp\":\"x\"}"}};
  // The sender gets its own message too, after the host. The payload stays the string that was
  // sent and is not turned into JSON.
  EXPECT_EQ(sink_.sent,
            (std::vector<RecordingSink::Sent>{{host_.user.user_id, "signal", message},
                                              {guest_.user.user_id, "signal", message}}));
}

TEST_F(SignalRelayTest, RefusesWhatItMayNotRelayAndRelaysNothing) {
  const auto id = active_session();
  const auto stranger = service_.account("stranger@example.com");
  struct Case {
    std::string user_id;
    std::string session_id;
    std::string type;
    std::string payload;
    std::string refusal;
  };
  // Each row breaks one rule. A stranger gets the same answer as for a session that does not
  // exist, so the refusal does not reveal that the session is there.
  const std::vector<Case> cases{
      {guest_.user.user_id, id, "hello", "{}",
       "The message type must be ready, offer, answer or candidate."},
      {guest_.user.user_id, id, "candidate", std::string(64 * 1024 + 1, 'x'),
       "The payload is larger than 64 KiB."},
      {stranger.user_id, id, "ready", "{}", "There is no such session."},
      {guest_.user.user_id, "no-such-session", "ready", "{}", "There is no such session."},
  };
  for (const auto& [user_id, session_id, type, payload, refusal] : cases) {
    const auto relayed = relay_.relay(user_id, session_id, type, payload);
    ASSERT_FALSE(relayed) << type;
    EXPECT_EQ(relayed.error(), refusal);
  }
  // 65,536 bytes pass, while one more was refused above.
  EXPECT_TRUE(relay_.relay(guest_.user.user_id, id, "candidate", std::string(64 * 1024, 'x')))
      << "64 KiB is still allowed";
  // Counts the sends of the whole test: none for the four refusals and two for this message.
  EXPECT_EQ(sink_.sent.size(), 2U) << "only the last message went out, to both users";
}

// Compares the relay with a REST change of the same session on both sides of the deadline, so that
// the two cannot disagree about when it ended.
TEST_F(SignalRelayTest, StopsAtTheSessionsDeadlineAsTheRestInterfaceDoes) {
  const auto id = active_session();
  // The clock moves without the once-a-second pass, which has not yet written the ending.
  service_.clock().advance(10min - 1s);
  EXPECT_EQ(change_permissions(id), status::no_content);
  EXPECT_TRUE(relay_.relay(host_.user.user_id, id, "candidate", "{}")) << "one second before";
  // Now exactly 09:10:00: the deadline itself already counts as ended.
  service_.clock().advance(1s);
  EXPECT_EQ(change_permissions(id), status::conflict);
  const auto relayed = relay_.relay(host_.user.user_id, id, "candidate", "{}");
  ASSERT_FALSE(relayed);
  EXPECT_EQ(relayed.error(), "The session is not active.");
  EXPECT_EQ(sink_.sent.size(), 2U) << "only the message before the deadline went out";
  // Runs the pass by hand, after which reading the session reports the ending too.
  service_.server().run_upkeep();
  EXPECT_EQ(json_of(service_.call(verb::get, "/api/v1/sessions/" + id, std::nullopt,
                                  host_.user.access_token))
                .at("status"),
            "Ended");
}

}  // namespace
}  // namespace corvane::service
