// Import of another design into the open one: fresh ids from the design's
// counter, references rewritten through the id map (or dropped), objects in
// front, the rest appended, the imported objects selected.
#include <gtest/gtest.h>

#include "files/io/import_design.h"

namespace {

io::SavedObject saved(std::uint32_t id, std::optional<std::uint32_t> hoop = std::nullopt) {
  io::SavedObject o;
  o.id = id;
  // The name keeps the old id, so a test can still tell which record it has after the import has
  // replaced the id.
  o.name = "Imported " + std::to_string(id);
  o.hoop_id = hoop;
  return o;
}

// The guide and cut ids use the numbering of the imported file, and may name records that the file
// does not hold.
io::SavedObject saved_fill(std::uint32_t id, std::optional<std::uint32_t> guide, std::vector<std::uint32_t> cuts) {
  io::SavedObject o = saved(id);
  io::FillStyle fill;
  fill.guide_id = guide;
  fill.cut_guide_ids = std::move(cuts);
  o.stitch_style = fill;
  return o;
}

struct ImportEditor {
  objects::ObjectList list;
  font::FontStore fonts;
  font_reconcile::FontReconcile reconcile;
  ImportEditor() {
    // Set before the object is added, so that object takes 100 and the first imported record gets
    // 101.
    list.next_id = 100;
    list.add_new_object();  // id 100, selected
  }
  // Takes the file by value, so a test can import the same one again.
  void import(io::SaveFile f) { ASSERT_TRUE(io::import_design(std::move(f), list, fonts, reconcile, {}).ok()); }
};

std::vector<std::uint32_t> ids(const objects::ObjectList& l) {
  std::vector<std::uint32_t> out;
  for (const auto& o : l.objects) out.push_back(o.id);
  return out;
}

TEST(ImportDesign, ObjectsGoInFrontWithFreshIdsAndAreSelected) {
  ImportEditor e;
  io::SaveFile f;
  f.objects = {saved(7, 3), saved(2), saved(9)};
  f.selected_idx = 1;
  e.import(f);
  // New ids follow the file's order, not the old ids: 7, 2 and 9 become 101, 102 and 103. The
  // file's own selected_idx has no effect, as all three end up selected.
  EXPECT_EQ(ids(e.list), (std::vector<std::uint32_t>{101, 102, 103, 100}));
  EXPECT_EQ(e.list.objects[0].name, "Imported 7");
  EXPECT_EQ(e.list.selected, (std::vector<std::uint32_t>{101, 102, 103}));
  EXPECT_EQ(e.list.next_id, 104u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(e.list.objects[i].hoop_id) << i;
    EXPECT_TRUE(e.list.objects[i].stale) << i;
  }
  EXPECT_FALSE(e.list.editing_text_box);
  EXPECT_TRUE(e.list.changed);
}

TEST(ImportDesign, ImportingTwiceGivesIndependentCopies) {
  ImportEditor e;
  io::SaveFile f;
  f.objects = {saved(1), saved_fill(2, 1, {1})};
  e.import(f);
  e.import(f);
  // The second import goes in front of the first, so its fill is at index 1 and the first import's
  // fill at index 3.
  ASSERT_EQ(ids(e.list), (std::vector<std::uint32_t>{103, 104, 101, 102, 100}));
  const auto& second = std::get<objects::style::Fill>(e.list.objects[1].stitch_style);
  const auto& first = std::get<objects::style::Fill>(e.list.objects[3].stitch_style);
  // Old id 1 became 101 in the first import and 103 in the second; each fill must follow the copy
  // that came with it.
  EXPECT_EQ(second.guide_id, 103u);
  EXPECT_EQ(first.guide_id, 101u);
  EXPECT_EQ(second.cut_guide_ids, (std::vector<std::uint32_t>{103}));
}

TEST(ImportDesign, ReferencesToRecordsNotImportedAreDropped) {
  ImportEditor e;
  io::SaveFile f;
  // Ids 40 and 41 name nothing in this file. Old object 1 becomes 101, so the cuts {1, 41, 1}
  // become {101, 101}: the unknown id goes, the duplicate stays.
  f.objects = {saved(1), saved_fill(2, 40, {1, 41, 1})};
  io::SavedBranchGroup kept;
  kept.id = 5;
  kept.member_ids = {2, 77, 1};
  io::SavedBranchGroup empty;
  empty.id = 6;
  empty.member_ids = {77, 78};
  f.branch_groups = {kept, empty};
  e.import(f);
  const auto& fill = std::get<objects::style::Fill>(e.list.objects[1].stitch_style);
  EXPECT_FALSE(fill.guide_id);
  EXPECT_EQ(fill.cut_guide_ids, (std::vector<std::uint32_t>{101, 101}));
  ASSERT_EQ(e.list.branch_groups.size(), 1u);
  // The two objects take 101 and 102, so the kept group gets 103. The other group has no member
  // left after the unknown ids are dropped and is left out.
  EXPECT_EQ(e.list.branch_groups[0].id, 103u);
  EXPECT_EQ(e.list.branch_groups[0].member_ids, (std::vector<std::uint32_t>{102, 101}));
  EXPECT_TRUE(e.list.branch_groups[0].stale);
  EXPECT_EQ(e.list.next_id, 105u);  // the dropped group still took its id
}

TEST(ImportDesign, ASharedOldIdResolvesToTheFirstRecord) {
  ImportEditor e;
  io::SaveFile f;
  f.objects = {saved(4), saved_fill(5, 4, {})};
  io::SavedBranchGroup g;
  g.id = 4;  // the same old id as the first object
  g.member_ids = {4};
  f.branch_groups = {g};
  e.import(f);
  // Objects enter the id map before groups, and the first entry for an old id stays. If the group
  // replaced it, this guide would be 103.
  EXPECT_EQ(std::get<objects::style::Fill>(e.list.objects[1].stitch_style).guide_id, 101u);
  ASSERT_EQ(e.list.branch_groups.size(), 1u);
  EXPECT_EQ(e.list.branch_groups[0].id, 103u);
  // Member 4 means the object, not the group that has the same old id.
  EXPECT_EQ(e.list.branch_groups[0].member_ids, (std::vector<std::uint32_t>{101}));
}

TEST(ImportDesign, TextBoxesAloneSelectTheFirstTextBox) {
  ImportEditor e;
  io::SaveFile f;
  io::SavedTextBox a, b;
  a.id = 1;
  a.text = "A";
  a.guide_id = 9;
  b.id = 2;
  b.text = "B";
  f.text_boxes = {a, b};
  e.import(f);
  ASSERT_EQ(e.list.text_boxes.size(), 2u);
  EXPECT_EQ(e.list.text_boxes[0].id, 101u);
  EXPECT_FALSE(e.list.text_boxes[0].guide_id);
  EXPECT_TRUE(e.list.text_boxes[0].needs_layout);
  EXPECT_TRUE(e.list.text_boxes[0].object_ids.empty());
  // Object 100 was selected before the import; with no imported object to select, the selection is
  // cleared and the first text box is opened for editing instead.
  EXPECT_TRUE(e.list.selected.empty());
  EXPECT_EQ(e.list.editing_text_box, 101u);

  ImportEditor with_objects;
  f.objects = {saved(3)};
  with_objects.import(f);
  // The file still holds both text boxes, but objects are numbered first, so 101 is now the
  // object, and it takes the selection.
  EXPECT_EQ(with_objects.list.selected, (std::vector<std::uint32_t>{101}));
  EXPECT_FALSE(with_objects.list.editing_text_box);
}

TEST(ImportDesign, ANewerEmbeddedFontChangesNothing) {
  ImportEditor e;
  const objects::ObjectList before = e.list;
  io::SaveFile f;
  f.objects = {saved(1)};
  io::SavedEmbeddedFont font;
  font.font.version = 99;
  f.embedded_fonts = {font};
  // Called directly because the helper asserts success. The file also holds a valid object, so the
  // comparison below shows that a refused font leaves neither that object nor an advanced id
  // counter behind.
  EXPECT_FALSE(io::import_design(f, e.list, e.fonts, e.reconcile, {}).ok());
  EXPECT_EQ(e.list, before);
}

}  // namespace
