#pragma once

#include <chrono>
#include <cstdint>

namespace corvane::service::http {

// How long a client may take over each part of a request and its answer. A body must keep
// arriving and, over its whole length, arrive at a rate even a slow line manages (at 16 KiB/s
// an upload of 8 MiB takes eight and a half minutes), so a stalled upload is dropped soon and a
// trickling one does not hold its connection for long.
struct ConnectionTimeouts {
  // For a request's header; it also bounds how long an idle keep-alive connection stays open.
  std::chrono::milliseconds header{std::chrono::seconds{30}};
  // The longest silence within a body, and the grace the whole body gets beyond its rate.
  std::chrono::milliseconds body_silence{std::chrono::seconds{10}};
  std::uint64_t slowest_body_bytes_per_second = 16 * 1024;
  // For the client to take the answer.
  std::chrono::milliseconds write{std::chrono::seconds{30}};
};

}  // namespace corvane::service::http
