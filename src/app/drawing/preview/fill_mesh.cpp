#include "app/drawing/preview/fill_mesh.h"

#include <GL/glu.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "algo/boolean/overlay.h"
#include "algo/satin_convert/gradient_color.h"
#include "algo/stitches/arc_table.h"
#include "algo/stitches/fill/region.h"
#include "engine/components.h"
#include "engine/tasks.h"
#include "model/objects/object.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"

namespace preview {

namespace {

using objects::Vec2;

constexpr float kPerMm = 3.7795f;
constexpr int kSamplesPerSegment = 50;
constexpr std::uint32_t kTextureSize = 256;

// How far (mm) a control point may lie off its segment's chord for the
// segment to count as straight.
constexpr float kStraightTolerance = 1e-4f;

// Whether the segment is a straight line: both control points on the chord,
// within its ends. Its samples would all lie on the chord, so its end point
// alone outlines the same area.
bool straight(const objects::CubicSegment& s) {
  const Vec2 d = s.p3 - s.p0;
  const float len2 = d.x * d.x + d.y * d.y;
  if (len2 < 1e-12f) return false;
  for (const Vec2& c : {s.p1, s.p2}) {
    const Vec2 r = c - s.p0;
    const float cross = d.x * r.y - d.y * r.x;
    const float along = d.x * r.x + d.y * r.y;
    if (cross * cross > kStraightTolerance * kStraightTolerance * len2 || along < 0.0f || along > len2) return false;
  }
  return true;
}

// Points sampled along a segment after its start: one for a straight one.
int samples_of(const objects::CubicSegment& s) { return straight(s) ? 1 : kSamplesPerSegment; }

Vec2 bernstein(const objects::CubicSegment& s, float t) {
  const float u = 1.0f - t;
  const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
  return {a * s.p0.x + b * s.p1.x + c * s.p2.x + d * s.p3.x, a * s.p0.y + b * s.p1.y + c * s.p2.y + d * s.p3.y};
}

// What the tessellator callbacks fill in. Vertices live in a deque so the
// pointers handed to the tessellator stay valid as combined ones are added.
struct Tess {
  std::deque<std::array<double, 3>> coords;
  std::vector<std::uint32_t> indices;
  bool failed = false;
};

std::uint32_t index_of(void* data) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data)); }

void GLAPIENTRY on_vertex(void* data, void* user) {
  auto& t = *static_cast<Tess*>(user);
  t.indices.push_back(index_of(data));
}
void GLAPIENTRY on_combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user) {
  auto& t = *static_cast<Tess*>(user);
  t.coords.push_back({coords[0], coords[1], 0.0});
  *out = reinterpret_cast<void*>(static_cast<std::uintptr_t>(t.coords.size() - 1));
}
// Asking for edge flags makes the tessellator hand out plain triangles.
void GLAPIENTRY on_edge_flag(GLboolean, void*) {}
void GLAPIENTRY on_error(GLenum, void* user) { static_cast<Tess*>(user)->failed = true; }

using Callback = void(GLAPIENTRY*)();

void mix(std::uint64_t& h, std::uint64_t v) { h = (h ^ v) * 0x100000001b3ull; }
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

const objects::FillGradient* gradient_of(const objects::DesignObject& o) {
  const auto* fill = o.stitch_style.get_if<objects::StitchStyle::Fill>();
  if (!fill || !fill->gradient || fill->gradient->stops.size() < 2) return nullptr;
  return &*fill->gradient;
}

engine::Color material_color(const objects::DesignObject& o, bool textured, bool opaque) {
  const float a = opaque ? 1.0f : 0.5f;
  if (textured) return engine::Color::srgba(1, 1, 1, a);
  return engine::Color::srgba(o.thread_color.r / 255.0f, o.thread_color.g / 255.0f, o.thread_color.b / 255.0f, a);
}

}  // namespace

