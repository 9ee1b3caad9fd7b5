#include "backplane/redis_backplane.hpp"

#include <hiredis/hiredis.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <expected>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "domain/tokens.hpp"

namespace corvane::service::backplane {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view channel = "corvane:hub";
// Some seconds of a busy service's events while Redis is away. Beyond them the oldest go, as a
// client that misses an event reads again.
constexpr std::size_t most_queued = 10000;
// A live Redis connects and answers at once; a connection attempt that waits no longer keeps
// the stop prompt.
constexpr timeval setup_timeout{.tv_sec = 0, .tv_usec = 500'000};
constexpr std::chrono::milliseconds first_delay = 100ms;
constexpr std::chrono::milliseconds longest_delay = 2s;

// A reply of Redis as words: a string, status or number is one, an array one per element.
using Reply = std::vector<std::string>;

std::string word_of(const redisReply& reply) {
  if (reply.type == REDIS_REPLY_INTEGER) {
    return std::to_string(reply.integer);
  }
  if (reply.type == REDIS_REPLY_STRING || reply.type == REDIS_REPLY_STATUS) {
    return {reply.str, reply.len};
  }
  return {};
}

void drop_oldest_beyond_bound(std::deque<std::string>& queue) {
  while (queue.size() > most_queued) {
    queue.pop_front();
  }
}

// A write to a connection that Redis has closed raises SIGPIPE, which ends the process unless
// the thread blocks it; blocked, the write merely fails.
void block_broken_pipe_signal() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

template <typename Value>
Value started(std::expected<Value, std::string> value) {
  if (!value) {
    throw std::runtime_error("the Redis backplane cannot start: " + value.error());
  }
  return std::move(*value);
}

std::expected<RedisAddress, std::string> address_of(const BackplaneSettings& settings) {
  auto address = parse_redis_url(settings.url);
  if (address && settings.password) {
    address->password = settings.password;
  }
  return address;
}

// Makes on `sink` the call that `text` records, unless the record comes from `own_origin`.
// Anyone may publish on the channel, so a record that cannot be read is ignored.
void replay(std::string_view text, std::string_view own_origin, domain::EventSink& sink) {
  const auto record = nlohmann::json::parse(text, nullptr, false);
  if (!record.is_object()) {
    return;
  }
  const auto field = [&record](const char* key) -> std::optional<std::string> {
    const auto found = record.find(key);
    if (found == record.end() || !found->is_string()) {
      return std::nullopt;
    }
    return found->get<std::string>();
  };
  const auto origin = field("origin");
  const auto call = field("call");
  if (!origin || *origin == own_origin || !call) {
    return;
  }
  const auto user_id = field("userId");
  if (*call == "send_to_user") {
    const auto name = field("name");
    const auto argument = record.find("argument");
    if (user_id && name && argument != record.end()) {
      sink.send_to_user(*user_id, *name, *argument);
    }
  } else if (*call == "end_sign_in") {
    if (const auto family = field("family")) {
      sink.end_sign_in(*family);
    }
  } else if (*call == "end_sign_ins_of_user") {
    if (user_id) {
      sink.end_sign_ins_of_user(*user_id);
    }
  } else if (*call == "end_other_sign_ins") {
    if (const auto kept_family = field("keptFamily"); user_id && kept_family) {
      sink.end_other_sign_ins(*user_id, *kept_family);
    }
  }
}

}  // namespace

// A connection to Redis, signed in; its reads wait as long as Redis takes. Its errors never
// hold the password.
class RedisBackplane::Connection {
 public:
  // Connects and signs in; the subscriber's connection subscribes to the channel too.
  static std::expected<Connection, std::string> open(const RedisAddress& address, Role role) {
    Connection connection(
        redisConnectWithTimeout(address.host.c_str(), address.port, setup_timeout));
    const auto where = describe(address);
    if (!connection.context_) {
      return std::unexpected("cannot reach Redis at " + where + ": out of memory");
    }
    if (connection.context_->err != 0) {
      return std::unexpected("cannot reach Redis at " + where + ": " + connection.context_->errstr);
    }
    // The setup gets no longer than the connection did.
    redisSetTimeout(connection.context_.get(), setup_timeout);
    // Finds out about a Redis gone without closing, which a subscriber would wait for forever.
    redisEnableKeepAlive(connection.context_.get());
    if (address.password) {
      const auto signed_in = address.user
                                 ? connection.command({"AUTH", *address.user, *address.password})
                                 : connection.command({"AUTH", *address.password});
      if (!signed_in) {
        return std::unexpected("Redis at " + where + " refused the sign-in: " + signed_in.error());
      }
    }
    if (role == Role::subscriber) {
      const auto subscribed = connection.command({"SUBSCRIBE", channel});
      if (!subscribed) {
        return std::unexpected("Redis at " + where +
                               " refused to subscribe: " + subscribed.error());
      }
    }
    redisSetTimeout(connection.context_.get(), timeval{});
    return connection;
  }

