// The line buffer and its renderer: layer keys, one-frame flat layers,
// ribbon layers kept until restarted, the geometry of both kinds, and the
// entities, meshes and materials the renderer keeps across frames.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "app/shell/lines/lines.h"
#include "engine/app.h"
#include "engine/render.h"

namespace {

using engine::Color;
using engine::Vec2;
using lines::Lines2d;

// The float must be limited before it becomes an int32: 5000 times a million is 5e9, past the
// largest int32 (2147483647), and converting an out-of-range float or a NaN is undefined in C++.
// The key therefore saturates beyond a depth of about 2147, and NaN gets a fixed key of 0.
TEST(LayerKey, DepthTimesAMillionTruncatedAndSaturated) {
  struct Case {
    float z;
    std::int32_t key;
  } cases[] = {
      {2.0f, 2000000},
      {std::nextafter(2.0f, 3.0f), 2000000},  // agrees after the sixth decimal
      {2.00001f, 2000010},
      {-1.9f, -1900000},
      {0.0001f, 100},
      {-0.0000009f, 0},  // truncation toward zero
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {5000.0f, std::numeric_limits<std::int32_t>::max()},
      {-5000.0f, std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& c : cases) EXPECT_EQ(lines::layer_key(c.z), c.key) << c.z;
  // The way back from key to depth: 2500000 over a million is 2.5.
  EXPECT_FLOAT_EQ(lines::layer_depth(2500000), 2.5f);
}

TEST(Lines2d, SegmentsGroupByDepthAndKeepTheirOrder) {
  Lines2d l;
  l.add_segment({0, 0}, {1, 0}, 2.0f, 1.0f, Color::srgba(1, 0, 0));
  // 2.0000002f is stored as the next float above 2, about 2.00000024, which still truncates to key
  // 2000000. The width plays no part in the grouping.
  l.add_segment({0, 0}, {2, 0}, 2.0000002f, 5.0f, Color::srgba(0, 1, 0));  // another width, same layer
  l.add_segment({0, 0}, {3, 0}, 2.00001f, 1.0f, Color::srgba(0, 0, 1));
  ASSERT_EQ(l.segments[2000000].size(), 2u);
  EXPECT_EQ(l.segments[2000000][1].end.x, 2.0f);
  EXPECT_EQ(l.segments[2000000][1].start_color, Color::srgba(0, 1, 0));
  EXPECT_EQ(l.segments[2000000][1].end_color, Color::srgba(0, 1, 0));
  EXPECT_EQ(l.segments[2000010].size(), 1u);
  // Clearing empties each list but leaves its key, so a key in the map does not mean that the
  // layer was drawn this frame.
  l.clear_segments();
  EXPECT_EQ(l.segments.size(), 2u);  // entries stay, emptied
  EXPECT_TRUE(l.segments[2000000].empty());
}

TEST(Lines2d, RibbonRestartsQueueTheLayerAndDropOldContent) {
  Lines2d l;
  std::array<Color, 5> c{};
  l.begin_ribbon_layer(300000);
  l.add_ribbon_segment({0, 0}, {1, 0}, 0.3f, 1, 1, c, c, 0, 1);
  // The second start drops the piece ending at x = 1, yet queues the key again. Whoever walks
  // ribbon_order must cope with the same key twice.
  l.begin_ribbon_layer(300000);
  l.add_ribbon_segment({0, 0}, {2, 0}, 0.3f, 1, 1, c, c, 0, 1);
  EXPECT_EQ(l.ribbon_order, (std::vector<std::int32_t>{300000, 300000}));
  ASSERT_EQ(l.ribbons[300000].size(), 1u);
  EXPECT_EQ(l.ribbons[300000][0].end.x, 2.0f);
  l.clear_segments();  // the per-frame clearing leaves ribbons alone
  EXPECT_EQ(l.ribbons[300000].size(), 1u);
}

TEST(LineGeometry, FlatSegmentIsARectangleAcrossItsDirection) {
  const std::vector<lines::LineSegment> segs{
      {Color::linear_rgba(1, 0, 0), Color::linear_rgba(0, 0, 1), {0, 0}, {10, 0}, 2.0f}};
  const engine::Mesh m = lines::flat_geometry(segs, 1.0f);
  ASSERT_EQ(m.positions.size(), 4u);
  // The segment runs along +x with width 2, so its corners lie 1 to each side. The order is start
  // left, start right, end left, end right, seen along the direction.
  const engine::Vec3 want[] = {{0, 1, 0}, {0, -1, 0}, {10, 1, 0}, {10, -1, 0}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m.positions[std::size_t(i)], want[i]) << i;
  // Both triangles share the diagonal 1-2 and wind counter-clockwise.
  EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2}));
  EXPECT_EQ(m.colors[0], (std::array<float, 4>{1, 0, 0, 1}));
  EXPECT_EQ(m.colors[3], (std::array<float, 4>{0, 0, 1, 1}));
  // Twice the width scale, twice as wide; a point-like segment draws nothing.
  EXPECT_EQ(lines::flat_geometry(segs, 2.0f).positions[0], (engine::Vec3{0, 2, 0}));
  // This segment is 0.0005 long, too short to give a dependable direction for the width, so it
  // yields no vertices at all.
  const std::vector<lines::LineSegment> dot{{Color{}, Color{}, {5, 5}, {5.0005f, 5}, 2.0f}};
  EXPECT_TRUE(lines::flat_geometry(dot, 1.0f).positions.empty());
}

