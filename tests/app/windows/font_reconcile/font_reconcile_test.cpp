// "Fonts in this design": what each answer does to the list, the font store,
// the text boxes and the user's fonts folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "app/windows/font_reconcile/font_reconcile.h"
#include "files/font/store.h"
#include "files/io/codec.h"
#include "model/objects/object_list.h"

namespace font_reconcile {
namespace {

namespace fs = std::filesystem;

// Entry, stored font and text box go together by index: 0 is Script and 1 is Block. An answer
// changes the list, the store and the design, so each case needs a fixture of its own.
struct ReconcileFixture {
  fs::path user_fonts;
  FontReconcile reconcile;
  font::FontStore store;
  objects::ObjectList design;

  ReconcileFixture() {
    // The path is only worked out here and the folder is not created, so a test can tell from its
    // existence whether an answer wrote anything.
    user_fonts = fs::temp_directory_path() / ("tolvane-reconcile-" + std::to_string(::getpid())) / "fonts";
    fs::remove_all(user_fonts.parent_path());
    // The same font is stored under both paths; the tests tell the two copies apart by path, not
    // by content.
    font::TolvFont script;
    script.name = "Script";
    script.em_mm = 10.0f;
    // Entry 0: not in the library; entry 1: another version of a library font.
    reconcile.entries.push_back(NotInLibrary{script, "embedded/Script.tolvfont", "Script"});
    reconcile.entries.push_back(DifferentVersion{"Block", "embedded/Block.tolvfont", "/lib/Block.tolvfont"});
    reconcile.missing = {"Gone"};
    store.put("embedded/Script.tolvfont", script);
    store.put("embedded/Block.tolvfont", script);
    for (const char* path : {"embedded/Script.tolvfont", "embedded/Block.tolvfont"}) {
      text_box::TextBox box;
      box.font = text_box::font::Custom{path};
      // Starts false so that a true value afterwards shows that the answer asked for a new layout.
      box.needs_layout = false;
      design.text_boxes.push_back(box);
    }
  }
  ~ReconcileFixture() {
    std::error_code ec;
    // The overload with an error code does not throw on a failed removal, which matters in a
    // destructor.
    fs::remove_all(user_fonts.parent_path(), ec);
  }
  // Gives the error text to show, or nothing. Nothing does not mean that the answer took effect: a
  // refused name or an index past the list returns it as well.
  std::optional<std::string> answer(ReconcileAction::Kind kind, std::size_t index, bool close = false) {
    return apply_answer({ReconcileAction{kind, index}, close}, reconcile, store, design, user_fonts);
  }
  std::string box_font(std::size_t i) const { return std::get<text_box::font::Custom>(design.text_boxes[i].font).path; }
  // Moves the file's copy of Block (entry 1 and the second box) to `path`.
  void embed_block_at(const std::string& path) {
    // Needs entry 1 to be a DifferentVersion, so call this before an answer shortens the list;
    // `std::get` throws otherwise.
    auto& other = std::get<DifferentVersion>(reconcile.entries[1]);
    if (const font::TolvFont* copy = store.find(other.ref_path)) {
      // Copied before the removal, because the pointer refers to the entry that `remove` takes
      // out.
      const font::TolvFont kept = *copy;
      store.remove(other.ref_path);
      store.put(path, kept);
    }
    other.ref_path = path;
    design.text_boxes[1].font = text_box::font::Custom{path};
  }
  // Works only while entry 0 is still the NotInLibrary one.
  void set_save_name(std::string name) { std::get<NotInLibrary>(reconcile.entries[0]).save_name = std::move(name); }
};

TEST(FontReconcileAnswer, SaveToMyFontsWritesTheTrimmedNameAndRepointsTheBoxes) {
  ReconcileFixture f;
  f.set_save_name("  Script  ");
  EXPECT_FALSE(f.answer(ReconcileAction::Kind::SaveToMyFonts, 0).has_value());
  const fs::path written = f.user_fonts / "Script.tolvfont";
  auto loaded = font::load_font_file(written.string());
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.value().name, "Script");
  // The fixture sets no id on the font, yet the saved file has one.
  EXPECT_TRUE(loaded.value().id.has_value());
  EXPECT_EQ(f.box_font(0), written.string());
  EXPECT_TRUE(f.design.text_boxes[0].needs_layout);
  EXPECT_EQ(f.box_font(1), "embedded/Block.tolvfont");
  // Once the box points at the saved file, the embedded copy leaves the store.
  EXPECT_EQ(f.store.find("embedded/Script.tolvfont"), nullptr);
  ASSERT_EQ(f.reconcile.entries.size(), 1u);
  // The answered entry is erased, so Block has moved from index 1 to index 0.
  EXPECT_TRUE(std::holds_alternative<DifferentVersion>(f.reconcile.entries[0]));
  EXPECT_EQ(f.reconcile.missing, std::vector<std::string>{"Gone"});
}

TEST(FontReconcileAnswer, RefusedOrFailedSavesChangeNothing) {
  struct Case {
    const char* save_name;
    bool folder_is_a_file;
    bool error_shown;
  };
  // The first five names are refused without a message: a reserved Windows device name, a colon, a
  // parent folder, a trailing dot, and blanks that trim to nothing. "Script" is a valid name, but
  // its folder path is taken by a plain file, so the write itself fails and an error is shown.
  const Case cases[] = {
      {"CON", false, false}, {"a:b", false, false}, {"..", false, false},
      {"x.", false, false},  {"   ", false, false}, {"Script", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.save_name);
    ReconcileFixture f;
    f.set_save_name(c.save_name);
    if (c.folder_is_a_file) {
      fs::create_directories(f.user_fonts.parent_path());
      std::ofstream(f.user_fonts) << "not a folder";
    }
    // `save_target` judges the name and not whether the folder can be written, so only the
    // "Script" row has a target; `folder_is_a_file` is true for just that row.
    EXPECT_EQ(save_target(f.user_fonts, c.save_name).has_value(), c.folder_is_a_file);
    const FontReconcile before = f.reconcile;
    const font::FontStore store_before = f.store;
    const auto error = f.answer(ReconcileAction::Kind::SaveToMyFonts, 0);
    ASSERT_EQ(error.has_value(), c.error_shown);
    if (error) {
      // `rfind` with position 0 tests for a prefix: the fixed text must open the message, and the
      // detail may follow it.
      EXPECT_EQ(error->rfind("Could not save font: ", 0), 0u) << *error;
    }
    EXPECT_EQ(f.reconcile, before);
    EXPECT_EQ(f.store, store_before);
    EXPECT_EQ(f.box_font(0), "embedded/Script.tolvfont");
    EXPECT_FALSE(f.design.text_boxes[0].needs_layout);
  }
}

// The name is matched to existing files without regard to case. Saving "Script" finds
// script.tolvfont, writes into it and keeps its spelling, so no second file appears and the box
// points at the existing one.
TEST(FontReconcileAnswer, SavingOverAnExistingFontOfTheSameStemReplacesIt) {
  ReconcileFixture f;
  fs::create_directories(f.user_fonts);
  // This text is not a readable font, so the successful load below proves that the contents were
  // replaced.
  std::ofstream(f.user_fonts / "script.tolvfont") << "older";
  EXPECT_FALSE(f.answer(ReconcileAction::Kind::SaveToMyFonts, 0).has_value());
  EXPECT_FALSE(fs::exists(f.user_fonts / "Script.tolvfont"));
  EXPECT_TRUE(font::load_font_file((f.user_fonts / "script.tolvfont").string()).ok());
  EXPECT_EQ(f.box_font(0), (f.user_fonts / "script.tolvfont").string());
}

TEST(FontReconcileAnswer, UseMyVersionKeepAndClose) {
  struct Case {
    const char* what;
    const char* embedded_block;  // where the file's copy of Block sits
    ReconcileAction::Kind kind;
    std::size_t index;
    bool close;
    std::size_t entries_left;
    std::size_t missing_left;
    const char* block_box_font;
    bool block_copy_kept;
    bool block_laid_out_again;
  };
  const char* kEmbedded = "embedded/Block.tolvfont";
  const char* kLibrary = "/lib/Block.tolvfont";
  // Each case starts with two entries and one missing font. Answering an entry leaves 2 - 1 = 1,
  // an answer that does not fit leaves both, and closing empties the two lists while the boxes
  // keep the file's fonts.
  const Case cases[] = {
      {"use my version", kEmbedded, ReconcileAction::Kind::UseMyVersion, 1, false, 1, 1, kLibrary, false, true},
      // Saved from the library and the library file changed since: the
      // paths are equal, and the boxes still take the library's glyphs.
      {"use my version at the library's own path", kLibrary, ReconcileAction::Kind::UseMyVersion, 1, false, 1, 1,
       kLibrary, false, true},
      {"use my version on the wrong kind of entry", kEmbedded, ReconcileAction::Kind::UseMyVersion, 0, false, 2, 1,
       kEmbedded, true, false},
      {"keep the file's version", kEmbedded, ReconcileAction::Kind::Keep, 1, false, 1, 1, kEmbedded, true, false},
      {"keep the file's version at the library's own path", kLibrary, ReconcileAction::Kind::Keep, 1, false, 1, 1,
       kLibrary, true, false},
      {"an index past the list", kEmbedded, ReconcileAction::Kind::Keep, 2, false, 2, 1, kEmbedded, true, false},
      {"close", kEmbedded, ReconcileAction::Kind::KeepAll, 0, true, 0, 0, kEmbedded, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReconcileFixture f;
    f.embed_block_at(c.embedded_block);
    // Taken after `embed_block_at`, so that moving the copy is not mistaken for a change made by
    // the answer.
    const font::FontStore store_before = f.store;
    EXPECT_FALSE(f.answer(c.kind, c.index, c.close).has_value());
    EXPECT_EQ(f.reconcile.entries.size(), c.entries_left);
    EXPECT_EQ(f.reconcile.missing.size(), c.missing_left);
    EXPECT_EQ(f.box_font(1), c.block_box_font);
    // Looked up at the path the case started with. For the library's own path this shows that the
    // file's copy is dropped even though the box's path stays the same.
    EXPECT_EQ(f.store.find(c.embedded_block) != nullptr, c.block_copy_kept);
    // With equal paths the box's font does not change, so the layout flag is what shows that it
    // will take the library's glyphs.
    EXPECT_EQ(f.design.text_boxes[1].needs_layout, c.block_laid_out_again);
    if (c.block_copy_kept) {
      EXPECT_EQ(f.store, store_before);
    }
    EXPECT_EQ(f.box_font(0), "embedded/Script.tolvfont");
    // None of these answers saves a font, so the user's folder must not come into being.
    EXPECT_FALSE(fs::exists(f.user_fonts));
  }
}

}  // namespace
}  // namespace font_reconcile
