// The connections of the running service: how many it holds open, how long a client may take
// over a request, and what it does when the process runs out of file descriptors.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hub_client.hpp"
#include "server/open_files.hpp"
#include "service_process.hpp"
#include "test_service.hpp"

namespace corvane::service {
namespace {

using namespace std::chrono_literals;
using boost::beast::http::field;
using boost::beast::http::status;
using boost::beast::http::verb;
using test_support::Client;
using test_support::ClientResponse;
using test_support::expect_problem;
using test_support::HubClient;
using test_support::json_of;
using test_support::ServiceProcess;
using test_support::TestService;

// Bounds the waits for something the service does soon but not at once; no test counts on it
// taking any time in particular.
constexpr int most_attempts = 500;
constexpr auto between_attempts = 20ms;

// Asks for the health record on new connections until one is answered 200.
bool answers_health_again(const boost::asio::ip::tcp::endpoint& endpoint) {
  for (int attempt = 0; attempt < most_attempts; ++attempt) {
    if (Client{endpoint}.request(verb::get, "/api/v1/health").result() == status::ok) {
      return true;
    }
    std::this_thread::sleep_for(between_attempts);
  }
  return false;
}

// Waits until `text` appears in what the process wrote to standard error.
bool says(const ServiceProcess& process, std::string_view text) {
  for (int attempt = 0; attempt < most_attempts; ++attempt) {
    if (process.error_output().find(text) != std::string::npos) {
      return true;
    }
    std::this_thread::sleep_for(between_attempts);
  }
  return false;
}

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

void expect_busy(const ClientResponse& response) {
  expect_problem(response, status::service_unavailable, "service_busy");
  EXPECT_EQ(response[field::retry_after], "1");
}

// Connections that send nothing, each holding no more than its socket in this process.
class IdleConnections {
 public:
  IdleConnections(const boost::asio::ip::tcp::endpoint& endpoint, std::size_t count) {
    for (std::size_t index = 0; index < count; ++index) {
      sockets_.emplace_back(io_context_).connect(endpoint);
    }
  }

 private:
  boost::asio::io_context io_context_;
  std::vector<boost::asio::ip::tcp::socket> sockets_;
};

TEST(ConnectionCap, KeepsRoomBesideTheConnectionsForTheServicesOwnFiles) {
  struct Case {
    std::size_t wanted;
    std::uint64_t open_files;
    std::size_t cap;
  };
  const Case cases[] = {
      {16384, 1'048'576, 16384}, {16384, 20000, 16384}, {20000, 20000, 19744},
      {16384, 1024, 768},        {100, 1024, 100},      {16384, 300, 150},
  };
  for (const auto& [wanted, open_files, cap] : cases) {
    SCOPED_TRACE(std::to_string(wanted) + " wanted, " + std::to_string(open_files) + " files");
    EXPECT_EQ(connection_cap(wanted, open_files), cap);
  }
}

TEST(ServiceConnections, BeyondTheMostOpenAreToldTheServiceIsBusyUntilOneCloses) {
  TestService service([](Settings& settings) { settings.max_connections = 2; });
  const auto endpoint = service.server().local_endpoint();
  // One place is held by a keep-alive connection, the other by a hub WebSocket.
  Client kept{endpoint};
  const auto access_token =
      json_of(kept.request(verb::post, "/api/v1/auth/guest")).at("accessToken").get<std::string>();
  const auto negotiated =
      kept.request(verb::post, "/hubs/session/negotiate?negotiateVersion=1", std::nullopt,
                   {{field::authorization, "Bearer " + access_token}});
  auto hub = std::make_unique<HubClient>(endpoint);
  ASSERT_EQ(
      hub->open("/hubs/session?id=" + json_of(negotiated).at("connectionToken").get<std::string>() +
                "&access_token=" + access_token)
          .result(),
      status::switching_protocols);
  test_support::shake_hands(*hub);

  Client third{endpoint};
  expect_busy(third.request(verb::get, "/api/v1/health"));
  EXPECT_TRUE(third.closed_by_server());
  EXPECT_EQ(kept.request(verb::get, "/api/v1/health").result(), status::ok);

  hub.reset();
  EXPECT_TRUE(answers_health_again(endpoint));
}

// A service whose clients get little time for a request's body.
class BodyTimeoutTest : public ::testing::Test {
 protected:
  explicit BodyTimeoutTest(http::ConnectionTimeouts timeouts)
      : service_([timeouts](Settings& settings) { settings.http_timeouts = timeouts; }) {}