TEST(LineGeometry, WidthScaleAtOrBelowZeroMeansOne) {
  // NaN needs its own case: every ordered comparison with it is false, so a plain "at or below
  // zero" check would let it through.
  for (float w : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) EXPECT_EQ(lines::effective_width_scale(w), 1.0f);
  EXPECT_EQ(lines::effective_width_scale(2.0f), 2.0f);
}

TEST(LineGeometry, RibbonHasFiveLanesWithUvs) {
  std::array<Color, 5> sc, ec;
  for (int i = 0; i < 5; ++i) {
    sc[std::size_t(i)] = Color::linear_rgba(float(i) / 4, 0, 0);
    ec[std::size_t(i)] = Color::linear_rgba(0, float(i) / 4, 0);
  }
  // The piece runs up along +y, narrows from width 4 to 2, and takes v from 0.25 to 1.5. Left of
  // that direction is -x, so lane 0 starts at x = -2 and lane 1 at -2 + 4 * 0.25 = -1.
  const std::vector<lines::RibbonSegment> segs{{sc, ec, {0, 0}, {0, 10}, 4.0f, 2.0f, 0.25f, 1.5f}};
  const engine::Mesh m = lines::ribbon_geometry(segs, 1.0f);
  ASSERT_EQ(m.positions.size(), 10u);
  const float start_x[] = {-2, -1, 0, 1, 2}, end_x[] = {-1, -0.5f, 0, 0.5f, 1};
  const float u[] = {0, 0.25f, 0.5f, 0.75f, 1};
  // Vertices 0 to 4 are the start row and 5 to 9 the end row; u depends only on the lane, v only
  // on the row.
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_FLOAT_EQ(m.positions[k].x, start_x[k]);
    EXPECT_FLOAT_EQ(m.positions[k].y, 0.0f);
    EXPECT_FLOAT_EQ(m.positions[5 + k].x, end_x[k]);
    EXPECT_FLOAT_EQ(m.positions[5 + k].y, 10.0f);
    EXPECT_EQ(m.colors[k], sc[k].linear());
    EXPECT_EQ(m.colors[5 + k], ec[k].linear());
    EXPECT_EQ(m.uvs[k], (Vec2{u[k], 0.25f}));
    EXPECT_EQ(m.uvs[5 + k], (Vec2{u[k], 1.5f}));
  }
  // The gap between lanes k and k + 1 gives the triangles (k, k+1, k+5) and (k+1, k+6, k+5), so
  // one piece takes 4 * 6 = 24 indices.
  EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 5, 1, 6, 5, 1, 2, 6, 2, 7, 6,
                                                   2, 3, 7, 3, 8, 7, 3, 4, 8, 4, 9, 8}));
}

