// The stitch preview: retained layers repainted only when their content
// changes, the per-frame overlays, the simulation cut-off, branch groups,
// and the simulation playback that advances the cut-off.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <optional>

#include "app/shell/lines/lines.h"
#include "app/drawing/preview/stitch_preview.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"

namespace {

using objects::ViewMode;
using stitches::Stitch;

Stitch st(float x, float y, bool jump = false, bool travel = false) { return Stitch{x, y, jump, travel, false}; }

// Every painted stitch is three ribbon pieces: two tapered ends and the middle.
constexpr std::size_t kPieces = 3;

// The middle of a stitch along +x with lighting off: the thread colour x 0.94.
std::array<std::uint8_t, 4> flat_middle(objects::Rgb c) {
  const auto lin = engine::Color::srgba(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1).linear();
  return engine::Color::linear_rgba(lin[0] * 0.94f, lin[1] * 0.94f, lin[2] * 0.94f, 1).to_srgba_u8();
}

objects::DesignObject obj(std::uint32_t id, std::vector<Stitch> stitches, objects::Rgb color = {10, 20, 30}) {
  objects::DesignObject o = objects::new_object(id, "o");
  o.stitches = std::move(stitches);
  o.thread_color = color;
  return o;
}

// n stitches along x from x0, 1 mm apart.
std::vector<Stitch> row(float x0, float y, int n) {
  std::vector<Stitch> out;
  for (int i = 0; i < n; ++i) out.push_back(st(x0 + float(i), y));
  return out;
}

struct Frame {
  objects::ViewSettings view;
  objects::LightingSettings light;
  preview::StitchPreviewInputs in;
  preview::LayerFingerprints layers;
  lines::Lines2d buf;
  Frame() {
    in.view = &view;
    in.lighting = &light;
  }
  // Runs one frame; returns the layers restarted in it.
  std::vector<std::int32_t> run(const objects::ObjectList& list) {
    buf.clear_segments();
    buf.ribbon_order.clear();
    preview::draw_stitch_preview_into(buf, list, in, layers);
    return buf.ribbon_order;
  }
  std::size_t ribbons(std::int32_t key) const {
    auto it = buf.ribbons.find(key);
    return it == buf.ribbons.end() ? 0 : it->second.size();
  }
  std::size_t flat(float z) const {
    auto it = buf.segments.find(lines::layer_key(z));
    return it == buf.segments.end() ? 0 : it->second.size();
  }
};

objects::ObjectList design(std::vector<objects::DesignObject> objs) {
  objects::ObjectList l;
  l.objects = std::move(objs);
  return l;
}

TEST(StitchPreview, DepthKeysPerListPosition) {
  struct Case {
    std::size_t from_back;  // N - 1 - i
    std::int32_t key;
  } cases[] = {{0, 0}, {1, 100}, {5, 499}, {17, 1699}, {1000, 99999}};
  for (const auto& c : cases)
    EXPECT_EQ(lines::layer_key(preview::object_depth(0, c.from_back + 1)), c.key) << c.from_back;
  EXPECT_EQ(lines::layer_key(preview::object_depth(3, 9)), 499);
}

TEST(StitchPreview, SecondFrameRepaintsNothingButRedrawsTheOverlays) {
  Frame f;
  f.view.show_needle_crosses = true;
  f.view.show_jump_stitches = true;
  auto list = design({obj(1, {st(0, 0), st(1, 0), st(5, 5, true), st(6, 5)}), obj(2, row(0, 3, 3))});
  const auto first = f.run(list);
  EXPECT_EQ(first.size(), 2u);
  const std::int32_t back = lines::layer_key(preview::object_depth(1, 2));
  EXPECT_EQ(f.ribbons(back), 2u * kPieces);
  // Object 1: 0->1 and 5->6 painted, 1->(5,5) is the jump.
  EXPECT_EQ(f.ribbons(lines::layer_key(preview::object_depth(0, 2))), 2u * kPieces);
  EXPECT_EQ(f.flat(0.1f), 2u * (3 + 3));  // crosses on every non-jump stitch
  EXPECT_EQ(f.flat(1.5f), 1u);            // the jump line
  const auto second = f.run(list);
  EXPECT_TRUE(second.empty());
  EXPECT_EQ(f.flat(0.1f), 12u);
  EXPECT_EQ(f.flat(1.5f), 1u);
}

TEST(StitchPreview, WhatRepaintsWhichLayers) {
  struct Case {
    const char* what;
    std::function<void(Frame&, objects::ObjectList&)> change;
    std::size_t want_restarted;
  };
  const Case cases[] = {
      {"thread width: every layer", [](Frame& f, objects::ObjectList&) { f.in.thread_thickness_mm = 0.5f; }, 3},
      {"view mode: every layer", [](Frame& f, objects::ObjectList&) { f.view.view_mode = ViewMode::Preview; }, 3},
      {"environment rotation: every layer",
       [](Frame& f, objects::ObjectList&) { f.light.lighting_env_rotation = 0.1f; }, 3},
      {"one stitch moved: its layer",
       [](Frame&, objects::ObjectList& l) { l.objects[1].stitches[0].x += 1e-6f; }, 1},
      {"a colour changed: its layer", [](Frame&, objects::ObjectList& l) { l.objects[2].thread_color.r = 1; }, 1},
      {"an object added at the front: only it",
       [](Frame&, objects::ObjectList& l) { l.objects.insert(l.objects.begin(), obj(9, row(0, 9, 2))); }, 1},
      // Keys of the two objects in front of it move down one place: the old
      // front key empties, the other is repainted with new content.
      {"the back object deleted: the layers in front of it",
       [](Frame&, objects::ObjectList& l) { l.objects.pop_back(); }, 3},
      {"an object hidden: its layer is emptied", [](Frame&, objects::ObjectList& l) { l.objects[0].visible = false; },
       1},
  };
  for (const auto& c : cases) {
    Frame f;
    f.view.view_mode = ViewMode::Technical;
    auto list = design({obj(1, row(0, 0, 4)), obj(2, row(0, 1, 4)), obj(3, row(0, 2, 4))});
    f.run(list);
    c.change(f, list);
    EXPECT_EQ(f.run(list).size(), c.want_restarted) << c.what;
  }
}

// A layer is drawn in full, plain when its thread is narrower than a pixel
// on screen, and not at all while it changed wholly outside the part on
// screen (until the view reaches it); a layer that did not change keeps what
// it holds wherever the view goes. Steps of one editor, in order.
TEST(StitchPreview, LayerDetailFollowsZoomAndTheScreen) {
  // Objects 0 and 1 near the origin, object 2 far to the right (x 100 mm).
  auto list = design({obj(1, row(0, 0, 4)), obj(2, row(0, 1, 4)), obj(3, row(100, 0, 4))});
  const float mm = preview::kCanvasPerMm;
  const preview::ScreenBox near_origin{{-20 * mm, -20 * mm}, {20 * mm, 20 * mm}};
  const preview::ScreenBox far_right{{90 * mm, -20 * mm}, {130 * mm, 20 * mm}};
  enum Shown { Full, Plain, Undrawn };
  struct Step {
    const char* what;
    float camera_scale;  // canvas units per pixel (0: unknown)
    std::optional<preview::ScreenBox> on_screen;
    std::function<void(objects::ObjectList&)> change;
    std::array<Shown, 3> shown;  // by list index
  };
  // The thread is 0.4 mm = 1.51 canvas units wide.
  const Step steps[] = {
      {"nothing known: full", 0.0f, std::nullopt, {}, {Full, Full, Full}},
      {"narrower than a pixel: plain", 2.0f, std::nullopt, {}, {Plain, Plain, Plain}},
      {"wide again, the box at the origin: the far one changed and is left", 1.0f, near_origin, {},
       {Full, Full, Undrawn}},
      {"the box moved to it: drawn; the others unchanged keep theirs", 1.0f, far_right, {}, {Full, Full, Full}},
      {"an object off screen changed: left undrawn", 1.0f, far_right,
       [](objects::ObjectList& l) { l.objects[0].thread_color.r = 200; }, {Undrawn, Full, Full}},
      {"back at the origin: drawn", 1.0f, near_origin, {}, {Full, Full, Full}},
  };
  Frame f;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    f.buf.camera_scale = step.camera_scale;
    f.in.on_screen = step.on_screen;
    if (step.change) step.change(list);
    f.run(list);
    for (std::size_t i = 0; i < 3; ++i) {
      const std::int32_t key = lines::layer_key(preview::object_depth(i, 3));
      const Shown shown = !f.layers.contains(key)          ? Undrawn
                          : f.buf.plain_ribbons.contains(key) ? Plain
                                                              : Full;
      EXPECT_EQ(shown, step.shown[i]) << i;
    }
    EXPECT_TRUE(f.run(list).empty()) << "the same view again repaints nothing";
  }
}

