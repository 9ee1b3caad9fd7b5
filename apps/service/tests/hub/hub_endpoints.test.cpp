// The session hub of the running service: negotiation, the WebSocket's admission, events to
// every connection of a user, keep-alive and time-outs, and the end of a connection with its
// sign-in or its access token, as the application's hub client meets them.
#include "hub/hub_endpoints.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hub_client.hpp"
#include "test_service.hpp"

namespace corvane::service {
namespace {

using namespace std::chrono_literals;
using boost::beast::http::field;
using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;
using test_support::expect_problem;
using test_support::Header;
using test_support::HubClient;
using test_support::json_of;
using test_support::shake_hands;
using test_support::SignedIn;
using test_support::TestService;

// The version is part of the address because a negotiation without it counts as version 0 and is
// refused.
constexpr std::string_view negotiate_target = "/hubs/session/negotiate?negotiateVersion=1";

std::string record(std::string_view text) { return std::string(text) + hub::record_separator; }

// GoogleTest builds a new fixture for each test, so each has a service of its own and time moved
// forward in one test does not show in another.
class SessionHubTest : public ::testing::Test {
 protected:
  // `adjust` may change the settings before the service starts.
  explicit SessionHubTest(const std::function<void(Settings&)>& adjust = {}) : service_(adjust) {}

  test_support::ClientResponse negotiate(std::string_view token,
                                         std::string_view target = negotiate_target) {
    return service_.call(verb::post, target, std::nullopt, token);
  }

  // The connection token of a fresh negotiation.
  std::string negotiated_token(const SignedIn& user) {
    // A failed negotiation is reported with its body first; at() then throws for the missing
    // member, which ends the test instead of carrying on with an empty token.
    const auto response = negotiate(user.access_token);
    EXPECT_EQ(response.result(), status::ok) << response.body();
    return json_of(response).at("connectionToken");
  }

  // Only creates the client. The test opens it, so that it can choose the address and headers and
  // look at a refusal.
  std::unique_ptr<HubClient> client() {
    return std::make_unique<HubClient>(service_.server().local_endpoint());
  }

  // A connection of `user` past its handshake, with the token in the query as browsers send it.
  std::unique_ptr<HubClient> connect(const SignedIn& user) {
    // The order is fixed: negotiate, open the WebSocket with the token received, then shake hands.
    // Each call negotiates anew, so two calls for one user give two separate connections.
    auto hub = client();
    const auto answer = hub->open("/hubs/session?id=" + negotiated_token(user) +
                                  "&access_token=" + user.access_token);
    EXPECT_EQ(answer.result(), status::switching_protocols) << answer.body();
    shake_hands(*hub);
    return hub;
  }

