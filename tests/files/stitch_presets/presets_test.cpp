/*
 * Checks saved stitch presets at three levels: how names compare and sort, how the preset file is
 * written, parsed and loaded, and how the save, delete, match and apply actions change a library
 * or a design. Most tests build entries with preset() and use zigzag() widths to tell equally
 * named ones apart. Tests that touch the disk work inside a TempFolder. Loading and saving report
 * both through the library's error text and through a list of warnings, and a successful save has
 * to clear an older error.
 */
#include "files/stitch_presets/presets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/io/convert.h"
#include "model/objects/object_list.h"

namespace stitch_presets {
namespace {

namespace fs = std::filesystem;
using objects::StitchStyle;

// Owns a folder path unique to one process and one instance, and deletes whatever is there at the
// end. The constructor creates no folder, so a test starts with a path that doesn't exist and can
// check who creates it.
class TempFolder {
 public:
  TempFolder() {
    // The process id separates test runs going on at the same time, the counter separates folders
    // within one run; the first name ends in "_1".
    static int n = 0;
    path_ = fs::temp_directory_path() /
            ("tolvane_presets_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    // Process ids are reused, so an aborted earlier run may have left a folder of the same name.
    // remove_all on a missing path is not an error.
    fs::remove_all(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Makes the parent folders first, because an ofstream doesn't create them. The temporary stream
// closes at the end of its statement, so the whole text is on disk when the code under test opens
// the file.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A file that can't be opened reads as an empty string, so a missing file shows up as a failed
// comparison.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Builds an entry without going through save_preset, which replaces equal names and refuses
// guides. Tests can therefore set up twins and a guide preset.
StitchPreset preset(std::string name, const StitchStyle& s) { return {std::move(name), io::stitch_style_to_saved(s)}; }

StitchStyle zigzag(float width) {
  StitchStyle::Zigzag z;
  z.width_mm = width;
  return z;
}

// ---- Names ----------------------------------------------------------------

TEST(PresetNames, SameNameIgnoresCaseAndOuterBlanksOnly) {
  // The non-ASCII names are spelled as UTF-8 bytes, so the test doesn't depend on the source
  // file's encoding. É and é differ in their second byte, 89 against A9, so folding only ASCII
  // letters would fail these rows.
  const struct {
    const char* a;
    const char* b;
    bool same;
  } rows[] = {
      {"Satin Edge", "  satin edge ", true},
      {"Satin Edge", "SatinEdge", false},
      {"Satin Edge", "satin  edge", false},
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\xA9", true},  // É/é
      {"\xD0\x9F\xD0\xB8", "\xD0\xBF\xD0\xB8", true},    // Cyrillic П/п
  };
  for (const auto& r : rows) EXPECT_EQ(same_preset_name(r.a, r.b), r.same) << r.a << " | " << r.b;
}

TEST(PresetNames, DisplayOrderIgnoresCasePutsPrefixesFirstAndIsStable) {
  std::vector<StitchPreset> presets{preset("beta", {}), preset("alpha2", {}), preset("Alpha", {}),
                                    preset("same", zigzag(1)), preset("SAME", zigzag(2))};
  // The indices are sorted while the presets stay where they are. The result starts with 2
  // ("Alpha"), 1 ("alpha2") and 0 ("beta"); "same" and "SAME" compare equal and keep their order
  // 3, 4.
  std::vector<std::size_t> idx{0, 1, 2, 3, 4};
  sort_by_name(idx, presets);
  EXPECT_EQ(idx, (std::vector<std::size_t>{2, 1, 0, 3, 4}));
  // Many entries take the other sort road; equal keys still keep their order.
  std::vector<StitchPreset> many;
  for (int i = 0; i < 30; ++i) many.push_back(preset(i % 2 ? "b" : "B", {}));
  std::vector<std::size_t> all(30);
  // Starts from 29 down to 0 with thirty equal names. A stable sort changes nothing, while one
  // that broke ties by index would turn the list round.
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = all.size() - 1 - i;
  sort_by_name(all, many);
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], all.size() - 1 - i);
}

// ---- The file ---------------------------------------------------------------

TEST(PresetsFile, WritesVersionOneAndPresetsInLibraryOrderAndReadsThemBack) {
  StitchStyle::Fill fill;
  fill.use_inset = true;
  // "Zed" stands before "Alpha", so a writer that sorted by name would fail, and the quotes inside
  // the second name must survive escaping and reading back.
  const std::vector<StitchPreset> presets{preset("Zed", zigzag(6)), preset("Alpha \"quoted\"", StitchStyle{fill})};
  const std::string text = presets_file_text(presets);
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
  EXPECT_EQ(text.rfind("{\n  \"version\": 1,\n  \"presets\": [\n    {\n      \"name\": \"Zed\",\n      \"style\": {", 0), 0u)
      << text;
  EXPECT_LT(text.find("\"Zed\""), text.find("Alpha"));
  auto back = parse_presets_file(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, presets);
  EXPECT_EQ(presets_file_text({}), "{\n  \"version\": 1,\n  \"presets\": []\n}");
}

// The rows fix what the reader tolerates. The version must be there, once and not negative, but 7
// passes as well as 1. Unknown keys are skipped, one entry without a style refuses the whole file,
// and after the closing brace only blanks may follow.
TEST(PresetsFile, ReaderRules) {
  const std::string style = R"({"Running":{"spacing_mm":1.5}})";
  const struct {
    std::string text;
    bool ok;
    std::size_t count;
  } rows[] = {
      {R"({"presets":[],"version":7})", true, 0},
      {R"({"version":1,"presets":[{"name":"a","style":)" + style + R"(,"extra":3}],"more":{}})", true, 1},
      {R"({"presets":[]})", false, 0},
      {R"({"version":1})", false, 0},
      {R"({"version":1,"version":1,"presets":[]})", false, 0},
      {R"({"version":-1,"presets":[]})", false, 0},
      {R"({"version":1,"presets":[{"name":"a","style":)" + style + R"(},{"name":"b"}]})", false, 0},
      {R"({"version":1,"presets":[]} x)", false, 0},
      {R"({"version":1,"presets":[]}   )", true, 0},
  };
  for (const auto& r : rows) {
    auto got = parse_presets_file(r.text);
    EXPECT_EQ(bool(got), r.ok) << r.text;
    if (got) {
      EXPECT_EQ(got->size(), r.count);
    } else {
      EXPECT_NE(got.error().message.find("line"), std::string::npos) << got.error().message;
    }
  }
  auto one = parse_presets_file(R"({"version":1,"presets":[{"name":"a","style":)" + style + "}]}");
  ASSERT_TRUE(one);
  const StitchStyle live = io::saved_to_stitch_style((*one)[0].style);
  // Stops the test here for another kind of style, as get_if would then give the next line a null
  // pointer.
  ASSERT_TRUE(live.is<StitchStyle::Running>());
  EXPECT_FLOAT_EQ(live.get_if<StitchStyle::Running>()->spacing_mm, 1.5f);
}

TEST(PresetsFile, MissingFileGivesAnEmptyLibraryWithoutError) {
  TempFolder dir;
  std::vector<std::string> warnings;
  auto lib = load_presets(presets_path(dir.path()), warnings);
  EXPECT_TRUE(lib.presets.empty());
  EXPECT_FALSE(lib.error);
  EXPECT_TRUE(warnings.empty());
}

TEST(PresetsFile, AnUnreadableFileIsKeptAsideAndSurvivesTheNextSave) {
  TempFolder dir;
  const fs::path path = presets_path(dir.path());
  // The first entry is good and the second has no style. The library must come back empty: a
  // partial load would let the next save drop the bad entry unnoticed.
  const std::string bad = R"({"version":1,"presets":[{"name":"good","style":{"Running":{}}},{"name":"bad"}]})";
  write(path, bad);
  std::vector<std::string> warnings;
  auto lib = load_presets(path, warnings);
  EXPECT_TRUE(lib.presets.empty());
  ASSERT_TRUE(lib.error);
  // Compares only the first line of the message; the name of the kept file comes somewhere in the
  // full text.
  EXPECT_EQ(lib.error->substr(0, lib.error->find('\n')), "Couldn't read the saved presets file.");
  EXPECT_NE(lib.error->find("stitch_presets.json.unreadable"), std::string::npos) << *lib.error;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("stitch presets: couldn't parse ", 0), 0u);

  ASSERT_TRUE(save_preset(lib, "New", zigzag(2)));
  save_presets_file(lib, path, warnings);
  EXPECT_FALSE(lib.error);
  // The refused text must still be there byte for byte after the new library was written to the
  // usual path.
  EXPECT_EQ(read(dir.path() / "stitch_presets.json.unreadable"), bad);
  auto saved = parse_presets_file(read(path));
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->size(), 1u);
  EXPECT_EQ((*saved)[0].name, "New");
}

TEST(PresetsFile, SavingCreatesTheFolderAndAFailedWriteKeepsTheLibrary) {
  TempFolder dir;
  const fs::path path = presets_path(dir.path() / "nested" / "user");
  StitchPresetLibrary lib;
  // Set beforehand so that the successful save below can be seen to clear it.
  lib.error = "old";
  ASSERT_TRUE(save_preset(lib, "one", zigzag(3)));
  std::vector<std::string> warnings;
  save_presets_file(lib, path, warnings);
  EXPECT_FALSE(lib.error);
  EXPECT_TRUE(fs::exists(path));

  // A folder standing where the file should be: the write fails.
  const fs::path blocked = dir.path() / "blocked" / "stitch_presets.json";
  // The inner folder keeps the blocking folder from being empty, so a plain remove can't clear it
  // out of the way.
  fs::create_directories(blocked / "inside");
  save_presets_file(lib, blocked, warnings);
  ASSERT_TRUE(lib.error);
  EXPECT_EQ(lib.error->rfind("Couldn't save presets: ", 0), 0u);
  EXPECT_EQ(lib.presets.size(), 1u);
  // The list is shared with the earlier save, so only its newest entry is looked at.
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings.back().rfind("stitch presets: couldn't write ", 0), 0u);
}

// ---- The editor's actions ---------------------------------------------------

TEST(PresetActions, SavingUnderAnExistingNameReplacesInPlace) {
  StitchPresetLibrary lib;
  ASSERT_TRUE(save_preset(lib, "First", zigzag(1)));
  ASSERT_TRUE(save_preset(lib, "Satin Edge", zigzag(2)));
  ASSERT_TRUE(save_preset(lib, "Last", zigzag(3)));
  // Trimmed and compared without case, this name matches entry 1. The entry takes the new spelling
  // and style but keeps its place between "First" and "Last".
  ASSERT_TRUE(save_preset(lib, "  satin EDGE  ", zigzag(9)));
  ASSERT_EQ(lib.presets.size(), 3u);
  EXPECT_EQ(lib.presets[1].name, "satin EDGE");
  EXPECT_EQ(io::saved_to_stitch_style(lib.presets[1].style), zigzag(9));
  EXPECT_FALSE(save_preset(lib, "   ", zigzag(4)));
  EXPECT_FALSE(save_preset(lib, "Guide", StitchStyle::Guide{}));
  EXPECT_EQ(lib.presets.size(), 3u);
}

TEST(PresetActions, DeleteGoesByTheRowIndexCheckedAgainstItsName) {
  StitchPresetLibrary lib;
  lib.presets = {preset("Twin", zigzag(1)), preset("Twin", zigzag(2)), preset("Other", zigzag(3))};
  // Both twins carry the name, so the index decides: row 1 goes and the one of width 1 stays.
  EXPECT_TRUE(delete_preset(lib, 1, "Twin"));
  ASSERT_EQ(lib.presets.size(), 2u);
  EXPECT_EQ(io::saved_to_stitch_style(lib.presets[0].style), zigzag(1));
  EXPECT_FALSE(delete_preset(lib, 1, "Twin"));  // the row now holds "Other"
  EXPECT_FALSE(delete_preset(lib, 7, "Twin"));
  EXPECT_EQ(lib.presets.size(), 2u);
}

TEST(PresetActions, MatchingPresetsFollowTheFamily) {
  StitchPresetLibrary lib;
  lib.presets = {preset("run", StitchStyle::Running{}), preset("col", StitchStyle::SatinColumn{}),
                 preset("fill", StitchStyle::Fill{}), preset("guide", StitchStyle::Guide{}),
                 preset("app", StitchStyle::Applique{})};
  // Running, fill and applique presets are offered for one another, sorted by name: "app" (4),
  // "fill" (2), "run" (0). A satin column matches only its own kind, and a manual style gets the
  // guide preset.
  EXPECT_EQ(matching_presets(lib, StitchStyle::Running{}), (std::vector<std::size_t>{4, 2, 0}));
  EXPECT_EQ(matching_presets(lib, StitchStyle::SatinColumn{}), (std::vector<std::size_t>{1}));
  EXPECT_EQ(matching_presets(lib, StitchStyle::Manual{}), (std::vector<std::size_t>{3}));
}

TEST(PresetActions, FillPresetsLeaveGuidesOutAndApplyingKeepsTheObjectsOwn) {
  StitchStyle::Fill saved_fill;
  // Guide ids name objects of one design and mean nothing in another, so saving must drop them.
  // The inset is an ordinary setting and has to come through.
  saved_fill.guide_id = 4;
  saved_fill.cut_guide_ids = {4, 5};
  saved_fill.inset_mm = 2.5f;
  StitchPresetLibrary lib;
  ASSERT_TRUE(save_preset(lib, "Fill", StitchStyle{saved_fill}));
  const StitchStyle stored = io::saved_to_stitch_style(lib.presets[0].style);
  EXPECT_FALSE(stored.get_if<StitchStyle::Fill>()->guide_id);
  EXPECT_TRUE(stored.get_if<StitchStyle::Fill>()->cut_guide_ids.empty());

  objects::ObjectList list;
  StitchStyle::Fill own;
  own.guide_id = 9;
  own.cut_guide_ids = {9};
  own.fill_rule = objects::FillRule::NonZero;
  auto add = [&](std::uint32_t id, StitchStyle s) {
    objects::DesignObject o;
    o.id = id;
    o.stitch_style = std::move(s);
    list.objects.push_back(std::move(o));
  };
  add(1, StitchStyle{own});
  add(2, StitchStyle::Running{});
  add(3, StitchStyle::SatinColumn{});
  add(4, StitchStyle::Running{});  // not selected
  list.selected = {1, 2, 3};
  // Counts the objects changed, not those selected: 1 and 2 take the fill, 3 is selected but a
  // satin column, and 4 isn't selected.
  EXPECT_EQ(apply_preset(list, lib.presets[0]), 2u);
  const auto* f1 = list.objects[0].stitch_style.get_if<StitchStyle::Fill>();
  ASSERT_NE(f1, nullptr);
  // Applying a fill to a fill merges the two: guide 9, the cut guides and the fill rule stay the
  // object's own, while the inset becomes the preset's 2.5.
  EXPECT_EQ(f1->guide_id, std::optional<std::uint32_t>(9));
  EXPECT_EQ(f1->cut_guide_ids, (std::vector<std::uint32_t>{9}));
  EXPECT_EQ(f1->fill_rule, objects::FillRule::NonZero);
  EXPECT_FLOAT_EQ(f1->inset_mm, 2.5f);
  EXPECT_TRUE(list.objects[0].stale);
  EXPECT_TRUE(list.objects[1].stitch_style.is<StitchStyle::Fill>());
  EXPECT_TRUE(list.objects[2].stitch_style.is<StitchStyle::SatinColumn>());
  EXPECT_FALSE(list.objects[2].stale);
  EXPECT_TRUE(list.objects[3].stitch_style.is<StitchStyle::Running>());
}

}  // namespace
}  // namespace stitch_presets
