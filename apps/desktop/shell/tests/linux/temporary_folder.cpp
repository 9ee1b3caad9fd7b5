/*
 * Wraps mkdtemp in a move-only owner whose path doubles as the ownership flag: empty means nothing
 * to delete.
 */
#include "temporary_folder.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace corvane::test_support {

std::expected<TemporaryFolder, std::string> TemporaryFolder::make(std::string_view prefix) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return std::unexpected("no temporary folder: " + error.message());
  // mkdtemp replaces the six X's in place, so /tmp/ab-XXXXXX might become /tmp/ab-k3Zq9T.
  std::string pattern = (base / prefix).string() + "XXXXXX";
  // mkdtemp makes the folder with mode 0700.
  if (::mkdtemp(pattern.data()) == nullptr) {
    return std::unexpected("cannot make " + pattern + ": " + std::strerror(errno));
  }
  return TemporaryFolder(pattern);
}

// A plain path move leaves the source unspecified; emptying it keeps two destructors from removing
// one folder.
TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})) {}

TemporaryFolder& TemporaryFolder::operator=(TemporaryFolder&& other) noexcept {
  if (this != &other) {
    // Must precede the assignment, which would lose the old folder's path.
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

TemporaryFolder::~TemporaryFolder() { remove(); }

void TemporaryFolder::remove() {
  if (path_.empty()) return;
  // Errors are dropped because the destructor, which must not throw, ends up here.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  path_.clear();
}

}  // namespace corvane::test_support
