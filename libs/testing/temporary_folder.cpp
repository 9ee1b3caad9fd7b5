/*
 * Makes uniquely named folders that belong to one TemporaryFolder at a time. make_folder() does
 * the work and reports failure as a value; make() passes that on, while the default constructor
 * goes through made_folder(), which throws instead. An empty path_ marks an object that owns
 * nothing, and moving, assigning and removing all rely on it.
 */
#include "testing/temporary_folder.hpp"

#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace corvane::test_support {
namespace {

namespace fs = std::filesystem;

// Six characters of [0-9a-z], as many as mkdtemp gives: the folder's path stays short enough for
// the sockets that tests put in it.
std::string random_characters() {
  static constexpr std::string_view kCharacters = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device random;
  // Both bounds are inclusive, hence size() - 1: indexes 0 to 35. Six draws give 36^6, about 2.2
  // billion names.
  std::uniform_int_distribution<std::size_t> pick(0, kCharacters.size() - 1);
  std::string characters(6, '\0');
  for (char& character : characters) character = kCharacters[pick(random)];
  return characters;
}

std::expected<fs::path, std::string> make_folder(std::string_view prefix) {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) return std::unexpected("no temporary folder: " + error.message());
  // A name another folder has already is drawn again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path folder = base / (std::string(prefix) + random_characters());
    // False with no error set means the folder already exists, which is the one case worth another
    // draw; a real error, such as a missing right to write, would only repeat.
    if (!fs::create_directory(folder, error)) {
      if (error) return std::unexpected("cannot make " + folder.string() + ": " + error.message());
      continue;
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) {
      fs::remove(folder, error);
      return std::unexpected("cannot keep " + folder.string() +
                             " to this user: " + error.message());
    }
    return folder;
  }
  return std::unexpected("cannot find a new name for a folder under " + base.string());
}

fs::path made_folder(std::string_view prefix) {
  auto folder = make_folder(prefix);
  if (!folder) throw std::runtime_error(folder.error());
  return std::move(*folder);
}

}  // namespace

std::expected<TemporaryFolder, std::string> TemporaryFolder::make(std::string_view prefix) {
  auto folder = make_folder(prefix);
  if (!folder) return std::unexpected(std::move(folder.error()));
  return TemporaryFolder(std::move(*folder));
}

TemporaryFolder::TemporaryFolder() : path_(made_folder("corvane-test-")) {}

// A moved-from path has no specified value, so exchange empties it explicitly; otherwise the
// source's destructor could remove the folder its new owner holds.
TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})) {}

TemporaryFolder& TemporaryFolder::operator=(TemporaryFolder&& other) noexcept {
  // Without this check, assigning an object to itself would delete its own folder.
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

TemporaryFolder::~TemporaryFolder() { remove(); }

fs::path TemporaryFolder::write_file(const fs::path& relative, std::string_view content) const {
  const fs::path file = path_ / relative;
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) {
    throw std::runtime_error("cannot make " + file.parent_path().string() + ": " + error.message());
  }
  std::ofstream out(file, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing flushes what is still buffered, so a write that fails only then, on a full disk for
  // instance, is seen by the check below.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

// Does nothing for a moved-from object. Removal errors are dropped, since this runs in the
// destructor and in a noexcept assignment.
void TemporaryFolder::remove() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  path_.clear();
}

}  // namespace corvane::test_support