std::optional<Vec2> fill_origin(const std::vector<objects::Subpath>& subpaths) {
  for (const auto& sp : subpaths)
    if (!sp.segments.empty()) return sp.segments.front().p0;
  return std::nullopt;
}

std::optional<FillMesh> build_fill_mesh(const std::vector<objects::Subpath>& subpaths, objects::FillRule rule) {
  const auto origin = fill_origin(subpaths);
  if (!origin) return std::nullopt;
  Tess t;
  std::vector<std::pair<std::size_t, std::size_t>> contours;  // first vertex, count
  boolean::ContourSet rings;
  for (const auto& sp : subpaths) {
    if (sp.segments.empty()) continue;
    std::vector<Vec2> pts;
    for (std::size_t s = 0; s < sp.segments.size(); ++s) {
      const int samples = samples_of(sp.segments[s]);
      for (int k = s == 0 ? 0 : 1; k <= samples; ++k)
        pts.push_back(bernstein(sp.segments[s], float(k) / float(samples)));
    }
    if (pts.size() >= 2) {
      const Vec2 d = pts.back() - pts.front();
      if (d.x * d.x + d.y * d.y < 1e-8f) pts.pop_back();
    }
    if (pts.size() < 3) continue;
    rings.push_back(std::move(pts));
  }
  // An outline drawn over itself many times costs the tessellator far more
  // than the copies; the region it fills is the same with each edge counted.
  for (const auto& pts : boolean::collapse_repeated_edges(rings, rule)) {
    contours.emplace_back(t.coords.size(), pts.size());
    for (const Vec2& p : pts) t.coords.push_back({double((p.x - origin->x) * kPerMm), double((p.y - origin->y) * kPerMm), 0.0});
  }
  if (contours.empty()) return std::nullopt;

  GLUtesselator* tess = gluNewTess();
  if (!tess) return std::nullopt;
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&on_vertex));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&on_combine));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&on_edge_flag));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&on_error));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE,
                  rule == objects::FillRule::NonZero ? GLU_TESS_WINDING_NONZERO : GLU_TESS_WINDING_ODD);
  gluTessProperty(tess, GLU_TESS_TOLERANCE, 0.1);
  gluTessNormal(tess, 0.0, 0.0, 1.0);
  gluTessBeginPolygon(tess, &t);
  for (const auto& [first, count] : contours) {
    gluTessBeginContour(tess);
    for (std::size_t i = first; i < first + count; ++i)
      gluTessVertex(tess, t.coords[i].data(), reinterpret_cast<void*>(static_cast<std::uintptr_t>(i)));
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  if (t.failed || t.indices.size() < 3) return std::nullopt;
  t.indices.resize(t.indices.size() / 3 * 3);

  FillMesh out;
  // Only the GPU needs the triangles once drawn: each rebuild sets them anew.
  out.mesh.keep_after_upload = false;
  out.mesh.positions.reserve(t.coords.size());
  out.mesh.uvs.reserve(t.coords.size());
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool first = true;
  for (const auto& c : t.coords) {
    const float x = float(c[0]), y = float(c[1]);
    out.mesh.positions.push_back(engine::Vec3{x, y, 0.0f});
    if (first) min_x = max_x = x, min_y = max_y = y, first = false;
    min_x = std::min(min_x, x), max_x = std::max(max_x, x), min_y = std::min(min_y, y), max_y = std::max(max_y, y);
  }
  const float w = std::max(max_x - min_x, 0.001f), h = std::max(max_y - min_y, 0.001f);
  for (const auto& p : out.mesh.positions) out.mesh.uvs.push_back(engine::Vec2{(p.x - min_x) / w, (p.y - min_y) / h});
  out.mesh.indices = std::move(t.indices);
  out.bounds = {min_x / kPerMm, min_y / kPerMm, w / kPerMm, h / kPerMm};
  return out;
}

