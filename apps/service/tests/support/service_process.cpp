/*
 * Runs the service's program as a child process and works on it from outside. The constructor
 * builds the command line, forks, and polls the child's output file until the listening line gives
 * the port for the endpoint. Output files, database and logs share one temporary folder, so
 * error_output can read what the child has written while it still runs. The other calls use the
 * child's process ID, through /proc and prlimit.
 */
#include "service_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace corvane::service::test_support {
namespace {

using namespace std::chrono_literals;

std::string read_file(const std::filesystem::path& file) {
  std::ifstream stream(file);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

}  // namespace

ServiceProcess::ServiceProcess(const std::vector<std::string>& arguments,
                               std::optional<std::uint64_t> open_files) {
  const auto out = folder_.path() / "out.txt";
  const auto error = folder_.path() / "error.txt";
  // Port 0 lets the system pick a free port, so the real one is read from the program's output
  // below.
  std::vector<std::string> words{CORVANE_SERVICE_PROGRAM,
                                 "--listen",
                                 "127.0.0.1:0",
                                 "--database",
                                 (folder_.path() / "service.db").string(),
                                 "--log-dir",
                                 (folder_.path() / "log").string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of words, so words must not change between here and
  // execv, which also needs the closing null pointer.
  std::vector<char*> argv;
  for (auto& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  // Opened before the fork, so that the child calls nothing but what is safe between fork and
  // exec in a process with threads.
  const int out_file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int error_file = ::open(error.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out_file < 0 || error_file < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot open the output files");
  }
  // Without open_files both values are 0, but the child then skips setrlimit and keeps the limit
  // it inherits.
  const rlimit limit{.rlim_cur = open_files.value_or(0), .rlim_max = open_files.value_or(0)};
  pid_ = ::fork();
  if (pid_ == 0) {
    if ((open_files && ::setrlimit(RLIMIT_NOFILE, &limit) != 0) ||
        ::dup2(out_file, STDOUT_FILENO) < 0 || ::dup2(error_file, STDERR_FILENO) < 0) {
      ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out_file);
  ::close(error_file);
  if (pid_ < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot start the service");
  }
  const std::regex listening("listening on http://127\\.0\\.0\\.1:(\\d+)");
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::smatch found;
    const auto text = read_file(out);
    if (std::regex_search(text, found, listening)) {
      endpoint_ = {boost::asio::ip::make_address_v4("127.0.0.1"),
                   static_cast<unsigned short>(std::stoi(found[1]))};
      return;
    }
    // With WNOHANG this returns 0 at once while the child runs, and its process ID once it has
    // ended.
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("the service ended at start: " + read_file(error));
    }
    std::this_thread::sleep_for(10ms);
  }
  throw std::runtime_error("the service did not start listening within 10 s");
}

ServiceProcess::~ServiceProcess() {
  // Waiting here means the child has ended before the members go, and with them the folder that
  // holds its database.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string ServiceProcess::error_output() const { return read_file(folder_.path() / "error.txt"); }

std::size_t ServiceProcess::open_descriptors() const {
  // The iterator's own descriptor belongs to the test's process, so it does not add to the count.
  const auto folder = std::filesystem::path("/proc") / std::to_string(pid_) / "fd";
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                std::filesystem::directory_iterator()));
}

std::uint64_t ServiceProcess::limit_open_files(std::uint64_t soft) const {
  // Both limits are read first so that the hard one is written back unchanged. A soft limit above
  // it is refused and throws: after a start with open_files 64, asking for 65 fails.
  rlimit limit{};
  if (::prlimit(pid_, RLIMIT_NOFILE, nullptr, &limit) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot read the open-file limit");
  }
  const auto previous = limit.rlim_cur;
  limit.rlim_cur = soft;
  if (::prlimit(pid_, RLIMIT_NOFILE, &limit, nullptr) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot set the open-file limit");
  }
  return previous;
}

}  // namespace corvane::service::test_support
