#include "x_server.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/linux/unique_fd.hpp"
#include "platform/linux/x11_display.hpp"
#include "x_events.hpp"

namespace corvane::test_support {

using platform::posix::UniqueFd;

std::expected<XServer, std::string> XServer::start(WindowManager window_manager) {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
    return std::unexpected("cannot open a pipe: " + std::string(std::strerror(errno)));
  }
  const UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);
  // Xvfb inherits the write end and writes there the number of the display it took.
  ::fcntl(write_end.get(), F_SETFD, 0);
  auto xvfb = ChildProcess::start({"Xvfb", "-displayfd", std::to_string(write_end.get()), "-screen",
                                   "0", "1280x800x24", "-nolisten", "tcp", "-noreset"});
  write_end.reset();
  if (!xvfb) return std::unexpected(xvfb.error());
  const auto number = read_line(read_end.get());
  if (!number) return std::unexpected("Xvfb took no display: " + number.error());
  XServer server(std::move(*xvfb), ":" + *number);

  // The default keymap gives Control+Alt+F1..F12 to the server (switching terminals).
  auto keymap = ChildProcess::start(
      {"setxkbmap", "-display", server.display_name_, "-option", "srvrkeys:none"});
  if (!keymap) return std::unexpected(keymap.error());
  if (keymap->wait() != 0) return std::unexpected("setxkbmap failed");

  if (window_manager == WindowManager::openbox) {
    if (auto started = server.start_openbox(); !started) return std::unexpected(started.error());
  }
  return server;
}

std::expected<void, std::string> XServer::start_openbox() {
  auto display = platform::x11::open_display(display_name_);
  if (!display) return std::unexpected(display.error());
  Display* watcher = display->get();
  XSelectInput(watcher, DefaultRootWindow(watcher), PropertyChangeMask);
  const Atom ready = XInternAtom(watcher, "_TEST_WINDOW_MANAGER_READY", False);
  XSync(watcher, False);

  // openbox drops the requests of windows mapped while it starts, so the tests wait for the
  // command it runs once it is done: a mark on the root window.
  auto openbox = ChildProcess::start(
      {"openbox", "--sm-disable", "--startup",
       "xprop -root -f _TEST_WINDOW_MANAGER_READY 32c -set _TEST_WINDOW_MANAGER_READY 1"},
      {"DISPLAY=" + display_name_});
  if (!openbox) return std::unexpected(openbox.error());
  window_manager_ = std::move(*openbox);
  const bool started = wait_for_event(watcher, [&](const XEvent& event) {
    return event.type == PropertyNotify && event.xproperty.atom == ready;
  });
  if (!started) return std::unexpected("openbox did not finish starting");
  return {};
}

}  // namespace corvane::test_support
