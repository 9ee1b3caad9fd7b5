#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "backplane/redis_url.hpp"
#include "domain/event_sink.hpp"

namespace corvane::service::backplane {

struct BackplaneSettings {
  // redis://[[user]:password@]host[:port][/db]
  std::string url;
  // Read from a file, so that it stays off the command line; wins over one in the URL.
  std::optional<std::string> password{};
};

// Makes the calls of the service reach the hub connections of every instance of it, where
// each holds only those that reached it. A call goes to this instance's own connections at
// once, and as a record on a Redis publish/subscribe channel to the other instances, which make
// the same call on theirs; an instance ignores its own records, so that each connection hears
// each call once. Callers never wait for Redis: a thread publishes what they queue, and another
// hears the other instances.
//
// While Redis is away both threads connect again and again, waiting longer each time, and the
// records wait for the publisher, the oldest dropped beyond a bound: a client that misses an
// event reads again. What other instances publish meanwhile is lost, as publish/subscribe keeps
// nothing for absent subscribers.
class RedisBackplane final : public domain::EventSink {
 public:
  // Connects and subscribes, or throws std::runtime_error with a text that never holds the
  // password: for a bad URL, an unreachable Redis or a refused password. Never throws after.
  RedisBackplane(const BackplaneSettings& settings, domain::EventSink& local);
  // Stops both threads at once, even when they are waiting for Redis.
  ~RedisBackplane() override;

  RedisBackplane(const RedisBackplane&) = delete;
  RedisBackplane& operator=(const RedisBackplane&) = delete;

  void send_to_user(const std::string& user_id, std::string_view name,
                    const nlohmann::json& argument) override;
  void end_sign_in(std::string_view family) override;
  void end_sign_ins_of_user(std::string_view user_id) override;
  void end_other_sign_ins(std::string_view user_id, std::string_view kept_family) override;

 private:
  enum class Role { publisher, subscriber };
  class Connection;

  void publish(nlohmann::json record);
  // Serves with `connection`, and with a new one each time it fails, until the backplane stops.
  void keep_serving(Role role, Connection connection);
  std::optional<Connection> reconnect(Role role);
  std::string publish_queued(Connection& connection);
  std::string deliver_heard(Connection& connection);
  // Lets the stop cut the thread's connection; false once the backplane stops.
  bool watch(int& socket, int descriptor);
  bool unwatch(int& socket);

  RedisAddress address_;
  domain::EventSink& local_;
  // Names this instance in its records.
  std::string origin_;

  std::mutex mutex_;
  // Wakes the publisher for records, and both threads for the stop.
  std::condition_variable wake_;
  std::deque<std::string> queue_;
  bool stopping_ = false;
  // The sockets the threads use now, or -1; the stop shuts them down to end a blocked read.
  int publisher_socket_ = -1;
  int subscriber_socket_ = -1;

  std::thread publisher_;
  std::thread subscriber_;
};

}  // namespace corvane::service::backplane