  int socket() const { return context_->fd; }

  // Adds a command to those that the next read writes, so that many go out in one write.
  void append(std::initializer_list<std::string_view> words) {
    std::vector<const char*> starts;
    std::vector<std::size_t> sizes;
    for (const auto word : words) {
      starts.push_back(word.data());
      sizes.push_back(word.size());
    }
    // Fails only for want of memory, which fails the next read too.
    redisAppendCommandArgv(context_.get(), static_cast<int>(words.size()), starts.data(),
                           sizes.data());
  }

  // Writes what was appended and reads the next reply. An error reply is an error, and so is a
  // broken connection, which is then of no further use.
  std::expected<Reply, std::string> read() {
    void* raw = nullptr;
    if (redisGetReply(context_.get(), &raw) != REDIS_OK) {
      return std::unexpected(std::string(context_->errstr));
    }
    const std::unique_ptr<redisReply, FreeReply> reply(static_cast<redisReply*>(raw));
    if (reply->type == REDIS_REPLY_ERROR) {
      return std::unexpected(std::string(reply->str, reply->len));
    }
    if (reply->type != REDIS_REPLY_ARRAY) {
      return Reply{word_of(*reply)};
    }
    Reply words;
    for (std::size_t index = 0; index < reply->elements; ++index) {
      words.push_back(word_of(*reply->element[index]));
    }
    return words;
  }

  std::expected<Reply, std::string> command(std::initializer_list<std::string_view> words) {
    append(words);
    return read();
  }

 private:
  struct FreeContext {
    void operator()(redisContext* context) const { redisFree(context); }
  };
  struct FreeReply {
    void operator()(redisReply* reply) const { freeReplyObject(reply); }
  };

  explicit Connection(redisContext* context) : context_(context) {}