// A design repainted at once (opened, generated) is painted a budget of
// stitches per call: the layers past it come in later calls, the ones
// already drawn are not painted again, and nothing is left out.
TEST(StitchPreview, TheRepaintBudgetSpreadsLayersOverCalls) {
  auto list = design({obj(1, row(0, 0, 10)), obj(2, row(0, 1, 10)), obj(3, row(0, 2, 10))});
  Frame f;
  f.in.repaint_budget = 15;
  std::vector<std::size_t> restarted;
  std::vector<bool> deferred;
  for (int call = 0; call < 4; ++call) {
    f.buf.ribbon_order.clear();
    deferred.push_back(preview::draw_stitch_preview_into(f.buf, list, f.in, f.layers));
    restarted.push_back(f.buf.ribbon_order.size());
  }
  EXPECT_EQ(restarted, (std::vector<std::size_t>{1, 1, 1, 0}));
  EXPECT_EQ(deferred, (std::vector<bool>{true, true, false, false}));
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(f.ribbons(lines::layer_key(preview::object_depth(i, 3))), 9u * kPieces) << i;
  // One changed layer within the budget: at once.
  list.objects[1].thread_color.g = 99;
  f.buf.ribbon_order.clear();
  EXPECT_FALSE(preview::draw_stitch_preview_into(f.buf, list, f.in, f.layers));
  EXPECT_EQ(f.buf.ribbon_order.size(), 1u);
}

