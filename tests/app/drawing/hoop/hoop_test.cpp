// Hoop frames on the canvas: the canvas colour around visible hoops, the
// fabric quads, the dashed and solid outlines, and the sync that keeps the
// quads in step with the frames.

#include <gtest/gtest.h>

#include <cmath>

#include "app/drawing/hoop/hoop.h"
#include "app/shell/theme/fabric_color.h"
#include "engine/app.h"

namespace {

using engine::Color;
using engine::Vec2;

TEST(CanvasColour, SurroundIsDarkerAndGreyerOnceAHoopIsVisible) {
  // Lightness drops by 0.07, as in 0.93 to 0.86. Where that would end below 0.1 it rises by 0.07
  // instead: 0.15 gives 0.22 and 0.02 gives 0.09.
  struct Case {
    float lightness;
    bool visible;
    float want_l;
  } cases[] = {
      {0.93f, true, 0.86f},
      {0.15f, true, 0.22f},  // 0.08 is below 0.1: lighter instead
      {0.02f, true, 0.09f},
      {1.0f, true, 0.93f},
  };
  for (const auto& c : cases) {
    const Color got = hoop::clear_color_for(Color::hsla(40, 0.41f, c.lightness, 1), c.visible);
    EXPECT_EQ(got.kind, engine::ColorKind::Hsla);
    EXPECT_FLOAT_EQ(got.c0, 40.0f);
    // Saturation is cut to seven tenths, 0.41 x 0.7 = 0.287, and the hue stays.
    EXPECT_NEAR(got.c1, 0.287f, 1e-6);
    EXPECT_NEAR(got.c2, c.want_l, 1e-6) << c.lightness;
  }
  const Color fabric = Color::srgb_u8(10, 20, 30);
  EXPECT_EQ(hoop::clear_color_for(fabric, false), fabric) << "no visible frame: the fabric as stored";
}

TEST(FabricQuad, CoversItsFrameAtDepthMinusFive) {
  hoop::HoopFrame f;
  f.width_mm = 180;
  f.height_mm = 130;
  const auto t = hoop::fabric_transform(f);
  EXPECT_EQ(t.translation, (engine::Vec3{0, 0, -5}));
  // The scale carries the frame's size in canvas units, 3.7795 to the millimetre: 180 mm gives
  // 680.31 and 130 mm gives 491.335.
  EXPECT_NEAR(t.scale.x, 680.31f, 1e-3);
  EXPECT_NEAR(t.scale.y, 491.335f, 1e-3);
  EXPECT_EQ(t.scale.z, 1.0f);
}

TEST(HoopDashes, FiveMillimetresEveryEight) {
  const float mm = 3.7795f;
  // Dashes start at 0, 8, 16 mm and so on, as long as the start lies before the end of the edge.
  // On 130 mm the 17th starts at 16 x 8 = 128 and is cut to 2 mm; on 100 mm the 13th starts at 96
  // and is cut to 4 mm. An edge without length has no dash at all.
  struct Case {
    float edge_mm;
    std::size_t count;
    float last_start_mm;
  } cases[] = {{130, 17, 128}, {100, 13, 96}, {5, 1, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    const auto d = hoop::dashes({0, 0}, {c.edge_mm * mm, 0});
    ASSERT_EQ(d.size(), c.count) << c.edge_mm;
    if (d.empty()) continue;
    EXPECT_NEAR(d[0].second.x, std::min(5.0f, c.edge_mm) * mm, 1e-3) << "a full first dash";
    EXPECT_NEAR(d.back().first.x, c.last_start_mm * mm, 1e-2);
    EXPECT_NEAR(d.back().second.x, c.edge_mm * mm, 1e-3) << "the last dash stops at the corner";
  }
  // Dashes run along the edge in its own direction.
  const auto up = hoop::dashes({10, 0}, {10, -100});
  EXPECT_EQ(up[0].second, (Vec2{10, -5 * mm}));
}

TEST(HoopEdges, ClockwiseFromTheTopLeft) {
  hoop::HoopFrame f;
  f.width_mm = 20;
  f.height_mm = 10;
  // Centre 10 with width 20 puts the sides at 0 and 20 mm, and height 10 puts top and bottom at 5
  // and -5. The y axis points up, so the top edge has the larger y.
  f.center_mm = {10, 0};
  const auto e = hoop::frame_edges(f);
  const float mm = 3.7795f;
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].first, (Vec2{0, 5 * mm}));
  EXPECT_EQ(e[0].second, (Vec2{20 * mm, 5 * mm}));
  EXPECT_EQ(e[1].second, (Vec2{20 * mm, -5 * mm}));
  EXPECT_EQ(e[2].second, (Vec2{0, -5 * mm}));
  EXPECT_EQ(e[3].second, (Vec2{0, 5 * mm}));
}

