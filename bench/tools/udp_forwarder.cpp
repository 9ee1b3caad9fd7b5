// A UDP forwarder on loopback that holds every datagram for a while and drops some, so that the
// path between a peer and the TURN server behaves like a link of the internet. The kernel here
// has no delay emulation of its own; the rate of the link is limited by tc, outside this tool.
//   udp_forwarder TARGET_PORT
//     listens on 127.0.0.1 at a free port, prints "listening on 127.0.0.1:PORT" and then
//     "ready", and relays datagrams between each client and 127.0.0.1:TARGET_PORT, through an
//     upstream socket of its own for each client address, so the target tells the clients apart.
// Every datagram, either way, is dropped with the probability that "loss FRACTION" set when it
// arrives, or else sent on once it has been held for the delay that "delay MS" sets, in the
// order it came. A datagram held when the delay changes is held for the new one, so a shorter
// delay lets it go sooner; with one delay for all, none ever overtakes another. Both start at 0.
// The commands are lines on standard input, each answered with one line: "ok" or "error: " and
// why; "counts" answers "sent N dropped N held N": the datagrams sent on so far, those lost
// (to the loss, or refused by a socket) and those waiting. Ends when standard input closes, or on
// SIGTERM (whose default action is all it takes: nothing is left to tidy).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "timed_output.hpp"

namespace {

using corvane::bench::print_line;
using Clock = std::chrono::steady_clock;

constexpr double max_delay_ms = 60'000;
// A control line is a few words; anything longer is refused whole.
constexpr std::size_t max_line = 256;
// The most datagrams read from one socket before the others, and the queue, get their turn.
constexpr int batch = 64;
// The listening socket's send buffer: when tc limits the rate of what it sends, the limiter's
// queue, not this buffer, is to be what fills and drops, as a router's does.
constexpr int send_buffer = 16 << 20;

/// What the forwarder does to every datagram.
struct Impairment {
  Clock::duration delay{};
  double loss = 0;
};

/// A datagram waiting for its time: sent on `socket`, to `to` when that socket is unconnected.
struct Held {
  Clock::time_point arrived;
  int socket = -1;
  std::optional<sockaddr_in> to;
  std::vector<std::byte> data;
};

/// A client of the forwarder and the socket that speaks for it to the target.
struct Client {
  sockaddr_in address{};
  int upstream = -1;
};

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

/// The key of a client address in the table of clients.
std::uint64_t key_of(const sockaddr_in& address) {
  return (std::uint64_t{ntohl(address.sin_addr.s_addr)} << 16) | ntohs(address.sin_port);
}

/// A non-blocking UDP socket bound to `address` or connected to it; -1 when that fails.
int open_socket(const sockaddr_in& address, bool connected) {
  const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket < 0) return -1;
  const auto* name = reinterpret_cast<const sockaddr*>(&address);
  const int result =
      connected ? ::connect(socket, name, sizeof address) : ::bind(socket, name, sizeof address);
  if (result != 0) {
    ::close(socket);
    return -1;
  }
  return socket;
}

/// The number a control line names after its word, if it is all of the rest and within range.
std::optional<double> number_in(std::string_view text, double highest) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) ||
      value < 0 || value > highest) {
    return std::nullopt;
  }
  return value;
}

/// The datagrams on their way, in the order they came, and what has become of the others.
class Path {
 public:
  Impairment impairment;

  /// Holds `data` for the delay, unless the loss draws it.
  void hold(int socket, const std::optional<sockaddr_in>& to, std::span<const std::byte> data) {
    const double loss = impairment.loss;
    if (loss > 0 && (loss >= 1 || std::bernoulli_distribution(loss)(random_))) {
      ++dropped_;
      return;
    }
    held_.push_back({Clock::now(), socket, to, {data.begin(), data.end()}});
  }

  /// Sends every datagram held for the delay by `now`. One the socket cannot take is lost, as
  /// a full router queue loses it.
  void send_due(Clock::time_point now) {
    while (!held_.empty() && held_.front().arrived + impairment.delay <= now) {
      const Held& next = held_.front();
      const auto result =
          next.to.has_value()
              ? ::sendto(next.socket, next.data.data(), next.data.size(), 0,
                         reinterpret_cast<const sockaddr*>(&*next.to), sizeof *next.to)
              : ::send(next.socket, next.data.data(), next.data.size(), 0);
      ++(result < 0 ? dropped_ : sent_);
      held_.pop_front();
    }
  }

