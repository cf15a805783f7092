/*
 * Pins down the pattern file text in both directions, and the library put together from the
 * built-in patterns and files on disk. Text goes through parse_tatami_file to a file value, which
 * pattern_from_file turns into the TatamiPattern that gets compared; tatami_file_text goes the
 * other way. Tests that touch the disk each work in a TatamiFolder of their own.
 * load_library_files fills the library it is given from the built-ins first and then the paths in
 * order, and returns the resulting number of patterns.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/tatami/library_file.h"

namespace {

namespace fs = std::filesystem;
using objects::TatamiPattern;

// A scratch folder for one test, removed by the destructor even when a failed ASSERT leaves the
// test early. Make one per test: a second in the same test would get the same path and wipe the
// first one's files.
struct TatamiFolder {
  fs::path path;
  TatamiFolder() {
    // The process id keeps parallel runs apart and the test name keeps tests apart.
    // current_test_info() is null while no test runs, so this can't be built as a global.
    path = fs::temp_directory_path() / ("tolvane_tatami_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TatamiFolder() { fs::remove_all(path); }
  // The stream is a temporary that closes at the end of its statement, so the text is flushed
  // before the path is handed back.
  fs::path put(const std::string& name, const std::string& text) const {
    std::ofstream(path / name, std::ios::binary) << text;
    return path / name;
  }
};

std::vector<std::string> names_of(const tatami::TatamiLibrary& lib) {
  std::vector<std::string> out;
  for (const auto& p : lib.patterns) out.push_back(p.name);
  return out;
}

// In library order, since the tests compare whole lists. Brick has to stay first: others reach it
// through front() and patterns[0].
const std::vector<std::string> kBuiltinNames = {"Brick 4.0 mm", "Thirds 4.5 mm", "Basket 6 mm", "Diagonal 6 mm",
                                                "Chevron 3 mm"};

TEST(TatamiLibraryFile, BrickSavedUnderItsOwnNameIsTheDocumentedText) {
  const TatamiPattern brick = tatami::builtin_patterns().front();
  // Compared byte for byte, so key order, the missing spaces and the ".0" of whole numbers are all
  // fixed here.
  EXPECT_EQ(tatami::tatami_file_text(brick),
            R"({"name":"Brick 4.0 mm","version":2,"width":4.0,"rows":[[0.0],[2.0]]})");
}

TEST(TatamiLibraryFile, WrittenTextReadsBackAsTheSamePattern) {
  for (const TatamiPattern& p : tatami::builtin_patterns()) {
    auto back = tatami::parse_tatami_file(tatami::tatami_file_text(p));
    ASSERT_TRUE(back.ok()) << p.name << ": " << back.error().message;
    // The writer has to put 2 here: with a version below 2 the numbers would be multiplied by
    // three on reading back.
    EXPECT_EQ(back->version, 2u);
    EXPECT_EQ(tatami::pattern_from_file(back.value()), p);
  }
}

// Files that load, with the pattern they stand for.
TEST(TatamiLibraryFile, AcceptedFilesAndThePatternTheyGive) {
  struct Case {
    const char* what;
    const char* text;
    TatamiPattern want;
  };
  // Versions 0 and 1 are scaled by three, so width 2.0 becomes 6.0 and offset 1.0 becomes 3.0;
  // from 2 on the numbers stand. Offsets are wrapped into the width: with 4.0, 5.0 becomes 1.0 and
  // -1.0 becomes 3.0, which leaves 1.0 and 3.0 once sorted and stripped of repeats.
  const Case cases[] = {
      {"version 1 measures in thirds of a millimetre", R"({"name":"Old","version":1,"width":2.0,"rows":[[0.0],[1.0]]})",
       {"Old", {{0.0f}, {3.0f}}, 6.0f}},
      {"version 0 too", R"({"name":"Old","version":0,"width":2,"rows":[[0.0],[1.0]]})",
       {"Old", {{0.0f}, {3.0f}}, 6.0f}},
      {"version 2 stands as written", R"({"name":"New","version":2,"width":2.0,"rows":[[0.0],[1.0]]})",
       {"New", {{0.0f}, {1.0f}}, 2.0f}},
      {"a later version too", R"({"name":"New","version":7,"width":2.0,"rows":[[0.0],[1.0]]})",
       {"New", {{0.0f}, {1.0f}}, 2.0f}},
      {"members in another order, other keys skipped",
       " \n{\"rows\":[[1.0]],\"extra\":{\"a\":[1,null]},\"width\":4,\"version\":2,\"name\":\"X\"}\r\n\t",
       {"X", {{1.0f}}, 4.0f}},
      {"the array form", R"(["A",2,4.0,[[0.0,2.0]]])", {"A", {{0.0f, 2.0f}}, 4.0f}},
      {"offsets wrapped, sorted and de-duplicated", R"({"name":"W","version":2,"width":4.0,"rows":[[5.0,1.0,-1.0,3.0]]})",
       {"W", {{1.0f, 3.0f}}, 4.0f}},
      {"no rows gives one row at 0", R"({"name":"E","version":2,"width":4.0,"rows":[]})", {"E", {{0.0f}}, 4.0f}},
  };
  for (const Case& c : cases) {
    auto f = tatami::parse_tatami_file(c.text);
    ASSERT_TRUE(f.ok()) << c.what << ": " << f.error().message;
    EXPECT_EQ(tatami::pattern_from_file(f.value()), c.want) << c.what;
  }
}

TEST(TatamiLibraryFile, RefusedFiles) {
  // Most entries are a valid file with one thing changed, so a text that loads points at the rule
  // that was lost. 4294967296 is 2^32: cut to 32 bits it would turn into version 0 and scale the
  // pattern instead of being refused.
  const char* const cases[] = {
      R"({"name":"A","width":4.0,"rows":[[0.0]]})",                                 // no version
      R"({"name":"A","version":2,"rows":[[0.0]]})",                                 // no width
      R"({"version":2,"width":4.0,"rows":[[0.0]]})",                                // no name
      R"({"name":"A","version":2,"width":4.0})",                                    // no rows
      R"({"name":"A","version":2,"width":4.0,"rows":[[0.0]],"name":"B"})",          // a key twice
      R"({"name":"A","version":2,"width":"4","rows":[[0.0]]})",                     // width a string
      R"({"name":"A","version":2,"width":null,"rows":[[0.0]]})",                    // width null
      R"({"name":"A","version":2.5,"width":4.0,"rows":[[0.0]]})",                   // fractional version
      R"({"name":"A","version":-1,"width":4.0,"rows":[[0.0]]})",                    // negative version
      R"({"name":"A","version":4294967296,"width":4.0,"rows":[[0.0]]})",            // beyond 32 bits
      R"({"name":"A","version":"2","width":4.0,"rows":[[0.0]]})",                   // version a string
      R"({"name":"A","version":2,"width":4.0,"rows":[[0.0,null]]})",                // null offset
      R"({"name":"A","version":2,"width":4.0,"rows":[0.0]})",                       // rows not nested
      R"({"name":7,"version":2,"width":4.0,"rows":[[0.0]]})",                       // name a number
      R"({"name":"A","version":2,"width":4.0,"rows":[[0.0]]}{})",                   // a second value
      R"({"name":"A","version":2,"width":4.0,"rows":[[0.0]]} x)",                   // trailing text
      R"(["A",2,4.0])",                                                             // array too short
      R"(["A",2,4.0,[[0.0]],1])",                                                   // array too long
      R"("A")",                                                                     // neither form
      "",                                                                           // nothing
      R"({"name":"A","version":2,"width":4.0,"rows":[[0.0])",                       // cut short
  };
  for (const char* text : cases) EXPECT_FALSE(tatami::parse_tatami_file(text).ok()) << text;
}

TEST(TatamiLibraryFile, LibraryOrderAndReplacementByName) {
  TatamiFolder dir;
  tatami::TatamiLibrary lib;
  EXPECT_EQ(tatami::load_library_files(lib, {}), 5u);
  EXPECT_EQ(names_of(lib), kBuiltinNames);

  // Width 5.0 differs from the built-in's 4.0, which shows below which of the two is in the
  // library.
  const auto brick = dir.put("b.tolvtatami", R"({"name":"Brick 4.0 mm","version":2,"width":5.0,"rows":[[1.0]]})");
  const auto first = dir.put("s1.tolvtatami", R"({"name":"Same","version":2,"width":3.0,"rows":[[0.0]]})");
  const auto broken = dir.put("x.tolvtatami", R"({"name":"Broken","version":2})");
  const auto other = dir.put("o.tolvtatami", R"({"name":"Other","version":2,"width":3.0,"rows":[[0.0]]})");
  const auto second = dir.put("s2.tolvtatami", R"({"name":"Same","version":2,"width":9.0,"rows":[[0.0]]})");
  const fs::path missing = dir.path / "gone.tolvtatami";
  // Five built-ins plus Same and Other make 7. The brick file and the second Same replace entries,
  // and the broken and missing files are passed over without stopping the ones after them.
  EXPECT_EQ(tatami::load_library_files(lib, {brick, first, broken, missing, other, second}), 7u);
  std::vector<std::string> want = kBuiltinNames;
  want.push_back("Same");
  want.push_back("Other");
  EXPECT_EQ(names_of(lib), want);
  EXPECT_EQ(lib.patterns[0].width, 5.0f) << "a file named like a built-in takes its place, first";
  // Index 5 is the first place after the built-ins at 0 to 4. Same was put there by s1 with width
  // 3.0 and keeps the place when s2 replaces it, ahead of Other.
  EXPECT_EQ(lib.patterns[5].width, 9.0f) << "the later file of a name wins, at the first one's place";

  // Loading again starts afresh.
  EXPECT_EQ(tatami::load_library_files(lib, {}), 5u);
  EXPECT_EQ(lib.patterns[0].width, 4.0f);
}

TEST(TatamiLibraryFile, SaveWritesIntoTheFolderAndReplacesTheOldFile) {
  TatamiFolder dir;
  const fs::path user = dir.path / "user" / "tatami";  // created by the save
  TatamiPattern p{"Stripe", {{0.0f, 1.5f}}, 3.0f};
  auto written = tatami::write_pattern_file(p, user);
  ASSERT_TRUE(written.ok()) << written.error().message;
  EXPECT_EQ(written.value(), user / "Stripe.tolvtatami");
  // Only the width changes; the file name comes from the pattern's name, so the second save lands
  // on the same file.
  p.width = 5.0f;
  ASSERT_TRUE(tatami::write_pattern_file(p, user).ok());
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(user)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u) << "no temporary file is left beside it";
  tatami::TatamiLibrary lib;
  tatami::load_library_files(lib, files);
  // Stripe is no built-in name, so it is appended last, and its width of 5.0 shows that the second
  // save is what was read.
  EXPECT_EQ(lib.patterns.back(), p);
}

// Names that would leave the folder, or that a file system would refuse
// halfway, are refused before anything is written.
TEST(TatamiLibraryFile, SaveRefusesNamesThatAreNoPlainFileName) {
  TatamiFolder dir;
  // Two levels deep on purpose: "../t" would end up in "inner", still under dir.path, where the
  // count below finds it.
  const fs::path user = dir.path / "inner" / "tatami";
  fs::create_directories(user);
  // Device names in either case, a trailing dot or space, and both kinds of slash are refused on
  // every platform, not just where the file system objects.
  for (const char* name : {"", "CON", "con", "a:b", "x.", "x ", "../t", "a/b", "a\\b", ".", "..", "LPT1"}) {
    auto r = tatami::write_pattern_file({name, {{0.0f}}, 4.0f}, user);
    EXPECT_FALSE(r.ok()) << '"' << name << '"';
    if (!r.ok()) {
      EXPECT_FALSE(r.error().message.empty());
    }
  }
  EXPECT_EQ(tatami::write_pattern_file({"", {{0.0f}}, 4.0f}, user).error().message, "Name is required");
  std::size_t count = 0;
  // Counts regular files only, because the two folders made above are there anyway.
  for (const auto& e : fs::recursive_directory_iterator(dir.path)) count += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(count, 0u) << "a refused name writes nothing anywhere";
}

TEST(TatamiLibraryFile, AFailedWriteKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TatamiFolder dir;
  const fs::path user = dir.path / "tatami";
  // This save also creates the folder, so it has to come before the write permission is taken
  // away.
  ASSERT_TRUE(tatami::write_pattern_file({"Keep", {{0.0f}}, 4.0f}, user).ok());
  const std::string before = tatami::tatami_file_text({"Keep", {{0.0f}}, 4.0f});
  // A folder that cannot be written to: the save fails with the system's
  // reason and the old file stays as it was.
  fs::permissions(user, fs::perms::owner_read | fs::perms::owner_exec);
  // The offset differs from the stored 0.0, so an overwritten file could not pass for the old one.
  auto r = tatami::write_pattern_file({"Keep", {{1.0f}}, 4.0f}, user);
  // Given back before the checks, since ~TatamiFolder can't delete the file from a read-only
  // folder, and an exception from remove_all in a destructor ends the program.
  fs::permissions(user, fs::perms::owner_all);
  EXPECT_FALSE(r.ok());
  std::ifstream in(user / "Keep.tolvtatami");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

}  // namespace
