/*
 * These tests cover how the loop decides when to run the next frame and what that frame draws.
 * Wait times come from the update mode, the time since the last frame and any timed redraw
 * request; the wait tests pass times in as values, so the real clock plays no part. The asset
 * tests follow handles through Assets::sync, which reports ids and versions to a callback. The
 * draw list and sprite sizes are then built on those stores, and the gizmo test runs whole App
 * frames.
 */
#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/ctx.h"
#include "engine/platform_image.h"
#include "engine/render.h"
#include "engine/timed_redraw.h"
#include "engine/window.h"
#include "engine/world.h"

using namespace engine;
using std::chrono::milliseconds;

// The default modes differ in one point: device events do not wake an unfocused loop, while window
// and user events still do.
TEST(ReactiveLoop, WhichEventsWake) {
  const UpdateModeSettings s;
  EXPECT_TRUE(event_wakes(s.focused, EventClass::Window));
  EXPECT_TRUE(event_wakes(s.focused, EventClass::User));
  EXPECT_TRUE(event_wakes(s.focused, EventClass::Device));
  EXPECT_TRUE(event_wakes(s.unfocused, EventClass::Window));
  EXPECT_TRUE(event_wakes(s.unfocused, EventClass::User));
  EXPECT_FALSE(event_wakes(s.unfocused, EventClass::Device));
}

// The budget is the mode's wait less the time already passed, kept between zero and the full wait:
// 250 - 100 = 150, 4000 ms passed gives 0, and -5 gives 250 rather than 255. An empty result means
// no time limit, which is the opposite of zero, meaning run now.
TEST(ReactiveLoop, WaitBudget) {
  const UpdateModeSettings s;
  const UpdateMode sleeping{std::nullopt, true, true, true};
  struct Case {
    const UpdateMode* mode;
    bool redraw;
    milliseconds since;
    std::optional<milliseconds> expect;
  };
  const Case cases[] = {
      {&s.focused, false, milliseconds(0), milliseconds(250)},
      {&s.focused, false, milliseconds(100), milliseconds(150)},
      {&s.focused, false, milliseconds(250), milliseconds(0)},
      {&s.focused, false, milliseconds(4000), milliseconds(0)},
      {&s.unfocused, false, milliseconds(0), milliseconds(1000)},
      {&s.unfocused, false, milliseconds(999), milliseconds(1)},
      // A pending redraw runs the next frame at once.
      {&s.focused, true, milliseconds(0), milliseconds(0)},
      {&s.unfocused, true, milliseconds(10), milliseconds(0)},
      // A clock that went backwards waits the whole time.
      {&s.focused, false, milliseconds(-5), milliseconds(250)},
      // A mode without a wait sleeps until an event, however long ago the
      // last frame was, unless a redraw is pending.
      {&sleeping, false, milliseconds(0), std::nullopt},
      {&sleeping, false, milliseconds(3'600'000), std::nullopt},
      {&sleeping, true, milliseconds(0), milliseconds(0)},
  };
  for (const auto& c : cases) EXPECT_EQ(wait_budget(*c.mode, c.redraw, c.since), c.expect) << c.since.count();
}

