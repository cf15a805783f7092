/*
 * Runs the decorative-pattern file code from both ends: text in memory, then files on disk. Nodes
 * are written to text, read back into a record and turned into nodes again by deco_file_nodes, so
 * round trips are compared on nodes rather than on the record's raw fields. Two tables of cases
 * drive the reader and the rules for file names; an absent optional means acceptance in the first
 * and refusal in the second. The disk tests each own a scratch folder that lives as long as the
 * test body.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/io/deco_file.h"

namespace {

namespace fs = std::filesystem;
using objects::PatternNode;
using objects::Vec2;

// A fresh folder per test, removed afterwards.
struct DecoScratch {
  fs::path path;
  DecoScratch() {
    // The process id keeps parallel runs apart and the test name keeps the tests of one run apart.
    // current_test_info() is null outside a running test, so a scratch folder can only be made
    // inside a test body.
    path = fs::temp_directory_path() /
           ("tolvane_deco_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run skips the destructor and process ids are reused, so leftovers are cleared
    // first; the folder listing in the names test would count them.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~DecoScratch() { fs::remove_all(path); }
};

// Binary mode keeps the bytes as they lie on disk. A file that does not open gives an empty
// string.
std::string deco_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both corners appear twice, as plain points and as full nodes with null handles. Whole
// coordinates carry a decimal (10 becomes 10.0) while the version stays an integer.
const char kMyStitchFile[] =
    R"({"name":"MyStitch","version":2,"points":[{"p":[0.0,0.0],"jump":false},{"p":[0.0,10.0],"jump":false}],)"
    R"("nodes":[{"p":[0.0,0.0],"h_in":null,"h_out":null,"jump":false},)"
    R"({"p":[0.0,10.0],"h_in":null,"h_out":null,"jump":false}]})";

TEST(DecoFile, DefaultPatternIsWrittenByteForByteAndReadsBack) {
  const std::vector<PatternNode> nodes{{Vec2{0, 0}}, {Vec2{0, 10}}};
  EXPECT_EQ(decorative::write_deco_file_text("MyStitch", nodes), kMyStitchFile);

  // The end nodes have one handle each and the middle one has both plus a jump, so a swapped or
  // lost handle shows. 0.1f has no exact binary form, so the writer must give enough digits to
  // restore the same float.
  const std::vector<PatternNode> curved{
      {Vec2{0, 0}, std::nullopt, Vec2{1.5f, 2}, false},
      {Vec2{3, 4}, Vec2{2, 4}, Vec2{4, 4}, true},
      {Vec2{0, 8}, Vec2{0.1f, 7}, std::nullopt, false}};
  auto back = decorative::read_deco_file_text(decorative::write_deco_file_text("Curl", curved));
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->name, "Curl");
  EXPECT_EQ(decorative::deco_file_nodes(*back), curved);
}

TEST(DecoFile, ReadingAcceptsOrRefuses) {
  // In array form a point is its position and then an optional jump: [[3,4]] reads with jump
  // false, [[1,2],true] with jump true. The version row holds 2^32 - 1, so this reader sets no
  // lower ceiling of its own.
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::string> error_part;  // none: the file reads
    std::vector<PatternNode> nodes;         // checked when it reads
  } const cases[] = {
      {"name and version only", R"({"name":"a","version":2})", std::nullopt, {}},
      {"points without nodes give corner nodes",
       R"({"name":"a","version":2,"points":[{"p":[0,0]},{"p":[1,2],"jump":true},[[3,4]]]})", std::nullopt,
       {{Vec2{0, 0}}, {Vec2{1, 2}, std::nullopt, std::nullopt, true}, {Vec2{3, 4}}}},
      {"nodes win over points", R"({"name":"a","version":2,"points":[{"p":[9,9]}],"nodes":[{"p":[1,1]},{"p":[2,2]}]})",
       std::nullopt, {{Vec2{1, 1}}, {Vec2{2, 2}}}},
      {"point as an array with jump", R"({"name":"a","version":2,"points":[[[1,2],true]]})", std::nullopt,
       {{Vec2{1, 2}, std::nullopt, std::nullopt, true}}},
      {"largest version", R"({"name":"a","version":4294967295})", std::nullopt, {}},
      {"unknown key skipped", R"({"author":{"x":[1,{}]},"name":"a","version":2})", std::nullopt, {}},
      {"array form", R"(["Zig",2])", std::nullopt, {}},
      {"white space around", " \t\r\n{\"name\":\"a\",\"version\":2}\n ", std::nullopt, {}},
      {"missing version", R"({"name":"a"})", "missing field `version`", {}},
      {"fractional version", R"({"name":"a","version":2.0})", "", {}},
      {"negative version", R"({"name":"a","version":-1})", "", {}},
      {"byte-order mark", "\xEF\xBB\xBF{\"name\":\"a\",\"version\":2}", "", {}},
      {"key given twice", R"({"name":"a","version":2,"nodes":[],"nodes":[]})", "duplicate field `nodes`", {}},
      {"repeated key in a point", R"({"name":"a","version":2,"points":[{"p":[0,0],"p":[1,1]}]})", "duplicate", {}},
      {"three numbers in p", R"({"name":"a","version":2,"points":[{"p":[0,1,2]}]})", "", {}},
      {"text after the record", R"({"name":"a","version":2} x)", "", {}},
      {"array form too short", R"(["Zig"])", "struct TolvDeco with 4 elements", {}},
      {"array form too long", R"(["Zig",2,[],[],1])", "", {}},
  };
  for (const auto& c : cases) {
    auto file = decorative::read_deco_file_text(c.text);
    if (!c.error_part) {
      ASSERT_TRUE(file.ok()) << c.what << ": " << file.error().message;
      EXPECT_EQ(decorative::deco_file_nodes(*file), c.nodes) << c.what;
      continue;
    }
    ASSERT_FALSE(file.ok()) << c.what;
    EXPECT_NE(file.error().message.find(*c.error_part), std::string::npos) << c.what << ": " << file.error().message;
    // Even a refusal for something absent, such as a missing version, has to say where reading
    // stopped.
    EXPECT_NE(file.error().message.find(" at line "), std::string::npos) << c.what << ": " << file.error().message;
  }
}

// The refused names hold a path separator, are blank once trimmed, or break Windows naming rules:
// a device name, a trailing dot, a colon.
TEST(DecoFile, SavedNamesStayInTheUserFolder) {
  DecoScratch scratch;
  // Only the scratch folder exists at this point, so the first accepted save has to create this
  // one.
  const fs::path user = scratch.path / "decoratives";
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: refused
  } const cases[] = {
      {"  Wave  ", "Wave.tolvdeco"}, {"Wave", "Wave.tolvdeco"}, {"   ", std::nullopt}, {"../x", std::nullopt},
      {"a/b", std::nullopt},         {"CON", std::nullopt},     {"x.", std::nullopt},  {"a:b", std::nullopt},
  };
  for (const auto& c : cases) {
    auto saved = decorative::save_user_deco(user, c.name, {{Vec2{0, 0}}, {Vec2{0, 10}}});
    if (!c.file) {
      EXPECT_FALSE(saved.ok()) << c.name;
      continue;
    }
    ASSERT_TRUE(saved.ok()) << c.name << ": " << saved.error().message;
    EXPECT_EQ(*saved, user / *c.file) << c.name;
    auto back = decorative::load_deco_file(*saved);
    ASSERT_TRUE(back.ok()) << c.name;
    // The padded name is trimmed inside the file too, not just in its file name. The second row
    // then saves over the first row's file.
    EXPECT_EQ(back->name, "Wave") << c.name;
  }
  // Nothing but the one file landed anywhere.
  std::vector<fs::path> all;
  // The walk starts one level above the user folder, so a "../x" that got through would be listed
  // here. A folder is visited before its contents, which fixes the order of the two entries.
  for (const auto& e : fs::recursive_directory_iterator(scratch.path)) all.push_back(e.path());
  EXPECT_EQ(all, (std::vector<fs::path>{user, user / "Wave.tolvdeco"}));
  // The file ends with the record itself, with no newline after it.
  EXPECT_EQ(deco_bytes(user / "Wave.tolvdeco").back(), '}');
}

TEST(DecoFile, UnreadableFileGivesTheSystemsMessage) {
  DecoScratch scratch;
  auto missing = decorative::load_deco_file(scratch.path / "none.tolvdeco");
  ASSERT_FALSE(missing.ok());
  EXPECT_FALSE(missing.error().message.empty());
}

}  // namespace
