// Fill meshes of the Technical view: the tessellated outline with the fill
// rule, the gradient key and texture, and the entities kept in step with the
// design.

#include <gtest/gtest.h>

#include <cmath>

#include "app/drawing/preview/fill_mesh.h"
#include "engine/app.h"
#include "engine/components.h"
#include "engine/tasks.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"
#include "support/model_fixtures.h"

namespace {

using model_ops_test::object;
using model_ops_test::poly;
using model_ops_test::square;
using objects::FillRule;
using objects::StitchStyle;
using objects::Vec2;

constexpr float kUnitsPerMm = 3.7795f;

// Area covered by the triangles, in mm^2.
float area(const engine::Mesh& m) {
  double a = 0;
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const auto& p = m.positions[m.indices[i]];
    const auto& q = m.positions[m.indices[i + 1]];
    const auto& r = m.positions[m.indices[i + 2]];
    a += std::fabs(double(q.x - p.x) * (r.y - p.y) - double(r.x - p.x) * (q.y - p.y)) / 2;
  }
  return float(a / (kUnitsPerMm * kUnitsPerMm));
}

objects::Subpath reversed(objects::Subpath s) {
  std::reverse(s.segments.begin(), s.segments.end());
  for (auto& seg : s.segments) seg = {seg.p3, seg.p2, seg.p1, seg.p0};
  return s;
}

TEST(FillMesh, OutlineAndHolesByTheFillRule) {
  const auto outer = square(0, 0, 10);
  const auto hole = square(3, 3, 4);
  struct Case {
    const char* what;
    std::vector<objects::Subpath> paths;
    FillRule rule;
    float want_area;
  } cases[] = {
      {"a square", {outer}, FillRule::EvenOdd, 100},
      {"a hole, even-odd", {outer, hole}, FillRule::EvenOdd, 84},
      {"a hole winding the same way, non-zero", {outer, hole}, FillRule::NonZero, 100},
      {"a hole winding the other way, non-zero", {outer, reversed(hole)}, FillRule::NonZero, 84},
      {"an open path is closed", {poly({{0, 0}, {10, 0}, {10, 10}}, false)}, FillRule::EvenOdd, 50},
      // Outlines drawn over themselves are meshed from their counted edges.
      {"a square drawn three times, even-odd", {outer, outer, outer}, FillRule::EvenOdd, 100},
      {"a square and a hole each drawn three times, non-zero",
       {outer, reversed(hole), outer, reversed(hole), outer, reversed(hole)}, FillRule::NonZero, 84},
  };
  for (const auto& c : cases) {
    const auto m = preview::build_fill_mesh(c.paths, c.rule);
    ASSERT_TRUE(m) << c.what;
    EXPECT_NEAR(area(m->mesh), c.want_area, 0.05f) << c.what;
    EXPECT_EQ(m->mesh.uvs.size(), m->mesh.positions.size());
  }
  // Straight sides need only their corners; a bowed side keeps its 50
  // samples and the area under its curve (a quadratic bulge of height 4
  // over a side of 10 adds 2/3 x 10 x 4).
  const auto m = preview::build_fill_mesh({square(5, 5, 10)}, FillRule::EvenOdd);
  EXPECT_EQ(m->mesh.positions.size(), 4u);
  auto bowed = square(0, 0, 10);
  bowed.segments[0].p1 = {10.0f / 3, -16.0f / 3};
  bowed.segments[0].p2 = {20.0f / 3, -16.0f / 3};
  const auto b = preview::build_fill_mesh({bowed}, FillRule::EvenOdd);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->mesh.positions.size(), 53u);
  EXPECT_NEAR(area(b->mesh), 100.0f + 2.0f / 3 * 10 * 4, 0.1f);
  EXPECT_NEAR(m->bounds[0], 0.0f, 1e-4);
  EXPECT_NEAR(m->bounds[2], 10.0f, 1e-3);
  EXPECT_FALSE(preview::build_fill_mesh({}, FillRule::EvenOdd));
  EXPECT_FALSE(preview::build_fill_mesh({poly({{0, 0}, {1, 1}}, false)}, FillRule::EvenOdd));
}