// The result is the smaller of the budget and the time left to the deadline, with an empty budget
// counting as endless. The time left is rounded up to whole milliseconds: rounding 1 microsecond
// down would give 0, and the loop would run frames before the deadline is due.
TEST(ReactiveLoop, ATimedRedrawShortensTheWait) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point now{std::chrono::seconds(100)};
  struct Case {
    std::optional<milliseconds> budget;
    Clock::duration deadline_from_now;
    std::optional<milliseconds> expect;
  };
  const Case cases[] = {
      {std::nullopt, std::chrono::seconds(30), milliseconds(30'000)},  // a sleeping loop wakes for it
      {milliseconds(250), std::chrono::seconds(30), milliseconds(250)},
      {milliseconds(250), milliseconds(40), milliseconds(40)},
      {milliseconds(0), milliseconds(40), milliseconds(0)},
      // Never early: a part of a millisecond left is waited as a whole one.
      {std::nullopt, std::chrono::microseconds(1500), milliseconds(2)},
      {std::nullopt, std::chrono::microseconds(1), milliseconds(1)},
      // A deadline already passed runs the frame at once.
      {std::nullopt, Clock::duration::zero(), milliseconds(0)},
      {milliseconds(250), -std::chrono::seconds(3), milliseconds(0)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(until_deadline(c.budget, now, now + c.deadline_from_now), c.expect) << c.deadline_from_now.count();
}

TEST(ReactiveLoop, TheShortestTimedRequestOfAFrameCounts) {
  App app;
  app.add_plugin(WindowPlugin(WindowSettings{}, true));
  World& w = app.world();
  // The cursor starts at the end of the queue, so only requests written after this point count.
  MessageCursor cursor = w.cursor_at_end<RequestRedrawAfter>();
  using std::chrono::seconds;
  struct Case {
    std::vector<std::chrono::nanoseconds> written;
    std::optional<std::chrono::nanoseconds> expect;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{seconds(30)}, seconds(30)},
      {{seconds(30), milliseconds(500), seconds(2)}, milliseconds(500)},
      {{seconds(30), -seconds(1)}, std::chrono::nanoseconds::zero()},  // overdue: at once
  };
  for (const auto& c : cases) {
    for (const auto d : c.written) w.write_message(RequestRedrawAfter{d});
    // take_redraw_after moves the cursor past what it reads, which keeps one case's requests out
    // of the next. Of 30 s, 500 ms and 2 s the smallest wins, and a negative delay is raised to
    // zero.
    EXPECT_EQ(take_redraw_after(w, cursor), c.expect) << c.written.size();
    // Read once: the next look finds nothing new.
    EXPECT_EQ(take_redraw_after(w, cursor), std::nullopt);
  }
}

TEST(WindowRecord, LogicalSizeFollowsTheEffectiveScale) {
  Window w;
  w.physical_width = 2560;
  w.physical_height = 1440;
  w.platform_scale = 2;
  EXPECT_EQ(w.logical(), (Vec2{1280, 720}));
  // The override replaces the platform scale and is not multiplied with it, so the logical size
  // becomes 2560 / 1 and not 2560 / 2.
  w.scale_override = 1.0f;
  EXPECT_FLOAT_EQ(w.scale_factor(), 1.0f);
  EXPECT_EQ(w.logical(), (Vec2{2560, 1440}));
}

// validate_icon returns a value when it refuses the icon, so false means accepted. A 2 x 2 RGBA
// icon needs 2 * 2 * 4 = 16 bytes; a zero side is refused even though its empty data would match.
TEST(WindowRecord, IconValidation) {
  EXPECT_FALSE(validate_icon(RgbaImage{2, 2, std::vector<std::uint8_t>(16)}));
  EXPECT_TRUE(validate_icon(RgbaImage{2, 2, std::vector<std::uint8_t>(15)}));
  EXPECT_TRUE(validate_icon(RgbaImage{0, 2, {}}));
}

TEST(Assets, HandlesKeepAssetsAliveAndMutationsReupload) {
  Assets<Mesh> store;
  Handle<Mesh> h = store.add(Mesh{});
  std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
  auto record = [&](std::uint64_t id, std::uint64_t version, const Mesh*) { seen.push_back({id, version}); };
  store.sync(record);
  ASSERT_EQ(seen.size(), 1u);
  const auto first_version = seen[0].second;
  // Version 0 is kept for reporting a freed asset, so a live one must never have it.
  EXPECT_NE(first_version, 0u);

  // Reading does not change the version; mutable access does.
  ASSERT_TRUE(store.get(h));
  seen.clear();
  store.sync(record);
  EXPECT_EQ(seen[0].second, first_version);
  store.get_mut(h)->positions.push_back({1, 2, 0});
  seen.clear();
  store.sync(record);
  EXPECT_GT(seen[0].second, first_version);

  // A copy keeps the asset; the last handle frees it (reported once).
  const auto id = h.id();
  Handle<Mesh> copy = h;
  // Assigning an empty handle gives up h's share; copy still holds the asset, so it stays live.
  h = Handle<Mesh>();
  EXPECT_EQ(store.live_count(), 1u);
  // With the last handle gone, the next sync reports the id with version 0, which tells the
  // receiver to drop what it holds for that id. The sync after that no longer mentions it.
  copy = Handle<Mesh>();
  seen.clear();
  store.sync(record);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::pair<std::uint64_t, std::uint64_t>{id, 0}));
  seen.clear();
  store.sync(record);
  EXPECT_TRUE(seen.empty());
}

// Unlike releasing handles, remove takes the asset out while h still refers to it. Lookups then
// give null, as they do for a handle that was never set, so callers must check the result.
TEST(Assets, RemovedAssetsAreNotFound) {
  Assets<Image> store;
  auto h = store.add(Image{});
  store.remove(h);
  EXPECT_EQ(store.get(h), nullptr);
  EXPECT_EQ(store.get_mut(h), nullptr);
  EXPECT_EQ(store.get(Handle<Image>()), nullptr);
}

