// The requests that hash passwords are answered on threads of their own, so that however many
// arrive, every other request is answered on the network threads without waiting behind them.
#include "http/heavy_work.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "test_service.hpp"

namespace corvane::service {
namespace {

using namespace std::chrono_literals;
using boost::beast::http::status;
using boost::beast::http::verb;
using test_support::Client;
using test_support::expect_problem;
using test_support::TestService;

// Keeps every thread of the heavy work busy until it goes, so that what is handed over to them
// waits where a test can see it.
class BusyHeavyWork {
 public:
  explicit BusyHeavyWork(http::HeavyWork& work) : work_(work), release_(promise_.get_future()) {
    for (unsigned thread = 0; thread < work.threads(); ++thread) {
      EXPECT_TRUE(work.offer([release = release_] { release.wait(); }));
    }
    EXPECT_TRUE(waits_for(0));
  }
  ~BusyHeavyWork() { promise_.set_value(); }

  BusyHeavyWork(const BusyHeavyWork&) = delete;
  BusyHeavyWork& operator=(const BusyHeavyWork&) = delete;

  // Waits until `count` jobs wait for a thread.
  bool waits_for(std::size_t count) const {
    for (int attempt = 0; attempt < 500; ++attempt) {
      if (work_.waiting() == count) {
        return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

 private:
  http::HeavyWork& work_;
  std::promise<void> promise_;
  std::shared_future<void> release_;
};

// Sends a request with a JSON body on a connection of its own, without waiting for the answer.
std::unique_ptr<Client> send(TestService& service, std::string_view target) {
  const std::string body = R"({"email":"asha@example.org","password":"correct horse 1"})";
  auto client = std::make_unique<Client>(service.server().local_endpoint());
  client->send_raw("POST " + std::string(target) +
                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                   "Content-Length: " +
                   std::to_string(body.size()) + "\r\n\r\n" + body);
  return client;
}

TEST(HeavyWork, TheRoutesThatHashPasswordsWaitForItsThreadsWhileOthersAreAnswered) {
  TestService service;
  const std::vector<std::string_view> hashing = {
      "/api/v1/auth/register",        "/api/v1/auth/login",        "/api/v1/auth/reset-password",
      "/api/v1/users/me/upgrade",     "/api/v1/users/me/password", "/api/v1/users/me/mfa/enable",
      "/api/v1/users/me/mfa/disable",
  };
  std::vector<std::unique_ptr<Client>> waiting;
  {
    const BusyHeavyWork busy(service.server().heavy_work());
    for (const auto target : hashing) {
      waiting.push_back(send(service, target));
    }
    ASSERT_TRUE(busy.waits_for(hashing.size()));
    EXPECT_EQ(service.call(verb::get, "/api/v1/health").result(), status::ok);
    EXPECT_EQ(service.call(verb::post, "/api/v1/auth/guest").result(), status::ok);
  }
  for (std::size_t index = 0; index < hashing.size(); ++index) {
    SCOPED_TRACE(hashing[index]);
    // Answered once the threads are free, whatever the answer.
    EXPECT_NE(waiting[index]->receive().result(), status::service_unavailable);
  }
}

TEST(HeavyWork, BeyondTheMostWaitingARequestIsToldToComeBack) {
  TestService service;
  auto& work = service.server().heavy_work();
  std::vector<std::unique_ptr<Client>> waiting;
  {
    const BusyHeavyWork busy(work);
    for (std::size_t index = 0; index < work.most_waiting(); ++index) {
      waiting.push_back(send(service, "/api/v1/auth/login"));
    }
    ASSERT_TRUE(busy.waits_for(work.most_waiting()));
    const auto refused = send(service, "/api/v1/auth/login")->receive();
    expect_problem(refused, status::service_unavailable, "service_busy");
    EXPECT_EQ(refused[boost::beast::http::field::retry_after], "1");
  }
  for (const auto& client : waiting) {
    EXPECT_NE(client->receive().result(), status::service_unavailable);
  }
}

}  // namespace
}  // namespace corvane::service