  /// How long poll may wait: until the next datagram is due, or for good when none is held.
  std::optional<timespec> wait(Clock::time_point now) const {
    if (held_.empty()) return std::nullopt;
    const auto left = std::max(Clock::duration{}, held_.front().arrived + impairment.delay - now);
    const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
    return timespec{.tv_sec = static_cast<time_t>(seconds.count()),
                    .tv_nsec = static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
  }

  /// The answer to "counts".
  std::string counts() const {
    return "sent " + std::to_string(sent_) + " dropped " + std::to_string(dropped_) + " held " +
           std::to_string(held_.size());
  }

 private:
  std::deque<Held> held_;
  std::uint64_t sent_ = 0;
  std::uint64_t dropped_ = 0;
  std::mt19937_64 random_{std::random_device{}()};
};

/// Carries out one control line and returns the answer to it.
std::string obey(std::string_view line, Path& path) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  const auto space = line.find(' ');
  const auto word = line.substr(0, space);
  const auto value = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
  if (word == "delay") {
    const auto ms = number_in(value, max_delay_ms);
    if (!ms.has_value()) return "error: delay takes milliseconds from 0 to 60000";
    path.impairment.delay =
        std::chrono::round<Clock::duration>(std::chrono::duration<double, std::milli>(*ms));
    return "ok";
  }
  if (word == "loss") {
    const auto fraction = number_in(value, 1);
    if (!fraction.has_value()) return "error: loss takes a fraction from 0 to 1";
    path.impairment.loss = *fraction;
    return "ok";
  }
  if (line == "counts") return path.counts();
  return "error: unknown command (delay MS, loss FRACTION, counts)";
}

/// The lines read from standard input so far, each answered as it completes.
class Control {
 public:
  /// Reads what is there; false once the input has closed.
  bool read(Path& path) {
    char chunk[4096];
    const auto count = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (count < 0) return errno == EINTR || errno == EAGAIN;
    if (count == 0) return false;
    for (const char c : std::string_view(chunk, static_cast<std::size_t>(count))) {
      if (c != '\n') {
        if (pending_.size() < max_line)
          pending_ += c;
        else
          too_long_ = true;
        continue;
      }
      const auto answer = too_long_ ? std::string{"error: line too long"} : obey(pending_, path);
      print_line("%s", answer.c_str());
      pending_.clear();
      too_long_ = false;
    }
    return true;
  }

 private:
  std::string pending_;
  bool too_long_ = false;
};

int usage() {
  std::fputs("usage: udp_forwarder TARGET_PORT\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint16_t target_port = 0;
  if (argc != 2) return usage();
  const std::string_view port_text = argv[1];
  const auto [end, error] =
      std::from_chars(port_text.data(), port_text.data() + port_text.size(), target_port);
  if (error != std::errc{} || end != port_text.data() + port_text.size() || target_port == 0) {
    return usage();
  }

  // The sockets live as long as the process.
  const int listener = open_socket(loopback(0), false);
  sockaddr_in bound{};
  socklen_t bound_size = sizeof bound;
  if (listener < 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &bound_size) != 0) {
    std::perror("udp_forwarder: cannot listen on 127.0.0.1");
    return 1;
  }
  // Beyond the system's cap only with CAP_NET_ADMIN; without it, as much as the cap allows.
  if (::setsockopt(listener, SOL_SOCKET, SO_SNDBUFFORCE, &send_buffer, sizeof send_buffer) != 0) {
    ::setsockopt(listener, SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);
  }
  print_line("listening on 127.0.0.1:%u", unsigned{ntohs(bound.sin_port)});
  print_line("ready");

  const auto target = loopback(target_port);
  Path path;
  Control control;
  std::map<std::uint64_t, Client> clients;
  std::vector<const Client*> polled;
  std::vector<pollfd> fds;
  std::vector<std::byte> buffer(65536);

  for (;;) {
    const auto now = Clock::now();
    path.send_due(now);
    const auto wait = path.wait(now);

    fds.assign({{STDIN_FILENO, POLLIN, 0}, {listener, POLLIN, 0}});
    polled.clear();
    for (const auto& [key, client] : clients) {
      fds.push_back({client.upstream, POLLIN, 0});
      polled.push_back(&client);
    }
    if (::ppoll(fds.data(), fds.size(), wait.has_value() ? &*wait : nullptr, nullptr) < 0) {
      if (errno == EINTR) continue;
      std::perror("udp_forwarder: poll");
      return 1;
    }

    // From the clients toward the target, each through its own upstream socket.
    if (fds[1].revents != 0) {
      for (int taken = 0; taken < batch; ++taken) {
        sockaddr_in from{};
        socklen_t from_size = sizeof from;
        const auto size = ::recvfrom(listener, buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&from), &from_size);
        if (size < 0) break;
        auto client = clients.find(key_of(from));
        if (client == clients.end()) {
          const int upstream = open_socket(target, true);
          // Out of descriptors: the datagram is lost, and the client may try again.
          if (upstream < 0) continue;
          client = clients.emplace(key_of(from), Client{from, upstream}).first;
        }
        path.hold(client->second.upstream, std::nullopt,
                  std::span(buffer).first(static_cast<std::size_t>(size)));
      }
    }

    // From the target back to each client, out of the listening socket. A refusal from the
    // target (nothing listens there) ends the reading of that socket for this turn.
    for (std::size_t index = 0; index < polled.size(); ++index) {
      if (fds[index + 2].revents == 0) continue;
      const Client& client = *polled[index];
      for (int taken = 0; taken < batch; ++taken) {
        const auto size = ::recv(client.upstream, buffer.data(), buffer.size(), 0);
        if (size < 0) break;
        path.hold(listener, client.address,
                  std::span(buffer).first(static_cast<std::size_t>(size)));
      }
    }

    // Last, so that the datagrams that came with a command are counted before it is answered.
    if (fds[0].revents != 0 && !control.read(path)) return 0;
  }
}
