#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/system/system_error.hpp>
#include <csignal>
#include <exception>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/arguments.hpp"
#include "cli/operator_commands.hpp"
#include "domain/clock.hpp"
#include "http/listener.hpp"
#include "server/server.hpp"

namespace {

constexpr int exit_usage_error = 2;

}  // namespace

int main(int argc, char* argv[]) {
  using namespace corvane::service;

  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  cli::Invocation invocation;
  try {
    invocation = cli::parse_arguments(arguments);
  } catch (const cli::SettingsError& error) {
    std::cerr << "corvane-service: " << error.what() << " (see --help)\n";
    return exit_usage_error;
  }
  if (invocation.command == cli::Command::show_help) {
    std::cout << cli::usage();
    return 0;
  }
  if (invocation.command != cli::Command::serve) {
    return cli::run_operator_command(invocation, std::cout, std::cerr);
  }

  // Registered before the worker threads exist, so that a signal never meets the
  // default action of ending the process abruptly.
  boost::asio::io_context signal_context;
  boost::asio::signal_set stop_signals(signal_context, SIGINT, SIGTERM);
  stop_signals.async_wait([](const boost::system::error_code&, int) {});

  static const domain::SystemClock clock;
  std::optional<Server> server;
  try {
    server.emplace(invocation.settings, clock);
  } catch (const boost::system::system_error& error) {
    std::cerr << "corvane-service: cannot listen on " << http::url_of(invocation.settings.listen)
              << ": " << error.code().message() << '\n';
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "corvane-service: cannot start: " << error.what() << '\n';
    return 1;
  }
  // Scripts and tests wait for this line to learn the port, so it goes out at once.
  std::cout << "Corvane service listening on " << http::url_of(server->local_endpoint())
            << std::endl;
  std::cout << "Account emails are written to " << server->outbox_file().string() << std::endl;
  // Returns once a stop signal has arrived; the server then stops as it goes out of scope.
  signal_context.run();
  return 0;
}
