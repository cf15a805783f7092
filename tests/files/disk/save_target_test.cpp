// The atomic write as the design save uses it: the temporary sibling's
// name, planted files and links at temporary names, saving through a link,
// stale temporaries of ended processes, targets that must keep their bytes
// (read-only, no file name, a failure at the rename), and the one
// validator of library file names.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <vector>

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

TEST(SaveTarget, TheTemporaryFileIsAFreshDottedSiblingRemovedByTheRename) {
  Folder dir;
  const fs::path target = dir.path / "rose.tlvds";
  std::vector<fs::path> seen;
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(disk::write_atomically(target, "new", [&](const fs::path& temp) -> base::Status {
                  seen.push_back(temp);
                  return {};
                }).ok());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0], seen[1]);
  for (const fs::path& temp : seen) {
    EXPECT_EQ(temp.parent_path(), dir.path);
    const std::string name = temp.filename().string();
    EXPECT_EQ(name.rfind(".rose.tlvds." + std::to_string(::getpid()) + ".", 0), 0u) << name;
    EXPECT_EQ(disk::temporary_owner(name), static_cast<long>(::getpid())) << name;
  }
  EXPECT_EQ(read_text(target), "new");
  EXPECT_EQ(dir.entries(), 1u);
}

// A file or link planted at the old predictable temporary name is left
// alone: the write neither follows it nor truncates it.
TEST(SaveTarget, APlantedFileOrLinkAtATemporaryNameIsNotFollowed) {
  Folder dir;
  const fs::path target = dir.path / "rose.tlvds";
  const fs::path victim = dir.path / "victim.txt";
  put(victim, "keep me");
  const fs::path old_name = dir.path / (".rose.tlvds." + std::to_string(::getpid()) + ".tmp");
  fs::create_symlink(victim, old_name);
  const fs::path planted_file = dir.path / (".rose.tlvds." + std::to_string(::getpid()) + ".aaaaaaaaaa.tmp");
  put(planted_file, std::string(1000, 'x'));
  ASSERT_TRUE(disk::write_atomically(target, "short").ok());
  EXPECT_EQ(read_text(target), "short");
  EXPECT_EQ(read_text(victim), "keep me");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(old_name)));
  EXPECT_EQ(read_text(planted_file), std::string(1000, 'x'));
}

// Saving through a link writes the file it names; the link stays a link.
// The table covers a relative link, an absolute one and a chain of two.
TEST(SaveTarget, SavingThroughASymlinkUpdatesItsTargetAndKeepsTheLink) {
  struct Case {
    const char* what;
    bool absolute;
    bool chain;
  };
  const Case cases[] = {{"relative link", false, false}, {"absolute link", true, false}, {"chain of links", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder dir;
    fs::create_directories(dir.path / "real");
    const fs::path real = dir.path / "real" / "rose.tlvds";
    put(real, "old");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path link = dir.path / "link.tlvds";
    const fs::path first = c.chain ? dir.path / "middle.tlvds" : link;
    fs::create_symlink(c.absolute ? real : fs::path("real") / "rose.tlvds", first);
    if (c.chain) fs::create_symlink("middle.tlvds", link);
    ASSERT_TRUE(disk::write_atomically(link, "new").ok());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(read_text(real), "new");
    EXPECT_EQ(read_text(link), "new");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    std::size_t stray = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.path))
      if (disk::temporary_owner(e.path().filename().string())) ++stray;
    EXPECT_EQ(stray, 0u);
  }
}

TEST(SaveTarget, ALinkLoopFailsAndWritesNothing) {
  Folder dir;
  fs::create_symlink("b.tlvds", dir.path / "a.tlvds");
  fs::create_symlink("a.tlvds", dir.path / "b.tlvds");
  EXPECT_FALSE(disk::write_atomically(dir.path / "a.tlvds", "x").ok());
  EXPECT_EQ(dir.entries(), 2u);
}

TEST(SaveTarget, PrivateFilesAreReadableByTheOwnerOnly) {
  Folder dir;
  const fs::path target = dir.path / "recovery.tlvds";
  ASSERT_TRUE(disk::write_atomically(target, "x", {}, disk::Access::Private).ok());
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
}

// Temporaries of a process that has ended go; those of running processes
// (this one) and files that only look similar stay.
TEST(SaveTarget, StaleTemporariesOfEndedProcessesAreRemoved) {
  Folder dir;
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  int status = 0;
  ::waitpid(child, &status, 0);
  const std::string dead = std::to_string(child), alive = std::to_string(::getpid());
  const std::pair<std::string, bool> cases[] = {
      {".rose.tlvds." + dead + ".Ab3dE6gH9k.tmp", false},
      {".rose.tlvds." + dead + ".tmp", false},
      {".preferences.json." + dead + ".0123456789.tmp", false},
      {".rose.tlvds." + alive + ".Ab3dE6gH9k.tmp", true},
      {"rose.tlvds." + dead + ".tmp", true},
      {".rose.tlvds.x" + dead + ".tmp", true},
      {".rose.tlvds." + dead + ".short.tmp", true},
      {"rose.tlvds", true},
  };
  for (const auto& [name, stays] : cases) put(dir.path / name, "x");
  EXPECT_EQ(disk::remove_stale_temporaries(dir.path), 3u);
  for (const auto& [name, stays] : cases) EXPECT_EQ(fs::exists(dir.path / name), stays) << name;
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

// A file name so long that no temporary sibling can be made beside it.
TEST(SaveTarget, WhenNoTemporaryCanBeMadeTheOldFileStays) {
  Folder dir;
  const fs::path target = dir.path / (std::string(240, 'r') + ".tlvds");
  put(target, "old");
  const auto st = disk::write_atomically(target, "new bytes");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(read_text(target), "old");
  EXPECT_EQ(dir.entries(), 1u);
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
