/*
 * Checks TemporaryFolder on the real file system: the name and permissions of a new folder, its
 * removal, who owns it after a move, and the bytes of files written into it. Paths are copied out
 * before an owner goes or is moved from, because the object can't name the folder afterwards.
 */
#include "testing/temporary_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace corvane::test_support {
namespace {

namespace fs = std::filesystem;

std::string file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(TemporaryFolder, IsANewFolderOfThisUserAloneUnderTheTemporaryFolder) {
  auto folder = TemporaryFolder::make("corvane-folder-test-");
  ASSERT_TRUE(folder) << folder.error();
  const fs::path& path = folder->path();
  EXPECT_EQ(path.parent_path(), fs::temp_directory_path());
  EXPECT_TRUE(path.filename().string().starts_with("corvane-folder-test-"));
  // The prefix is followed by exactly six random characters.
  EXPECT_EQ(path.filename().string().size(), std::string("corvane-folder-test-").size() + 6);
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_TRUE(fs::is_empty(path));
#ifndef _WIN32
  // Left out on Windows, where std::filesystem permissions reflect little more than the read-only
  // attribute.
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_all);
#endif
}

TEST(TemporaryFolder, EachIsANewOne) {
  const TemporaryFolder first;
  const TemporaryFolder second;
  EXPECT_NE(first.path(), second.path());
  EXPECT_TRUE(first.path().filename().string().starts_with("corvane-test-"));
}

TEST(TemporaryFolder, GoesWithAllItHolds) {
  fs::path path;
  {
    const TemporaryFolder folder;
    path = folder.path();
    folder.write_file("inner/file.txt", "text");
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(TemporaryFolder, AMovedFolderGoesWithItsLastOwner) {
  auto made = TemporaryFolder::make("corvane-folder-test-");
  ASSERT_TRUE(made) << made.error();
  const fs::path path = made->path();
  {
    TemporaryFolder owner = std::move(*made);
    // `made` still holds a TemporaryFolder after the move, but one with an empty path, so its
    // destructor removes nothing.
    EXPECT_TRUE(made->path().empty());
    EXPECT_EQ(owner.path(), path);
    EXPECT_TRUE(fs::is_directory(path));
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(TemporaryFolder, AssigningRemovesTheFolderItHad) {
  TemporaryFolder kept;
  const fs::path replaced = kept.path();
  TemporaryFolder other;
  const fs::path taken = other.path();
  // `kept` must delete its first folder before taking over the second, or the first would be left
  // behind with no owner.
  kept = std::move(other);
  EXPECT_FALSE(fs::exists(replaced));
  EXPECT_EQ(kept.path(), taken);
  EXPECT_TRUE(fs::is_directory(taken));
}

TEST(TemporaryFolder, WritesFilesByteForByteMakingTheFoldersOnTheWay) {
  const TemporaryFolder folder;
  // The length is given because the text holds a zero byte, at which a plain C string would end: 4
  // letters, CR, LF, NUL and 0xFF make 8. CR and LF would show up any text-mode translation.
  const std::string bytes("line\r\n\0\xFF", 8);
  const fs::path file = folder.write_file("a/b/data.bin", bytes);
  EXPECT_EQ(file, folder.path() / "a/b/data.bin");
  EXPECT_EQ(file_bytes(file), bytes);
  // A second write replaces the file; "shorter" has 7 bytes against 8, so a leftover byte would
  // show.
  folder.write_file("a/b/data.bin", "shorter");
  EXPECT_EQ(file_bytes(file), "shorter");
}

}  // namespace
}  // namespace corvane::test_support