objects::DesignObject gradient_fill(std::vector<objects::GradientStop> stops) {
  auto o = object(1, {square(0, 0, 10)});
  StitchStyle::Fill f;
  objects::FillGradient g;
  g.stops = std::move(stops);
  f.gradient = g;
  o.stitch_style = f;
  return o;
}

TEST(FillMesh, GradientKeyAndTexture) {
  const objects::GradientStop red{0.0f, {255, 0, 0}, std::nullopt};
  const objects::GradientStop blue{1.0f, {0, 0, 255}, std::nullopt};
  EXPECT_EQ(preview::gradient_key(gradient_fill({red})), 0u);
  EXPECT_EQ(preview::gradient_key(object(1, {square(0, 0, 1)})), 0u);
  const auto o = gradient_fill({red, blue});
  const auto key = preview::gradient_key(o);
  EXPECT_NE(key, 0u);
  auto recoloured = o;
  recoloured.stitch_style.get_if<StitchStyle::Fill>()->gradient->stops[1].color.g = 9;
  EXPECT_NE(preview::gradient_key(recoloured), key);

  const auto m = preview::build_fill_mesh(o.subpaths, FillRule::EvenOdd);
  const auto tex = preview::build_gradient_texture(o, m->bounds);
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width, 256u);
  EXPECT_EQ(tex->sampler.label, "fill_gradient");
  const auto& px = tex->levels[0];
  // Angle 0: red on the left, blue on the right.
  EXPECT_GT(px[0], 250);
  EXPECT_LT(px[2], 5);
  EXPECT_LT(px[255 * 4], 5);
  EXPECT_GT(px[255 * 4 + 2], 250);
  EXPECT_FALSE(preview::build_gradient_texture(gradient_fill({red}), m->bounds));
}

struct MeshApp {
  engine::App app;
  MeshApp() {
    app.insert_resource(engine::Assets<engine::Mesh>{});
    app.insert_resource(engine::Assets<engine::ColorMaterial>{});
    app.insert_resource(engine::Assets<engine::Image>{});
    app.insert_resource(objects::ViewSettings{});
    app.add_systems(engine::Schedule::Update,
                    engine::system("preview::sync_object_meshes", &preview::sync_object_meshes));
  }
  objects::ObjectList& list() { return *app.world().res_mut<objects::ObjectList>(); }
  std::vector<engine::Entity> entities() { return app.world().query<const preview::ObjectMesh>().entities(); }
  template <class C>
  const C* get(engine::Entity e) {
    return app.world().get<C>(e);
  }
};

objects::DesignObject plain_fill(std::uint32_t id, float x) {
  auto o = object(id, {square(x, 0, 10)});
  o.stitch_style = StitchStyle::Fill{};
  o.thread_color = {0, 128, 0};
  o.stale = true;
  return o;
}

