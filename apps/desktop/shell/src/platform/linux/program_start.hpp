#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform::posix {

/// The first executable file of that name in the folders of PATH.
std::optional<std::filesystem::path> find_on_path(std::string_view name);

/// Starts `program` from PATH with `arguments`, without a shell, as a process that is not the
/// shell's child: it outlives the shell, and nothing waits for it or is left to reap. Fails when
/// the program is not on PATH or cannot be run.
std::expected<void, std::string> start_detached(std::string_view program,
                                                const std::vector<std::string>& arguments);

}  // namespace corvane::platform::posix