std::uint64_t gradient_key(const objects::DesignObject& object) {
  const auto* g = gradient_of(object);
  if (!g) return 0;
  std::uint64_t h = 0xcbf29ce484222325ull;
  mix(h, bits(g->angle_deg));
  mix(h, g->shape == objects::GradientShape::Radial ? 1 : 0);
  for (const auto& s : g->stops) {
    mix(h, bits(s.pos));
    mix(h, std::uint64_t(s.color.r) + std::uint64_t(s.color.g) * 256 + std::uint64_t(s.color.b) * 65536);
  }
  if (object.fill_center) {
    mix(h, bits(object.fill_center->x));
    mix(h, bits(object.fill_center->y));
  }
  return h | 1;
}

std::optional<engine::Image> build_gradient_texture(const objects::DesignObject& object,
                                                    const std::array<float, 4>& bounds) {
  const auto* g = gradient_of(object);
  if (!g) return std::nullopt;
  const auto rings = stitches::flatten_subpaths(object.subpaths);
  if (rings.empty()) return std::nullopt;
  const Vec2 centre = stitches::fill::radial_centre(rings, object.fill_center);
  const bool radial = g->shape == objects::GradientShape::Radial;
  const auto& fill = *object.stitch_style.get_if<objects::StitchStyle::Fill>();
  const auto frame = stitches::fill::row_frame(g->angle_deg, radial, fill.algorithm, rings, centre);
  const Vec2 origin = fill_origin(object.subpaths).value_or(Vec2{});
  engine::Image img;
  img.width = img.height = kTextureSize;
  img.format = engine::TextureFormat::Rgba8Srgb;
  img.sampler.label = "fill_gradient";
  std::vector<std::uint8_t> px;
  px.reserve(std::size_t(kTextureSize) * kTextureSize * 4);
  const bool around = frame.direction.x == 0.0f && frame.direction.y == 0.0f;
  for (std::uint32_t r = 0; r < kTextureSize; ++r)
    for (std::uint32_t c = 0; c < kTextureSize; ++c) {
      const float x = bounds[0] + origin.x + (float(c) + 0.5f) * bounds[2] / float(kTextureSize);
      const float y = bounds[1] + origin.y + (float(r) + 0.5f) * bounds[3] / float(kTextureSize);
      const float d = around ? std::hypot(x - centre.x, y - centre.y) : x * frame.direction.x + y * frame.direction.y;
      const float t = std::clamp((d - frame.offset) / frame.extent, 0.0f, 1.0f);
      const objects::Rgb col = satin_convert::gradient_color_at(g->stops, t);
      px.insert(px.end(), {col.r, col.g, col.b, 255});
    }
  img.levels.push_back(std::move(px));
  return img;
}

namespace {

// Sampled points a frame tessellates itself; outlines beyond it are meshed
// on the compute pool while the canvas keeps their old meshes.
constexpr std::size_t kPointsPerFrame = 20000;
// Sampled points one pooled job takes at most (one outline may exceed it).
constexpr std::size_t kPointsPerJob = 20000;

std::size_t sampled_points(const std::vector<objects::Subpath>& subpaths) {
  std::size_t n = 0;
  for (const auto& sp : subpaths)
    for (const auto& seg : sp.segments) n += std::size_t(samples_of(seg));
  return n;
}

// Outlines meshed by one pooled job, and their meshes once `done` is set.
struct MeshBatch {
  struct Outline {
    std::vector<objects::Subpath> subpaths;
    objects::FillRule rule = objects::FillRule::NonZero;
  };
  std::vector<Outline> outlines;
  std::vector<std::optional<FillMesh>> meshes;
  std::atomic<bool> done{false};
};

// The newest mesh asked of the pool for each object.
struct PooledMesh {
  std::shared_ptr<MeshBatch> batch;
  std::size_t index = 0;
};

struct MeshJobs {
  std::unordered_map<std::uint32_t, PooledMesh> pending;
  // Outlines waiting to be handed to the pool at the end of the pass.
  std::shared_ptr<MeshBatch> filling;
  std::size_t filling_points = 0;
  std::vector<std::shared_ptr<MeshBatch>> to_launch;