TEST(FillMeshSystem, OneEntityPerFillInTheTechnicalView) {
  MeshApp m;
  m.app.insert_resource(model_ops_test::list_of({plain_fill(1, 0), object(2, {square(0, 0, 3)}), plain_fill(3, 20)}));
  m.app.world().res_mut<objects::ViewSettings>()->view_mode = objects::ViewMode::Preview;
  m.app.update();
  EXPECT_TRUE(m.entities().empty()) << "no fill entities outside the Technical view";
  m.app.world().res_mut<objects::ViewSettings>()->view_mode = objects::ViewMode::Technical;
  m.app.update();
  auto es = m.entities();
  ASSERT_EQ(es.size(), 2u);
  for (auto e : es) {
    const auto* rec = m.get<preview::ObjectMesh>(e);
    const auto* t = m.get<engine::Transform>(e);
    // Front object (index 0) highest: (3 - 0 - 1) x 0.0001.
    if (rec->object_id == 1) {
      EXPECT_FLOAT_EQ(t->translation.z, 2 * 0.0001f);
    }
    if (rec->object_id == 3) {
      EXPECT_FLOAT_EQ(t->translation.z, 0.0f);
      EXPECT_NEAR(t->translation.x, 20 * kUnitsPerMm, 1e-3);
    }
    EXPECT_EQ(*m.get<engine::Visibility>(e), engine::Visibility::Visible);
  }
  // Moving object 3 moves its entity; hiding it hides the entity; fills turn
  // half transparent.
  m.list().objects[2].subpaths = {square(30, 0, 10)};
  m.list().objects[2].stale = true;
  m.list().objects[0].visible = false;
  m.app.world().res_mut<objects::ViewSettings>()->opaque_fills = false;
  m.app.update();
  for (auto e : m.entities()) {
    const auto* rec = m.get<preview::ObjectMesh>(e);
    if (rec->object_id == 3) {
      EXPECT_NEAR(m.get<engine::Transform>(e)->translation.x, 30 * kUnitsPerMm, 1e-3);
    }
    if (rec->object_id == 1) {
      EXPECT_EQ(*m.get<engine::Visibility>(e), engine::Visibility::Hidden);
    }
    const auto* mat = m.app.world().res<engine::Assets<engine::ColorMaterial>>().get(
        m.get<engine::MeshMaterial2d>(e)->material);
    ASSERT_TRUE(mat);
    EXPECT_EQ(mat->alpha_mode, engine::AlphaMode::Blend);
  }
  // Outside the Technical view the entities are hidden but still follow
  // their objects.
  m.app.world().res_mut<objects::ViewSettings>()->view_mode = objects::ViewMode::Preview;
  m.list().objects[2].subpaths = {square(40, 0, 10)};
  m.list().objects[2].stale = true;
  m.app.update();
  for (auto e : m.entities()) {
    EXPECT_EQ(*m.get<engine::Visibility>(e), engine::Visibility::Hidden);
    if (m.get<preview::ObjectMesh>(e)->object_id == 3) {
      EXPECT_NEAR(m.get<engine::Transform>(e)->translation.x, 40 * kUnitsPerMm, 1e-3);
    }
  }
  // Deleting an object despawns its entity at the next run.
  m.list().objects.erase(m.list().objects.begin());
  m.app.update();
  m.app.update();
  ASSERT_EQ(m.entities().size(), 1u);
  EXPECT_EQ(m.get<preview::ObjectMesh>(m.entities()[0])->object_id, 3u);
}

TEST(FillMeshSystem, ARebuiltOutlineRebuildsTheGradientTexture) {
  MeshApp m;
  auto o = gradient_fill({{0.0f, {255, 0, 0}, std::nullopt}, {1.0f, {0, 0, 255}, std::nullopt}});
  o.stale = true;
  m.app.insert_resource(model_ops_test::list_of({o}));
  m.app.update();
  ASSERT_EQ(m.entities().size(), 1u);
  const auto e = m.entities()[0];
  auto texture = [&] {
    return m.app.world().res<engine::Assets<engine::ColorMaterial>>().get(m.get<engine::MeshMaterial2d>(e)->material)->texture;
  };
  const auto first = texture();
  ASSERT_TRUE(bool(first));
  // Unchanged: the same texture.
  m.list().objects[0].stale = false;
  m.app.update();
  EXPECT_TRUE(texture() == first);
  // The outline changes shape within the same bounds: a new texture.
  m.list().objects[0].subpaths = {poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}}, true)};
  m.list().objects[0].stale = true;
  m.app.update();
  EXPECT_FALSE(texture() == first);
}

