#include "cli/secret_file.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "cli/flag_values.hpp"
#include "cli/settings_error.hpp"

namespace corvane::service::cli {

std::string read_secret_file(std::string_view flag, std::string_view file_name) {
  const auto file = read_file_name(flag, file_name);
  const auto refusal = [&](std::string_view reason) {
    return SettingsError(std::string(flag) + " '" + std::string(file_name) + "' " +
                         std::string(reason));
  };
  // Only a regular file is opened: reading a pipe or a device could block the start for good.
  std::ifstream stream;
  std::error_code error;
  if (std::filesystem::is_regular_file(file, error)) {
    stream.open(file, std::ios::binary);
  }
  std::string secret{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  if (!stream.is_open() || stream.bad()) {
    throw refusal("cannot be read");
  }
  while (secret.ends_with('\n') || secret.ends_with('\r')) {
    secret.pop_back();
  }
  if (secret.empty()) {
    throw refusal("is empty");
  }
  if (secret.find_first_of("\r\n") != std::string::npos) {
    throw refusal("must hold the secret on one line");
  }
  return secret;
}

}  // namespace corvane::service::cli
