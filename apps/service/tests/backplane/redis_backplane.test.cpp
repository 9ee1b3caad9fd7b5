// The backplane between two instances of the service over a real redis-server of the test's own:
// each call reaching both instances once, in order, again after Redis restarts, and what the
// channel carries that is no record; its start against a Redis that is away or refuses; and the
// Redis URLs it reads.
#include "backplane/redis_backplane.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "testing/temporary_folder.hpp"

namespace corvane::service::backplane {
namespace {

using namespace std::chrono_literals;
using corvane::test_support::TemporaryFolder;
namespace fs = std::filesystem;

// Generous: each wait ends as soon as what it waits for has happened.
constexpr std::chrono::seconds deadline{10};

std::string read_file(const fs::path& file) {
  std::ifstream stream(file);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

std::uint16_t free_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

std::string random_password() {
  static constexpr std::string_view characters = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, characters.size() - 1);
  std::string password(24, '\0');
  std::ranges::generate(password, [&] { return characters[pick(random)]; });
  return password;
}

// Found before any fork, as the child of a process with threads may only exec.
fs::path program_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path == nullptr ? "" : path;
  while (!folders.empty()) {
    const auto colon = folders.find(':');
    const auto program = fs::path(folders.substr(0, colon)) / name;
    if (::access(program.c_str(), X_OK) == 0) {
      return program;
    }
    folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
  }
  throw std::runtime_error(std::string(name) + " is not on the PATH");
}

// A redis-server of the test's own on a free loopback port, keeping nothing on disk, with a
// random password that only its configuration file holds, readable by this user alone.
class RedisServer {
 public:
  RedisServer() : port_(free_port()), password_(random_password()) {
    config_ = folder_.write_file("redis.conf", "bind 127.0.0.1\nport " + std::to_string(port_) +
                                                   "\ndir \"" + folder_.path().string() +
                                                   "\"\nsave \"\"\nappendonly no\nrequirepass " +
                                                   password_ + "\n");
    fs::permissions(config_, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    start();
  }
  ~RedisServer() { stop(); }

  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;

  // Starts the server, on the same port as before, and waits until it answers.
  void start() {
    const auto program = program_on_path("redis-server");
    const auto log = folder_.path() / "redis.log";
    const int log_file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log_file < 0) {
      throw std::runtime_error("cannot open the log of redis-server");
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::dup2(log_file, STDOUT_FILENO) >= 0 && ::dup2(log_file, STDERR_FILENO) >= 0) {
        ::execl(program.c_str(), program.c_str(), config_.c_str(), nullptr);
      }
      ::_exit(127);
    }
    ::close(log_file);
    if (pid_ < 0) {
      throw std::runtime_error("cannot start redis-server");
    }
    for (const auto until = std::chrono::steady_clock::now() + deadline;
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(10ms)) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        throw std::runtime_error("redis-server ended at start: " + read_file(log));
      }
      if (command({"PING"}) == "+PONG\r\n") {
        return;
      }
    }
    throw std::runtime_error("redis-server did not answer within 10 s");
  }

  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

  std::uint16_t port() const { return port_; }
  const std::string& password() const { return password_; }
  std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
  BackplaneSettings settings() const { return {.url = url(), .password = password_}; }

  // The reply to `words`, sent after signing in, as Redis writes it ("+PONG\r\n" to PING); empty
  // when the server cannot be reached.
  std::string command(const std::vector<std::string_view>& words) const {
    std::string request;
    for (const auto& command : {std::vector<std::string_view>{"AUTH", password_}, words}) {
      request += "*" + std::to_string(command.size()) + "\r\n";
      for (const auto word : command) {
        request += "$" + std::to_string(word.size()) + "\r\n" + std::string(word) + "\r\n";
      }
    }
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    boost::system::error_code error;
    socket.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port_}, error);
    if (!error) {
      boost::asio::write(socket, boost::asio::buffer(request), error);
    }
    std::string replies;
    // Each reply the tests ask for is one line.
    while (!error && std::ranges::count(replies, '\n') < 2) {
      std::array<char, 256> chunk{};
      replies.append(chunk.data(), socket.read_some(boost::asio::buffer(chunk), error));
    }
    const auto first = replies.find('\n');
    return error || first == std::string::npos ? "" : replies.substr(first + 1);
  }

 private:
  TemporaryFolder folder_;
  std::uint16_t port_;
  std::string password_;
  fs::path config_;
  pid_t pid_ = -1;
};