TEST(StitchPreview, SkippedObjects) {
  auto guide = obj(2, row(0, 0, 3));
  guide.stitch_style = objects::StitchStyle::Guide{};
  auto fill = obj(3, row(0, 1, 3));
  fill.stitch_style = objects::StitchStyle::Fill{};
  auto hidden = obj(4, row(0, 2, 3));
  hidden.visible = false;
  auto live = obj(5, row(0, 3, 3));
  struct Case {
    ViewMode mode;
    std::size_t want_layers;
  } cases[] = {{ViewMode::Technical, 1}, {ViewMode::Preview, 2}};
  for (const auto& c : cases) {
    Frame f;
    f.view.view_mode = c.mode;
    f.in.live_ids[1] = 5;
    auto list = design({obj(1, row(0, 4, 3)), guide, fill, hidden, live});
    f.run(list);
    EXPECT_EQ(f.layers.size(), c.want_layers) << int(c.mode);
  }
}

TEST(StitchPreview, ColourBlocksSwitchTheThreadAlongTheObject) {
  Frame f;
  f.light.lighting_enabled = false;
  auto o = obj(1, row(0, 0, 5), {1, 1, 1});
  o.color_blocks = {{std::nullopt, 0, 2, {200, 0, 0}}, {std::nullopt, 2, 1, {0, 200, 0}}};
  auto list = design({o});
  f.run(list);
  const auto& rib = f.buf.ribbons[0];
  ASSERT_EQ(rib.size(), 4u * kPieces);
  const auto red = flat_middle({200, 0, 0});
  const auto green = flat_middle({0, 200, 0});
  auto middle = [&](std::size_t stitch) { return rib[stitch * kPieces + 1].start_colors[2].to_srgba_u8(); };
  EXPECT_EQ(middle(0), red);
  EXPECT_EQ(middle(1), red);
  EXPECT_EQ(middle(2), green);
  // Stitches past the last block keep the last block's colour.
  EXPECT_EQ(middle(3), green);
}

TEST(StitchPreview, SimulationCutsTheDrawingOff) {
  struct Case {
    std::uint64_t position;
    std::size_t want_back, want_front;
  } cases[] = {
      {0, 0, 0},
      {3, 3, 0},  // three counted stitches of the back object, each with its ribbon onwards
      {5, 4, 0},
      {6, 4, 1},
      {std::numeric_limits<std::uint64_t>::max(), 4, 4},
  };
  for (const auto& c : cases) {
    Frame f;
    f.view.view_mode = ViewMode::Simulation;
    f.view.sim_position = c.position;
    auto list = design({obj(1, row(0, 1, 5)), obj(2, row(0, 0, 5))});
    f.run(list);
    EXPECT_EQ(f.ribbons(lines::layer_key(preview::object_depth(1, 2))), c.want_back * kPieces) << c.position;
    EXPECT_EQ(f.ribbons(lines::layer_key(preview::object_depth(0, 2))), c.want_front * kPieces) << c.position;
  }
}

TEST(StitchPreview, AdvancingTheSimulationRepaintsOnlyTheCutLayer) {
  Frame f;
  f.view.view_mode = ViewMode::Simulation;
  f.view.sim_position = 2;
  auto list = design({obj(1, row(0, 1, 5)), obj(2, row(0, 0, 5))});
  f.run(list);
  f.view.sim_position = 3;
  const auto restarted = f.run(list);
  ASSERT_EQ(restarted.size(), 1u);
  EXPECT_EQ(restarted[0], lines::layer_key(preview::object_depth(1, 2)));
}

