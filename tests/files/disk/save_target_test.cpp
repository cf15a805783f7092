// The atomic write as the design save uses it: the temporary sibling's
// name, a stale temporary file reused, targets that must keep their bytes
// (read-only, no file name, a failure at the rename), and the one
// validator of library file names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "files/disk/disk.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path path;
  Folder() {
    path = fs::temp_directory_path() /
           ("tolvane_save_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& e : fs::directory_iterator(path, ec)) fs::permissions(e.path(), fs::perms::owner_all, ec);
    fs::remove_all(path, ec);
  }
  std::size_t entries() const { return std::distance(fs::directory_iterator(path), fs::directory_iterator()); }
};

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(SaveTarget, TheTemporaryFileIsTheDottedNameWithTheProcessId) {
  Folder dir;
  const fs::path target = dir.path / "rose.tlvds";
  EXPECT_EQ(disk::temporary_sibling(target), dir.path / (".rose.tlvds." + std::to_string(::getpid()) + ".tmp"));
  fs::path seen;
  ASSERT_TRUE(disk::write_atomically(target, "new", [&](const fs::path& temp) -> base::Status {
                seen = temp;
                return {};
              }).ok());
  EXPECT_EQ(seen, disk::temporary_sibling(target));
  EXPECT_EQ(read_text(target), "new");
  EXPECT_EQ(dir.entries(), 1u);
}

TEST(SaveTarget, AStaleTemporaryFileIsTruncatedAndReused) {
  Folder dir;
  const fs::path target = dir.path / "rose.tlvds";
  put(disk::temporary_sibling(target), std::string(1000, 'x'));
  ASSERT_TRUE(disk::write_atomically(target, "short").ok());
  EXPECT_EQ(read_text(target), "short");
  EXPECT_EQ(dir.entries(), 1u);
}

// Each failing case: the old file keeps its bytes, nothing else is left in
// the folder and the failure says why.
TEST(SaveTarget, FailuresLeaveTheOldFileByteIdentical) {
  struct Case {
    const char* what;
    void (*setup)(const fs::path& target);
    disk::BeforeRename hook;
    const char* message_part;
  };
  const Case cases[] = {
      {"read-only target", [](const fs::path& t) { fs::permissions(t, fs::perms::owner_read | fs::perms::group_read); },
       {}, "read-only"},
      {"failure at the rename", [](const fs::path&) {},
       [](const fs::path&) -> base::Status { return base::error("rename refused"); }, "rename refused"},
      {"the temporary name is taken by a folder",
       [](const fs::path& t) { fs::create_directories(disk::temporary_sibling(t) / "x"); }, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder dir;
    const fs::path target = dir.path / "rose.tlvds";
    const std::string old = "{\"version\":35,\"objects\":[]}";
    put(target, old);
    c.setup(target);
    const std::size_t before = dir.entries();
    const auto st = disk::write_atomically(target, "new bytes", c.hook);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().message.find(c.message_part), std::string::npos) << st.error().message;
    EXPECT_EQ(read_text(target), old);
    EXPECT_EQ(dir.entries(), before);
  }
}

TEST(SaveTarget, APathWithoutAFileNameFails) {
  Folder dir;
  for (const fs::path& p : {dir.path / "", dir.path / "..", fs::path("/")}) {
    const auto st = disk::write_atomically(p, "x");
    ASSERT_FALSE(st.ok()) << p;
    EXPECT_EQ(st.error().message, "no file name");
  }
}

TEST(LibraryFileNames, TheValidatorRefusesUnsafeNames) {
  const std::pair<const char*, bool> cases[] = {
      {"Script.tolvfont", true}, {"my font v2.tolvdeco", true}, {"CONSOLE.tolvfont", true},
      {"", false}, {"a/b.tolvfont", false}, {"a\\b.tolvfont", false}, {"..", false}, {"x..y", false},
      {"c:font.tolvfont", false}, {"tab\there", false}, {"name.", false}, {"name ", false},
      {"CON", false}, {"con.tolvfont", false}, {"Nul.tolvdeco", false}, {"COM1.tolvfont", false},
      {"lpt9", false}, {"COM0.tolvfont", true},
  };
  for (const auto& [name, ok] : cases) EXPECT_EQ(disk::valid_file_name(name), ok) << name;
}

}  // namespace