// A closed ring of n segments round a circle of radius r, each bowed a
// little outward (so each is sampled in full, as a curve).
objects::Subpath round_ring(std::size_t n, float r, float cx) {
  std::vector<Vec2> pts;
  for (std::size_t i = 0; i < n; ++i) {
    const float a = 6.2831853f * float(i) / float(n);
    pts.push_back({cx + r * std::cos(a), r * std::sin(a)});
  }
  objects::Subpath s;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 a = pts[i], b = pts[(i + 1) % n];
    const Vec2 out = Vec2{b.y - a.y, a.x - b.x} * 0.1f;
    s.segments.push_back({a, a + (b - a) / 3.0f + out, a + (b - a) * (2.0f / 3.0f) + out, b});
  }
  s.closed = true;
  return s;
}

// Outlines too large for one frame are meshed on the pool: the entity keeps
// its old mesh (or appears only) until the pooled mesh lands, a newer
// outline supersedes one still being meshed, and what lands is exactly the
// mesh built in place. Small outlines are still meshed in the frame.
TEST(FillMeshSystem, LargeOutlinesAreMeshedOnThePoolKeepingTheOldMesh) {
  MeshApp m;
  m.app.insert_resource(engine::ComputePool(2));
  m.app.world().res_mut<objects::ViewSettings>()->view_mode = objects::ViewMode::Technical;
  auto o = plain_fill(1, 0);
  m.app.insert_resource(model_ops_test::list_of({o}));
  m.app.update();
  ASSERT_EQ(m.entities().size(), 1u) << "a small outline is meshed in the frame";
  const auto e = m.entities()[0];
  auto mesh = [&]() -> engine::Mesh {
    return *m.app.world().res<engine::Assets<engine::Mesh>>().get(m.get<engine::Mesh2d>(e)->mesh);
  };
  auto same = [](const engine::Mesh& a, const engine::Mesh& b) {
    if (a.indices != b.indices || a.positions.size() != b.positions.size()) return false;
    for (std::size_t i = 0; i < a.positions.size(); ++i)
      if (a.positions[i].x != b.positions[i].x || a.positions[i].y != b.positions[i].y) return false;
    return true;
  };
  const engine::Mesh small = mesh();
  auto settle = [&] {
    m.app.world().res<engine::ComputePool>().wait_launched();
    m.app.update();
  };

  struct Step {
    const char* what;
    std::vector<objects::Subpath> outline;
    bool superseded;  // a further outline follows before the pool is waited for
  };
  const Step steps[] = {
      {"a ring of 600 segments", {round_ring(600, 20, 0)}, false},
      {"a ring of 800 segments, changed again at once", {round_ring(800, 15, 5)}, true},
      {"a ring with a hole", {round_ring(700, 20, 0), round_ring(500, 5, 0)}, false},
  };
  for (const Step& step : steps) {
    const engine::Mesh before = mesh();
    m.list().objects[0].subpaths = step.outline;
    m.list().objects[0].stale = true;
    m.app.update();
    m.list().objects[0].stale = false;
    EXPECT_TRUE(same(mesh(), before)) << step.what << ": the old mesh stays while the pool works";
    if (step.superseded) {
      m.list().objects[0].subpaths = {round_ring(900, 25, 0)};
      m.list().objects[0].stale = true;
      m.app.update();
      m.list().objects[0].stale = false;
    }
    settle();
    const auto want = preview::build_fill_mesh(
        m.list().objects[0].subpaths, m.list().objects[0].stitch_style.get_if<StitchStyle::Fill>()->fill_rule);
    ASSERT_TRUE(want) << step.what;
    EXPECT_TRUE(same(mesh(), want->mesh)) << step.what << ": the landed mesh is the one built in place";
    EXPECT_FALSE(same(mesh(), small)) << step.what;
  }
  // A large fill appearing in the Technical view shows once its mesh lands,
  // also while it stays stale (its stitches still being made).
  auto big = plain_fill(2, 60);
  big.subpaths = {round_ring(700, 10, 60)};
  m.list().objects.push_back(big);
  m.app.update();
  EXPECT_EQ(m.entities().size(), 1u);
  settle();
  EXPECT_EQ(m.entities().size(), 2u);
}

}  // namespace
