#pragma once

#include <string>
#include <string_view>

namespace corvane::service::cli {

// A secret, such as the one shared with the TURN servers, read from the file `file_name` given
// to `flag`. Line breaks at the end of the file are not part of it. Throws SettingsError naming
// the flag and the file, never the file's content, when the file cannot be read, is empty or
// holds more than one line.
std::string read_secret_file(std::string_view flag, std::string_view file_name);

}  // namespace corvane::service::cli
