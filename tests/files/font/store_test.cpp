// The font store: font fingerprints and identities, and the matching of a
// design's embedded fonts against library folders on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/font/store.h"
#include "files/io/codec.h"
#include "model/text_box/fonts.h"

namespace {

namespace fs = std::filesystem;

// Fonts made with the same right_bound have equal content whatever their names, so a test can vary
// name and content separately.
font::TolvFont make_font(const std::string& name, float right_bound = 5.0f) {
  font::TolvFont f;
  f.name = name;
  f.em_mm = 10.0f;
  font::Glyph g;
  g.character = U'a';
  g.right_bound = right_bound;
  f.glyphs.push_back(g);
  return f;
}

// Fills the bytes with consecutive values: uuid(1) holds 1 to 16. Equal seeds give equal ids,
// which lets a test put one id on two different fonts.
font::Uuid uuid(std::uint8_t seed) {
  font::Uuid id;
  for (std::size_t i = 0; i < 16; ++i) id.bytes[i] = static_cast<std::uint8_t>(seed + i);
  return id;
}

TEST(FontFingerprint, TextAndWhatItLeavesOut) {
  font::TolvFont f;
  f.em_mm = 10.0f;
  // The em size is written as the bits of the float: 10.0f is 0x41200000, which is 1092616192 in
  // decimal. This avoids any rounding of decimal text. The empty list after it is the glyphs.
  EXPECT_EQ(font::font_fingerprint_text(f), "[1092616192,[]]");
  font::TolvFont named = f;
  named.name = "Other";
  named.version = 1;
  named.id = uuid(3);
  named.license = "x";
  // Name, version, id and license are not part of the fingerprint, so renaming or relicensing a
  // font leaves it unchanged.
  EXPECT_EQ(font::font_fingerprint(named), font::font_fingerprint(f));
  // Joins bring the palette along, even empty; without joins an empty
  // palette is left out.
  font::TolvFont joined = f;
  joined.joins.push_back({});
  // The prefix is 18 characters long and ends just before the joins, so the test does not depend
  // on how a join is written.
  EXPECT_EQ(font::font_fingerprint_text(joined).substr(0, 18), "[1092616192,[],[],");
  font::TolvFont palette = f;
  palette.palette.push_back({"Main", {1, 2, 3}, std::nullopt});
  EXPECT_NE(font::font_fingerprint_text(palette).find(R"(,[{"name":"Main")"), std::string::npos);
  EXPECT_EQ(font::fnv1a64(""), 14695981039346656037ull);
  EXPECT_EQ(font::font_fingerprint(f), font::fnv1a64("[1092616192,[]]"));
}

TEST(FontFingerprint, IdentityIsTheIdOrFingerprintAndName) {
  font::TolvFont f = make_font("Script");
  f.id = uuid(7);
  EXPECT_EQ(font::font_identity(f), uuid(7).bytes);
  f.id.reset();
  const auto identity = font::font_identity(f);
  const std::uint64_t fp = font::font_fingerprint(f);
  const std::uint64_t name = font::fnv1a64("Script");
  for (int i = 0; i < 8; ++i) {
    // Both hashes are laid out with the highest byte first: i = 0 shifts by 56 and takes the top
    // byte, i = 7 shifts by 0 and takes the lowest. The content fingerprint fills bytes 0 to 7 and
    // the name hash bytes 8 to 15.
    EXPECT_EQ(identity[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(fp >> (56 - 8 * i)));
    EXPECT_EQ(identity[static_cast<std::size_t>(8 + i)], static_cast<std::uint8_t>(name >> (56 - 8 * i)));
  }
}

// Gives each test a library on disk with a bundled and a user folder, under a root named after the
// test so that tests do not share files. The root is also cleared at the start, because a run that
// was cut short never reaches TearDown.
class FontLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(TOLVANE_BINARY_DIR) / ("font_store_test_" + std::string(
        ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "bundled" / "set");
    fs::create_directories(root_ / "user");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes a font as a library file and returns its full path in the form the tests compare with a
  // text box's path. The folder must already exist, since ofstream does not create one.
  std::string put(const fs::path& folder, const std::string& name, const font::TolvFont& f) {
    std::string text;
    font::serialize_font_file(text, f);
    const fs::path path = root_ / folder / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  std::vector<fs::path> folders() const { return font::font_folders(root_ / "bundled", root_ / "user"); }

  struct Result {
    font::FontStore store;
    font_reconcile::FontReconcile reconcile;
    std::vector<text_box::TextBox> boxes;
  };
  // The boxes move into the result first because the rebuild changes their paths and layout flags
  // in place. Store and reconcile start empty here; the tests that add to existing ones call
  // rebuild_font_store themselves and pass false.
  Result rebuild(std::vector<io::SavedEmbeddedFont> embedded, std::vector<text_box::TextBox> boxes) {
    Result r;
    r.boxes = std::move(boxes);
    font::rebuild_font_store(std::move(embedded), r.boxes, r.store, r.reconcile, true, folders());
    return r;
  }

  fs::path root_;
};

// Starts with needs_layout off, so a flag found set afterwards was set by the rebuild.
text_box::TextBox custom(const std::string& path) {
  text_box::TextBox t;
  t.font = text_box::font::Custom{path};
  t.needs_layout = false;
  return t;
}

// Only for boxes with a custom font: std::get throws if the variant holds another kind.
const std::string& custom_path(const text_box::TextBox& t) { return std::get<text_box::font::Custom>(t.font).path; }

TEST_F(FontLibrary, AnExactCopyPointsTheTextBoxesAtTheLibraryFile) {
  font::TolvFont f = make_font("Script");
  f.id = uuid(1);
  const std::string user = put("user", "script.tolvfont", f);
  const std::string bundled = put("bundled/set", "script.tolvfont", f);
  // The first box uses the embedded font, which has the same id and content as both library
  // copies. The second names a font that is neither embedded nor in the library, so it stays as it
  // is and is reported missing.
  auto r = rebuild({{"elsewhere/script.tolvfont", f}}, {custom("elsewhere/script.tolvfont"), custom("other.tolvfont")});
  EXPECT_TRUE(r.store.fonts.empty());
  EXPECT_TRUE(r.reconcile.entries.empty());
  EXPECT_EQ(custom_path(r.boxes[0]), bundled);  // the resource folder comes first
  EXPECT_TRUE(r.boxes[0].needs_layout);
  EXPECT_EQ(custom_path(r.boxes[1]), "other.tolvfont");
  EXPECT_FALSE(r.boxes[1].needs_layout);
  EXPECT_EQ(r.reconcile.missing, std::vector<std::string>{"other.tolvfont"});
  (void)user;
}

TEST_F(FontLibrary, TheSameIdWithOtherGlyphsIsAnotherVersion) {
  font::TolvFont lib = make_font("Script");
  lib.id = uuid(1);
  const std::string path = put("user", "script.tolvfont", lib);
  // Same name and id as the library font, but a right bound of 9 instead of 5, so the fingerprints
  // differ. The embedded font must then stay in the store and the box must keep its path, or the
  // design would silently change its glyphs.
  font::TolvFont mine = make_font("Script", 9.0f);
  mine.id = uuid(1);
  auto r = rebuild({{"mine.tolvfont", mine}}, {custom("mine.tolvfont")});
  ASSERT_NE(r.store.find("mine.tolvfont"), nullptr);
  ASSERT_EQ(r.reconcile.entries.size(), 1u);
  const auto& entry = std::get<font_reconcile::DifferentVersion>(r.reconcile.entries[0]);
  EXPECT_EQ(entry.library_path, path);
  EXPECT_EQ(entry.ref_path, "mine.tolvfont");
  EXPECT_EQ(custom_path(r.boxes[0]), "mine.tolvfont");
  EXPECT_TRUE(r.reconcile.missing.empty());
}

TEST_F(FontLibrary, FontsWithoutIdMatchByNameAndContent) {
  const font::TolvFont plain = make_font("Block");
  font::TolvFont with_id = plain;
  with_id.id = uuid(9);
  struct Case {
    font::TolvFont library;
    bool matches;
  };
  // Each case overwrites the same library file, so only one candidate exists at a time. The second
  // has equal content but carries an id, the third has equal glyphs under another name; neither
  // may match.
  for (const auto& c : {Case{plain, true}, Case{with_id, false}, Case{make_font("Other"), false}}) {
    const std::string path = put("user", "block.tolvfont", c.library);
    auto r = rebuild({{"design/block.tolvfont", plain}}, {custom("design/block.tolvfont")});
    EXPECT_EQ(custom_path(r.boxes[0]) == path, c.matches);
    EXPECT_EQ(r.reconcile.entries.size(), c.matches ? 0u : 1u);
    if (!c.matches) {
      EXPECT_TRUE(std::holds_alternative<font_reconcile::NotInLibrary>(r.reconcile.entries[0]));
    }
  }
}

TEST_F(FontLibrary, ImportKeepsAFontAlreadyHeld) {
  font::FontStore store;
  font_reconcile::FontReconcile reconcile;
  store.put("a.tolvfont", make_font("Held"));
  std::vector<text_box::TextBox> boxes{custom("a.tolvfont")};
  // The incoming font shares the path of the held one and is dropped. No reconcile entry appears
  // although the library folders are empty, so the dropped font is not looked up there either.
  font::rebuild_font_store({{"a.tolvfont", make_font("New")}}, boxes, store, reconcile, false, folders());
  EXPECT_EQ(store.find("a.tolvfont")->name, "Held");
  EXPECT_TRUE(reconcile.entries.empty());
}

TEST_F(FontLibrary, MissingFontsAreListedOnce) {
  std::ofstream(root_ / "user" / "broken.tolvfont") << "{not json";
  const std::string broken = (root_ / "user" / "broken.tolvfont").string();
  text_box::TextBox outline;
  outline.font = text_box::font::File{(root_ / "gone" / "Deleted.ttf").string()};
  text_box::TextBox present;
  present.font = text_box::font::File{broken};  // an outline font only needs to exist
  // The list follows first use, with each font named once by its file name alone. The broken file
  // counts as missing for the custom box, which has to read it, but not for the outline box with
  // the same path. The default text box adds nothing.
  auto r = rebuild({}, {outline, outline, custom(broken), outline, present, text_box::TextBox{}});
  EXPECT_EQ(r.reconcile.missing, (std::vector<std::string>{"Deleted.ttf", "broken.tolvfont"}));
  // Importing another design that uses the same missing font adds nothing.
  std::vector<text_box::TextBox> boxes{outline};
  // With false the earlier missing list is kept and added to, so the repeated font has to be
  // recognised for the size to stay 2.
  font::rebuild_font_store({}, boxes, r.store, r.reconcile, false, folders());
  EXPECT_EQ(r.reconcile.missing.size(), 2u);
}

TEST(FontPaths, CompareByComponentsAndCase) {
  // The first literal is a//b\c once the escape is resolved. Doubled separators count as one and a
  // backslash counts as a slash, so it equals a/b/c.
  std::vector<text_box::TextBox> boxes{custom("a//b\\c.tolvfont"), custom("A/b/c.tolvfont")};
  text_box::retarget_font_path(boxes, "a/b/c.tolvfont", "lib/c.tolvfont");
  EXPECT_EQ(custom_path(boxes[0]), "lib/c.tolvfont");
  EXPECT_EQ(custom_path(boxes[1]), "A/b/c.tolvfont");  // letter case counts
  font::FontStore store;
  store.put("x/y.tolvfont", make_font("1"));
  // This path has two backslashes in a row and still names the same entry as x/y, so the second
  // put replaces the first font instead of adding one.
  store.put("x\\\\y.tolvfont", make_font("2"));
  ASSERT_EQ(store.fonts.size(), 1u);
  EXPECT_EQ(store.find("x/y.tolvfont")->name, "2");
}

}  // namespace
