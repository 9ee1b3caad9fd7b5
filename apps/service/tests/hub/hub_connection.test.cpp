// One hub connection over a real loopback WebSocket, with hub methods that answer by name: the
// handshake, the answers to invocations, the refusal of malformed records and the cut-off of a
// client that reads nothing.
#include "hub/hub_connection.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "http/heavy_work.hpp"
#include "http/listener.hpp"
#include "http/request_handler.hpp"
#include "hub/connection_registry.hpp"
#include "hub_client.hpp"
#include "manual_clock.hpp"

namespace corvane::service::hub {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test_support::HubClient;
using test_support::shake_hands;

constexpr std::string_view user = "user-1";
// The expiry of the rig's access tokens, whose sign-in never ends either.
constexpr std::int64_t never_lapses = std::numeric_limits<std::int64_t>::max();

// The defaulted comparison covers all three fields, so a test can check the user, the method name
// and the arguments of a call with one EXPECT_EQ.
struct Call {
  std::string user_id;
  std::string target;
  json arguments;

  friend bool operator==(const Call&, const Call&) = default;
};

// Answers by the method's name and remembers every call.
class FakeHubMethods final : public HubMethods {
 public:
  // The call is recorded before the answer is chosen, so calls that fail, throw or name an unknown
  // method are counted as well. The rig's io_context runs on its own thread while a test reads
  // calls() from another, hence the mutex.
  std::expected<json, std::string> invoke(const std::string& user_id, std::string_view target,
                                          const json& arguments) override {
    {
      const std::scoped_lock lock(mutex_);
      calls_.push_back(Call{user_id, std::string(target), arguments});
    }
    if (target == "Echo") {
      return arguments;
    }
    if (target == "Nothing") {
      // The null converts to a JSON null, which is a success without a value. The completion
      // expected for it has neither a "result" nor an "error" member.
      return nullptr;
    }
    if (target == "Fail") {
      // This text is expected to reach the client word for word, unlike that of the exception
      // below.
      return std::unexpected("It failed.");
    }
    if (target == "Throw") {
      // The message of the exception must stay on the server: the expected completion names the
      // method but not "the store is gone".
      throw std::runtime_error("the store is gone");
    }
    return std::unexpected("Unknown hub method '" + std::string(target) + "'");
  }