// Indices must come in threes and stay below the vertex count, so with three positions an index of
// 3 is refused. Colours, when present, need one entry per position.
TEST(MeshAndImage, Validity) {
  Mesh m;
  EXPECT_TRUE(m.valid());  // empty is legal
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  m.indices = {0, 1, 2};
  EXPECT_TRUE(m.valid());
  m.indices = {0, 1, 3};
  EXPECT_FALSE(m.valid());
  m.indices = {0, 1};
  EXPECT_FALSE(m.valid());
  m.indices = {0, 1, 2};
  m.colors = {{1, 1, 1, 1}};
  EXPECT_FALSE(m.valid());

  Image img{64, 192, TextureFormat::Rgba8Linear, {}, {}};
  std::uint32_t w = 64, h = 192;
  // Each level halves both sides but not below 1: 64x192, 32x96, 16x48, 8x24, 4x12, 2x6, 1x3, 1x1.
  // Without the lower limit the short side would reach 0 and the last level would be empty.
  for (int l = 0; l < 8; ++l) {
    img.levels.emplace_back(std::size_t{w} * h * 4);
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  EXPECT_TRUE(img.valid());  // the thread texture's 8-level chain
  // Level 3 is 8x24 and holds 768 bytes; a single missing byte makes the whole image invalid.
  img.levels[3].pop_back();
  EXPECT_FALSE(img.valid());
}

// Items are sorted by z, lowest first, so that nearer ones are painted over farther ones. Both a
// and b sit at 0.5 and must keep their spawn order, or overlapping shapes could swap places
// between frames.
TEST(DrawList, BackToFrontByDepthWithStableTiesAndHiddenLeftOut) {
  World world;
  init_render_resources(world);
  auto mesh = world.res_mut<Assets<Mesh>>()->add(Mesh{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {}, {0, 1, 2}});
  auto empty = world.res_mut<Assets<Mesh>>()->add(Mesh{});
  auto mat = world.res_mut<Assets<ColorMaterial>>()->add(ColorMaterial{});
  const Entity a = world.spawn(Transform::from_xyz(0, 0, 0.5f), Mesh2d{mesh}, MeshMaterial2d{mat});
  const Entity fabric = world.spawn(Transform::from_xyz(0, 0, -5), Mesh2d{mesh}, MeshMaterial2d{mat});
  const Entity b = world.spawn(Transform::from_xyz(0, 0, 0.5f), Mesh2d{mesh}, MeshMaterial2d{mat});
  world.spawn(Transform::from_xyz(0, 0, 1), Mesh2d{mesh}, MeshMaterial2d{mat}, Visibility::Hidden);
  world.spawn(Transform::from_xyz(0, 0, 2), Mesh2d{empty}, MeshMaterial2d{mat});     // nothing to draw
  world.spawn(Transform::from_xyz(0, 0, 3), Mesh2d{mesh});                           // no material
  // A sprite without an image is still drawn when it has a size of its own, as a plain coloured
  // rectangle.
  const Entity dot = world.spawn(Transform::from_xyz(0, 0, 4), Sprite{{}, Color::srgba(1, 0, 0), Vec2{6, 6}});
  auto missing = world.res_mut<Assets<Image>>()->add(Image{});
  world.spawn(Transform::from_xyz(0, 0, 5), Sprite{missing, Color::srgba(1, 1, 1), std::nullopt});  // not loaded
  world.res_mut<Gizmos>()->line_2d({0, 0}, {1, 1}, Color::srgba(0, 0, 0));

  const auto list = build_draw_list(world);
  // Eight entities and one gizmo line go in; the hidden one, the empty mesh, the one without
  // material and the unloaded sprite drop out, which leaves five.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].entity, fabric);
  EXPECT_EQ(list[1].kind, DrawItem::Kind::Gizmos);  // at z 0
  EXPECT_EQ(list[2].entity, a);
  EXPECT_EQ(list[3].entity, b);
  EXPECT_EQ(list[4].entity, dot);
  EXPECT_EQ(list[4].kind, DrawItem::Kind::Sprite);
}

// A custom size wins over the image's own size, and it is enough when no image is set.
TEST(Sprites, SizeFromCustomSizeOrImage) {
  Assets<Image> images;
  Image img{8, 4, TextureFormat::Rgba8Srgb, {std::vector<std::uint8_t>(8 * 4 * 4)}, {}};
  auto h = images.add(img);
  EXPECT_EQ(*sprite_size(Sprite{h, {}, std::nullopt}, &images), (Vec2{8, 4}));
  EXPECT_EQ(*sprite_size(Sprite{h, {}, Vec2{2, 3}}, &images), (Vec2{2, 3}));
  EXPECT_EQ(*sprite_size(Sprite{{}, {}, Vec2{6, 6}}, &images), (Vec2{6, 6}));
  images.remove(h);
  // An image that is set but cannot be found gives no size, even though a custom size is present.
  // This differs from the sprite with no image above.
  EXPECT_FALSE(sprite_size(Sprite{h, {}, Vec2{2, 3}}, &images));
}

TEST(Gizmos, LinesLastOneFrameHeadlessToo) {
  App app;
  app.add_plugin(WindowPlugin(WindowSettings{}, true));
  int per_frame = 2;
  // The lambda holds per_frame by reference, so changing the variable later changes what the next
  // frame draws.
  app.add_systems(Schedule::Update, system("draw_lines", [&per_frame](Ctx& ctx) {
                    auto g = ctx.res_mut<Gizmos>();
                    for (int i = 0; i < per_frame; ++i) g->line_2d(Vec2{0, 0}, Vec2{float(i), 1}, Color::srgb_u8(0, 0, 0));
                  }));
  for (int frame = 0; frame < 3; ++frame) {
    app.update();
    // Lines left uncleared would count 2, 4, 6. They are still there after update returns, so
    // clearing must happen before the next frame draws and not at the end of this one.
    EXPECT_EQ(app.world().res<Gizmos>().lines.size(), 2u) << frame;
  }
  // With nothing drawn the list must still be emptied, so clearing cannot depend on a new line
  // being added.
  per_frame = 0;
  app.update();
  EXPECT_TRUE(app.world().res<Gizmos>().lines.empty());
}
