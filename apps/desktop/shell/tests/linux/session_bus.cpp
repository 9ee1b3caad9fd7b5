#include "session_bus.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

#include "platform/linux/unique_fd.hpp"

namespace corvane::test_support {
namespace {

using platform::posix::UniqueFd;

// The well-known name of the Secret Service on the bus.
constexpr std::string_view kSecretServiceName = "org.freedesktop.secrets";

// A session bus like the system's, less the folders of the services it would start on demand.
std::string bus_configuration(const std::filesystem::path& folder) {
  return "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:dir=" +
         folder.string() +
         "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

// A pipe whose ends a started process does not inherit unless told.
std::expected<Pipe, std::string> open_pipe() {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
    return std::unexpected("cannot open a pipe: " + std::string(std::strerror(errno)));
  }
  return Pipe{.read_end = UniqueFd(ends[0]), .write_end = UniqueFd(ends[1])};
}

}  // namespace

std::expected<SessionBus, std::string> SessionBus::start(SecretService secret_service) {
  auto folder = TemporaryFolder::make("corvane-session-bus-");
  if (!folder) return std::unexpected(folder.error());
  const std::filesystem::path configuration = folder->path() / "bus.conf";
  std::ofstream(configuration) << bus_configuration(folder->path());

  auto address_pipe = open_pipe();
  if (!address_pipe) return std::unexpected(address_pipe.error());
  // dbus-daemon inherits the write end and writes there its address once it listens.
  ::fcntl(address_pipe->write_end.get(), F_SETFD, 0);
  auto daemon =
      ChildProcess::start({"dbus-daemon", "--config-file=" + configuration.string(), "--nofork",
                           "--print-address=" + std::to_string(address_pipe->write_end.get())});
  address_pipe->write_end.reset();
  if (!daemon) return std::unexpected(daemon.error());
  const auto address = read_line(address_pipe->read_end.get());
  if (!address) return std::unexpected("dbus-daemon gave no address: " + address.error());
  SessionBus bus(std::move(*folder), std::move(*daemon), *address);

  if (secret_service != SecretService::none) {
    if (auto started = bus.start_keyring(secret_service); !started) {
      return std::unexpected(started.error());
    }
  }
  return bus;
}

std::expected<void, std::string> SessionBus::start_keyring(SecretService secret_service) {
  std::vector<std::string> command = {"gnome-keyring-daemon", "--foreground",
                                      "--components=secrets"};
  // With --unlock the daemon reads the login keyring's password from its standard input up to
  // the end, and makes that keyring (the default collection) when there is none. Without, its
  // standard input is the same pipe left empty, never the test's own.
  auto password = open_pipe();
  if (!password) return std::unexpected(password.error());
  if (secret_service == SecretService::unlocked_keyring) {
    command.emplace_back("--unlock");
    constexpr std::string_view kPassword = "test keyring password";
    if (::write(password->write_end.get(), kPassword.data(), kPassword.size()) !=
        static_cast<ssize_t>(kPassword.size())) {
      return std::unexpected("cannot write the keyring's password: " +
                             std::string(std::strerror(errno)));
    }
  }
  password->write_end.reset();

  const std::string folder = folder_.path().string();
  auto keyring = ChildProcess::start(command,
                                     {"DBUS_SESSION_BUS_ADDRESS=" + address_, "HOME=" + folder,
                                      "XDG_DATA_HOME=" + folder, "XDG_RUNTIME_DIR=" + folder},
                                     password->read_end.get());
  if (!keyring) return std::unexpected(keyring.error());
  keyring_ = std::move(*keyring);

  // The daemon takes the name once its keyrings are ready.
  auto waiting = ChildProcess::start({"gdbus", "wait", "--address", address_, "--timeout",
                                      std::to_string(kGenerousDeadline.count()),
                                      std::string(kSecretServiceName)});
  if (!waiting) return std::unexpected(waiting.error());
  if (waiting->wait() != 0)
    return std::unexpected("gnome-keyring-daemon did not take the bus name");
  return {};
}

}  // namespace corvane::test_support
