// Hoop frame ids, adding, removing and loading frames.

#include <gtest/gtest.h>

#include "model/hoop/hoops.h"

namespace {

using hoop::HoopFrame;
using hoop::Hoops;

HoopFrame frame(std::uint32_t id, float w = 100, float h = 80) {
  HoopFrame f;
  f.id = id;
  f.width_mm = w;
  f.height_mm = h;
  return f;
}

// The first use of an id is kept and a repeat takes one past the largest id: in {5, 1, 5} the
// second 5 becomes 6, not 2, which leaves next_id at 7. An empty file leaves next_id at 0.
TEST(HoopIds, LoadingSetsNextIdAndRenumbersRepeats) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> file_ids;
    std::vector<std::uint32_t> want_ids;
    std::uint32_t want_next;
  } cases[] = {
      {"ids 3 and 7", {3, 7}, {3, 7}, 8},
      {"two frames of id 2", {2, 2}, {2, 3}, 4},
      {"none", {}, {}, 0},
      {"a repeat after a larger id", {5, 1, 5}, {5, 1, 6}, 7},
  };
  for (const auto& c : cases) {
    Hoops h;
    // Set beforehand so that the last check shows loading clears the active hoop.
    h.active = 0;
    std::vector<HoopFrame> frames;
    for (auto id : c.file_ids) frames.push_back(frame(id));
    hoop::load_frames(h, frames);
    std::vector<std::uint32_t> ids;
    for (const auto& f : h.hoops) ids.push_back(f.id);
    EXPECT_EQ(ids, c.want_ids) << c.what;
    EXPECT_EQ(h.next_id, c.want_next) << c.what;
    EXPECT_FALSE(h.active) << c.what;
  }
}

TEST(HoopIds, AddedFramesNeverReuseAnId) {
  Hoops h;
  hoop::load_frames(h, {frame(3), frame(7)});
  // add_frame returns the index of the new frame. The loaded ids 3 and 7 set next_id to 8, which
  // this frame takes.
  EXPECT_EQ(h.hoops[hoop::add_frame(h, {})].id, 8u);
  // Index 2 is the frame that just received id 8. Neither removing it nor clearing the list lowers
  // next_id, so the following ids are 9 and 10.
  hoop::remove_frame(h, 2);
  EXPECT_EQ(h.hoops[hoop::add_frame(h, {})].id, 9u) << "a deleted frame's id is not given again";
  hoop::clear_for_new(h);
  EXPECT_EQ(h.hoops[hoop::add_frame(h, {})].id, 10u) << "after New the list takes next_id";
}

// A new centre is the last centre plus the last width minus the overlap: 0 + 180 - 20 = 160, and
// once the last width is 30, 160 + 30 - 15 = 175. The colour comes from the last frame too. The
// name's number is the list length plus one, so adding to the two frames left after the removal
// gives "Hoop 3" a second time.
TEST(HoopAdd, FirstFromDefaultsThenBesideTheLast) {
  Hoops h;
  const hoop::HoopDefaults d{180, 130};
  hoop::add_frame(h, d);
  EXPECT_EQ(h.hoops[0].name, "Hoop 1");
  EXPECT_EQ(h.hoops[0].width_mm, 180);
  EXPECT_EQ(h.hoops[0].height_mm, 130);
  EXPECT_EQ(h.hoops[0].color, (std::array<std::uint8_t, 3>{255, 135, 117}));
  EXPECT_TRUE(h.hoops[0].visible);
  h.hoops[0].center_mm = {0, 12};
  h.hoops[0].color = {1, 2, 3};
  hoop::add_frame(h, d);
  EXPECT_EQ(h.hoops[1].name, "Hoop 2");
  EXPECT_EQ(h.hoops[1].center_mm.x, 160);  // overlap 20 mm
  EXPECT_EQ(h.hoops[1].center_mm.y, 12);
  EXPECT_EQ(h.hoops[1].color, (std::array<std::uint8_t, 3>{1, 2, 3}));
  h.hoops[1].width_mm = 30;  // narrower than 40 mm: overlap by half
  hoop::add_frame(h, d);
  EXPECT_EQ(h.hoops[2].center_mm.x, 175);
  // Names may repeat after a deletion.
  hoop::remove_frame(h, 0);
  hoop::add_frame(h, d);
  EXPECT_EQ(h.hoops[2].name, "Hoop 3");
  EXPECT_EQ(h.hoops[1].name, "Hoop 3");
}