  bool any_done() const {
    return std::any_of(pending.begin(), pending.end(),
                       [](const auto& e) { return e.second.batch->done.load(std::memory_order_acquire); });
  }
  // A finished mesh and what it was built from.
  struct Landed {
    std::uint32_t id = 0;
    std::shared_ptr<MeshBatch> batch;
    std::size_t index = 0;
  };
  // The finished meshes, by object id, taken out of `pending`.
  std::vector<Landed> take_done() {
    std::vector<Landed> out;
    for (auto it = pending.begin(); it != pending.end();) {
      if (!it->second.batch->done.load(std::memory_order_acquire)) {
        ++it;
        continue;
      }
      out.push_back({it->first, it->second.batch, it->second.index});
      it = pending.erase(it);
    }
    std::sort(out.begin(), out.end(), [](const Landed& a, const Landed& b) { return a.id < b.id; });
    return out;
  }
  // Whether the newest pooled mesh of the object is being built from the
  // same outline.
  bool asked(std::uint32_t id, const std::vector<objects::Subpath>& subpaths, objects::FillRule rule) const {
    const auto it = pending.find(id);
    if (it == pending.end()) return false;
    const MeshBatch::Outline& o = it->second.batch->outlines[it->second.index];
    return o.rule == rule && o.subpaths == subpaths;
  }
  void ask(std::uint32_t id, const std::vector<objects::Subpath>& subpaths, objects::FillRule rule,
           std::size_t points) {
    if (!filling || filling_points + points > kPointsPerJob) {
      if (filling && !filling->outlines.empty()) to_launch.push_back(std::move(filling));
      filling = std::make_shared<MeshBatch>();
      filling_points = 0;
    }
    filling->outlines.push_back({subpaths, rule});
    filling_points += points;
    pending[id] = PooledMesh{filling, filling->outlines.size() - 1};
  }
  void launch(const engine::ComputePool& pool, const engine::LoopWake* wake) {
    if (filling && !filling->outlines.empty()) to_launch.push_back(std::move(filling));
    filling.reset();
    filling_points = 0;
    std::optional<engine::LoopWake> waker;
    if (wake) waker = *wake;
    for (auto& batch : to_launch)
      pool.launch([batch, waker] {
        batch->meshes.resize(batch->outlines.size());
        for (std::size_t i = 0; i < batch->outlines.size(); ++i)
          batch->meshes[i] = build_fill_mesh(batch->outlines[i].subpaths, batch->outlines[i].rule);
        batch->done.store(true, std::memory_order_release);
        if (waker) waker->wake();
      });
    to_launch.clear();
  }
};

// What the last pass saw: the design's and the view's last writes and the
// number of fill entities. A pass that wrote nothing over the same design,
// view and entities leaves everything as it is, so the next one is skipped.
struct MeshSyncSeen {
  std::uint64_t list_tick = 0;
  std::uint64_t view_tick = 0;
  std::size_t entities = 0;
  bool settled = false;
};

}  // namespace