  std::unique_ptr<redisContext, FreeContext> context_;
};

RedisBackplane::RedisBackplane(const BackplaneSettings& settings, domain::EventSink& local)
    : address_(started(address_of(settings))), local_(local), origin_(domain::new_identifier()) {
  // Both connect before either thread starts, so that a failure leaves no thread behind.
  auto publishing = started(Connection::open(address_, Role::publisher));
  auto subscribed = started(Connection::open(address_, Role::subscriber));
  const auto serving = [this](Role role, Connection connection) {
    return std::thread([this, role, connection = std::move(connection)]() mutable {
      block_broken_pipe_signal();
      keep_serving(role, std::move(connection));
    });
  };
  publisher_ = serving(Role::publisher, std::move(publishing));
  subscriber_ = serving(Role::subscriber, std::move(subscribed));
}

RedisBackplane::~RedisBackplane() {
  {
    const std::scoped_lock lock(mutex_);
    stopping_ = true;
    for (const int socket : {publisher_socket_, subscriber_socket_}) {
      if (socket >= 0) {
        ::shutdown(socket, SHUT_RDWR);
      }
    }
  }
  wake_.notify_all();
  publisher_.join();
  subscriber_.join();
}

void RedisBackplane::send_to_user(const std::string& user_id, std::string_view name,
                                  const nlohmann::json& argument) {
  local_.send_to_user(user_id, name, argument);
  publish({{"call", "send_to_user"}, {"userId", user_id}, {"name", name}, {"argument", argument}});
}

void RedisBackplane::end_sign_in(std::string_view family) {
  local_.end_sign_in(family);
  publish({{"call", "end_sign_in"}, {"family", family}});
}

void RedisBackplane::end_sign_ins_of_user(std::string_view user_id) {
  local_.end_sign_ins_of_user(user_id);
  publish({{"call", "end_sign_ins_of_user"}, {"userId", user_id}});
}

void RedisBackplane::end_other_sign_ins(std::string_view user_id, std::string_view kept_family) {
  local_.end_other_sign_ins(user_id, kept_family);
  publish({{"call", "end_other_sign_ins"}, {"userId", user_id}, {"keptFamily", kept_family}});
}

void RedisBackplane::publish(nlohmann::json record) {
  record["origin"] = origin_;
  // A text that is not UTF-8 must not make the caller throw; its record carries replacements.
  auto text = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::scoped_lock lock(mutex_);
  queue_.push_back(std::move(text));
  drop_oldest_beyond_bound(queue_);
  wake_.notify_all();
}

void RedisBackplane::keep_serving(Role role, Connection connection) {
  const bool publisher = role == Role::publisher;
  auto& socket = publisher ? publisher_socket_ : subscriber_socket_;
  const std::string name = publisher ? "publisher" : "subscriber";
  while (watch(socket, connection.socket())) {
    const auto failure = publisher ? publish_queued(connection) : deliver_heard(connection);
    if (!unwatch(socket)) {
      return;
    }
    // One write per line, so that the two threads' lines never mix.
    std::cerr << "the Redis backplane's " + name + " lost Redis (" + failure +
                     "); connecting again\n";
    auto next = reconnect(role);
    if (!next) {
      return;
    }
    connection = std::move(*next);
    std::cerr << "the Redis backplane's " + name + " is connected again\n";
  }
}

std::optional<RedisBackplane::Connection> RedisBackplane::reconnect(Role role) {
  for (auto delay = first_delay;; delay = std::min(delay * 2, longest_delay)) {
    {
      std::unique_lock lock(mutex_);
      if (wake_.wait_for(lock, delay, [this] { return stopping_; })) {
        return std::nullopt;
      }
    }
    if (auto connection = Connection::open(address_, role)) {
      return std::move(*connection);
    }
  }
}

std::string RedisBackplane::publish_queued(Connection& connection) {
  while (true) {
    std::vector<std::string> batch;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) {
        return "stopping";
      }
      batch.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
      queue_.clear();
    }
    // Every record goes out before any reply is read: thousands of them cost one wait for Redis.
    for (const auto& record : batch) {
      connection.append({"PUBLISH", channel, record});
    }
    for (auto unanswered = batch.begin(); unanswered != batch.end(); ++unanswered) {
      if (auto reply = connection.read(); !reply) {
        // Those without a reply go again on the next connection; Redis most likely never got
        // them.
        const std::scoped_lock lock(mutex_);
        queue_.insert(queue_.begin(), std::make_move_iterator(unanswered),
                      std::make_move_iterator(batch.end()));
        drop_oldest_beyond_bound(queue_);
        return reply.error();
      }
    }
  }
}

std::string RedisBackplane::deliver_heard(Connection& connection) {
  while (true) {
    auto reply = connection.read();
    if (!reply) {
      return reply.error();
    }
    if (reply->size() != 3 || reply->front() != "message") {
      continue;
    }
    try {
      replay(reply->back(), origin_, local_);
    } catch (const std::exception&) {
      // A call this instance's connections could not take is lost like any missed event; the
      // thread goes on with the next.
    }
  }
}

bool RedisBackplane::watch(int& socket, int descriptor) {
  const std::scoped_lock lock(mutex_);
  if (stopping_) {
    return false;
  }
  socket = descriptor;
  return true;
}

bool RedisBackplane::unwatch(int& socket) {
  const std::scoped_lock lock(mutex_);
  socket = -1;
  return !stopping_;
}

}  // namespace corvane::service::backplane
