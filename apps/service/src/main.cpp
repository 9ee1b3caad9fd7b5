#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/system/system_error.hpp>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server.hpp"
#include "settings.hpp"

namespace {

constexpr int exit_usage_error = 2;

std::string url_of(const boost::asio::ip::tcp::endpoint& endpoint) {
  const auto address = endpoint.address();
  const auto host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  return "http://" + host + ":" + std::to_string(endpoint.port());
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace corvane::service;

  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  Invocation invocation;
  try {
    invocation = parse_arguments(arguments);
  } catch (const SettingsError& error) {
    std::cerr << "corvane-service: " << error.what() << " (see --help)\n";
    return exit_usage_error;
  }
  if (invocation.command == Command::show_help) {
    std::cout << usage();
    return 0;
  }

  // Registered before the worker threads exist, so that a signal never meets the
  // default action of ending the process abruptly.
  boost::asio::io_context signal_context;
  boost::asio::signal_set stop_signals(signal_context, SIGINT, SIGTERM);
  stop_signals.async_wait([](const boost::system::error_code&, int) {});

  std::optional<Server> server;
  try {
    server.emplace(invocation.settings);
  } catch (const boost::system::system_error& error) {
    std::cerr << "corvane-service: cannot listen on " << url_of(invocation.settings.listen) << ": "
              << error.code().message() << '\n';
    return 1;
  }
  // Scripts and tests wait for this line to learn the port, so it goes out at once.
  std::cout << "Corvane service listening on " << url_of(server->local_endpoint()) << std::endl;
  // Returns once a stop signal has arrived; the server then stops as it goes out of scope.
  signal_context.run();
  return 0;
}
