#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace corvane::test_support {

/// A new folder under the system's temporary folder, open to this user only, removed with all it
/// holds when the object goes.
class TemporaryFolder {
 public:
  /// Makes the folder, its name `prefix` followed by random characters; or says why it cannot.
  static std::expected<TemporaryFolder, std::string> make(std::string_view prefix);

  /// Makes the folder, its name "corvane-test-" followed by random characters; throws
  /// std::runtime_error when it cannot, so that a test fixture can hold one as a member.
  TemporaryFolder();

  TemporaryFolder(TemporaryFolder&& other) noexcept;
  TemporaryFolder& operator=(TemporaryFolder&& other) noexcept;
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  /// Where the folder is; empty once it has been moved away.
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  /// Writes `content` byte for byte to `relative` inside the folder, making the folders on the
  /// way; the file's path. Throws std::runtime_error when the file cannot be written.
  std::filesystem::path write_file(const std::filesystem::path& relative,
                                   std::string_view content) const;

 private:
  explicit TemporaryFolder(std::filesystem::path path) : path_(std::move(path)) {}
  void remove();

  std::filesystem::path path_;
};

}  // namespace corvane::test_support