// One EventSink call as words, so that calls compare whole.
struct Call {
  std::string kind;
  std::vector<std::string> arguments;

  bool operator==(const Call&) const = default;
};

void PrintTo(const Call& call, std::ostream* out) {
  *out << call.kind;
  for (const auto& argument : call.arguments) {
    *out << ' ' << argument;
  }
}

// A sink that keeps the calls it hears, from whichever thread.
class RecordingSink final : public domain::EventSink {
 public:
  void send_to_user(const std::string& user_id, std::string_view name,
                    const nlohmann::json& argument) override {
    add({"send_to_user", {user_id, std::string(name), argument.dump()}});
  }
  void end_sign_in(std::string_view family) override {
    add({"end_sign_in", {std::string(family)}});
  }
  void end_sign_ins_of_user(std::string_view user_id) override {
    add({"end_sign_ins_of_user", {std::string(user_id)}});
  }
  void end_other_sign_ins(std::string_view user_id, std::string_view kept_family) override {
    add({"end_other_sign_ins", {std::string(user_id), std::string(kept_family)}});
  }

  // The calls heard, once there are at least `count` of them or `patience` has passed.
  std::vector<Call> wait_for(std::size_t count, std::chrono::milliseconds patience = deadline) {
    std::unique_lock lock(mutex_);
    heard_.wait_for(lock, patience, [&] { return calls_.size() >= count; });
    return calls_;
  }