void sync_object_meshes(engine::Ctx& ctx) {
  const std::vector<engine::Entity> entities = ctx.query<const ObjectMesh>().entities();
  MeshSyncSeen& seen_before = ctx.local<MeshSyncSeen>();
  MeshJobs& jobs = ctx.local<MeshJobs>();
  const MeshSyncSeen now{ctx.world().resource_changed_tick<objects::ObjectList>(),
                         ctx.world().resource_changed_tick<objects::ViewSettings>(), entities.size(), true};
  if (seen_before.settled && seen_before.list_tick == now.list_tick && seen_before.view_tick == now.view_tick &&
      seen_before.entities == now.entities && !jobs.any_done())
    return;
  // Meshes finished on the pool since the last pass, and the frame's own
  // budget: an outline is meshed here while the budget lasts, else on the
  // pool (when there is one), keeping its old mesh meanwhile.
  const std::vector<MeshJobs::Landed> landed = jobs.take_done();
  // The landed mesh of an object when it was built from the outline the
  // object has now (else it is out of date and dropped).
  auto landed_mesh = [&](const objects::DesignObject& o, objects::FillRule rule) -> std::optional<FillMesh>* {
    const auto at = std::lower_bound(landed.begin(), landed.end(), o.id,
                                     [](const MeshJobs::Landed& e, std::uint32_t v) { return e.id < v; });
    if (at == landed.end() || at->id != o.id) return nullptr;
    const MeshBatch::Outline& from = at->batch->outlines[at->index];
    if (from.rule != rule || from.subpaths != o.subpaths) return nullptr;
    return &at->batch->meshes[at->index];
  };
  const engine::ComputePool* pool = ctx.try_res<engine::ComputePool>();
  std::size_t budget = kPointsPerFrame;
  // The mesh of an outline now, or nothing while the pool builds it.
  auto mesh_now = [&](const objects::DesignObject& o, objects::FillRule rule) -> std::optional<FillMesh> {
    const std::size_t points = sampled_points(o.subpaths);
    if (!pool || points <= budget) {
      budget -= std::min(budget, points);
      jobs.pending.erase(o.id);
      return build_fill_mesh(o.subpaths, rule);
    }
    if (!jobs.asked(o.id, o.subpaths, rule)) jobs.ask(o.id, o.subpaths, rule, points);
    return std::nullopt;
  };
  bool wrote = false;
  const auto& list = ctx.res<objects::ObjectList>();
  const auto& view = ctx.res<objects::ViewSettings>();
  const bool technical = view.view_mode == objects::ViewMode::Technical;
  auto meshes = ctx.res_mut<engine::Assets<engine::Mesh>>();
  auto materials = ctx.res_mut<engine::Assets<engine::ColorMaterial>>();
  auto images = ctx.res_mut<engine::Assets<engine::Image>>();
  // Each object's mesh entity (the first one bearing its id), found once:
  // (object id, entity position) sorted, no allocation per entry.
  std::vector<std::pair<std::uint32_t, std::size_t>> entity_of;
  entity_of.reserve(entities.size());
  for (std::size_t k = 0; k < entities.size(); ++k) entity_of.emplace_back(ctx.get<ObjectMesh>(entities[k])->object_id, k);
  std::sort(entity_of.begin(), entity_of.end());
  std::vector<std::uint32_t> seen;
  seen.reserve(list.objects.size());
  const std::size_t n = list.objects.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& o = list.objects[i];
    seen.push_back(o.id);
    const float z = float(n - i - 1) * 0.0001f;
    const Vec2 origin = fill_origin(o.subpaths).value_or(Vec2{});
    const engine::Transform place = engine::Transform::from_xyz(origin.x * kPerMm, origin.y * kPerMm, z);
    const auto* fill = o.stitch_style.get_if<objects::StitchStyle::Fill>();
    const auto at = std::lower_bound(entity_of.begin(), entity_of.end(), std::pair<std::uint32_t, std::size_t>{o.id, 0});
    const engine::Entity* found = at == entity_of.end() || at->first != o.id ? nullptr : &entities[at->second];
    if (found) {
      const engine::Entity e = *found;
      const bool shown = technical && fill && o.visible;
      // Components and materials are written only when they differ: an
      // unchanged fill costs a few comparisons a frame, no upload.
      const engine::Visibility want = shown ? engine::Visibility::Visible : engine::Visibility::Hidden;
      if (const auto* v = ctx.get<engine::Visibility>(e); !v || *v != want) {
        ctx.commands().insert(e, want);
        wrote = true;
      }
      // A hidden fill is still kept up to date, so it shows at once when
      // the Technical view returns.
      if (!fill) continue;
      if (const auto* t = ctx.get<engine::Transform>(e); !t || !(*t == place)) {
        ctx.commands().insert(e, place);
        wrote = true;
      }
      const ObjectMesh old_record = *ctx.get<ObjectMesh>(e);
      ObjectMesh record = old_record;
      bool rebuilt = false;
      std::optional<FillMesh>* pooled = landed_mesh(o, fill->fill_rule);
      if (o.stale || pooled) {
        wrote = true;
        if (auto built = pooled ? std::move(*pooled) : mesh_now(o, fill->fill_rule)) {
          if (engine::Mesh* m = meshes->get_mut(ctx.get<engine::Mesh2d>(e)->mesh)) {
            *m = std::move(built->mesh);
            record.bounds = built->bounds;
            rebuilt = true;
          }
        }
      }
      auto write_record = [&] {
        if (record.gradient_key != old_record.gradient_key || record.bounds != old_record.bounds ||
            record.object_id != old_record.object_id) {
          ctx.commands().insert(e, record);
          wrote = true;
        }
      };
      const std::uint64_t key = gradient_key(o);
      const auto& mat_handle = ctx.get<engine::MeshMaterial2d>(e)->material;
      auto& material_store = materials.bypass_change_detection();
      const engine::ColorMaterial* current = material_store.get(mat_handle);
      if (!current) {
        write_record();
        continue;
      }
      // A rebuilt mesh means the outline or its place changed: the gradient
      // is laid out over the new outline.
      const bool new_texture = (rebuilt && key != 0) || key != record.gradient_key;
      const engine::AlphaMode want_alpha = view.opaque_fills ? engine::AlphaMode::Opaque : engine::AlphaMode::Blend;
      if (new_texture || current->color != material_color(o, bool(current->texture), view.opaque_fills) ||
          current->alpha_mode != want_alpha) {
        engine::ColorMaterial* mat = material_store.get_mut(mat_handle);
        materials.set_changed();
        wrote = true;
        if (new_texture) {
          if (auto tex = build_gradient_texture(o, record.bounds))
            mat->texture = images->add(std::move(*tex));
          else
            mat->texture = {};
          record.gradient_key = key;
        }
        mat->color = material_color(o, bool(mat->texture), view.opaque_fills);
        mat->alpha_mode = want_alpha;
      }
      write_record();
      continue;
    }
    if (!technical || !fill) continue;
    wrote = true;
    std::optional<FillMesh>* pooled = landed_mesh(o, fill->fill_rule);
    auto built = pooled ? std::move(*pooled) : mesh_now(o, fill->fill_rule);
    if (!built) continue;
    const std::uint64_t key = gradient_key(o);
    engine::ColorMaterial mat;
    if (auto tex = build_gradient_texture(o, built->bounds)) mat.texture = images->add(std::move(*tex));
    mat.color = material_color(o, bool(mat.texture), view.opaque_fills);
    mat.alpha_mode = view.opaque_fills ? engine::AlphaMode::Opaque : engine::AlphaMode::Blend;
    const auto mat_handle = materials->add(std::move(mat));
    const auto mesh_handle = meshes->add(std::move(built->mesh));
    ctx.commands().spawn(ObjectMesh{key, built->bounds, o.id}, engine::Mesh2d{mesh_handle},
                         engine::MeshMaterial2d{mat_handle}, place,
                         o.visible ? engine::Visibility::Visible : engine::Visibility::Hidden);
  }
  std::sort(seen.begin(), seen.end());
  for (const auto& e : entities)
    if (!std::binary_search(seen.begin(), seen.end(), ctx.get<ObjectMesh>(e)->object_id)) {
      ctx.commands().despawn(e);
      wrote = true;
    }
  if (pool) jobs.launch(*pool, ctx.try_res<engine::LoopWake>());
  seen_before = now;
  seen_before.settled = !wrote;
}

}  // namespace preview