  TestService service_;
};

TEST_F(SessionHubTest, NegotiationHandsOutAConnectionForWebSockets) {
  const auto guest = service_.guest();
  const auto response =
      negotiate(guest.access_token, std::string(negotiate_target) + "&useStatefulReconnect=true");
  ASSERT_EQ(response.result(), status::ok) << response.body();
  EXPECT_EQ(response[field::content_type], "application/json");
  EXPECT_EQ(response[field::cache_control], "no-store");
  const auto body = json_of(response);
  // Both values are random, so they are read from the answer first and put into the expected body
  // below.
  const auto id = body.at("connectionId").get<std::string>();
  const auto token = body.at("connectionToken").get<std::string>();
  // 16 random bytes as base64url each, so the token goes into a URL as it is.
  EXPECT_EQ(id.size(), 22U);
  // 16 bytes are 128 bits, and at 6 bits a character that takes 22 characters without padding.
  EXPECT_EQ(token.size(), 22U);
  EXPECT_EQ(
      token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
      std::string::npos);
  // The id and the token must differ, so that knowing the id does not give away what opens the
  // WebSocket.
  EXPECT_NE(id, token);
  // Stateful reconnection is declined by leaving it out.
  EXPECT_EQ(body,
            (json{{"negotiateVersion", 1},
                  {"connectionId", id},
                  {"connectionToken", token},
                  {"availableTransports",
                   json::array({json{{"transport", "WebSockets"},
                                     {"transferFormats", json::array({"Text", "Binary"})}}})}}));
  // A second negotiation by the same guest must hand out a token of its own.
  EXPECT_NE(json_of(negotiate(guest.access_token)).at("connectionToken"), token);
}

TEST_F(SessionHubTest, NegotiationNeedsAValidAccessToken) {
  const auto guest = service_.guest();
  auto forged = guest.access_token;
  // Picks a character that differs from the present one: 'A' becomes 'B' and anything else becomes
  // 'A'. The length and the rest of the token stay as they were.
  forged.back() = forged.back() == 'A' ? 'B' : 'A';
  for (const auto& token : {std::string(), std::string("not-a-token"), forged}) {
    SCOPED_TRACE("token '" + token + "'");
    expect_problem(negotiate(token), status::unauthorized);
  }
  // The guest's own token, unaltered, is refused once it is exactly 15 minutes old by the
  // service's clock.
  service_.clock().advance(15min);
  expect_problem(negotiate(guest.access_token), status::unauthorized);
}

TEST_F(SessionHubTest, NegotiationAnswersVersionOneOrRefusesInItsBody) {
  struct Case {
    std::string query;
    // Empty when the negotiation succeeds.
    std::string error;
  };
  // The parameter's name is matched in any case and other parameters are ignored. A client asking
  // for version 2 is answered with version 1, a missing version counts as 0, and text that is not
  // a number has an error of its own.
  const Case cases[] = {
      {"?negotiateVersion=1", ""},
      {"?NEGOTIATEVERSION=1", ""},
      {"?tenant=x&negotiateVersion=1", ""},
      {"?negotiateVersion=2", ""},
      {"", "The client requested version '0', but the server does not support this version."},
      {"?negotiateVersion=0",
       "The client requested version '0', but the server does not support this version."},
      {"?negotiateVersion=one", "The client requested an invalid protocol version 'one'"},
  };
  const auto guest = service_.guest();
  for (const auto& [query, error] : cases) {
    SCOPED_TRACE(query);
    const auto response = negotiate(guest.access_token, "/hubs/session/negotiate" + query);
    // A refused version also comes with status 200, so a client can tell it only by the "error"
    // member.
    ASSERT_EQ(response.result(), status::ok);
    const auto body = json_of(response);
    if (error.empty()) {
      EXPECT_EQ(body.at("negotiateVersion"), 1);
    } else {
      // The whole body is compared, so a refusal must not carry a connection token beside the
      // error.
      EXPECT_EQ(body, (json{{"error", error}}));
    }
  }
}

TEST_F(SessionHubTest, NegotiationRefusesAVersionThatIsNoUtf8TextWithAProblem) {
  const auto guest = service_.guest();
  // A stray byte, an overlong form of "/" and a surrogate.
  for (const auto* query :
       {"?negotiateVersion=%FF", "?negotiateVersion=1%C0%AF", "?NegotiateVersion=%ED%A0%80"}) {
    SCOPED_TRACE(query);
    expect_problem(negotiate(guest.access_token, std::string("/hubs/session/negotiate") + query),
                   status::bad_request);
  }
}

TEST_F(SessionHubTest, AnswersCrossOriginRequestsOfTheInterfaceAsTheApiDoes) {
  // The preflight carries no access token, as browsers send none with it, and must be answered all
  // the same.
  const auto preflight = test_support::Client{service_.server().local_endpoint()}.request(
      verb::options, negotiate_target, std::nullopt,
      {{field::origin, "https://corvane.localhost"},
       {field::access_control_request_method, "POST"},
       {field::access_control_request_headers,
        "authorization,x-requested-with,x-signalr-user-agent"}});
  EXPECT_EQ(preflight.result(), status::no_content);
  EXPECT_EQ(preflight[field::access_control_allow_origin], "https://corvane.localhost");
  // The header is asked for in lower case but looked up in the spelling of the answer, since
  // find() minds the case.
  EXPECT_NE(preflight[field::access_control_allow_headers].find("X-SignalR-User-Agent"),
            std::string::npos);

  const auto guest = service_.guest();
  const auto response = test_support::Client{service_.server().local_endpoint()}.request(
      verb::post, negotiate_target, std::nullopt,
      {{field::origin, "https://corvane.localhost"},
       {field::authorization, "Bearer " + guest.access_token}});
  EXPECT_EQ(response.result(), status::ok);
  EXPECT_EQ(response[field::access_control_allow_origin], "https://corvane.localhost");
  // The allowed origin depends on the request, so a cache must keep the answers for different
  // origins apart.
  EXPECT_EQ(response[field::vary], "Origin");
}

TEST_F(SessionHubTest, AcceptsTheWebSocketWithTheTokenInTheQueryOrTheHeader) {
  const auto guest = service_.guest();
  struct Case {
    std::string name;
    std::string target;
    std::vector<Header> headers;
  };
  // Each case negotiates its own token while the table is built, because a token opens only one
  // WebSocket. The last one shows that the names of both query parameters are matched in any case.
  const Case cases[] = {
      {"Query",
       "/hubs/session?id=" + negotiated_token(guest) + "&access_token=" + guest.access_token,
       {}},
      {"Header",
       "/hubs/session?id=" + negotiated_token(guest),
       {{field::authorization, "Bearer " + guest.access_token}}},
      {"KeysInAnyCase",
       "/hubs/session?ID=" + negotiated_token(guest) + "&Access_Token=" + guest.access_token,
       {}},
  };
  for (const auto& [name, target, headers] : cases) {
    SCOPED_TRACE(name);
    auto hub = client();
    const auto answer = hub->open(target, headers);
    EXPECT_EQ(answer.result(), status::switching_protocols) << answer.body();
    shake_hands(*hub);
  }
}

TEST_F(SessionHubTest, RefusesWebSocketsForUnknownTakenOrForeignConnections) {
  const auto alice = service_.guest();
  const auto bob = service_.guest();
  // The client is a temporary that is gone when the call returns, which is enough for attempts
  // that are meant to be refused.
  const auto open = [this](const std::string& token, const SignedIn& user) {
    return client()->open("/hubs/session?id=" + token + "&access_token=" + user.access_token);
  };
  expect_problem(open("unknown-token", alice), status::not_found);

  const auto token = negotiated_token(alice);
  auto forged = alice.access_token;
  forged.back() = forged.back() == 'A' ? 'B' : 'A';
  // Bob's access token is valid, but the connection was negotiated by Alice, so he gets 401 rather
  // than the 404 of an unknown token.
  expect_problem(open(token, bob), status::unauthorized);
  expect_problem(client()->open("/hubs/session?id=" + token), status::unauthorized);
  expect_problem(client()->open("/hubs/session?id=" + token + "&access_token=" + forged),
                 status::unauthorized);
  // A missing connection id is a malformed request and answered with 400, even though the access
  // token is good.
  expect_problem(client()->open("/hubs/session?access_token=" + alice.access_token),
                 status::bad_request);

  // None of the refusals used the connection up.
  auto first = client();
  EXPECT_EQ(
      first->open("/hubs/session?id=" + token + "&access_token=" + alice.access_token).result(),
      status::switching_protocols);
  expect_problem(open(token, alice), status::conflict);
}

TEST_F(SessionHubTest, ForgetsANegotiationNotTakenUpWithinThirtySeconds) {
  const auto guest = service_.guest();
  const auto kept = negotiated_token(guest);
  const auto lapsing = negotiated_token(guest);
  // Both tokens were negotiated at the same moment of the manual clock. At exactly 30 s the first
  // is still accepted, and 1 ms later the second is unknown. The access token is far from its 15
  // minutes, so the 404 can only come from the negotiation.
  service_.clock().advance(30s);
  auto hub = client();
  EXPECT_EQ(hub->open("/hubs/session?id=" + kept + "&access_token=" + guest.access_token).result(),
            status::switching_protocols);
  service_.clock().advance(1ms);
  expect_problem(
      client()->open("/hubs/session?id=" + lapsing + "&access_token=" + guest.access_token),
      status::not_found);
}

TEST_F(SessionHubTest, RefusesPlainRequestsAndOtherWebSocketAddresses) {
  const auto guest = service_.guest();
  // A GET that does not ask for an upgrade finds the address but is a bad request there.
  expect_problem(service_.call(verb::get, "/hubs/session", std::nullopt, guest.access_token),
                 status::bad_request);
  // The connection token and the access token are both good, so only the address can be the cause
  // of the refusal.
  expect_problem(client()->open("/hubs/other?id=" + negotiated_token(guest) +
                                "&access_token=" + guest.access_token),
                 status::not_found);
}

TEST_F(SessionHubTest, AnswersAnInvocationOnceAndASendNever) {
  const auto guest = service_.guest();
  auto hub = connect(guest);
  // Both invocations name a method the hub does not have, and only the first has an id to answer
  // to.
  hub->send(record(R"({"type":1,"invocationId":"0","target":"NoSuchMethod","arguments":[]})") +
            record(R"({"type":1,"target":"NoSuchMethod","arguments":[]})"));
  const auto first = hub->receive_json();
  EXPECT_EQ(first.at("type"), 3);
  EXPECT_EQ(first.at("invocationId"), "0");
  EXPECT_FALSE(first.at("error").get<std::string>().empty());
  hub->send(record(R"({"type":1,"invocationId":"1","target":"NoSuchMethod","arguments":[]})"));
  // Had the record without an id been answered, that answer would have come before this one.
  EXPECT_EQ(hub->receive_json().at("invocationId"), "1");
}

TEST_F(SessionHubTest, DeliversAnEventToEveryConnectionOfItsUserAndNoOther) {
  const auto alice = service_.guest();
  const auto bob = service_.guest();
  auto alice_here = connect(alice);
  auto alice_there = connect(alice);
  auto bob_hub = connect(bob);

  // Sent only after all three clients have finished their handshakes, so that each connection is
  // ready to receive.
  service_.server().events().send_to_user(alice.user_id, "sessionEnded",
                                          json{{"id", "s1"}, {"reason", "declined"}});
  service_.server().events().send_to_user(bob.user_id, "sessionApproved", json{{"id", "s2"}});
  const auto for_alice =
      R"({"type":1,"target":"sessionEnded","arguments":[{"id":"s1","reason":"declined"}]})";
  // Both of Alice's connections must get the same text, with the payload as the only element of
  // "arguments".
  EXPECT_EQ(alice_here->receive(), for_alice);
  EXPECT_EQ(alice_there->receive(), for_alice);
  // Had Alice's event reached Bob, it would have come first.
  EXPECT_EQ(bob_hub->receive(),
            R"({"type":1,"target":"sessionApproved","arguments":[{"id":"s2"}]})");
}

// What a connection receives when its sign-in ends or its access token lapses: the client may
// reconnect, and comes back with the token it holds then.
const json sign_in_ended{
    {"type", 7}, {"error", "The sign-in of this connection has ended."}, {"allowReconnect", true}};
const json token_lapsed{{"type", 7},
                        {"error", "The access token of this connection has expired."},
                        {"allowReconnect", true}};

// Whether `hub` still delivers the event just sent to its user, or was closed with `close`
// before it. A closed connection drops the event, so one that stayed open fails at once rather
// than after the wait for a record.
void expect_open(HubClient& hub) { EXPECT_EQ(hub.receive_json().at("target"), "sessionApproved"); }
void expect_closed(HubClient& hub, const json& close) {
  const auto received = hub.receive_json();
  EXPECT_EQ(received, close);
  // Only a closing connection ends next; an open one would keep the test waiting.
  if (received == close) {
    EXPECT_EQ(hub.receive(), std::nullopt);
  }
}

TEST_F(SessionHubTest, ClosesTheConnectionsOfASignInThatEndsAndNoOthers) {
  constexpr std::string_view password = "correct horse 1";
  const auto post = [this](std::string_view target, const json& body, std::string_view token = {}) {
    const auto response = service_.call(verb::post, target, body, token);
    EXPECT_LT(static_cast<unsigned>(response.result()), 500U) << response.body();
  };
  struct Case {
    std::string name;
    // Ends sign-ins of the account at `email`, signed in `here` and `there`.
    std::function<void(const std::string& email, const SignedIn& here)> end;
    bool here_closes;
    bool there_closes;
  };
  const Case cases[] = {
      {"SignOut",
       [&](const std::string&, const SignedIn& here) {
         post("/api/v1/auth/logout", json{{"refreshToken", here.refresh_token}});
       },
       true, false},
      {"ReusedRefreshToken",
       [&](const std::string&, const SignedIn& here) {
         // The second exchange of one token revokes its whole sign-in.
         post("/api/v1/auth/refresh", json{{"refreshToken", here.refresh_token}});
         post("/api/v1/auth/refresh", json{{"refreshToken", here.refresh_token}});
       },
       true, false},
      {"PasswordChange",
       [&](const std::string&, const SignedIn& here) {
         post("/api/v1/users/me/password",
              json{{"currentPassword", password}, {"newPassword", "battery staple 2"}},
              here.access_token);
       },
       false, true},
      {"PasswordReset",
       [&](const std::string& email, const SignedIn&) {
         post("/api/v1/auth/forgot-password", json{{"email", email}});
         post("/api/v1/auth/reset-password",
              json{{"token", TestService::token_of(service_.last_link_to(email))},
                   {"newPassword", "battery staple 2"}});
       },
       true, true},
  };
  int accounts = 0;
  for (const auto& [name, end, here_closes, there_closes] : cases) {
    SCOPED_TRACE(name);
    // An account of its own for each case, since some change its password.
    const auto email = "asha" + std::to_string(++accounts) + "@example.org";
    const auto here = service_.account(email, password);
    const auto there = service_.sign_in(email, password);
    const auto bystander = service_.guest();
    // Two connections of one sign-in, as the application and its shell may hold.
    auto here_hub = connect(here);
    auto here_hub_too = connect(here);
    auto there_hub = connect(there);
    auto bystander_hub = connect(bystander);
    const auto negotiated_here = negotiated_token(here);

    end(email, here);
    for (const auto& user : {here, bystander}) {
      service_.server().events().send_to_user(user.user_id, "sessionApproved", json{{"id", "s"}});
    }
    for (auto* hub : {here_hub.get(), here_hub_too.get()}) {
      here_closes ? expect_closed(*hub, sign_in_ended) : expect_open(*hub);
    }
    there_closes ? expect_closed(*there_hub, sign_in_ended) : expect_open(*there_hub);
    expect_open(*bystander_hub);

    // Nor does an ended sign-in come back with the access token it still holds: neither a new
    // negotiation nor the WebSocket of one made before the end is admitted.
    const auto admitted = [](bool ended) { return ended ? status::unauthorized : status::ok; };
    EXPECT_EQ(negotiate(here.access_token).result(), admitted(here_closes));
    EXPECT_EQ(negotiate(there.access_token).result(), admitted(there_closes));
    EXPECT_EQ(
        client()
            ->open("/hubs/session?id=" + negotiated_here + "&access_token=" + here.access_token)
            .result(),
        here_closes ? status::unauthorized : status::switching_protocols);
  }
}

TEST_F(SessionHubTest, ClosesAConnectionAtTheFirstUpkeepAfterItsAccessTokenLapses) {
  const auto guest = service_.guest();
  auto hub = connect(guest);
  // The same sign-in with a newer token, which lapses five minutes later.
  service_.clock().advance(5min);
  const auto refreshed = json_of(service_.call(verb::post, "/api/v1/auth/refresh",
                                               json{{"refreshToken", guest.refresh_token}}));
  auto fresh_hub =
      connect(SignedIn{refreshed.at("accessToken"), refreshed.at("refreshToken"), guest.user_id});
  const auto upkeep_and_event = [this, &guest] {
    service_.server().run_upkeep();
    service_.server().events().send_to_user(guest.user_id, "sessionApproved", json{{"id", "s"}});
  };

  // The first token is refused from its fifteenth minute on.
  service_.clock().advance(10min - 1s);
  upkeep_and_event();
  expect_open(*hub);
  expect_open(*fresh_hub);
  service_.clock().advance(1s);
  upkeep_and_event();
  expect_closed(*hub, token_lapsed);
  expect_open(*fresh_hub);
}

TEST_F(SessionHubTest, ClosesAConnectionWhoseSignInEndsBeforeItsHandshake) {
  struct Case {
    std::string name;
    std::function<void(const SignedIn&)> end;
    json close;
  };
  const Case cases[] = {
      {"SignOut",
       [this](const SignedIn& user) {
         EXPECT_EQ(service_
                       .call(verb::post, "/api/v1/auth/logout",
                             json{{"refreshToken", user.refresh_token}})
                       .result(),
                   status::no_content);
       },
       sign_in_ended},
      {"TokenLapse", [this](const SignedIn&) { service_.clock().advance(15min); }, token_lapsed},
  };
  for (const auto& [name, end, close] : cases) {
    SCOPED_TRACE(name);
    const auto guest = service_.guest();
    auto hub = client();
    EXPECT_EQ(hub->open("/hubs/session?id=" + negotiated_token(guest) +
                        "&access_token=" + guest.access_token)
                  .result(),
              status::switching_protocols);
    end(guest);
    // An invocation in the same message would be answered by a connection left open.
    hub->send(record(R"({"protocol":"json","version":1})") +
              record(R"({"type":1,"invocationId":"0","target":"NoSuchMethod","arguments":[]})"));
    EXPECT_EQ(hub->receive(), "{}");
    expect_closed(*hub, close);
  }
}

// A service with one of its hub durations shortened.
class SessionHubTimingTest : public SessionHubTest {
 protected:
  // The pointer to member selects which duration to replace, so one constructor serves all three
  // classes below. The change is made through the settings hook and therefore takes effect before
  // the service starts.
  explicit SessionHubTimingTest(std::chrono::milliseconds hub::HubTimeouts::*duration,
                                std::chrono::milliseconds value)
      : SessionHubTest([duration, value](Settings& settings) { settings.hub.*duration = value; }) {}
};

// TEST_F constructs its fixture without arguments, so each shortened duration needs a class of its
// own.
class SessionHubKeepAliveTest : public SessionHubTimingTest {
 protected:
  SessionHubKeepAliveTest() : SessionHubTimingTest(&hub::HubTimeouts::keep_alive, 50ms) {}
};

TEST_F(SessionHubKeepAliveTest, PingsAConnectionToWhichNothingWasSent) {
  const auto guest = service_.guest();
  auto hub = connect(guest);
  const json ping{{"type", 6}};
  // The test never moves the manual clock, so the wait passes in real time, which is why the
  // interval is only 50 ms.
  EXPECT_EQ(hub->receive_json(), ping);
  // A second ping shows that the timer starts again after the first.
  EXPECT_EQ(hub->receive_json(), ping);
}

class SessionHubClientTimeoutTest : public SessionHubTimingTest {
 protected:
  SessionHubClientTimeoutTest() : SessionHubTimingTest(&hub::HubTimeouts::client, 200ms) {}
};

TEST_F(SessionHubClientTimeoutTest, ClosesAConnectionFromWhichNothingArrives) {
  const auto guest = service_.guest();
  auto hub = connect(guest);
  // Unlike the close after a malformed record, this one allows the client to reconnect, since
  // silence may only mean that the network failed.
  EXPECT_EQ(hub->receive_json(), (json{{"type", 7},
                                       {"error", "No message arrived from the client in time."},
                                       {"allowReconnect", true}}));
  EXPECT_EQ(hub->receive(), std::nullopt);
}

class SessionHubHandshakeTimeoutTest : public SessionHubTimingTest {
 protected:
  SessionHubHandshakeTimeoutTest() : SessionHubTimingTest(&hub::HubTimeouts::handshake, 100ms) {}
};

TEST_F(SessionHubHandshakeTimeoutTest, ClosesAConnectionWithoutHandshake) {
  const auto guest = service_.guest();
  // Opened by hand, because connect() would shake hands and so never run into this time-out.
  auto hub = client();
  EXPECT_EQ(hub->open("/hubs/session?id=" + negotiated_token(guest) +
                      "&access_token=" + guest.access_token)
                .result(),
            status::switching_protocols);
  // The error comes in the form of a handshake answer, without a "type", as the client is not yet
  // reading hub messages. The connection then ends without a close record.
  EXPECT_EQ(hub->receive(), R"({"error":"Handshake was canceled."})");
  EXPECT_EQ(hub->receive(), std::nullopt);
}

}  // namespace
}  // namespace corvane::service