objects::ObjectList grouped_design() {
  auto list = design({obj(1, row(0, 0, 3), {0, 0, 255}), obj(2, row(0, 5, 3))});
  objects::BranchGroup g;
  g.member_ids = {2, 1};
  g.combined_stitches = {st(0, 5), st(1, 5), st(2, 5), st(2, 3, false, true), st(0, 0, false, true), st(0, 0),
                         st(1, 0), st(2, 0)};
  list.branch_groups.push_back(g);
  return list;
}

TEST(StitchPreview, BranchGroupsDrawTravelInTheTechnicalViewOnly) {
  for (ViewMode mode : {ViewMode::Technical, ViewMode::Preview}) {
    Frame f;
    f.light.lighting_enabled = false;
    f.view.view_mode = mode;
    auto list = grouped_design();
    f.run(list);
    // Members are not drawn by themselves: one layer, at member 1's depth
    // (list index 0), in the first member's colour.
    ASSERT_EQ(f.layers.size(), 1u);
    const std::int32_t key = lines::layer_key(preview::object_depth(0, 2));
    EXPECT_EQ(f.ribbons(key), 4u * kPieces);
    EXPECT_EQ(f.buf.ribbons[key][1].start_colors[2].to_srgba_u8(), flat_middle({10, 20, 30}));
    EXPECT_EQ(f.flat(0.3f), mode == ViewMode::Technical ? 3u : 0u);
  }
  auto list = grouped_design();
  EXPECT_EQ(preview::counted_stitch_total(list), 6u);  // travel stitches do not count
}

TEST(StitchPreview, SelectedGroupMemberShowsEntryAndExitMarkers) {
  Frame f;
  auto list = grouped_design();
  list.objects[0].subpaths = {objects::Subpath{{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}}, {}, {}, {}, false}};
  list.objects[1].subpaths = {objects::Subpath{{{{7, 7}, {8, 7}, {9, 7}, {10, 7}}}, {}, {}, {}, false}};
  f.run(list);
  EXPECT_EQ(f.flat(3.0f), 0u);
  list.selected = {1};
  f.run(list);
  ASSERT_EQ(f.flat(3.0f), 8u);
  const auto& m = f.buf.segments[lines::layer_key(3.0f)];
  // Entry at the start of the first member's (id 2) path, exit at the end of
  // the last member's (id 1) path.
  EXPECT_NEAR(m[0].start.x, 7 * 3.7795f, 1e-3);
  EXPECT_NEAR(m[0].start.y, 7 * 3.7795f + 4, 1e-3);
  EXPECT_NEAR(m[4].start.x, 3 * 3.7795f, 1e-3);
}

TEST(SimulationPlayback, AdvancesFiveStitchesPerFrameAtSpeedOne) {
  struct Case {
    const char* what;
    float speed;
    std::uint64_t total;
    std::vector<std::uint64_t> positions;  // after each frame
    bool want_playing;
  } cases[] = {
      {"speed 1 over 12 stitches", 1.0f, 12, {5, 10, 12, 12}, false},
      {"speed 0.3", 0.3f, 100, {1, 3, 4, 6}, true},
      {"negative speed stands still", -1.0f, 100, {0, 0}, true},
      {"empty design", 1.0f, 0, {0}, false},
  };
  for (const auto& c : cases) {
    auto list = design({obj(1, row(0, 0, int(c.total)))});
    objects::ViewSettings v;
    v.view_mode = ViewMode::Simulation;
    v.sim_playing = true;
    v.sim_position = 0;
    v.sim_speed = c.speed;
    for (std::size_t i = 0; i < c.positions.size(); ++i) {
      EXPECT_TRUE(preview::advance_simulation(v, list)) << c.what;
      EXPECT_EQ(v.sim_position, c.positions[i]) << c.what << " frame " << i;
    }
    EXPECT_EQ(v.sim_playing, c.want_playing) << c.what;
    if (!c.want_playing) {
      EXPECT_EQ(v.sim_carry, 0.0f) << c.what;
    }
  }
  // Not playing, or not the simulation view: nothing moves.
  auto list = design({obj(1, row(0, 0, 3))});
  objects::ViewSettings v;
  v.sim_position = 0;
  v.sim_playing = true;
  EXPECT_FALSE(preview::advance_simulation(v, list));
  EXPECT_EQ(v.sim_position, 0u);
}

}  // namespace
