#include "cli/arguments.hpp"

#include <boost/asio/ip/address.hpp>
#include <string>

#include "cli/command_words.hpp"
#include "cli/flag_table.hpp"
#include "http/ip_address.hpp"

namespace corvane::service::cli {
namespace {

bool is_loopback(const boost::asio::ip::address& address) {
  return http::unmapped(address).is_loopback();
}

}  // namespace

Invocation parse_arguments(std::span<const std::string_view> arguments) {
  Invocation invocation;
  const auto* const command = arguments.empty() ? nullptr : find_command_word(arguments.front());
  if (command != nullptr) {
    invocation.command = command->command;
    arguments = arguments.subspan(1);
  }
  for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
    if (command != nullptr && !argument->starts_with("--")) {
      invocation.operands.emplace_back(*argument);
      continue;
    }
    const auto* const flag = find_flag(*argument);
    if (flag == nullptr) {
      throw SettingsError("unknown argument '" + std::string(*argument) + "'");
    }
    std::string_view value;
    if (flag->takes_value()) {
      if (++argument == arguments.end()) {
        throw SettingsError(std::string(flag->name) + " needs a value");
      }
      value = *argument;
    }
    flag->apply(*flag, invocation, value);
  }
  if (command != nullptr && !takes_operand_count(*command, invocation.operands.size())) {
    const auto operands = command->operands.empty() ? "no operands" : command->operands;
    throw SettingsError(std::string(command->word) + " takes " + std::string(operands));
  }
  if (!invocation.settings.api.relay.turn_urls.empty() &&
      invocation.settings.api.relay.turn_secret.empty()) {
    throw SettingsError(
        "--turn-url needs --turn-secret-file, since browsers refuse a TURN server without "
        "credentials");
  }
  if (invocation.settings.backplane && invocation.settings.backplane->url.empty()) {
    throw SettingsError("--backplane-password-file needs --backplane");
  }
  if (invocation.settings.api.development && !is_loopback(invocation.settings.listen.address())) {
    throw SettingsError(
        "--development opens endpoints without sign-in (the outbox with live reset links among "
        "them), so it listens only on a loopback address; drop it or choose one with --listen");
  }
  return invocation;
}

}  // namespace corvane::service::cli
