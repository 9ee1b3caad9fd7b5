#pragma once

#include <chrono>

namespace corvane::service::hub {

// How long a connection waits for the client's handshake, how long it may send nothing before
// it pings, and how long it waits for any message from the client before it gives up.
struct HubTimeouts {
  std::chrono::milliseconds handshake{std::chrono::seconds{15}};
  std::chrono::milliseconds keep_alive{std::chrono::seconds{15}};
  std::chrono::milliseconds client{std::chrono::seconds{30}};
};

}  // namespace corvane::service::hub
