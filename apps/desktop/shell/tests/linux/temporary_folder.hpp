#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvane::test_support {

/// A new folder under the system's temporary folder, open to this user only, removed with all it
/// holds when the object goes.
class TemporaryFolder {
 public:
  /// Makes the folder, its name `prefix` followed by random characters.
  static std::expected<TemporaryFolder, std::string> make(std::string_view prefix);

  TemporaryFolder(TemporaryFolder&& other) noexcept;
  TemporaryFolder& operator=(TemporaryFolder&& other) noexcept;
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  /// Where the folder is; empty once it has been moved away.
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  explicit TemporaryFolder(std::filesystem::path path) : path_(std::move(path)) {}
  void remove();

  std::filesystem::path path_;
};

}  // namespace corvane::test_support
