/*
 * Runs the disk helpers against real files: whole-file replacement, a write aborted by its hook,
 * capped reads and the choice of a free name beside a file. Each test builds its own TempDir first
 * and works only inside it, so the tests share no files. Results are checked by reading bytes back
 * with slurp and by counting folder entries, which would reveal a leftover temporary.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "files/disk/disk.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("tolvane_disk_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run may have left under the same name; the entry counts below rely on
    // an empty start.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t entries(const fs::path& dir) {
  return std::distance(fs::directory_iterator(dir), fs::directory_iterator());
}

TEST(Disk, WriteReplacesTheWholeFile) {
  TempDir dir;
  const fs::path f = dir.path / "preferences.json";
  ASSERT_TRUE(disk::write_atomically(f, "a long first text").ok());
  ASSERT_TRUE(disk::write_atomically(f, "short").ok());
  EXPECT_EQ(slurp(f), "short");
  EXPECT_EQ(entries(dir.path), 1u);
}

TEST(Disk, AWriteKilledBeforeTheRenameLeavesTheOldFile) {
  TempDir dir;
  const fs::path f = dir.path / "preferences.json";
  const std::string old = "{\n  \"vsync\": true\n}";
  ASSERT_TRUE(disk::write_atomically(f, old).ok());
  fs::path seen;
  // The hook runs after the temporary is written and before the rename, so its error stands in for
  // a process dying there.
  const auto st = disk::write_atomically(f, "new text", [&](const fs::path& temp) -> base::Status {
    seen = temp;
    EXPECT_EQ(slurp(temp), "new text");  // written and flushed in full
    return base::error("killed");
  });
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "killed");
  EXPECT_EQ(slurp(f), old);
  EXPECT_FALSE(fs::exists(seen));
  EXPECT_EQ(entries(dir.path), 1u);
}

TEST(Disk, WriteIntoAMissingFolderFails) {
  TempDir dir;
  EXPECT_FALSE(disk::write_atomically(dir.path / "no" / "f.json", "x").ok());
}

TEST(Disk, ReadsAreCapped) {
  TempDir dir;
  const fs::path f = dir.path / "big";
  ASSERT_TRUE(disk::write_atomically(f, std::string(100, 'x')).ok());
  auto whole = disk::read_file(f, 100);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole->size(), 100u);
  // The limit is inclusive: 100 bytes pass at 100, while 99 gives TooLarge instead of a shortened
  // text.
  auto capped = disk::read_file(f, 99);
  ASSERT_FALSE(capped.ok());
  EXPECT_EQ(capped.error().kind, disk::ReadFailure::TooLarge);
  auto missing = disk::read_file(dir.path / "none", 10);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, disk::ReadFailure::Unreadable);
  // A folder cannot be read as a file.
  EXPECT_FALSE(disk::read_file(dir.path, 10).ok());
}

TEST(Disk, FreeSiblingNamesCount) {
  TempDir dir;
  const fs::path f = dir.path / "preferences.json";
  EXPECT_EQ(disk::free_sibling_name(f, ".invalid"), dir.path / "preferences.json.invalid");
  // The unnamed stream closes at the end of this statement, so the file exists before the next
  // call looks.
  std::ofstream(dir.path / "preferences.json.invalid") << "x";
  EXPECT_EQ(disk::free_sibling_name(f, ".invalid"), dir.path / "preferences.json.invalid-2");
}

}  // namespace