  // Returns a copy made under the lock, so a test can go through it while further calls are being
  // recorded.
  std::vector<Call> calls() const {
    const std::scoped_lock lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

constexpr HubTimeouts usual_timeouts{.handshake = 15s, .keep_alive = 15s, .client = 30s};
constexpr std::size_t most_connections = 100;

// The service's listener and request handler on a loopback port of their own, serving hub
// connections at /hub, each negotiated for `user` as it is opened.
class HubRig {
 public:
  explicit HubRig(HubTimeouts timeouts = usual_timeouts)
      : clock_(domain::TimePoint{}),
        registry_(clock_),
        timeouts_(timeouts),
        listener_(std::make_shared<http::Listener>(
            io_context_,
            boost::asio::ip::tcp::endpoint{boost::asio::ip::make_address_v4("127.0.0.1"), 0})) {
    http::UpgradeHandlers upgrades;
    upgrades.emplace("/hub", [this](const http::Request&) -> http::UpgradeAnswer {
      auto claim = registry_.claim(
          registry_.negotiate(std::string(user)).connection_token,
          security::AccessClaims{
              .user_id = std::string(user), .family = "family-1", .expires_at = never_lapses});
      return http::ConnectionTaker(
          [this, claim = std::move(claim.value())](beast::tcp_stream stream, http::Request request,
                                                   http::ConnectionPlace place) mutable {
            std::make_shared<HubConnection>(std::move(stream), std::move(claim), methods_,
                                            timeouts_, std::move(place))
                ->run(request);
          });
    });
    listener_->run(std::make_shared<const http::SessionContext>(http::SessionContext{
                       .handler = std::make_shared<const http::RequestHandler>(
                           http::Router{}, std::vector<std::string>{}, http::CorsPolicy({}),
                           std::nullopt, std::move(upgrades)),
                       .heavy_work = heavy_work_}),
                   most_connections);
    thread_ = std::jthread([this] { io_context_.run(); });
  }

  // The thread's function takes no stop token, so joining alone could wait forever for run() to
  // return; stop() makes it return. After the join no handler can touch the members that are
  // destroyed next.
  ~HubRig() {
    io_context_.stop();
    thread_.join();
  }

  HubRig(const HubRig&) = delete;
  HubRig& operator=(const HubRig&) = delete;

  // A client whose WebSocket is open, before the handshake.
  std::unique_ptr<HubClient> open(std::optional<int> receive_buffer_bytes = std::nullopt) {
    auto client = std::make_unique<HubClient>(listener_->local_endpoint(), receive_buffer_bytes);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_EQ(client->open("/hub").result(), beast::http::status::switching_protocols);
    return client;
  }

  ConnectionRegistry& registry() { return registry_; }
  const FakeHubMethods& methods() const { return methods_; }

 private:
  test_support::ManualClock clock_;
  ConnectionRegistry registry_;
  FakeHubMethods methods_;
  HubTimeouts timeouts_;
  boost::asio::io_context io_context_;
  // The rig routes no heavy requests.
  http::HeavyWork heavy_work_{1, 0};
  std::shared_ptr<http::Listener> listener_;
  std::jthread thread_;
};

// Adds the separator that ends a record. The expected answers are written without it, in the form
// in which the client's receive() is compared.
std::string record(std::string_view text) { return std::string(text) + record_separator; }

TEST(HubConnection, AnswersEveryInvocationWithAnIdOnceAndNoOtherRecord) {
  struct Case {
    std::string record;
    // The completion it is answered with; empty for none.
    std::string answer;
  };
  // Invocations "0" to "4" cover each branch of the fake methods. The two without an id run but
  // get no completion, the other message types are passed over, and the two streaming requests are
  // refused before they reach a method.
  const Case cases[] = {
      {R"({"type":1,"invocationId":"0","target":"Echo","arguments":[1,"two"]})",
       R"({"type":3,"invocationId":"0","result":[1,"two"]})"},
      {R"({"type":1,"invocationId":"1","target":"Nothing","arguments":[]})",
       R"({"type":3,"invocationId":"1"})"},
      {R"({"type":1,"invocationId":"2","target":"Fail","arguments":[]})",
       R"({"type":3,"invocationId":"2","error":"It failed."})"},
      {R"({"type":1,"invocationId":"3","target":"Throw","arguments":[]})",
       R"({"type":3,"invocationId":"3","error":"An unexpected error occurred invoking 'Throw' on the server."})"},
      {R"({"type":1,"invocationId":"4","target":"Nope","arguments":[]})",
       R"({"type":3,"invocationId":"4","error":"Unknown hub method 'Nope'"})"},
      {R"({"type":1,"target":"Echo","arguments":["without an id"]})", ""},
      {R"({"type":1,"target":"Fail","arguments":[]})", ""},
      {R"({"type":6})", ""},
      {R"({"type":3,"invocationId":"9","result":1})", ""},
      {R"({"type":2,"invocationId":"9","item":1})", ""},
      {R"({"type":5,"invocationId":"9"})", ""},
      {R"({"type":8,"sequenceId":1})", ""},
      {R"({"type":4,"invocationId":"5","target":"Echo","arguments":[]})",
       R"({"type":3,"invocationId":"5","error":"This hub offers no streaming methods."})"},
      {R"({"type":1,"invocationId":"6","target":"Echo","arguments":[],"streamIds":["7"]})",
       R"({"type":3,"invocationId":"6","error":"This hub offers no streaming methods."})"},
  };
  HubRig rig;
  auto client = rig.open();
  shake_hands(*client);
  // All in one message, as the client joins what it has queued.
  std::string message;
  for (const auto& each : cases) {
    message += record(each.record);
  }
  client->send(message);
  for (const auto& [sent, answer] : cases) {
    if (!answer.empty()) {
      SCOPED_TRACE(sent);
      EXPECT_EQ(client->receive(), answer);
    }
  }
  // Had anything else been answered, it would arrive before this.
  client->send(record(R"({"type":1,"invocationId":"10","target":"Nothing","arguments":[]})"));
  EXPECT_EQ(client->receive(), R"({"type":3,"invocationId":"10"})");

  const auto calls = rig.methods().calls();
  // Seven records of the table reach the methods, five with an id and two without, and the closing
  // "Nothing" is the eighth. The streaming requests do not count.
  ASSERT_EQ(calls.size(), 8U);
  EXPECT_EQ(calls[0], (Call{std::string(user), "Echo", json::array({1, "two"})}));
  EXPECT_EQ(calls[5], (Call{std::string(user), "Echo", json::array({"without an id"})}));
  EXPECT_EQ(calls[7].target, "Nothing");
}

TEST(HubConnection, AnswersTheHandshakeInTheSameMessageAsWhatFollowsIt) {
  HubRig rig;
  auto client = rig.open();
  // The invocation is already there when the handshake is read, so the rest of the message must be
  // kept and handled after it. Version 2 is accepted here, while the next test has version 3
  // refused.
  client->send(record(R"({"protocol":"json","version":2})") +
               record(R"({"type":1,"invocationId":"0","target":"Nothing","arguments":[]})"));
  EXPECT_EQ(client->receive(), "{}");
  EXPECT_EQ(client->receive(), R"({"type":3,"invocationId":"0"})");
}

TEST(HubConnection, RefusesABadHandshakeAndCloses) {
  struct Case {
    std::string message;
    std::string answer;
  };
  const Case cases[] = {
      {record(R"({"protocol":"messagepack","version":1})"),
       R"({"error":"The protocol 'messagepack' is not supported."})"},
      {record(R"({"protocol":"json","version":3})"),
       R"({"error":"The server does not support version 3 of the 'json' protocol."})"},
      {record("hello"), R"({"error":"The record is not valid JSON."})"},
  };
  HubRig rig;
  // Each refusal ends its connection, so every case opens a new one. The empty optional from
  // receive() stands for the closed connection.
  for (const auto& [message, answer] : cases) {
    SCOPED_TRACE(message);
    auto client = rig.open();
    client->send(message);
    EXPECT_EQ(client->receive(), answer);
    EXPECT_EQ(client->receive(), std::nullopt);
  }
}

TEST(HubConnection, ClosesWithAnErrorOnAMalformedRecordAndIgnoresWhatFollows) {
  struct Case {
    std::vector<std::string> messages;
    std::string close;
  };
  // Half of the longest record allowed. In the last case the two messages join into one record of
  // 1 + 131072 + 131072 + 1 = 262146 bytes, two more than the limit of 262144, although each
  // message alone stays well below it. The length must therefore be counted across messages.
  const std::string quarter_megabyte(128 * 1024, ' ');
  const Case cases[] = {
      {{record("[1]") + record(R"({"type":1,"invocationId":"0","target":"Echo","arguments":[]})")},
       R"({"type":7,"error":"Connection closed with an error. The record is not a JSON object."})"},
      {{record(R"({"type":1,"target":"","arguments":[]})")},
       R"({"type":7,"error":"Connection closed with an error. The property 'target' must not be empty."})"},
      {{"{" + quarter_megabyte, quarter_megabyte + "}" + std::string(1, record_separator)},
       R"({"type":7,"error":"Connection closed with an error. A record is longer than 262144 bytes."})"},
  };
  HubRig rig;
  for (const auto& [messages, close] : cases) {
    SCOPED_TRACE(close);
    auto client = rig.open();
    shake_hands(*client);
    for (const auto& message : messages) {
      client->send(message);
    }
    EXPECT_EQ(client->receive(), close);
    EXPECT_EQ(client->receive(), std::nullopt);
  }
  // The valid invocation behind "[1]" in the first case must not have run, although it came in the
  // same message.
  EXPECT_TRUE(rig.methods().calls().empty());
}

TEST(HubConnection, EndsQuietlyWhenTheClientSendsClose) {
  HubRig rig;
  auto client = rig.open();
  shake_hands(*client);
  client->send(record(R"({"type":7})"));
  // The first thing the client sees is the end of the connection, with no close record sent back.
  EXPECT_EQ(client->receive(), std::nullopt);
}

TEST(HubConnection, CutsOffAClientThatReadsNothingWhileEventsPileUp) {
  HubRig rig;
  // A small receive buffer, so that the service's writes stall soon.
  auto client = rig.open(64 * 1024);
  shake_hands(*client);
  // The connection delivers while its client reads, so what follows is a cut-off, not a
  // connection that never delivered anything.
  rig.registry().send_to_user(std::string(user), "first", json("x"));
  const auto first = client->receive();
  // Fatal, because the next line dereferences the value.
  ASSERT_TRUE(first);
  EXPECT_NE(first->find(R"("target":"first")"), std::string::npos) << *first;
  // Far more than the socket buffers of both ends and the connection's own queue can hold.
  constexpr int events = 512;
  const json bulk(std::string(64 * 1024, 'x'));
  // The sending and the reading are done by the same thread, so send_to_user must not wait for the
  // client, or this loop would never end. 512 events of 64 KiB come to 32 MiB.
  for (int sent = 0; sent < events; ++sent) {
    rig.registry().send_to_user(std::string(user), "bulk", bulk);
  }
  // Read until the service closes the connection; one that never closed would make the read
  // give up after 10 s and fail the test.
  int received = 0;
  while (client->receive()) {
    ++received;
  }
  // Events written before the cut-off may still arrive, so the exact number is open; it only has
  // to fall short of all 512.
  EXPECT_LT(received, events);
}

}  // namespace
}  // namespace corvane::service::hub