  Client connect() { return Client{service_.server().local_endpoint()}; }

  // Announces a body of `length` bytes to an endpoint that takes it before sign-in.
  static std::string head(std::size_t length) {
    return "POST /api/v1/auth/logout HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: application/json\r\nContent-Length: " +
           std::to_string(length) + "\r\n\r\n";
  }

  TestService service_;
};

class BodySilenceTest : public BodyTimeoutTest {
 protected:
  BodySilenceTest() : BodyTimeoutTest({.header = 100ms, .body_silence = 2s}) {}
};

TEST_F(BodySilenceTest, ABodyThatKeepsArrivingIsReadHoweverLongItTakes) {
  const std::string body = R"({"refreshToken":"not a token at all, sent bit by bit"})";
  auto client = connect();
  client.send_raw(head(body.size()));
  // Each part comes well within the silence allowed; all of them take longer than a header may.
  for (std::size_t at = 0; at < body.size(); at += 5) {
    std::this_thread::sleep_for(15ms);
    client.send_raw(body.substr(at, 5));
  }
  EXPECT_EQ(client.receive().result(), status::no_content);
}

class StalledBodyTest : public BodyTimeoutTest {
 protected:
  StalledBodyTest() : BodyTimeoutTest({.body_silence = 100ms}) {}
};

TEST_F(StalledBodyTest, ABodyThatStopsArrivingEndsTheConnection) {
  auto client = connect();
  client.send_raw(head(100) + R"({"refreshToken":")");
  EXPECT_TRUE(client.closed_by_server());
}

class TricklingBodyTest : public BodyTimeoutTest {
 protected:
  // A body of 10,000 bytes may take 300 ms beyond the 100 ms it gets at 100,000 bytes a second.
  TricklingBodyTest()
      : BodyTimeoutTest({.body_silence = 300ms, .slowest_body_bytes_per_second = 100'000}) {}
};

TEST_F(TricklingBodyTest, ABodyThatComesTooSlowlyOnTheWholeEndsTheConnection) {
  auto client = connect();
  client.send_raw(head(10'000));
  // Ten bytes every 20 ms, never silent for long, would take 20 s.
  bool closed = false;
  for (int part = 0; part < 1000 && !closed; ++part) {
    try {
      client.send_raw(std::string(10, ' '));
      std::this_thread::sleep_for(between_attempts);
    } catch (const boost::system::system_error&) {
      closed = true;
    }
  }
  EXPECT_TRUE(closed || client.closed_by_server());
}

TEST(ServiceProcessOpenFiles, AtALowLimitItStillAnswersBeyondTheConnectionsItHolds) {
  // At 300 open files the service holds 150 connections; 400 would take more descriptors than
  // the process has.
  const ServiceProcess service({}, 300);
  EXPECT_NE(service.error_output().find("allows at most 150 connections"), std::string::npos)
      << service.error_output();
  const IdleConnections idle(service.endpoint(), 400);
  expect_busy(Client{service.endpoint()}.request(verb::get, "/api/v1/health"));
  EXPECT_EQ(service.error_output().find("accepting a connection failed"), std::string::npos)
      << service.error_output();
}

TEST(ServiceProcessOpenFiles, OutOfFileDescriptorsItWaitsToAcceptAgainAndSaysSoOnce) {
  const ServiceProcess service;
  {
    // Every descriptor it may have is taken, so accepting fails until the limit rises again.
    const auto usual_limit = service.limit_open_files(service.open_descriptors());
    const IdleConnections waiting(service.endpoint(), 10);
    ASSERT_TRUE(says(service, "accepting a connection failed")) << service.error_output();
    // Time for many more tries, which a process that tried again at once would each report.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(occurrences(service.error_output(), "accepting a connection failed"), 1U);
    service.limit_open_files(usual_limit);
    ASSERT_TRUE(says(service, "accepting connections works again")) << service.error_output();
  }
  EXPECT_TRUE(answers_health_again(service.endpoint()));
  const auto output = service.error_output();
  EXPECT_EQ(occurrences(output, "accepting"), 2U) << output;
}

}  // namespace
}  // namespace corvane::service
