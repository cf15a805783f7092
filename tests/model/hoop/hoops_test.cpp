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
  EXPECT_EQ(h.hoops[hoop::add_frame(h, {})].id, 8u);
  hoop::remove_frame(h, 2);
  EXPECT_EQ(h.hoops[hoop::add_frame(h, {})].id, 9u) << "a deleted frame's id is not given again";
  hoop::clear_for_new(h);
  EXPECT_EQ(h.hoops[hoop::add_frame(h, {})].id, 10u) << "after New the list takes next_id";
}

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
