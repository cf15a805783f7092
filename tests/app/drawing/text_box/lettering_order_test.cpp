// Lettering keeps the place in the list that the user gave it: a design
// written, read again and laid out once has its objects in the order it was
// saved with, saves to the same bytes and counts as unchanged.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/drawing/text_box/relayout.h"
#include "files/history/history.h"
#include "files/io/codec.h"
#include "files/io/convert.h"
#include "files/io/design.h"
#include "files/io/import_design.h"

namespace lettering_order {

struct Box {
  Box(std::string t, std::optional<std::uint32_t> i = std::nullopt) : text(std::move(t)), index(i) {}
  std::string text;
  // The position a file gives the box's lettering (literal files only).
  std::optional<std::uint32_t> index;
};

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool is_box_text(const std::vector<Box>& boxes, const std::string& name) {
  for (const auto& b : boxes)
    if (b.text == name) return true;
  return false;
}

text_box::TextBox live_box(std::uint32_t id, const Box& b) {
  text_box::TextBox t;
  t.id = id;
  t.text = b.text;
  t.font = text_box::font::Bundled{true};
  t.rect_origin = {0, 0};
  t.rect_size = {40, 12};
  t.size_mm = 12.0f;
  return t;
}

objects::DesignObject plain_object(std::uint32_t id, const std::string& name) {
  objects::DesignObject o;
  o.id = id;
  o.name = name;
  return o;
}

// The design's list order by name (lettering is named by its text).
std::string order_of(const objects::ObjectList& list) {
  std::string out;
  for (const auto& o : list.objects) out += (out.empty() ? "" : " ") + o.name;
  return out;
}

// The list of a design: the plain objects of `arrangement` in its order and
// the boxes, ids from 1 on, not laid out.
objects::ObjectList unlaid_list(const std::string& arrangement, const std::vector<Box>& boxes) {
  objects::ObjectList list;
  std::uint32_t id = 1;
  for (const auto& w : words(arrangement))
    if (!is_box_text(boxes, w)) list.objects.push_back(plain_object(id++, w));
  for (const auto& b : boxes) list.text_boxes.push_back(live_box(id++, b));
  list.next_id = id;
  return list;
}

// A design laid out as the editor does, its objects then moved by the user
// into the order of `arrangement`, in its saved form.
std::string saved_after_moving(const std::string& arrangement, const std::vector<Box>& boxes) {
  objects::ObjectList list = unlaid_list(arrangement, boxes);
  text_box::layout::LayoutFonts fonts;
  EXPECT_TRUE(text_box::regenerate_text_boxes(list, {}, false, fonts).empty());
  std::map<std::string, objects::DesignObject> by_name;
  for (auto& o : list.objects) by_name.emplace(o.name, std::move(o));
  list.objects.clear();
  for (const auto& w : words(arrangement)) list.objects.push_back(by_name.at(w));
  EXPECT_EQ(order_of(list), arrangement);
  auto text = io::design_to_json(list, {}, {}, {});
  EXPECT_TRUE(text.ok());
  return text.ok() ? text.value() : std::string{};
}

// A file written field by field: the plain objects of `arrangement` and the
// boxes with the positions given.
std::string literal_file(const std::string& arrangement, const std::vector<Box>& boxes) {
  objects::ObjectList list = unlaid_list(arrangement, boxes);
  for (std::size_t i = 0; i < boxes.size(); ++i) list.text_boxes[i].lettering_index = boxes[i].index;
  io::SaveFile f;
  f.version = io::kSaveFileVersion;
  f.objects = io::objects_to_saved(list.objects);
  f.text_boxes = io::text_boxes_to_saved(list.text_boxes);
  auto text = io::write_save_file(f);
  EXPECT_TRUE(text.ok());
  return text.ok() ? text.value() : std::string{};
}

io::OpenedDesign open_text(const std::string& text) {
  auto prepared = io::prepare_design(text);
  EXPECT_TRUE(prepared.ok());
  return io::open_prepared(std::move(prepared.value()), {});
}

std::optional<std::uint64_t> print_of(const io::OpenedDesign& d) {
  return io::design_fingerprint(d.list, d.refs, d.hoops, d.fonts);
}

std::string saved_text(const io::OpenedDesign& d) {
  auto text = io::design_to_json(d.list, d.refs, d.hoops, d.fonts);
  return text.ok() ? text.value() : std::string{};
}

void lay_out(objects::ObjectList& list, const font::FontStore& store) {
  text_box::layout::LayoutFonts fonts;
  EXPECT_TRUE(text_box::regenerate_text_boxes(list, store, false, fonts).empty());
}

TEST(LetteringOrder, ADesignComesBackInTheOrderItWasSavedWith) {
  struct Case {
    const char* what;
    std::vector<Box> boxes;  // in the design's list of text boxes
    bool literal;            // the file written field by field, else saved after moving
    std::string arrangement;
    bool positions_written;  // whether the file carries "lettering_index"
    std::string expected;    // after the first layout
    bool unchanged;          // saves to the same bytes, same fingerprint as on open
    std::optional<std::string> later_text;  // then given to the first box
    std::string expected_later;
  };
  const Case cases[] = {
      {"lettering at the front", {{"X"}}, false, "X a b c", false, "X a b c", true, std::nullopt, ""},
      {"lettering in the middle", {{"X"}}, false, "a b X c", true, "a b X c", true, std::nullopt, ""},
      {"lettering at the back", {{"X"}}, false, "a b c X", true, "a b c X", true, std::nullopt, ""},
      {"boxes between objects, listed out of order", {{"Z"}, {"X"}, {"Y"}}, false, "a X b Y c d Z", true,
       "a X b Y c d Z", true, std::nullopt, ""},
      {"two boxes side by side, the first box's first", {{"X"}, {"Y"}}, false, "X Y a b", true, "X Y a b", true,
       std::nullopt, ""},
      {"two boxes as never moved", {{"X"}, {"Y"}}, false, "Y X a b", false, "Y X a b", true, std::nullopt, ""},
      {"a file without positions lays lettering out at the front", {{"X"}, {"Y"}}, true, "a b c", false,
       "Y X a b c", true, std::nullopt, ""},
      {"a box without text keeps its position until it has text", {{"", 2}}, true, "a b c", true, "a b c", true,
       "X", "a b X c"},
      {"a position past the end lays out at the end", {{"X", 99}}, true, "a b c", true, "a b c X", false,
       std::nullopt, ""},
      {"a box without a position goes in front of the placed ones", {{"X", 2}, {"Y"}}, true, "a b c", true,
       "Y a b X c", false, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text =
        c.literal ? literal_file(c.arrangement, c.boxes) : saved_after_moving(c.arrangement, c.boxes);
    EXPECT_EQ(text.find("\"lettering_index\"") != std::string::npos, c.positions_written) << text;
    io::OpenedDesign d = open_text(text);
    const auto on_open = print_of(d);
    ASSERT_TRUE(on_open);
    lay_out(d.list, d.fonts);
    EXPECT_EQ(order_of(d.list), c.expected);
    EXPECT_EQ(print_of(d) == on_open, c.unchanged);
    EXPECT_EQ(saved_text(d) == text, c.unchanged);
    if (c.later_text) {
      d.list.text_boxes[0].text = *c.later_text;
      d.list.text_boxes[0].needs_layout = true;
      lay_out(d.list, d.fonts);
      EXPECT_EQ(order_of(d.list), c.expected_later);
      EXPECT_FALSE(d.list.text_boxes[0].lettering_index);
    }
  }
}

TEST(LetteringOrder, MovingLetteringChangesTheDesign) {
  io::OpenedDesign d = open_text(saved_after_moving("a X b", {{"X"}}));
  const auto on_open = print_of(d);
  lay_out(d.list, d.fonts);
  ASSERT_EQ(print_of(d), on_open);
  std::swap(d.list.objects[0], d.list.objects[1]);
  ASSERT_EQ(order_of(d.list), "X a b");
  EXPECT_NE(print_of(d), on_open);
}

TEST(LetteringOrder, UndoAndRedoAcrossATextEditKeepThePlace) {
  io::OpenedDesign d = open_text(saved_after_moving("a b c X", {{"X"}}));
  history::History h;
  history::commit_if_changed(h, d.list, d.refs);  // as opened: no lettering yet
  lay_out(d.list, d.fonts);
  history::commit_if_changed(h, d.list, d.refs);
  d.list.text_boxes[0].text = "Y";
  d.list.text_boxes[0].needs_layout = true;
  lay_out(d.list, d.fonts);
  history::commit_if_changed(h, d.list, d.refs);
  ASSERT_EQ(order_of(d.list), "a b c Y");
  const auto step = [&](bool undo) {
    EXPECT_TRUE(undo ? history::undo(h, d.list, d.refs) : history::redo(h, d.list, d.refs));
    lay_out(d.list, d.fonts);
    return order_of(d.list);
  };
  EXPECT_EQ(step(true), "a b c X");
  EXPECT_EQ(step(false), "a b c Y");
  EXPECT_EQ(step(true), "a b c X");
  // Back to the design as opened, before its lettering was laid out.
  EXPECT_EQ(step(true), "a b c X");
}

TEST(LetteringOrder, AnImportedBlockKeepsItsOrderInFront) {
  io::OpenedDesign d = open_text(saved_after_moving("p q W", {{"W"}}));
  lay_out(d.list, d.fonts);
  auto file = io::parse_save_file(saved_after_moving("a X b", {{"X"}}));
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE(io::import_design(std::move(file.value()), d.list, d.fonts, d.reconcile, {}).ok());
  lay_out(d.list, d.fonts);
  EXPECT_EQ(order_of(d.list), "a X b p q W");
}

}  // namespace lettering_order