// The active value is an index, so it has to shift when an earlier frame goes: active 2 becomes 1
// after removing 0. Removing the active frame itself clears it, and removing a later one leaves it
// alone.
TEST(HoopRemove, ActiveFollowsItsFrame) {
  struct Case {
    std::optional<std::size_t> active;
    std::size_t removed;
    std::optional<std::size_t> want;
  } cases[] = {{2, 0, 1}, {1, 1, std::nullopt}, {0, 2, 0}, {std::nullopt, 0, std::nullopt}};
  for (const auto& c : cases) {
    Hoops h;
    h.hoops = {frame(0), frame(1), frame(2)};
    h.active = c.active;
    hoop::remove_frame(h, c.removed);
    EXPECT_EQ(h.active, c.want);
    EXPECT_EQ(h.hoops.size(), 2u);
  }
  Hoops h;
  h.hoops = {frame(0)};
  h.active = 1;  // past the end: no active hoop
  EXPECT_FALSE(h.active_index());
}

}  // namespace

namespace {

// The two visible frames cover x from -50 to 50 and from 30 to 130, so a point between 30 and 50
// lies in both.
hoop::Hoops three_frames() {
  // Frames of 100 x 100 at x = 0, 80 (overlapping 20 mm) and 300 (hidden).
  hoop::Hoops h;
  for (float x : {0.0f, 80.0f, 300.0f}) {
    hoop::HoopFrame f;
    f.width_mm = f.height_mm = 100.0f;
    f.center_mm = geom::Vec2(x, 0.0f);
    h.hoops.push_back(f);
  }
  h.hoops[2].visible = false;
  return h;
}

}  // namespace

// At x = 45 the centres are 45 and 35 mm away, so the second frame wins; at x = 40 both are 40 mm
// away and the lower index wins. An active frame that contains the point beats a nearer one. The
// point at x = 300 is the exact centre of the hidden frame and still finds nothing.
TEST(HoopUnder, ActiveFirstThenNearestCentre) {
  struct Case {
    const char* what;
    std::optional<std::size_t> active;
    geom::Vec2 q;
    std::optional<std::size_t> expected;
  };
  const Case cases[] = {
      {"overlap, none active: nearer centre", std::nullopt, {45, 0}, 1},
      {"overlap, equal distance: earlier", std::nullopt, {40, 0}, 0},
      {"overlap, active wins", 0, {45, 0}, 0},
      {"edge within 0.001 mm", std::nullopt, {-50.0005f, 0}, 0},
      {"hidden hoop never", std::nullopt, {300, 0}, std::nullopt},
      {"outside all", std::nullopt, {200, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto h = three_frames();
    h.active = c.active;
    EXPECT_EQ(hoop::hoop_under(h, c.q), c.expected);
  }
}

TEST(HoopDrag, PressMovesOnTheTenthGrid) {
  auto h = three_frames();
  hoop::HoopDrag drag;
  // Filled so that the press can be seen to empty it.
  std::vector<std::uint32_t> selection{4, 5};
  // A press on the second frame: it becomes active and the selection empties.
  EXPECT_TRUE(hoop::hoop_drag_step(h, drag, {{81, 1}, true, true, false}, selection));
  EXPECT_EQ(h.active, 1u);
  EXPECT_TRUE(selection.empty());
  EXPECT_TRUE(drag.took_pointer);
  // Dragged by (0.04, 0.26): the centre moves by (0.0, 0.3).
  hoop::hoop_drag_step(h, drag, {{81.04f, 1.26f}, false, true, false}, selection);
  EXPECT_EQ(h.hoops[1].center_mm, geom::Vec2(80.0f, 0.3f));
  EXPECT_EQ(h.hoops[0].center_mm, geom::Vec2(0.0f, 0.0f));
  // The release ends the drag.
  hoop::hoop_drag_step(h, drag, {{90, 9}, false, false, false}, selection);
  EXPECT_FALSE(drag.dragging.has_value());
  // A press the GUI owns, or one on no frame, takes nothing.
  hoop::HoopDrag idle;
  // This is the point that started the drag above; the last flag, GUI ownership, is what differs.
  // The next press at x = 200 falls in the gap between 130 and the hidden frame's edge at 250.
  EXPECT_FALSE(hoop::hoop_drag_step(h, idle, {{81, 1}, true, true, true}, selection));
  EXPECT_FALSE(idle.took_pointer);
  EXPECT_FALSE(hoop::hoop_drag_step(h, idle, {{200, 0}, true, true, false}, selection));
  EXPECT_FALSE(idle.dragging.has_value());
}