 private:
  void add(Call call) {
    const std::scoped_lock lock(mutex_);
    calls_.push_back(std::move(call));
    heard_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable heard_;
  std::vector<Call> calls_;
};

// Two instances of the service on one Redis, each with the connections of its own sink.
class RedisBackplaneTest : public ::testing::Test {
 protected:
  RedisServer server_;
  RecordingSink sink_a_;
  RecordingSink sink_b_;
  RedisBackplane a_{server_.settings(), sink_a_};
  RedisBackplane b_{server_.settings(), sink_b_};
};

// Whether calls of `from` reach `to` before the deadline. Probes go out until one arrives, since
// those published before the other instance has subscribed again are lost.
bool flows(domain::EventSink& from, RecordingSink& to) {
  const auto before = to.wait_for(0).size();
  for (const auto until = std::chrono::steady_clock::now() + deadline;
       std::chrono::steady_clock::now() < until;) {
    from.send_to_user("user-1", "probe", 1);
    if (to.wait_for(before + 1, 100ms).size() > before) {
      return true;
    }
  }
  return false;
}

struct CallCase {
  const char* name;
  std::function<void(domain::EventSink&)> make;
};

void PrintTo(const CallCase& call, std::ostream* out) { *out << call.name; }

class RedisBackplaneCallTest : public RedisBackplaneTest,
                               public ::testing::WithParamInterface<CallCase> {};

TEST_P(RedisBackplaneCallTest, ReachesTheOtherInstanceAndItsOwnConnectionsOnce) {
  RecordingSink direct;
  GetParam().make(direct);
  const auto call = direct.wait_for(1).at(0);

  GetParam().make(a_);
  EXPECT_EQ(sink_a_.wait_for(1), std::vector{call}) << "at once, on the caller's thread";
  EXPECT_EQ(sink_b_.wait_for(1), std::vector{call});
  // B's call goes by A after A's own record did, which A must not have made a second time.
  b_.send_to_user("user-9", "marker", 9);
  const Call marker{"send_to_user", {"user-9", "marker", "9"}};
  EXPECT_EQ(sink_a_.wait_for(2), (std::vector{call, marker}));
  EXPECT_EQ(sink_b_.wait_for(2), (std::vector{call, marker}));
}

INSTANTIATE_TEST_SUITE_P(
    EveryCall, RedisBackplaneCallTest,
    ::testing::Values(
        CallCase{"SendToUser",
                 [](domain::EventSink& sink) {
                   sink.send_to_user("user-1", "signal",
                                     {{"sessionId", "s-1"}, {"payload", "caf\u00e9 \u2713"}});
                 }},
        CallCase{"EndSignIn", [](domain::EventSink& sink) { sink.end_sign_in("family-1"); }},
        CallCase{"EndSignInsOfUser",
                 [](domain::EventSink& sink) { sink.end_sign_ins_of_user("user-1"); }},
        CallCase{"EndOtherSignIns",
                 [](domain::EventSink& sink) { sink.end_other_sign_ins("user-1", "family-2"); }}),
    [](const ::testing::TestParamInfo<CallCase>& info) { return info.param.name; });

TEST_F(RedisBackplaneTest, EventsSentInARowAllArriveInOrder) {
  constexpr int count = 1000;
  RecordingSink direct;
  for (int index = 0; index < count; ++index) {
    direct.send_to_user("user-1", "count", index);
    a_.send_to_user("user-1", "count", index);
  }
  EXPECT_EQ(sink_b_.wait_for(count), direct.wait_for(count));
}

TEST_F(RedisBackplaneTest, EventsFlowBothWaysAgainOnceRedisIsBack) {
  server_.stop();
  a_.send_to_user("user-1", "while away", 0);
  server_.start();
  EXPECT_TRUE(flows(a_, sink_b_));
  EXPECT_TRUE(flows(b_, sink_a_));
}

TEST_F(RedisBackplaneTest, WhatTheChannelCarriesThatIsNoRecordIsIgnored) {
  for (const std::string_view text :
       {"not json", "\xff\xfe", "[]", "{}", R"({"origin":"x"})", R"({"origin":"x","call":"quit"})",
        R"({"origin":7,"call":"end_sign_in","family":"f"})",
        R"({"origin":"x","call":"send_to_user","userId":7,"name":"n","argument":1})",
        R"({"origin":"x","call":"send_to_user","userId":"u","name":"n"})",
        R"({"origin":"x","call":"end_sign_in"})",
        R"({"origin":"x","call":"end_other_sign_ins","userId":"u"})"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(server_.command({"PUBLISH", "corvane:hub", text}), ":2\r\n") << "both heard it";
  }
  a_.end_sign_in("family-1");
  EXPECT_EQ(sink_b_.wait_for(1), (std::vector<Call>{{"end_sign_in", {"family-1"}}}));
}

// How the backplane starts, given the server and an unused port; `error` is a part of the
// refusal, or empty when it starts.
struct StartCase {
  const char* name;
  std::function<BackplaneSettings(const RedisServer&, std::uint16_t unused_port)> settings;
  std::string error;
};

void PrintTo(const StartCase& start, std::ostream* out) { *out << start.name; }

class RedisBackplaneStartTest : public ::testing::TestWithParam<StartCase> {
 protected:
  RedisServer server_;
};

TEST_P(RedisBackplaneStartTest, StartsOrSaysWhyWithoutThePassword) {
  RecordingSink sink;
  const auto settings = GetParam().settings(server_, free_port());
  try {
    RedisBackplane backplane(settings, sink);
    EXPECT_EQ(GetParam().error, "") << "started";
  } catch (const std::runtime_error& refusal) {
    const std::string text = refusal.what();
    EXPECT_NE(GetParam().error, "") << text;
    EXPECT_NE(text.find(GetParam().error), std::string::npos) << text;
    EXPECT_EQ(text.find(server_.password()), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  }
}

std::string url_with(const RedisServer& server, const std::string& credentials) {
  return "redis://" + credentials + "@127.0.0.1:" + std::to_string(server.port());
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, RedisBackplaneStartTest,
    ::testing::Values(
        StartCase{"PasswordOfTheSettings",
                  [](const RedisServer& server, std::uint16_t) { return server.settings(); }, ""},
        StartCase{"PasswordInTheUrl",
                  [](const RedisServer& server, std::uint16_t) {
                    return BackplaneSettings{.url = url_with(server, ":" + server.password())};
                  },
                  ""},
        StartCase{"DefaultUserInTheUrl",
                  [](const RedisServer& server, std::uint16_t) {
                    return BackplaneSettings{.url =
                                                 url_with(server, "default:" + server.password())};
                  },
                  ""},
        StartCase{"PasswordOfTheSettingsWinsOverTheUrls",
                  [](const RedisServer& server, std::uint16_t) {
                    return BackplaneSettings{.url = url_with(server, ":wrong"),
                                             .password = server.password()};
                  },
                  ""},
        StartCase{"WrongPassword",
                  [](const RedisServer& server, std::uint16_t) {
                    return BackplaneSettings{.url = server.url(),
                                             .password = "wrong-" + server.password()};
                  },
                  "refused the sign-in: WRONGPASS"},
        StartCase{"WrongPasswordOfTheSettingsOverTheUrls",
                  [](const RedisServer& server, std::uint16_t) {
                    return BackplaneSettings{.url = url_with(server, ":" + server.password()),
                                             .password = "wrong-" + server.password()};
                  },
                  "refused the sign-in"},
        StartCase{"NoPassword",
                  [](const RedisServer& server, std::uint16_t) {
                    return BackplaneSettings{.url = server.url()};
                  },
                  "refused to subscribe: NOAUTH"},
        StartCase{"Unreachable",
                  [](const RedisServer& server, std::uint16_t unused_port) {
                    return BackplaneSettings{
                        .url = "redis://127.0.0.1:" + std::to_string(unused_port),
                        .password = server.password()};
                  },
                  "cannot reach Redis at 127.0.0.1:"},
        StartCase{"BadUrl",
                  [](const RedisServer& server, std::uint16_t) {
                    return BackplaneSettings{.url = "http://127.0.0.1",
                                             .password = server.password()};
                  },
                  "the Redis URL must start with redis://"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

auto fields(const RedisAddress& address) {
  return std::tie(address.host, address.port, address.user, address.password);
}

TEST(RedisBackplaneUrlTest, ReadsEveryFormOfAddress) {
  const std::vector<std::pair<std::string_view, RedisAddress>> good{
      {"redis://localhost", {.host = "localhost"}},
      {"redis://127.0.0.1:6380", {.host = "127.0.0.1", .port = 6380}},
      {"redis://cache_1.internal:1/15", {.host = "cache_1.internal", .port = 1}},
      {"redis://[::1]", {.host = "::1"}},
      {"redis://[fe80::1:2]:65535/0", {.host = "fe80::1:2", .port = 65535}},
      {"redis://:hunter2@cache", {.host = "cache", .password = "hunter2"}},
      {"redis://app:hun%40ter%3A2@cache:7000",
       {.host = "cache", .port = 7000, .user = "app", .password = "hun@ter:2"}},
      {"redis://app:hun@ter/2@cache", {.host = "cache", .user = "app", .password = "hun@ter/2"}},
  };
  for (const auto& [url, expected] : good) {
    SCOPED_TRACE(url);
    const auto address = parse_redis_url(url);
    ASSERT_TRUE(address) << address.error();
    EXPECT_EQ(fields(*address), fields(expected));
  }
}

TEST(RedisBackplaneUrlTest, RefusesAnythingElseInOneLineWithoutThePassword) {
  const std::vector<std::pair<std::string_view, std::string_view>> bad{
      {"http://cache", "must start with redis://"},
      {"rediss://cache", "must start with redis://"},
      {"", "must start with redis://"},
      {"redis://", "has no host"},
      {"redis://:6379", "has no host"},
      {"redis://:hunter2@", "has no host"},
      {"redis://cache:0", "port"},
      {"redis://cache:65536", "port"},
      {"redis://cache:+1", "port"},
      {"redis://cache:", "port"},
      {"redis://cache:http", "port"},
      {"redis://[::1]x", "port"},
      {"redis://hunter2@cache", "[user]:password@"},
      {"redis://app:@cache", "password of the Redis URL is empty"},
      {"redis://:hunter%2@cache", "bad %-escape"},
      {"redis://:hunter2%@cache", "bad %-escape"},
      {"redis://[::1", "IPv6"},
      {"redis://[cache]:1", "IPv6"},
      {"redis://cache/", "database"},
      {"redis://cache/zero", "database"},
      {"redis://ca che", "may hold only"},
      {"redis://cache?timeout=1", "may hold only"},
  };
  for (const auto& [url, error] : bad) {
    SCOPED_TRACE(url);
    const auto address = parse_redis_url(url);
    ASSERT_FALSE(address);
    EXPECT_NE(address.error().find(error), std::string::npos) << address.error();
    EXPECT_EQ(address.error().find("hunter"), std::string::npos) << address.error();
    EXPECT_EQ(address.error().find('\n'), std::string::npos) << address.error();
  }
}

}  // namespace
}  // namespace corvane::service::backplane
