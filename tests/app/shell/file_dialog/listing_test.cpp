/*
 * Tests what a file chooser needs behind its window: filters and save names, the starting folder,
 * typed paths, row order, type-ahead, size texts and the reading of real folders. Entries come
 * from FolderReader in slices, merge_slice keeps them in one sorted list, offered_rows picks
 * indexes into that list, and find_prefix searches those rows. FolderListing reads in the
 * background and is polled with take() until complete(). The first tests work on literals alone;
 * the ChooserFolder ones build a temporary folder on disk.
 */
#include "app/shell/file_dialog/listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace file_dialog {
namespace {

namespace fs = std::filesystem;

const Filter kDesign{"Tolvane design", {"tlvds"}};
const Filter kImages{"Images", {"png", "jpg", "jpeg"}};

// The name needs something before the dot, so ".tlvds" does not match, and just the last extension
// counts, so "rose.tlvds.bak" fails too. A filter without extensions lets notes.txt through.
TEST(ChooserFilter, ExtensionsCompareWithoutCase) {
  struct Case {
    const char* name;
    const Filter* filter;
    bool matches;
  };
  const Filter any{"All files", {}};
  const Case cases[] = {
      {"rose.tlvds", &kDesign, true},     {"ROSE.TLVDS", &kDesign, true},   {"rose.TlVdS", &kDesign, true},
      {"rose.tlvds.bak", &kDesign, false}, {"rosetlvds", &kDesign, false},   {".tlvds", &kDesign, false},
      {"photo.JPEG", &kImages, true},     {"photo.jpg", &kImages, true},    {"photo.gif", &kImages, false},
      {"notes.txt", &any, true},
  };
  for (const Case& c : cases) EXPECT_EQ(matches_filter(c.name, *c.filter), c.matches) << c.name;
}

// An ending the filter does not know is kept as part of the name: rose.v2 becomes rose.v2.tlvds. A
// bare dot at the end is used and not doubled, and a known ending keeps its own case.
TEST(ChooserFilter, SaveNamesGetTheFilterExtensionWhenTheyHaveNone) {
  const std::pair<const char*, const char*> cases[] = {
      {"rose", "rose.tlvds"},
      {"rose.tlvds", "rose.tlvds"},
      {"rose.TLVDS", "rose.TLVDS"},
      {"rose.v2", "rose.v2.tlvds"},
      {"rose.", "rose.tlvds"},
  };
  for (const auto& [typed, saved] : cases) EXPECT_EQ(with_extension(typed, kDesign), saved) << typed;
  EXPECT_EQ(with_extension("any", Filter{"All files", {}}), "any");
}

// Dots in folder names do not count, so /d.tlvds/rose still gets an ending; photo.gif becomes
// photo.gif.png, png being the first of the image extensions. A path that ends in a slash has no
// file name and stays as it is.
TEST(ChooserFilter, ASavePickAnswerGetsTheExtensionOnItsFileNameOnly) {
  // What a desktop dialog answered, and the path the design is written to.
  const std::tuple<const char*, const Filter*, const char*> cases[] = {
      {"/d/zen_saved", &kDesign, "/d/zen_saved.tlvds"},
      {"/d/zen_saved.tlvds", &kDesign, "/d/zen_saved.tlvds"},
      {"/d/ZEN.TLVDS", &kDesign, "/d/ZEN.TLVDS"},
      {"/d/my rose.", &kDesign, "/d/my rose.tlvds"},
      {"/d.tlvds/rose", &kDesign, "/d.tlvds/rose.tlvds"},
      {"/d/\u0420\u043e\u0437\u0430", &kDesign, "/d/\u0420\u043e\u0437\u0430.tlvds"},
      {"/d/photo.jpeg", &kImages, "/d/photo.jpeg"},
      {"/d/photo.gif", &kImages, "/d/photo.gif.png"},
      {"/d/", &kDesign, "/d/"},
  };
  for (const auto& [chosen, filter, saved] : cases)
    EXPECT_EQ(path_with_extension(chosen, *filter), fs::path(saved)) << chosen;
}

TEST(ChooserStart, APickOpensInTheFirstPlaceThatIsAFolder) {
  const fs::path asked = "/work/asked", last = "/work/last", design = "/work/design", home = "/home/ann";
  struct Case {
    const char* what;
    std::set<fs::path> folders;  // the places that are folders on the disk
    bool with_asked, with_last, with_design;
    fs::path start;
  };
  const Case cases[] = {
      {"the asked folder first", {asked, last, design, home}, true, true, true, asked},
      {"then the last folder used", {last, design, home}, true, true, true, last},
      {"then the design's folder", {design, home}, false, false, true, design},
      {"a gone last folder is passed over", {design, home}, false, true, true, design},
      {"home for a new design and no pick yet", {home}, false, false, false, home},
      {"the root when home is gone too", {}, true, true, true, "/"},
  };
  for (const Case& c : cases) {
    StartPlaces places{c.with_asked ? std::optional(asked) : std::nullopt,
                       c.with_last ? std::optional(last) : std::nullopt,
                       c.with_design ? std::optional(design) : std::nullopt, home};
    // The disk check is handed in, so the cases need no real folders. In the last case it answers
    // false for each place, the root included, and the root still comes back as the fallback.
    const auto is_folder = [&](const fs::path& p) { return c.folders.count(p) > 0; };
    EXPECT_EQ(starting_folder(places, is_folder), c.start) << c.what;
  }
  // An empty path is no folder, whatever the disk says.
  EXPECT_EQ(starting_folder({fs::path(), {}, {}, home}, [](const fs::path&) { return true; }), home);
}

// Blanks around the text are dropped, a relative path is joined to the folder, and dot parts are
// resolved: ../other/./rose.tlvds in /work/designs gives /work/other/rose.tlvds. The tilde stands
// for home just alone or before a slash, so ~ann is an ordinary name. A file URL loses its scheme
// and has %20 decoded; blank text gives no path.
TEST(ChooserPathField, TypedTextBecomesAnAbsolutePath) {
  const fs::path folder = "/work/designs";
  const fs::path home = "/home/ann";
  const std::pair<const char*, const char*> cases[] = {
      {"/tmp/rose.tlvds", "/tmp/rose.tlvds"},
      {"  /tmp/rose.tlvds \n", "/tmp/rose.tlvds"},
      {"rose.tlvds", "/work/designs/rose.tlvds"},
      {"../other/./rose.tlvds", "/work/other/rose.tlvds"},
      {"~", "/home/ann"},
      {"~/caps/", "/home/ann/caps"},
      {"/tmp/", "/tmp"},
      {"/", "/"},
      {"file:///tmp/my%20rose.tlvds", "/tmp/my rose.tlvds"},
      {"file://localhost/tmp/a", "/tmp/a"},
      {"~ann", "/work/designs/~ann"},
  };
  for (const auto& [typed, path] : cases)
    EXPECT_EQ(resolve_typed_path(typed, folder, home), std::optional<fs::path>(path)) << typed;
  EXPECT_FALSE(resolve_typed_path(" \t\n", folder, home));
}

std::vector<Entry> entries_named(std::initializer_list<std::pair<const char*, EntryKind>> list) {
  std::vector<Entry> out;
  for (const auto& [name, kind] : list) out.push_back(Entry{name, kind, 0, 0, {}});
  return out;
}

std::vector<std::string> names(const std::vector<Entry>& entries, const std::vector<std::size_t>& rows) {
  std::vector<std::string> out;
  for (std::size_t r : rows) out.push_back(entries[r].name);
  return out;
}

TEST(ChooserRows, FoldersFirstThenMatchingFilesByNameAndNoSpecialFiles) {
  // Two slices, so the second has to be merged among entries already sorted. Folders lead, then
  // names compare without case: apple comes before Zed. A.TLVDS and a.tlvds differ in case alone,
  // and the capital wins the tie.
  std::vector<Entry> sorted;
  merge_slice(sorted, entries_named({{"b.tlvds", EntryKind::File},
                                     {"Zed", EntryKind::Folder},
                                     {"A.TLVDS", EntryKind::File},
                                     {"pipe.tlvds", EntryKind::Special},
                                     {".hidden.tlvds", EntryKind::File}}));
  merge_slice(sorted, entries_named({{"apple", EntryKind::Folder},
                                     {"c.png", EntryKind::File},
                                     {".config", EntryKind::Folder},
                                     {"a.tlvds", EntryKind::File}}));
  struct Case {
    ChooserMode mode;
    bool hidden;
    std::vector<std::string> shown;
  };
  // c.png fails the design filter, and the pipe is left out although its name passes. Folders are
  // not filtered by extension; Folder mode drops the files, and the hidden flag adds .config and
  // .hidden.tlvds.
  const Case cases[] = {
      {ChooserMode::Open, false, {"apple", "Zed", "A.TLVDS", "a.tlvds", "b.tlvds"}},
      {ChooserMode::Save, true, {".config", "apple", "Zed", ".hidden.tlvds", "A.TLVDS", "a.tlvds", "b.tlvds"}},
      {ChooserMode::Folder, false, {"apple", "Zed"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(names(sorted, offered_rows(sorted, kDesign, c.mode, c.hidden)), c.shown) << int(c.mode);
}

TEST(ChooserTypeAhead, LettersWithinASecondMakeOnePrefix) {
  std::vector<Entry> sorted;
  merge_slice(sorted, entries_named({{"bird.tlvds", EntryKind::File},
                                     {"Bear.tlvds", EntryKind::File},
                                     {"cat.tlvds", EntryKind::File},
                                     {"boat", EntryKind::Folder}}));
  const std::vector<std::size_t> rows = offered_rows(sorted, kDesign, ChooserMode::Open, false);
  ASSERT_EQ(names(sorted, rows), (std::vector<std::string>{"boat", "Bear.tlvds", "bird.tlvds", "cat.tlvds"}));
  // One object serves all steps because it remembers the prefix and the time of the last key: i at
  // 0.5 extends b to bi, while c at 3.0 comes 2.5 seconds later and starts over. The steps depend
  // on their order.
  TypeAhead typed;
  struct Step {
    const char* text;
    double at;
    std::size_t from;
    std::optional<std::size_t> found;
  };
  const Step steps[] = {
      {"b", 0.0, 0, 0},      // "b": the folder first
      {"i", 0.5, 0, 2},      // "bi"
      {"c", 3.0, 2, 3},      // a pause starts over: "c"
      {"B", 5.0, 1, 1},      // from the selected row on, case folded
      {"x", 7.0, 0, std::nullopt},
  };
  for (const Step& s : steps) {
    const std::string& prefix = typed.add(s.text, s.at);
    EXPECT_EQ(find_prefix(sorted, rows, prefix, s.from), s.found) << prefix;
  }
  // The search wraps round to the top.
  EXPECT_EQ(find_prefix(sorted, rows, "bo", 3), std::optional<std::size_t>(0));
}

TEST(ChooserTexts, SizesInBinaryUnits) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1536, "1.5 KB"}, {5u << 20, "5.0 MB"}, {3ull << 30, "3.0 GB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(size_text(bytes), text) << bytes;
}

// A folder of files and sub-folders, in a fresh temporary folder.
class ChooserFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the real name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/chooser_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // remove_all must be able to read the locked folder to delete it. Tests that make no such
    // folder get an error here, which ec takes in silence.
    fs::permissions(root_ / "locked", fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }
  void write(const std::string& name, std::size_t bytes) {
    std::ofstream(root_ / name, std::ios::binary) << std::string(bytes, 'x');
  }
  fs::path root_;
};

TEST_F(ChooserFolder, EntriesArriveInBoundedSlicesEveryOneOnceAndSorted) {
  std::set<std::string> made;
  for (int i = 0; i < 230; ++i) {
    // 7919 and 1000 share no factor, so the 230 numbers are all different and come out of order:
    // 0, 919, 838 and so on. Every third name ends in .PNG, in capitals.
    const std::string name = "f" + std::to_string(i * 7919 % 1000) + (i % 3 ? ".tlvds" : ".PNG");
    write(name, static_cast<std::size_t>(i));
    made.insert(name);
  }
  for (int i = 0; i < 20; ++i) {
    const std::string name = "Dir" + std::to_string(i);
    fs::create_directory(root_ / name);
    made.insert(name);
  }
  // Declared before the listing, whose callback refers to it, so it is destroyed after the
  // listing; atomic because the callback may come from another thread.
  std::atomic<int> wakes{0};
  FolderListing listing(root_, 16, [&] { ++wakes; });
  std::size_t calls = 0;
  while (!listing.complete()) {
    const std::size_t before = listing.entries().size();
    if (listing.take(40)) {
      ++calls;
      // Whole slices of at most 16, at most 40 entries a call.
      EXPECT_LE(listing.entries().size() - before, 40u);
      // The list must be in order after each take, not just once it is complete.
      EXPECT_TRUE(std::is_sorted(listing.entries().begin(), listing.entries().end(), entry_before));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // 230 files and 20 folders make 250 entries. Integer division gives 6 for the takes and 15 for
  // the wakes, each one under the 7 takes and 16 slices that 250 entries need at least.
  EXPECT_GE(calls, 250u / 40u);
  EXPECT_GE(wakes.load(), 250 / 16);
  std::set<std::string> listed;
  for (const Entry& e : listing.entries()) EXPECT_TRUE(listed.insert(e.name).second) << "twice: " << e.name;
  EXPECT_EQ(listed, made);
  EXPECT_TRUE(listing.error().empty());
  // Folders first, and the files with their sizes.
  EXPECT_EQ(listing.entries().front().kind, EntryKind::Folder);
  EXPECT_EQ(listing.entries()[20].kind, EntryKind::File);
  for (const Entry& e : listing.entries())
    if (e.name == "f0.PNG") {
      EXPECT_EQ(e.size, 0u);
    }
}

TEST_F(ChooserFolder, UnreadableAndSpecialEntriesAreKeptWithTheirReason) {
  write("plain.tlvds", 3);
  write("secret.tlvds", 3);
  fs::permissions(root_ / "secret.tlvds", fs::perms::none);
  fs::create_directory(root_ / "locked");
  fs::permissions(root_ / "locked", fs::perms::none);
  ASSERT_EQ(::mkfifo((root_ / "pipe.tlvds").c_str(), 0600), 0);
  fs::create_symlink(root_ / "gone.tlvds", root_ / "dangling.tlvds");
  FolderReader reader(root_);
  ASSERT_TRUE(reader.error().empty());
  std::vector<Entry> all;
  for (auto slice = reader.next_slice(2); !slice.empty(); slice = reader.next_slice(2)) {
    EXPECT_LE(slice.size(), 2u);
    merge_slice(all, std::move(slice));
  }
  auto find = [&](const std::string& name) {
    // There is no check for a missing name, so a lookup is valid just for the five entries made
    // above, which the size check confirms first.
    return *std::find_if(all.begin(), all.end(), [&](const Entry& e) { return e.name == name; });
  };
  ASSERT_EQ(all.size(), 5u);
  EXPECT_TRUE(find("plain.tlvds").unreadable.empty());
  EXPECT_EQ(find("pipe.tlvds").kind, EntryKind::Special);
  EXPECT_EQ(find("dangling.tlvds").unreadable, "broken link");
  const bool root_user = ::geteuid() == 0;  // permissions do not stop root
  EXPECT_EQ(find("secret.tlvds").unreadable.empty(), root_user);
  EXPECT_EQ(find("locked").unreadable.empty(), root_user);
  // The offered rows leave the pipe out.
  const auto rows = offered_rows(all, kDesign, ChooserMode::Open, false);
  // Entries with a reason not to be read are still offered; being special is what removes the
  // pipe.
  EXPECT_EQ(names(all, rows), (std::vector<std::string>{"locked", "dangling.tlvds", "plain.tlvds", "secret.tlvds"}));
}

TEST_F(ChooserFolder, AFolderThatCannotBeListedSaysWhy) {
  // The failure does not come out of the constructor: complete() still turns true, and the reason
  // is in error(). No wake callback is given, so the test polls.
  FolderListing listing(root_ / "missing", 8, nullptr);
  while (!listing.complete()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(listing.error().empty());
  EXPECT_TRUE(listing.entries().empty());
}

}  // namespace
}  // namespace file_dialog
