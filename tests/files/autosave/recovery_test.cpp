// The recovery copy on disk: folder, meta record, dialog texts, per-instance
// copies with their locks, and which copy is offered after a crash.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/autosave/recovery.h"

namespace {

namespace fs = std::filesystem;

TEST(RecoveryFolder, InsideThePerUserFolder) {
  EXPECT_EQ(autosave::recovery_dir_from("/data/tolvane"), fs::path("/data/tolvane/recovery"));
}

TEST(RecoveryMeta, WrittenIndentedAndReadBack) {
  const autosave::RecoveryMeta meta{"C:\\designs\\rose.tlvds", 1700000000};
  const std::string text = autosave::write_meta(meta);
  // The exact text is fixed: two-space indent, this key order, and each backslash of the path
  // doubled as JSON requires.
  EXPECT_EQ(text, "{\n  \"original_path\": \"C:\\\\designs\\\\rose.tlvds\",\n  \"saved_at\": 1700000000\n}");
  EXPECT_EQ(autosave::read_meta(text), meta);
  // A missing path is written as null and not left out.
  EXPECT_EQ(autosave::write_meta({std::nullopt, 0}), "{\n  \"original_path\": null,\n  \"saved_at\": 0\n}");
}

TEST(RecoveryMeta, ReadingRules) {
  struct Case {
    std::string text;
    std::optional<autosave::RecoveryMeta> meta;
  };
  // A record is an object, where the path may be absent and unknown keys are skipped, or an array
  // of exactly path and time. The time is required and must be a plain integer that fits 64 bits.
  // Any breach, including a repeated key or text after the value, rejects the whole record.
  const Case cases[] = {
      {R"({"saved_at":5})", autosave::RecoveryMeta{std::nullopt, 5}},
      {R"( {"saved_at":5,"original_path":"a","x":[1,{"y":2}]} )", autosave::RecoveryMeta{"a", 5}},
      {R"(["a",-7])", autosave::RecoveryMeta{"a", -7}},
      {R"([null,7])", autosave::RecoveryMeta{std::nullopt, 7}},
      {R"({"original_path":"a"})", std::nullopt},
      {R"({"saved_at":"5"})", std::nullopt},
      {R"({"saved_at":5.5})", std::nullopt},
      {R"({"saved_at":5e3})", std::nullopt},
      {R"({"saved_at":5,"saved_at":6})", std::nullopt},
      {R"(["a"])", std::nullopt},
      {R"(["a",1,2])", std::nullopt},
      {R"({"saved_at":5} x)", std::nullopt},
      {R"({"saved_at":99999999999999999999})", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(autosave::read_meta(c.text), c.meta) << c.text;
}

TEST(RecoveryDialog, AgePhrasesAtTheirBoundaries) {
  // Larger than the greatest age below, 172800 s, so every computed save time stays positive and
  // does not fall into the case of an unknown time.
  const std::int64_t now = 1'000'000;
  struct Case {
    std::int64_t age;
    std::string line;
  };
  // Ages are cut down to whole units: 3599 s is 59 minutes and not 60. A negative age, a save time
  // ahead of the clock, counts as just now.
  const Case cases[] = {
      {-50, "Last autosaved less than a minute ago."},
      {0, "Last autosaved less than a minute ago."},
      {89, "Last autosaved less than a minute ago."},
      {90, "Last autosaved about 1 minutes ago."},
      {3599, "Last autosaved about 59 minutes ago."},
      {3600, "Last autosaved about 1 hours ago."},
      {48 * 3600, "Last autosaved about 48 hours ago."},
  };
  for (const auto& c : cases) EXPECT_EQ(autosave::last_autosaved_line(now, now - c.age), c.line) << c.age;
  // A save time of zero or less gives no age at all, only the general prompt.
  EXPECT_EQ(autosave::last_autosaved_line(now, 0), "Restore it, or discard and start fresh.");
  EXPECT_EQ(autosave::last_autosaved_line(now, -4), "Restore it, or discard and start fresh.");
}

TEST(RecoveryDialog, FromTextNamesTheFileOnly) {
  EXPECT_EQ(autosave::from_text(std::string("/home/u/rose.tlvds")), " (from \u201crose.tlvds\u201d)");
  // Both kinds of separator are recognised on every platform, as a record may hold either.
  EXPECT_EQ(autosave::from_text(std::string("C:\\d\\rose.tlvds")), " (from \u201crose.tlvds\u201d)");
  EXPECT_EQ(autosave::from_text(std::nullopt), "");
  // These paths have no usable last component, so the phrase is left out entirely and no empty
  // quotes are shown.
  EXPECT_EQ(autosave::from_text(std::string("/")), "");
  EXPECT_EQ(autosave::from_text(std::string("C:")), "");
  EXPECT_EQ(autosave::from_text(std::string("a/..")), "");
}

// Gives each test its own folder, named after the test, so that tests running at the same time do
// not disturb each other.
class RecoveryFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(TOLVANE_BINARY_DIR) /
              ("recovery_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Also removed up front, because a run that was cut short leaves its folder behind. It is not
    // created here: some tests rely on it being absent.
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(RecoveryFolderTest, WriteAndClearTouchOnlyThisInstancesCopy) {
  const autosave::RecoveryFiles mine{folder_, "aaaa"};
  const autosave::RecoveryFiles other{folder_, "bbbb"};
  ASSERT_TRUE(autosave::write_copy(mine, "design one", {std::nullopt, 10}).ok());
  ASSERT_TRUE(autosave::write_copy(other, "design two", {"x.tlvds", 20}).ok());
  std::ifstream in(mine.design(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "design one");
  // Both instances share one folder and differ only by id, so clearing must go by file name and
  // never by folder.
  autosave::clear_copy(mine);
  EXPECT_FALSE(fs::exists(mine.design()));
  EXPECT_FALSE(fs::exists(mine.meta()));
  EXPECT_TRUE(fs::exists(other.design()));
  EXPECT_TRUE(fs::exists(other.meta()));
  autosave::clear_copy(mine);  // a missing copy is no failure
}

TEST_F(RecoveryFolderTest, AFolderThatCannotBeCreatedIsReported) {
  fs::create_directories(folder_);
  // A regular file now stands where a parent folder is needed, so creating the path below it has
  // to fail.
  std::ofstream(folder_ / "tolvane") << "a file in the way";
  const autosave::RecoveryFiles files{folder_ / "tolvane" / "recovery", "aaaa"};
  auto r = autosave::write_copy(files, "x", {});
  ASSERT_FALSE(r.ok());
  // rfind with start position 0 matches only at the beginning, so this checks the prefix and
  // leaves the reason that follows it open.
  EXPECT_EQ(r.error().message.rfind("[autosave] could not create " + files.folder.string() + ": ", 0), 0u)
      << r.error().message;
}

TEST_F(RecoveryFolderTest, OnlyCopiesOfEndedEditorsAreOffered) {
  const autosave::RecoveryFiles running{folder_, "run1"};
  const autosave::RecoveryFiles ended_old{folder_, "old1"};
  const autosave::RecoveryFiles ended_new{folder_, "new1"};
  ASSERT_TRUE(autosave::write_copy(running, "running", {std::nullopt, 300}).ok());
  ASSERT_TRUE(autosave::write_copy(ended_old, "old", {std::nullopt, 100}).ok());
  ASSERT_TRUE(autosave::write_copy(ended_new, "new", {"n.tlvds", 200}).ok());
  // The held lock is what marks an editor as running. Its copy has the latest time, 300, and would
  // be offered first if the lock were ignored.
  auto held = autosave::FileLock::try_acquire(running.lock());  // that editor still runs
  ASSERT_TRUE(held);
  // A stray lock of an ended editor whose copy is gone is tidied away.
  { auto stray = autosave::FileLock::try_acquire(folder_ / "recovery-gone.lock"); }

  auto offer = autosave::find_orphan(folder_, "mine");
  ASSERT_TRUE(offer);
  // Of the two ended editors the one saved later wins, 200 against 100.
  EXPECT_EQ(offer->files.id, "new1");
  EXPECT_EQ(offer->bytes, "new");
  ASSERT_TRUE(offer->meta);
  EXPECT_EQ(offer->meta->original_path, std::optional<std::string>("n.tlvds"));
  EXPECT_FALSE(fs::exists(folder_ / "recovery-gone.lock"));
  // While one editor holds the offer, another starting editor offers the next.
  auto second = autosave::find_orphan(folder_, "other");
  ASSERT_TRUE(second);
  // The first offer is still alive and keeps "new1" reserved, so the search moves on to the older
  // copy.
  EXPECT_EQ(second->files.id, "old1");
  // Both offers have to be released before the last search. Otherwise "old1" would still be
  // reserved and "new1" would be passed over for that reason and not because of its id.
  second.reset();
  offer.reset();
  // Our own copy is never offered to ourselves.
  auto own = autosave::find_orphan(folder_, "new1");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->files.id, "old1");
}

TEST_F(RecoveryFolderTest, NoFolderOrOnlyAMetaFileOffersNothing) {
  // The folder does not exist yet; that counts as nothing to offer and not as an error.
  EXPECT_FALSE(autosave::find_orphan(folder_, "mine"));
  fs::create_directories(folder_);
  std::ofstream(folder_ / "recovery-abc.meta.json") << autosave::write_meta({std::nullopt, 5});
  // The design file is what makes a copy. A meta record alone has nothing to restore.
  EXPECT_FALSE(autosave::find_orphan(folder_, "mine"));
  // A copy without its meta file is offered with no meta record.
  std::ofstream(folder_ / "recovery-def.tlvds") << "";
  auto offer = autosave::find_orphan(folder_, "mine");
  ASSERT_TRUE(offer);
  // An empty design file is still offered, so callers must test the offer itself and not whether
  // it has bytes.
  EXPECT_EQ(offer->bytes, "");
  EXPECT_FALSE(offer->meta);
}

TEST_F(RecoveryFolderTest, CopiesArePrivateToTheUser) {
  const autosave::RecoveryFiles mine{folder_ / "recovery", "aaaa"};
  // Created beforehand and then opened to everyone, so the write has to tighten a folder it finds
  // and not only one it makes.
  fs::create_directories(mine.folder);
  fs::permissions(mine.folder, fs::perms::all);  // an older, open folder is closed by the next write
  ASSERT_TRUE(autosave::write_copy(mine, "design", {"/d/rose.tlvds", 5}).ok());
  // Masking with all permission bits makes this an exact match: 0700 for the folder, and 0600 for
  // each file below.
  EXPECT_EQ(fs::status(mine.folder).permissions() & fs::perms::mask, fs::perms::owner_all);
  for (const fs::path& p : {mine.design(), mine.meta()})
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write) << p;
  EXPECT_TRUE(autosave::folder_is_private(mine.folder));
}

// A copy planted where others can write, or as links, must not decide which
// file the next save replaces: its meta record is ignored (the copy is still
// offered, without a file name), and linked copies are not read at all.
TEST_F(RecoveryFolderTest, PlantedMetaRecordsAndLinksAreNotTrusted) {
  struct Case {
    const char* what;
    // Alters a valid copy that has just been written; outside is a folder beside the recovery
    // folder that holds the link targets.
    void (*plant)(const autosave::RecoveryFiles& files, const fs::path& outside);
    bool offered;
    // Whether the offer carries a meta record. It has no meaning in a row where nothing is
    // offered.
    bool meta_read;
  };
  const Case cases[] = {
      {"a private folder", [](const autosave::RecoveryFiles&, const fs::path&) {}, true, true},
      {"a folder others may write",
       [](const autosave::RecoveryFiles& f, const fs::path&) {
         // Only the folder's permissions change. The meta record stays intact, so its being
         // ignored is due to the folder alone.
         fs::permissions(f.folder, fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);
       },
       true, false},
      {"the meta record a link",
       [](const autosave::RecoveryFiles& f, const fs::path& outside) {
         // The link target holds a well-formed record, so it is refused for being a link and not
         // because it cannot be read.
         std::ofstream(outside / "meta.json") << autosave::write_meta({"/home/u/thesis.txt", 9});
         fs::remove(f.meta());
         fs::create_symlink(outside / "meta.json", f.meta());
       },
       true, false},
      {"the copy a link",
       [](const autosave::RecoveryFiles& f, const fs::path& outside) {
         // The target is a readable file with content, so only the link itself can be the reason
         // that nothing is offered.
         std::ofstream(outside / "copy.tlvds") << "linked";
         fs::remove(f.design());
         fs::create_symlink(outside / "copy.tlvds", f.design());
       },
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Loosened permissions and links would otherwise carry over into the next row.
    fs::remove_all(folder_);
    const autosave::RecoveryFiles files{folder_ / "recovery", "left1"};
    const fs::path outside = folder_ / "outside";
    fs::create_directories(outside);
    ASSERT_TRUE(autosave::write_copy(files, "design", {"/d/rose.tlvds", 5}).ok());
    c.plant(files, outside);
    // Searches under another id, since a search skips the copy that carries its own.
    auto offer = autosave::find_orphan(files.folder, "mine");
    ASSERT_EQ(offer.has_value(), c.offered);
    if (!offer) continue;
    EXPECT_EQ(offer->meta.has_value(), c.meta_read);
    if (offer->meta) {
      EXPECT_EQ(offer->meta->original_path, std::optional<std::string>("/d/rose.tlvds"));
    }
  }
}

TEST(RecoveryInstance, IdsDiffer) {
  const std::string a = autosave::new_instance_id();
  // The id becomes part of the file names that keep instances apart in the shared folder, so two
  // calls in a row must not give the same one.
  EXPECT_EQ(a.size(), 16u);
  EXPECT_NE(a, autosave::new_instance_id());
}

}  // namespace
