#pragma once

#include <sys/types.h>

#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testing/temporary_folder.hpp"

namespace corvane::service::test_support {

// The service's own program in a process of its own, for what concerns the whole process, such
// as its open-file limit: on a free loopback port with a fresh database, stopped (by its process
// ID) when the object goes.
class ServiceProcess {
 public:
  // Starts the program with `arguments` after those that place it, and waits until it listens.
  // With `open_files` the process starts with that open-file limit, hard and soft alike.
  explicit ServiceProcess(const std::vector<std::string>& arguments = {},
                          std::optional<std::uint64_t> open_files = std::nullopt);
  ~ServiceProcess();

  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  pid_t pid() const { return pid_; }
  const boost::asio::ip::tcp::endpoint& endpoint() const { return endpoint_; }

  // What the process has written to standard error so far.
  std::string error_output() const;

  // The file descriptors the process holds open now.
  std::size_t open_descriptors() const;

  // Sets the process's soft open-file limit, as an administrator could while it runs; the limit
  // it had.
  std::uint64_t limit_open_files(std::uint64_t soft) const;

 private:
  corvane::test_support::TemporaryFolder folder_;
  pid_t pid_ = -1;
  boost::asio::ip::tcp::endpoint endpoint_;
};

}  // namespace corvane::service::test_support
