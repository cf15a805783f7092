/*
 * Tests the calculations behind the simulation's playback bar and the rendering options on values
 * built by hand, without an app. build_timeline reduces an object list to coloured segments and a
 * total, and settle_playback and apply_playback take such a total as the upper limit for the
 * position kept in ViewSettings. The remaining tests cover the shown angle, the tone mapping of
 * the environment preview and the environment's status texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "app/drawing/ui_viewport/overlay.h"

namespace {

using objects::Rgb;
using objects::ViewSettings;
using ui_viewport::apply_playback;
using ui_viewport::build_timeline;
using ui_viewport::PlaybackClicks;
using ui_viewport::settle_playback;
using ui_viewport::TimelineSegment;

// Makes the input of one frame. seek is a fraction of the strip's width, and leaving it out means
// that the strip was not touched.
PlaybackClicks clicks(bool back, bool forward, bool play, std::optional<float> seek = std::nullopt) {
  PlaybackClicks c;
  c.step_back = back;
  c.step_forward = forward;
  c.play_pause = play;
  c.seek = seek;
  return c;
}

constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};

objects::DesignObject object_with(std::uint32_t id, Rgb color, std::size_t stitches) {
  objects::DesignObject o;
  o.id = id;
  o.thread_color = color;
  // The stitches are default values, because the tests using this helper need only their number.
  o.stitches.resize(stitches);
  return o;
}

// Covers count stitches starting at first, so block(4, 6, ...) stands for stitches 4 to 9.
stitches::ColorBlock block(std::uint64_t first, std::uint64_t count, Rgb color) {
  stitches::ColorBlock b;
  b.first_stitch = first;
  b.stitch_count = count;
  b.color = color;
  return b;
}

TEST(Timeline, SewingOrderBlocksAndGroups) {
  objects::ObjectList list;
  list.objects.push_back(object_with(1, kRed, 10));   // front: sewn last
  list.objects.push_back(object_with(2, kBlue, 20));  // back: sewn first
  auto hidden = object_with(3, kGreen, 5);
  // Its 5 stitches must not count: the total is 30, not 35.
  hidden.visible = false;
  list.objects.push_back(hidden);
  const auto t = build_timeline(list);
  EXPECT_EQ(t.segments, (std::vector<TimelineSegment>{{kBlue, 20}, {kRed, 10}}));
  EXPECT_EQ(t.total, 30u);
}

TEST(Timeline, ColourBlocksCoverTheStitches) {
  struct Case {
    const char* what;
    std::vector<stitches::ColorBlock> blocks;
    std::vector<TimelineSegment> want;
  };
  // The object has 10 stitches, so the segments of each row add up to 10. In the overlap row the
  // second block covers stitches 3 to 8, but 0 to 5 are already green, so blue gets 6 to 9. In the
  // last row 2 plus the largest count would wrap round to 1, which must not shorten the block.
  const Case cases[] = {
      {"two blocks", {block(0, 4, kGreen), block(4, 6, kBlue)}, {{kGreen, 4}, {kBlue, 6}}},
      {"short blocks: the rest joins the last", {block(0, 3, kGreen)}, {{kGreen, 10}}},
      {"block beyond the stitches is cut", {block(0, 50, kGreen)}, {{kGreen, 10}}},
      {"an empty block: the thread colour", {block(0, 0, kGreen)}, {{kRed, 10}}},
      {"overlapping blocks count once", {block(0, 6, kGreen), block(3, 6, kBlue)}, {{kGreen, 6}, {kBlue, 4}}},
      {"huge count does not wrap",
       {block(2, std::numeric_limits<std::uint64_t>::max(), kGreen)},
       {{kGreen, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    objects::ObjectList list;
    auto o = object_with(1, kRed, 10);
    o.color_blocks = c.blocks;
    list.objects.push_back(o);
    const auto t = build_timeline(list);
    EXPECT_EQ(t.segments, c.want);
    EXPECT_EQ(t.total, 10u);
  }
}

TEST(Timeline, BranchGroupsCountTheirNonTravelStitches) {
  objects::ObjectList list;
  list.objects.push_back(object_with(1, kRed, 10));
  list.objects.push_back(object_with(2, kBlue, 7));
  objects::BranchGroup g;
  // The group stands in for its members, whose own 10 and 7 stitches are not listed. Its 12
  // stitches less the one travel stitch give 11, in the blue of object 2, the first member named.
  g.member_ids = {2, 1};
  g.combined_stitches.resize(12);
  g.combined_stitches[3].travel = true;
  list.branch_groups.push_back(g);
  // No object has the id 99, so there is no thread colour to take. The group's two stitches still
  // count, in the fixed colour {204, 51, 51}.
  objects::BranchGroup orphan;
  orphan.member_ids = {99};
  orphan.combined_stitches.resize(2);
  list.branch_groups.push_back(orphan);
  const auto t = build_timeline(list);
  EXPECT_EQ(t.segments, (std::vector<TimelineSegment>{{kBlue, 11}, {Rgb{204, 51, 51}, 2}}));
  EXPECT_EQ(t.total, 13u);
}

TEST(Playback, SettleStepAndSeek) {
  ViewSettings v;  // default position: the largest value
  // A step of 0 would leave the step buttons without effect, so settling has to raise it to 1,
  // just as it brings the position down to the total.
  v.sim_step = 0;
  settle_playback(v, 450);
  EXPECT_EQ(v.sim_position, 450u);
  EXPECT_EQ(v.sim_step, 1u);

  struct Case {
    const char* what;
    std::uint64_t position, step, total;
    PlaybackClicks input;
    std::uint64_t want;
    bool playing_after;
  };
  // Steps stop the playback and seeks leave it running. A seek at 0.4 of 450 gives 180, and
  // positions stay within 0 and the total. In the last row 3 plus the largest step would wrap
  // round to 2 unless the sum is limited.
  const Case cases[] = {
      {"back", 100, 10, 450, clicks(true, false, false), 90, false},
      {"back below zero", 5, 10, 450, clicks(true, false, false), 0, false},
      {"forward", 100, 10, 450, clicks(false, true, false), 110, false},
      {"forward past the end", 445, 10, 450, clicks(false, true, false), 450, false},
      {"forward on an empty design", 0, 10, 0, clicks(false, true, false), 0, false},
      {"back on an empty design", 0, 10, 0, clicks(true, false, false), 0, false},
      {"seek at 40 %", 0, 10, 450, clicks(false, false, false, 0.4f), 180, true},
      {"seek left of the strip", 300, 10, 450, clicks(false, false, false, -0.2f), 0, true},
      {"seek right of the strip", 0, 10, 450, clicks(false, false, false, 1.7f), 450, true},
      {"seek on an empty design does nothing", 0, 10, 0, clicks(false, false, false, 0.5f), 0, true},
      {"huge step forward saturates", 3, std::numeric_limits<std::uint64_t>::max(), 450, clicks(false, true, false), 450,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewSettings s;
    s.sim_position = c.position;
    s.sim_step = c.step;
    // Starts as playing so that a row can show whether its input stops the playback.
    s.sim_playing = true;
    apply_playback(s, c.input, c.total);
    EXPECT_EQ(s.sim_position, c.want);
    EXPECT_EQ(s.sim_playing, c.playing_after);
  }
  // The default position lies past 10, so the first press also goes back to the start, and the
  // second press pauses from there.
  ViewSettings p;
  apply_playback(p, clicks(false, false, true), 10);
  EXPECT_TRUE(p.sim_playing);
  apply_playback(p, clicks(false, false, true), 10);
  EXPECT_FALSE(p.sim_playing);
  EXPECT_EQ(ui_viewport::position_text(120, 450), "120 / 450");
}

TEST(Playback, PlayAtTheEndStartsAgainElsewhereItToggles) {
  struct Case {
    const char* what;
    std::uint64_t position, total;
    bool playing;
    std::uint64_t want_position;
    bool want_playing;
    float want_carry;
  };
  // Each row starts with a carry of 0.25. Only the two rows that go back to the first stitch
  // expect 0, so nothing left over from the finished run enters the new one.
  const Case cases[] = {
      {"stopped midway: plays on from there", 120, 450, false, 120, true, 0.25f},
      {"playing midway: pauses there", 120, 450, true, 120, false, 0.25f},
      {"stopped at the start: plays", 0, 450, false, 0, true, 0.25f},
      {"stopped at the end: from the first stitch", 450, 450, false, 0, true, 0.0f},
      {"stopped past the end: from the first stitch", 900, 450, false, 0, true, 0.0f},
      {"still marked playing at the end: pauses", 450, 450, true, 450, false, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewSettings s;
    s.sim_position = c.position;
    s.sim_playing = c.playing;
    s.sim_carry = 0.25f;
    apply_playback(s, clicks(false, false, true), c.total);
    EXPECT_EQ(s.sim_position, c.want_position);
    EXPECT_EQ(s.sim_playing, c.want_playing);
    EXPECT_EQ(s.sim_carry, c.want_carry);
  }
}

TEST(RenderingOptions, RotationAndPreviewChannel) {
  // Angles are brought into one turn: -90 degrees becomes 270, and 5 pi is 900 degrees, which
  // leaves 180 after two full turns. NaN has no angle and shows as 0.
  EXPECT_NEAR(ui_viewport::rotation_degrees(-std::numbers::pi_v<float> / 2), 270.0f, 1e-3);
  EXPECT_NEAR(ui_viewport::rotation_degrees(5 * std::numbers::pi_v<float>), 180.0f, 1e-2);
  EXPECT_EQ(ui_viewport::rotation_degrees(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_EQ(ui_viewport::preview_channel(0.0f, 1.0f), 0);
  EXPECT_EQ(ui_viewport::preview_channel(-3.0f, 1.0f), 0);
  EXPECT_EQ(ui_viewport::preview_channel(std::numeric_limits<float>::quiet_NaN(), 1.0f), 0);
  // 1 tone-maps to 0.5; 0.5^(1/2.2) = 0.7297 -> 186.
  EXPECT_EQ(ui_viewport::preview_channel(1.0f, 1.0f), 186);
  // The second argument scales the sample before tone mapping: 0.5 times 2 is 1, the same as the
  // case above.
  EXPECT_EQ(ui_viewport::preview_channel(0.5f, 2.0f), 186);
  // Bright samples approach 255 without passing it.
  EXPECT_EQ(ui_viewport::preview_channel(1e6f, 1.0f), 254);
  // Infinity needs its own handling, as a curve such as x / (1 + x) would turn it into NaN, and
  // NaN comes out as 0 above.
  EXPECT_EQ(ui_viewport::preview_channel(std::numeric_limits<float>::infinity(), 1.0f), 255);
}

TEST(RenderingOptions, EnvironmentStatusAndCombo) {
  hdri::EnvironmentLighting env;
  EXPECT_EQ(ui_viewport::environment_status(env).text, "No HDRIs found \xe2\x80\x94 load one above.");
  EXPECT_EQ(ui_viewport::environment_combo_text(env), "\xe2\x80\x94");
  env.presets = {{"studio", "/a/studio.hdr"}, {"park", "/a/park.hdr"}};
  // The selected preset differs from the loaded one, so the status reports baking until loaded
  // becomes 1 as well.
  env.selected = 1;
  EXPECT_EQ(ui_viewport::environment_combo_text(env), "park");
  EXPECT_EQ(ui_viewport::environment_status(env).text, "Baking environment\xe2\x80\xa6");
  env.loaded = 1;
  EXPECT_EQ(ui_viewport::environment_status(env).text, "");
  // The error takes precedence: the selected preset still counts as loaded, yet the failure text
  // is shown.
  env.error = "not a regular file: /a/park.hdr";
  const auto failed = ui_viewport::environment_status(env);
  EXPECT_EQ(failed.text, "Failed to load: not a regular file: /a/park.hdr");
  EXPECT_TRUE(failed.failure);
  // Loading an existing preset's file again selects it instead of adding one.
  env.select_or_add_preset("/a/studio.hdr");
  EXPECT_EQ(env.presets.size(), 2u);
  EXPECT_EQ(env.selected, 0u);
}

TEST(RenderingOptions, PreviewPansWithRotation) {
  hdri::EnvironmentMap map;
  map.texels.assign(hdri::kMapTexels, {0, 0, 0});
  // One bright column at the left edge of the map.
  for (std::size_t r = 0; r < hdri::kMapHeight; ++r) map.texels[r * hdri::kMapWidth] = {8, 8, 8};
  // Both versions of the map hold the same picture, so the result does not depend on which one the
  // preview reads.
  map.blurred = map.texels;
  // Scans the red bytes of row 48, halfway down the 96 rows, at four bytes per pixel. The strict
  // comparison keeps the leftmost column when several are equally bright.
  auto brightest_column = [](const std::vector<std::uint8_t>& px) {
    int best = 0, value = -1;
    for (int i = 0; i < ui_viewport::kPreviewWidth; ++i) {
      const int v = px[(48 * ui_viewport::kPreviewWidth + i) * 4];
      if (v > value) value = v, best = i;
    }
    return best;
  };
  const auto still = ui_viewport::environment_preview(map, 0.0f);
  ASSERT_EQ(still.size(), std::size_t(192 * 96 * 4));
  EXPECT_EQ(still[3], 255);
  const int at_rest = brightest_column(still);
  // The picture wraps round, so the bright left edge of the map may land in the first columns or
  // the last ones.
  EXPECT_TRUE(at_rest <= 1 || at_rest >= 190) << at_rest;
  // A quarter turn moves the picture a quarter of its width to the left.
  const int turned = brightest_column(ui_viewport::environment_preview(map, std::numbers::pi_v<float> / 2));
  // A quarter of 192 is 48. Moving left from column 0 wraps round to 144, and 2 columns are
  // allowed for sampling.
  EXPECT_NEAR(turned, 192 - 48, 2);
}

}  // namespace