// A stitch is painted as pieces that continue one another: in full the
// row where two meet is made once; plain, a straight run of them is one quad
// in the mean colour of its end rows. Pieces that do not continue (another
// point, colour, texture place or direction) start rows of their own.
TEST(LineGeometry, ContinuingPiecesShareRows) {
  std::array<Color, 5> a, b;
  for (int i = 0; i < 5; ++i) {
    a[std::size_t(i)] = Color::linear_rgba(float(i) / 4, 0, 0);
    b[std::size_t(i)] = Color::linear_rgba(0, float(i) / 4, 0);
  }
  using Seg = lines::RibbonSegment;
  // At both joints the point, colours, width and v agree and the direction stays the same. Three
  // pieces then need four rows instead of six.
  const std::vector<Seg> stitch{{a, b, {0, 0}, {0, 1}, 1, 2, 0.0f, 0.1f},
                                {b, b, {0, 1}, {0, 9}, 2, 2, 0.1f, 0.9f},
                                {b, a, {0, 9}, {0, 10}, 2, 1, 0.9f, 1.0f}};
  // The expected vertex counts are written as rows times vertices per row: five per row in full,
  // two in plain.
  struct Case {
    const char* what;
    std::vector<Seg> segments;
    std::size_t full_vertices, plain_vertices;
  };
  std::vector<Seg> other_colour = stitch, turned = stitch, moved_v = stitch, with_dot = stitch;
  // Only the first joint breaks, since piece 0 ends in b and piece 1 now starts in a. That makes
  // five rows in full, and two quads in plain.
  other_colour[1].start_colors = a;
  // The end points still meet here, so the change of direction alone breaks both joints and each
  // piece keeps two rows of its own.
  turned[1].end = {1, 9};
  turned[2].start = {1, 9};
  turned[2].end = {1, 10};
  // The middle piece ends at v = 0.9, so a start at 0.95 breaks the second joint although the
  // point and colours match.
  moved_v[2].start_v = 0.95f;
  // The dot ends at y = 1.0001 while the next piece starts at y = 1. The joint holds only if that
  // piece is compared with the last one drawn, not with the skipped dot.
  with_dot.insert(with_dot.begin() + 1, Seg{b, b, {0, 1}, {0, 1.0001f}, 2, 2, 0.1f, 0.1f});
  const Case cases[] = {
      {"one stitch", stitch, 4 * 5, 2 * 2},
      {"a piece of another colour", other_colour, 5 * 5, 4 * 2},
      {"a piece turned", turned, 6 * 5, 6 * 2},
      {"another texture place", moved_v, 5 * 5, 4 * 2},
      {"a point-like piece between is skipped", with_dot, 4 * 5, 2 * 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const engine::Mesh full = lines::ribbon_geometry(c.segments, 1.0f);
    const engine::Mesh plain = lines::ribbon_geometry(c.segments, 1.0f, true);
    EXPECT_TRUE(full.valid());
    EXPECT_TRUE(plain.valid());
    EXPECT_EQ(full.positions.size(), c.full_vertices);
    // Sharing rows saves vertices, not indices: each case draws three pieces of 24 indices, and
    // the dot adds none.
    EXPECT_EQ(full.indices.size(), 3u * 24);  // four quads across each piece
    EXPECT_EQ(plain.positions.size(), c.plain_vertices);
    // Plain quads have four vertices and six indices each, so 4, 8 and 12 vertices go with 6, 12
    // and 18 indices.
    EXPECT_EQ(plain.indices.size(), c.plain_vertices / 4 * 6);
  }
  // The shared rows lie where the pieces meet; the plain quad spans the
  // stitch, in the mean of each end row's colours, as wide as its ends.
  const engine::Mesh full = lines::ribbon_geometry(stitch, 1.0f);
  // Row 2 is the joint of the second and third pieces, and lane 2 is the centre line.
  EXPECT_EQ(full.positions[2 * 5 + 2], (engine::Vec3{0, 9, 0}));
  const engine::Mesh plain = lines::ribbon_geometry(stitch, 1.0f, true);
  EXPECT_EQ(plain.positions[0], (engine::Vec3{-0.5f, 0, 0}));
  EXPECT_EQ(plain.positions[3], (engine::Vec3{0.5f, 10, 0}));
  // The stitch starts in a, whose reds average (0 + 0.25 + 0.5 + 0.75 + 1) / 5 = 0.5. Green stays
  // 0 because the inner rows, coloured b, do not enter the mean.
  EXPECT_FLOAT_EQ(plain.colors[0][0], 0.5f);
  EXPECT_FLOAT_EQ(plain.colors[0][1], 0.0f);
}

TEST(LineFingerprint, FollowsContentOrderScaleAndAlpha) {
  const lines::LineSegment a{Color::srgba(1, 0, 0), Color::srgba(1, 0, 0), {0, 0}, {1, 0}, 1};
  const lines::LineSegment b{Color::srgba(0, 1, 0), Color::srgba(0, 1, 0), {0, 0}, {0, 1}, 1};
  lines::LineSegment faded = a;
  faded.start_color.alpha = faded.end_color.alpha = 0.5f;
  const auto f = lines::flat_fingerprint({a, b}, 1.0f);
  // Each call builds a fresh vector, so equal results show that the value follows the content and
  // not the address. The checks below change one thing at a time.
  EXPECT_EQ(f, lines::flat_fingerprint({a, b}, 1.0f));
  EXPECT_NE(f, lines::flat_fingerprint({b, a}, 1.0f));
  EXPECT_NE(f, lines::flat_fingerprint({a, b}, 2.0f));
  EXPECT_NE(f, lines::flat_fingerprint({faded, b}, 1.0f));
  EXPECT_NE(f, lines::flat_fingerprint({a}, 1.0f));
}

// The renderer inside an app: a drawing system in Update calls the current
// drawing function; frames run First (clearing), Update and PostUpdate
// (the renderer) with the asset stores the window plugin would insert.
struct Renderer : ::testing::Test {
  engine::App app;
  // Stays set after a frame, so a bare app.update() repeats the last drawing; it is empty until
  // the first run(), hence the check in the system.
  std::function<void(Lines2d&)> draw;

  void SetUp() override {
    engine::init_render_resources(app.world());
    app.add_plugin<lines::LinesPlugin>();
    // The system is added once and reads draw through the fixture, so run() can change what is
    // drawn without touching the schedule.
    app.add_systems(engine::Schedule::Update, engine::system("test::draw", [this](engine::Ctx& ctx) {
                      if (draw) draw(*ctx.res_mut<Lines2d>());
                    }));
  }
  void run(std::function<void(Lines2d&)> f) {
    draw = std::move(f);
    app.update();
  }
  Lines2d& buf() { return *app.world().res_mut<Lines2d>(); }
  // Flat and ribbon layers both carry a LineMesh, so this lists the two kinds together.
  std::vector<std::pair<engine::Entity, std::int32_t>> layers() {
    std::vector<std::pair<engine::Entity, std::int32_t>> out;
    for (auto [e, m] : app.world().query<const lines::LineMesh>()) out.emplace_back(e, m.key);
    return out;
  }
  const engine::Mesh& mesh(std::int32_t key, bool ribbon = false) {
    auto& map = ribbon ? buf().ribbon_meshes : buf().segment_meshes;
    return *app.world().res<engine::Assets<engine::Mesh>>().get(map.at(key).mesh);
  }
  // Tests compare this number between frames to tell a rebuilt mesh from one left alone; its
  // absolute value means nothing to them.
  std::uint64_t mesh_version(std::int32_t key, bool ribbon = false) {
    auto& map = ribbon ? buf().ribbon_meshes : buf().segment_meshes;
    return map.at(key).mesh.entry()->version;
  }
  const engine::ColorMaterial& material(std::int32_t key) {
    return *app.world().res<engine::Assets<engine::ColorMaterial>>().get(buf().ribbon_meshes.at(key).material);
  }
  // Replaces the layer with n upright pieces side by side at x = 0, 1, 2 and so on. They never
  // meet end to end, so no rows are shared and each adds 24 indices.
  static void ribbon(Lines2d& l, std::int32_t key, int n) {
    std::array<Color, 5> c{};
    c.fill(Color::linear_rgba(1, 1, 1));
    l.begin_ribbon_layer(key);
    for (int i = 0; i < n; ++i)
      l.add_ribbon_segment({float(i), 0}, {float(i), 10}, lines::layer_depth(key), 2, 2, c, c, 0, 1);
  }
};

TEST_F(Renderer, FlatLayersLiveWhileDrawnAndRebuildOnlyOnChange) {
  const auto red = Color::srgba(1, 0, 0);
  const auto green = Color::srgba(0, 1, 0);
  auto two = [&](bool swapped) {
    // Captured by copy because the function is stored in draw and runs after this call has
    // returned, when a reference to swapped would dangle.
    return [=](Lines2d& l) {
      l.add_segment({0, 0}, {10, 0}, 2.0f, 1, swapped ? green : red);
      l.add_segment({0, 0}, {0, 10}, 2.0f, 1, swapped ? red : green);
    };
  };
  run(two(false));
  auto ls = layers();
  ASSERT_EQ(ls.size(), 1u);
  EXPECT_EQ(ls[0].second, 2000000);
  const engine::Entity first = ls[0].first;
  // The depth sits in the entity's transform; the flat geometry itself has z = 0.
  EXPECT_FLOAT_EQ(app.world().get<engine::Transform>(first)->translation.z, 2.0f);
  const auto v = mesh_version(2000000);
  run(two(false));
  EXPECT_EQ(mesh_version(2000000), v) << "same content: the mesh is left alone";
  run(two(true));
  EXPECT_GT(mesh_version(2000000), v) << "swapped segments rebuild it";
  EXPECT_EQ(layers()[0].first, first) << "the entity is kept";

  // Read again after the swap, so that the width scale is the only difference left in the next
  // frame.
  const auto w = mesh_version(2000000);
  run([&](Lines2d& l) {
    two(true)(l);
    l.width_scale = 2.0f;
  });
  EXPECT_GT(mesh_version(2000000), w) << "a new width scale rebuilds every flat layer";
  // The first segment runs along +x with width 1, so at scale 2 its left corner lies at 1 * 2 / 2
  // = 1.
  EXPECT_FLOAT_EQ(mesh(2000000).positions[0].y, 1.0f);

  run([](Lines2d&) {});
  EXPECT_TRUE(layers().empty()) << "a frame without segments despawns the layer";
  EXPECT_TRUE(buf().segment_meshes.empty());
}

// A layer lives by the segments queued for it, not by the vertices they give: one segment without
// length keeps the entity.
TEST_F(Renderer, ZeroLengthSegmentStillGetsAnEntityWithAnEmptyMesh) {
  run([](Lines2d& l) { l.add_segment({3, 3}, {3, 3}, 1.5f, 1, Color::srgba(0, 0, 0)); });
  ASSERT_EQ(layers().size(), 1u);
  EXPECT_TRUE(mesh(1500000).positions.empty());
}

TEST_F(Renderer, RibbonLayersPersistUntilRestartedAndKeepTheirIndexList) {
  run([](Lines2d& l) { ribbon(l, 300000, 3); });
  ASSERT_EQ(layers().size(), 1u);
  EXPECT_EQ(mesh(300000, true).indices.size(), 72u);
  // The renderer uses up both the queue and the pieces, so the next frame rebuilds a ribbon layer
  // only if somebody starts it again.
  EXPECT_TRUE(buf().ribbon_order.empty());
  EXPECT_TRUE(buf().ribbons.empty()) << "the mesh holds the pieces now";

  run([](Lines2d&) {});  // nobody restarts it: it stays on screen
  EXPECT_EQ(layers().size(), 1u);

  // An unchanged address shows that the list was neither replaced nor reallocated. It can be kept
  // because, for these separate pieces, the indices depend only on their number.
  const auto* indices_before = mesh(300000, true).indices.data();
  run([](Lines2d& l) { ribbon(l, 300000, 3); });
  EXPECT_EQ(mesh(300000, true).indices.data(), indices_before) << "same count: index list kept";
  run([](Lines2d& l) { ribbon(l, 300000, 4); });
  EXPECT_EQ(mesh(300000, true).indices.size(), 96u);

  // A start with no pieces after it removes the layer, unlike the earlier frame that never named
  // the layer and left it on screen.
  run([](Lines2d& l) { l.begin_ribbon_layer(300000); });  // restarted empty: gone
  EXPECT_TRUE(layers().empty());
  EXPECT_TRUE(buf().ribbon_meshes.empty());
}

TEST_F(Renderer, RibbonMaterialsFollowTheThreadTextureSwitch) {
  app.update();  // start-up: the thread texture resource arrives
  const auto* tex = app.world().try_res<lines::ThreadTexture>();
  ASSERT_NE(tex, nullptr);
  run([](Lines2d& l) {
    l.use_thread_texture = true;
    ribbon(l, 300000, 1);
  });
  EXPECT_TRUE(material(300000).texture == tex->image);
  EXPECT_FLOAT_EQ(material(300000).color.c0, tex->brightness_gain);
  const auto v = mesh_version(300000, true);
  // No ribbon is drawn in this frame, so the switch must also reach the material of a layer kept
  // from before. Texture and gain sit in the material, which is why the mesh can stay as it is.
  run([](Lines2d& l) { l.use_thread_texture = false; });
  EXPECT_FALSE(bool(material(300000).texture));
  EXPECT_EQ(material(300000).color, Color::linear_rgba(1, 1, 1, 1));
  EXPECT_EQ(mesh_version(300000, true), v) << "the switch does not rebuild the mesh";
}

TEST_F(Renderer, ThreadTextureImageHasItsMipsAndSampler) {
  app.update();
  const auto& tex = app.world().res<lines::ThreadTexture>();
  const engine::Image* img = app.world().res<engine::Assets<engine::Image>>().get(tex.image);
  ASSERT_NE(img, nullptr);
  EXPECT_TRUE(img->valid());
  EXPECT_EQ(img->width, 64u);
  EXPECT_EQ(img->height, 192u);
  // Halving the longer side gives 192, 96, 48, 24, 12, 6, 3, 1: eight levels down to a single
  // pixel.
  EXPECT_EQ(img->levels.size(), 8u);
  EXPECT_EQ(img->format, engine::TextureFormat::Rgba8Linear);
  EXPECT_EQ(img->sampler.label, "thread_texture");
  // Across the thread u stays within 0 to 1, and clamping keeps one edge from blending with the
  // other. Along it v may pass 1, so the texture has to repeat.
  EXPECT_EQ(img->sampler.address_u, engine::AddressMode::ClampToEdge);
  EXPECT_EQ(img->sampler.address_v, engine::AddressMode::Repeat);
}

}  // namespace
