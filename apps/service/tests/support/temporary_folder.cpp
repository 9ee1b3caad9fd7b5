/*
 * Makes a randomly named folder under the system's temporary directory, writes test files into it
 * and removes the whole tree on destruction.
 */
#include "temporary_folder.hpp"

#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace corvane::service::test_support {
namespace {

std::filesystem::path unused_folder_name() {
  std::random_device random;
  for (;;) {
    auto candidate =
        std::filesystem::temp_directory_path() / ("corvane-test-" + std::to_string(random()));
    // False without an exception means the name is already a folder, so another is drawn; other
    // failures throw and end the loop.
    if (std::filesystem::create_directory(candidate)) {
      return candidate;
    }
  }
}

}  // namespace

TemporaryFolder::TemporaryFolder() : path_(unused_folder_name()) {}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TemporaryFolder::write_file(const std::filesystem::path& relative,
                                                  std::string_view content) const {
  const auto file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream{file, std::ios::binary}.write(content.data(),
                                              static_cast<std::streamsize>(content.size()));
  return file;
}

}  // namespace corvane::service::test_support