// The hoop plugin in an app with the renderer's stores.
struct HoopApp : ::testing::Test {
  engine::App app;
  void SetUp() override {
    engine::init_render_resources(app.world());
    app.add_plugin<hoop::HoopPlugin>();
  }
  hoop::Hoops& hoops() { return *app.world().res_mut<hoop::Hoops>(); }
  // Pairs each quad with the id of its frame, so that a test can still tell whose quad is left
  // once a frame is gone.
  std::vector<std::pair<std::uint32_t, engine::Entity>> quads() {
    std::vector<std::pair<std::uint32_t, engine::Entity>> out;
    for (auto [e, f] : app.world().query<const hoop::HoopFabric>()) out.emplace_back(f.id, e);
    return out;
  }
  Color clear() { return app.world().res<engine::ClearColor>().color; }
  std::size_t gizmo_lines() { return app.world().res<engine::Gizmos>().lines.size(); }
  // Gizmo lines last one frame (the window shell clears them).
  void frame() {
    // Cleared before the update and not after it, so that gizmo_lines() counts what this one
    // update drew.
    app.world().res_mut<engine::Gizmos>()->lines.clear();
    app.update();
  }
};

TEST_F(HoopApp, QuadsAndCanvasColourFollowTheFrames) {
  const Color fabric = app.world().res<theme::FabricColor>().color;
  EXPECT_EQ(fabric, Color::hsla(40, 0.41f, 0.93f, 1.0f));
  app.update();
  app.update();
  EXPECT_EQ(clear(), fabric) << "no frames: the fabric colour";
  EXPECT_TRUE(quads().empty());

  hoop::add_frame(hoops(), {});
  hoop::add_frame(hoops(), {});
  app.update();
  // The entities are kept for the checks further down, which look at the same quads after their
  // frames are hidden.
  auto q = quads();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_NEAR(clear().c2, 0.86f, 1e-6);
  const auto* t = app.world().get<engine::Transform>(q[1].second);
  // The second frame is not laid over the first: its centre is 160 mm to the right, 604.72 canvas
  // units.
  EXPECT_NEAR(t->translation.x, 160 * 3.7795f, 1e-2);

  hoops().hoops[0].visible = false;
  hoops().hoops[1].visible = false;
  app.update();
  EXPECT_EQ(clear(), fabric) << "all hidden: the fabric colour";
  EXPECT_EQ(*app.world().get<engine::Visibility>(q[0].second), engine::Visibility::Hidden);
  EXPECT_EQ(quads().size(), 2u) << "hidden frames keep their quads";

  hoop::remove_frame(hoops(), 0);
  app.update();
  q = quads();
  ASSERT_EQ(q.size(), 1u);
  // The quad that remains is the second frame's, and its id is still 1: removing a frame does not
  // renumber the others.
  EXPECT_EQ(q[0].first, 1u);

  // A new fabric colour reaches the shared material.
  app.world().res_mut<theme::FabricColor>()->color = Color::srgb_u8(200, 10, 10);
  app.update();
  const auto& assets = app.world().res<hoop::HoopFabricAssets>();
  EXPECT_EQ(app.world().res<engine::Assets<engine::ColorMaterial>>().get(assets.material)->color,
            Color::srgb_u8(200, 10, 10));
}

TEST_F(HoopApp, ActiveFrameSolidOthersDashedHiddenNone) {
  hoop::HoopFrame f;
  f.width_mm = 100;
  f.height_mm = 130;
  f.color = {0, 0, 255};
  hoops().hoops = {f, f};
  // Both copies carry the same id, so the second is given its own to remain a separate frame.
  hoops().hoops[1].id = 1;
  hoops().active = 0;
  frame();
  // Solid: 4 lines; dashed: 13 + 17 + 13 + 17.
  EXPECT_EQ(gizmo_lines(), 4u + 60u);
  EXPECT_EQ(app.world().res<engine::Gizmos>().lines[0].color, Color::srgba(0, 0, 1, 1));
  hoops().active = 1;
  frame();
  // The frames have changed roles: 60 dashes for the first and 4 solid lines for the second.
  EXPECT_EQ(gizmo_lines(), 60u + 4u);
  hoops().active = 5;  // past the end: every frame dashed
  frame();
  EXPECT_EQ(gizmo_lines(), 120u);
  hoops().hoops[0].visible = false;
  frame();
  EXPECT_EQ(gizmo_lines(), 60u);
  // A frame of width 0: its horizontal edges draw nothing.
  hoops().hoops[1].width_mm = 0;
  frame();
  // Only the two upright edges of 130 mm are left, with 17 dashes each.
  EXPECT_EQ(gizmo_lines(), 34u);
}

}  // namespace
