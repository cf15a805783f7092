/*
 * Drives the tatami designer's editing functions on a plain TatamiDesignerState, without a window.
 * Each row is a sorted list of penetration offsets in a repeat that wraps around, so the last
 * stitch runs on to the first offset of the next repeat. Gestures go through drag_started, dragged
 * and drag_stopped, which keep their progress in the state's drag field. The edits, notes and
 * layout sizes are checked by direct calls.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/tatami_authoring/designer.h"

namespace {

using namespace tatami_authoring;
using Row = std::vector<float>;

// A failed ASSERT leaves only this helper, which protects the indexing below; the calling test
// goes on with its next case.
void expect_row(const Row& got, const Row& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << what << " [" << i << "]";
}

TatamiDesignerState one_row(Row row, float width = 4.0f, float snap = 0.1f) {
  TatamiDesignerState s;
  s.rows = {std::move(row)};
  s.width_mm = width;
  s.snap_mm = snap;
  return s;
}

// A whole canvas gesture: press at `from` with the tool and modifiers, drag
// to each x in turn, release.
struct Gesture {
  const char* what;
  Row row;
  TatamiTool tool;
  Modifiers mods;
  float from;
  std::vector<float> to;
  Row want;
};

TEST(TatamiDesignerGestures, DragsEditTheRowUnderThePress) {
  const float radius = 0.1f;  // 6 px at 60 px per mm
  // Limits work across the wrap: the offset 2 dragged to 3.97 stops at 4 - 0.2 = 3.8, since 0
  // repeats at 4. Pressing between 1 and 2 moves both, and 2 may only reach 2.8, so both move by
  // 0.8. The pencil stroke from 3.5 to 5 covers 4, which is the 0 of the next repeat, and ends on
  // the existing 1. Shift moves the whole row with either tool tried here, and stops when the
  // first offset reaches 0: {1, 3} becomes {0, 2}.
  const Gesture cases[] = {
      {"a penetration moved past its neighbour's limit stops 0.2 mm short", {0.0f, 2.0f}, TatamiTool::Move, {}, 2.0f,
       {3.97f}, {0.0f, 3.8f}},
      {"a stitch's body slides until the next stitch is 0.2 mm", {1.0f, 2.0f, 3.0f}, TatamiTool::Move, {}, 1.5f,
       {6.5f}, {1.8f, 2.8f, 3.0f}},
      {"a slide held at its limit resumes when the pointer comes back", {1.0f, 2.0f, 3.0f}, TatamiTool::Move, {}, 1.5f,
       {6.5f, 1.5f}, {1.0f, 2.0f, 3.0f}},
      {"the pencil absorbs what it covers, wrapping into the next repeat", {0.0f, 1.0f, 2.0f, 3.0f},
       TatamiTool::Pencil, {}, 3.5f, {5.0f}, {1.0f, 2.0f, 3.0f, 3.5f}},
      {"a pencil stroke of the whole repeat leaves one stitch", {0.0f, 1.0f, 2.0f, 3.0f}, TatamiTool::Pencil, {}, 0.5f,
       {6.0f}, {0.5f}},
      {"a pencil stroke under 0.2 mm changes nothing", {0.0f, 2.0f}, TatamiTool::Pencil, {}, 1.0f, {1.1f},
       {0.0f, 2.0f}},
      {"shift-drag moves the row until it meets 0, and back restores it", {1.0f, 3.0f}, TatamiTool::Move,
       {.shift = true}, 2.0f, {-3.0f, 2.0f}, {1.0f, 3.0f}},
      {"shift-drag stops at 0", {1.0f, 3.0f}, TatamiTool::Cut, {.shift = true}, 2.0f, {-3.0f}, {0.0f, 2.0f}},
      {"the cut tool cuts once where the press began", {0.0f, 2.0f}, TatamiTool::Cut, {}, 1.0f, {1.5f, 3.0f},
       {0.0f, 1.0f, 2.0f}},
      {"ctrl borrows the move tool from the pencil", {1.0f, 2.0f, 3.0f}, TatamiTool::Pencil, {.command = true}, 1.5f,
       {1.7f}, {1.2f, 2.2f, 3.0f}},
      {"space pans and edits nothing", {0.0f, 2.0f}, TatamiTool::Move, {.space = true}, 2.0f, {3.0f}, {0.0f, 2.0f}},
  };
  for (const Gesture& g : cases) {
    TatamiDesignerState s = one_row(g.row);
    s.tool = g.tool;
    drag_started(s, 0, g.from, g.mods, radius);
    // Every position is sent as a frame of its own. A slide that was held at its limit must still
    // follow the pointer back, so its distance is measured from the press and not from the last
    // position reached.
    for (float x : g.to) dragged(s, x);
    drag_stopped(s);
    expect_row(s.rows[0], g.want, g.what);
    EXPECT_FALSE(s.drag) << g.what;
  }
}

TEST(TatamiDesignerGestures, GesturesOnRowsThatAreGoneChangeNothing) {
  TatamiDesignerState s = one_row({0.0f, 2.0f});
  drag_started(s, 0, 2.0f, {}, 0.1f);
  // The drag still refers to row 0 when the row disappears, so dragged and drag_stopped have to
  // cope with an index that is out of range.
  s.rows.clear();  // the Rows field removed it meanwhile
  dragged(s, 3.0f);
  drag_stopped(s);
  EXPECT_TRUE(s.rows.empty());
  s = one_row({0.0f, 2.0f});
  s.tool = TatamiTool::Cut;
  // Row 3 does not exist in this state, which has a single row. Both clicks must leave row 0
  // alone.
  primary_click(s, 3, 1.0f);
  secondary_click(s, 3, 1.0f, 0.1f);
  expect_row(s.rows[0], {0.0f, 2.0f}, "unknown row");
}

TEST(TatamiDesignerEdits, CutNeedsBothStitchesAtLeastTwoTenths) {
  struct Case {
    Row row;
    float x;
    Row want;
    std::optional<Selection> selected;
  };
  // The position is wrapped and snapped before the gaps are measured. At 3.9 the gap to the next
  // repeat's 0 is 0.1, so the cut is refused. With the single offset 1, a cut at 3 leaves 2 on one
  // side and 1 + 4 - 3 = 2 on the other. The selection holds the row and the new offset's index
  // after sorting, and a refused cut selects nothing.
  const Case cases[] = {
      {{0.0f, 2.0f}, 1.04f, {0.0f, 1.0f, 2.0f}, Selection{0, 1}},  // snapped to 1.0
      {{0.0f, 2.0f}, 0.1f, {0.0f, 2.0f}, std::nullopt},            // the stitch before the cut would be 0.1 mm
      {{0.0f, 2.0f}, 3.9f, {0.0f, 2.0f}, std::nullopt},            // the stitch after the cut would be 0.1 mm
      {{0.0f, 2.0f}, -1.0f, {0.0f, 2.0f, 3.0f}, Selection{0, 2}},  // wraps to 3.0
      {{1.0f}, 1.1f, {1.0f}, std::nullopt},
      {{1.0f}, 3.0f, {1.0f, 3.0f}, Selection{0, 1}},  // stitches of 2.0 and 2.0 mm
  };
  for (const Case& c : cases) {
    TatamiDesignerState s = one_row(c.row);
    cut_stitch(s, 0, c.x);
    expect_row(s.rows[0], c.want, "cut at " + std::to_string(c.x));
    EXPECT_EQ(s.selected, c.selected) << c.x;
  }
  TatamiDesignerState unsnapped = one_row({0.0f, 2.0f}, 4.0f, 0.0f);
  cut_stitch(unsnapped, 0, 1.04f);
  expect_row(unsnapped.rows[0], {0.0f, 1.04f, 2.0f}, "snap off");
}

TEST(TatamiDesignerEdits, ShiftRowStaysInsideTheRepeat) {
  struct Case {
    Row row;
    float d;
    Row want;
  };
  // The distance is limited for the row as a whole, so the spacing stays the same. Moving by 5
  // stops when the last offset reaches 3.999, just below the width: 1.5 moves by 2.499 and so does
  // 0.5.
  const Case cases[] = {
      {{0.5f, 1.5f}, -1.0f, {0.0f, 1.0f}},
      {{0.5f, 1.5f}, 5.0f, {2.999f, 3.999f}},
      {{}, 1.0f, {}},
  };
  for (const Case& c : cases) {
    Row r = c.row;
    shift_row(r, 4.0f, c.d);
    expect_row(r, c.want, "shift by " + std::to_string(c.d));
  }
}

TEST(TatamiDesignerEdits, RowsAndRepeatFields) {
  TatamiDesignerState s = one_row({0.0f});
  s.rows.push_back({2.0f});
  s.selected = Selection{1, 0};
  // The added rows are copies of {2}, here both the last and the selected row. Changing the count
  // drops the selection, and a count of 0 is raised to 1.
  set_row_count(s, 4);
  EXPECT_EQ(s.rows, (std::vector<Row>{{0.0f}, {2.0f}, {2.0f}, {2.0f}}));
  EXPECT_FALSE(s.selected);
  set_row_count(s, 0);
  EXPECT_EQ(s.rows, (std::vector<Row>{{0.0f}}));

  TatamiDesignerState r = one_row({0.0f, 1.5f, 3.0f, 4.5f}, 6.0f);
  r.rows.push_back({0.0f, 4.0f});
  // Offsets wrap into the new width and are sorted again: 4.5 becomes 0.5 and moves to second
  // place. In the other row 4 wraps to 0 and merges with the 0 already there.
  set_repeat_width(r, 4.0f);
  expect_row(r.rows[0], {0.0f, 0.5f, 1.5f, 3.0f}, "re-fitted into 4 mm");
  expect_row(r.rows[1], {0.0f}, "4.0 wraps onto 0.0");
  set_repeat_width(r, 100.0f);
  EXPECT_EQ(r.width_mm, 60.0f);
}

TEST(TatamiDesignerEdits, RemovalNeverEmptiesARow) {
  TatamiDesignerState s = one_row({1.0f});
  s.selected = Selection{0, 0};
  // The last offset of a row is kept, yet the selection is cleared even though nothing was
  // removed.
  remove_selected(s);
  EXPECT_EQ(s.rows[0], Row{1.0f});
  EXPECT_FALSE(s.selected);
  s = one_row({0.0f, 1.0f, 2.0f});
  s.selected = Selection{0, 1};
  remove_selected(s);
  EXPECT_EQ(s.rows[0], (Row{0.0f, 2.0f}));
  secondary_click(s, 0, 1.9f, 0.2f);  // near 2.0
  EXPECT_EQ(s.rows[0], Row{0.0f});
  secondary_click(s, 0, 0.0f, 0.2f);
  EXPECT_EQ(s.rows[0], Row{0.0f});
}

TEST(TatamiDesignerEdits, CurrentPatternAndLoading) {
  TatamiDesignerState s;
  s.name = "  Weave  ";
  s.width_mm = 4.0f;
  // The name is trimmed and the missing row filled in on the returned pattern only; the state
  // keeps its empty list.
  const auto p = current_pattern(s);
  EXPECT_EQ(p.name, "Weave");
  EXPECT_EQ(p.rows, (std::vector<Row>{{0.0f}}));
  EXPECT_TRUE(s.rows.empty()) << "the state is not changed";

  // These are set beforehand to show what loading replaces. The snap and row spacing survive,
  // while the selection is dropped and a new fit is requested.
  s.snap_mm = 0.25f;
  s.row_spacing_mm = 0.5f;
  s.selected = Selection{0, 0};
  s.fit_pending = false;
  s.load_pattern({"Basket 6 mm", {{0.0f, 1.5f, 3.0f}, {0.0f, 3.0f, 4.5f}}, 6.0f});
  EXPECT_EQ(s.name, "Basket 6 mm");
  EXPECT_EQ(s.width_mm, 6.0f);
  EXPECT_EQ(s.rows.size(), 2u);
  EXPECT_FALSE(s.selected);
  EXPECT_TRUE(s.fit_pending);
  EXPECT_EQ(s.snap_mm, 0.25f);
  EXPECT_EQ(s.row_spacing_mm, 0.5f);
}

TEST(TatamiDesignerNotes, StitchLengthNotes) {
  struct Case {
    const char* what;
    objects::TatamiPattern pattern;
    std::optional<float> max;
    std::vector<NoteLine> want;
  };
  // Lengths include the stitch that wraps: {0, 0.1} in a repeat of 4 gives 0.1 and 3.9, and a lone
  // 0 in 14 gives one stitch of 14. Going over 12 is a warning only without a max length; with
  // one, the note just says that the stitches are split.
  const Case cases[] = {
      {"chevron", {"C", {{0.0f, 3.0f}, {0.75f, 3.75f}, {1.5f, 4.5f}, {0.75f, 3.75f}}, 6.0f}, std::nullopt,
       {{"Stitches 3.0\u20133.0 mm", false}}},
      {"long, no max", {"L", {{0.0f}}, 14.0f}, std::nullopt,
       {{"Stitches 14.0\u201314.0 mm", false},
        {"Longest stitch 14.0 mm is over 12.0 mm \u2014 set a max stitch length to split it, or shorten it in the "
         "designer.",
         true}}},
      {"long, split by the max", {"L", {{0.0f}}, 14.0f}, 7.0f,
       {{"Stitches 14.0\u201314.0 mm", false},
        {"Stitches over 7.0 mm are split into shorter ones along the same line.", false}}},
      {"too short", {"S", {{0.0f, 0.1f}}, 4.0f}, std::nullopt,
       {{"Stitches 0.1\u20133.9 mm", false}, {"Shortest stitch 0.10 mm is too short to sew cleanly.", true}}},
  };
  for (const Case& c : cases) {
    const auto got = stitch_length_notes(c.pattern, c.max);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.want[i].text) << c.what;
      EXPECT_EQ(got[i].warning, c.want[i].warning) << c.what;
    }
  }
  // The gaps are 1 - 0.5, 3 - 1 and, across the wrap, 4.5 - 3.
  EXPECT_EQ(row_stitch_lengths({"R", {{0.5f, 1.0f, 3.0f}}, 4.0f}, 3), (std::vector<float>{0.5f, 2.0f, 1.5f}));
}

TEST(TatamiDesignerLayout, SizesOfWindowPreviewAndView) {
  const WindowSizes small = window_sizes(300.0f, 300.0f, 240.0f);
  EXPECT_EQ(small.content_width, 320.0f);
  EXPECT_EQ(small.strip_height, 96.0f);
  EXPECT_EQ(small.canvas_height, 220.0f);

  // Too little height gives no sizing at all, so callers have to test the optional before reading
  // it.
  EXPECT_FALSE(preview_sizing(300.0f, 1.0f, 0.3f));
  struct Case {
    float h, spacing, scale, height;
  };
  // The height in mm is the first number divided by the scale: 300 / 30 = 10 and 30 / 15 = 2.
  for (const Case& c : {Case{300.0f, 0.3f, 30.0f, 10.0f}, Case{300.0f, 0.1f, 30.0f, 10.0f},
                        Case{30.0f, 0.1f, 15.0f, 2.0f}, Case{300.0f, 0.01f, 30.0f, 10.0f}}) {
    const auto p = preview_sizing(600.0f, c.h, c.spacing);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->scale, c.scale, 1e-4f) << c.h << " " << c.spacing;
    EXPECT_NEAR(p->height_mm, c.height, 1e-4f) << c.h << " " << c.spacing;
  }
  EXPECT_EQ(preview_sizing(600.0f, 300.0f, 0.01f)->spacing_mm, 0.05f) << "rows are drawn at least 0.05 mm apart";

  TatamiDesignerState s = one_row({0.0f});
  s.rows.resize(3, Row{0.0f});
  fit_view(s, 800.0f, 382.0f);
  // At this zoom three repeats of 4 mm take 784 of the 800 pixels. About 12.245 mm is visible, and
  // half of what the repeat leaves free, (12.245 - 4) / 2, gives the pan of -4.1224 that centres
  // it.
  EXPECT_NEAR(s.zoom, 65.333f, 1e-3f);
  EXPECT_EQ(s.row_height_px, 44.0f);
  EXPECT_NEAR(s.pan_x_mm, -4.1224f, 1e-3f);
  EXPECT_EQ(s.pan_y_rows, -1.0f);
  EXPECT_FALSE(s.fit_pending);

  // The step grows as the zoom falls, which keeps the marks apart: 60, 80 and 100 pixels in these
  // three cases.
  EXPECT_EQ(ruler_step(60.0f), 1.0f);
  EXPECT_EQ(ruler_step(400.0f), 0.2f);
  EXPECT_EQ(ruler_step(2.0f), 50.0f);
}

}  // namespace
