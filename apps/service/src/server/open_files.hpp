#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane::service {

// Raises the process's soft limit of open files to its hard limit, as any process may, and
// returns the limit then in force. Every connection takes a file descriptor.
std::uint64_t raise_open_file_limit();

// The most connections to hold open when `wanted` are asked for and the process may have
// `open_files` descriptors: some are kept for the database and its journal, the logs, the
// interface files being sent and the connections told that the service is busy.
std::size_t connection_cap(std::size_t wanted, std::uint64_t open_files);

}  // namespace corvane::service
