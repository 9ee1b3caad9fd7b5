#include "server/open_files.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <limits>

namespace corvane::service {
namespace {

// The descriptors kept from the connections, and never more than half of them all.
constexpr std::uint64_t descriptors_kept = 256;

// Linux allows no more open files than this by default, whatever the hard limit says.
constexpr rlim_t most_open_files = 1 << 20;

}  // namespace

std::uint64_t raise_open_file_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    // Nothing to go by; the accept loop copes with running out.
    return std::numeric_limits<std::uint64_t>::max();
  }
  const auto wanted = limit.rlim_max == RLIM_INFINITY ? most_open_files : limit.rlim_max;
  if (limit.rlim_cur < wanted) {
    const rlimit raised{.rlim_cur = wanted, .rlim_max = limit.rlim_max};
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
      limit.rlim_cur = wanted;
    }
  }
  return limit.rlim_cur;
}

std::size_t connection_cap(std::size_t wanted, std::uint64_t open_files) {
  const auto kept = std::min(descriptors_kept, open_files / 2);
  return static_cast<std::size_t>(std::min<std::uint64_t>(wanted, open_files - kept));
}

}  // namespace corvane::service
