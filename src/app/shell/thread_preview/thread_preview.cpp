/*
 * Turns stitches into shaded ribbon meshes and passes them to an ImGui draw list. shade_stitch
 * derives direction, taper and hash, then lets one of three lighting models compute colors for the
 * start, middle and end. paint_stitch_thread places four stations along the stitch, and the emit
 * functions turn each neighbouring pair into a strip of vertices and triangles. The five profile
 * points tie both halves together: lane k of a color set belongs to vertex k of a row, so their
 * order must stay the same. Colors remain linear until gui_color packs them.
 */
#include "app/shell/thread_preview/thread_preview.h"

#include <imgui/imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/shell/hdri/hdri.h"
#include "model/objects/resources.h"

namespace thread_preview {

namespace {

using Vec3 = std::array<float, 3>;

float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }  // NaN gives 0

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The unit vector, or the fallback when it has no finite length.
Vec3 normalized_or(const Vec3& v, const Vec3& fallback) {
  const float len = std::sqrt(dot(v, v));
  // The negated test also catches a NaN length; zero and overflowed lengths take the fallback too,
  // so the division below is always by a finite positive number.
  if (!(len > 0.0f) || !std::isfinite(len)) return fallback;
  return {v[0] / len, v[1] / len, v[2] / len};
}

// Unsigned arithmetic wraps modulo 2^32, which the hash relies on. The closing shift is kept apart
// in finish because jitter_factor folds it into its own bit selection.
std::uint32_t mix(std::uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352du;
  v ^= v >> 15;
  v *= 0x846ca68bu;
  return v;
}
std::uint32_t finish(std::uint32_t v) { return v ^ (v >> 16); }

// Hundredths of a pixel, rounded half away from zero, saturated to i32.
std::int32_t hundredths(float x) {
  const float v = std::round(x * 100.0f);
  // Converting NaN or an out-of-range float to an integer is undefined, so these cases are settled
  // before the cast. The bound is 2^31 because the largest int32 has no exact float value.
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

Rgb3 rgb(const LinearRgba& c) { return {c[0], c[1], c[2]}; }
Rgb3 scaled(const Rgb3& c, float f) { return {c[0] * f, c[1] * f, c[2] * f}; }

// Normal of profile point k for a stitch of direction (dx, dy).
Vec3 lane_normal(const ProfilePoint& p, float dx, float dy) { return {p.nx * -dy, p.nx * dx, p.nz}; }

std::array<CrossSectionColors, 3> flat_sets(const LinearRgba& e, const LinearRgba& c, float dx, float dy) {
  // s is the cosine of the angle between the stitch and the (1, 1) diagonal. Squaring it makes
  // both sewing directions look alike: a diagonal stitch gets factor 1.0, a horizontal or vertical
  // one 0.94, and one across the diagonal 0.88.
  const float s = (dx + dy) * 0.70710677f;
  const float f = 0.88f + 0.12f * s * s;
  auto uniform = [&](const LinearRgba& k) {
    CrossSectionColors out;
    // All lanes get the same color, and the middle set also takes its alpha from the end color.
    for (auto& lane : out.lanes) lane = {clamp01(k[0] * f), clamp01(k[1] * f), clamp01(k[2] * f), e[3]};
    return out;
  };
  return {uniform(e), uniform(c), uniform(e)};
}

std::array<CrossSectionColors, 3> point_light_sets(const LinearRgba& e, const LinearRgba& c, float jb, float dx,
                                                   float dy, float mx, float my,
                                                   const objects::LightingSettings& l) {
  // The lamp's millimetre position is converted to canvas pixels and taken relative to the
  // stitch's midpoint. The minimum height of one pixel keeps the light above the fabric plane.
  const Vec3 lv{kCanvasPerMm * l.lighting_position_x - mx, kCanvasPerMm * l.lighting_position_y - my,
                std::max(kCanvasPerMm * l.lighting_height, 1.0f)};
  const Vec3 up{0.0f, 0.0f, 1.0f};
  const Vec3 L = normalized_or(lv, up);
  // The half vector between the light and a viewer looking straight down, used for the highlight.
  const Vec3 H = normalized_or({L[0], L[1], L[2] + 1.0f}, up);
  const float I = l.lighting_intensity;
  std::array<float, 10> weights{};
  const auto& profile = ribbon_profile();
  for (int k = 0; k < 5; ++k) {
    const Vec3 n = lane_normal(profile[k], dx, dy);
    // Maps the diffuse term so that 0.55 leaves the color unchanged: a lane facing the light has q
    // = 0.45 and w = 0.55, one facing away has q = -0.55 and w = -0.45. The two slopes meet at
    // zero, so there is no jump.
    const float q = std::max(dot(n, L), 0.0f) - 0.55f;
    const float w = q >= 0.0f ? q / 0.45f * 0.55f : q / 0.55f * 0.45f;
    // The second factor darkens the edges by their tilt: 1.0 at the center, where nz is 1, and
    // about 0.61 at the edges, where nz is about 0.125.
    weights[2 * k] = (1.0f + I * w) * (0.55f + 0.45f * profile[k].nz);
    weights[2 * k + 1] = 0.16f * I * std::pow(std::max(dot(n, H), 0.0f), 6.0f);
  }
  // Brightness along the stitch: when it runs towards the light, o is positive, so the start is
  // dimmed and the end brightened. The clamp keeps both factors between 0.4 and 1.6.
  const float o = std::clamp(0.55f * I * (dx * L[0] + dy * L[1]), -0.6f, 0.6f);
  auto set = [&](const Rgb3& base) {
    // The highlight is the thread color mixed with 35 % white, so even black thread gets a grey
    // sheen.
    const Rgb3 hl{0.65f * base[0] + 0.35f, 0.65f * base[1] + 0.35f, 0.65f * base[2] + 0.35f};
    return quad_vertex_shading(weights, base, hl, e[3]);
  };
  return {set(scaled(rgb(e), jb * (1.0f - o))), set(scaled(rgb(c), jb)), set(scaled(rgb(e), jb * (1.0f + o)))};
}

std::array<CrossSectionColors, 3> environment_sets(const LinearRgba& e, const LinearRgba& c, float jb, float dx,
                                                   float dy, const objects::LightingSettings& l,
                                                   const hdri::EnvironmentMap& map) {
  const float D = std::clamp(l.lighting_env_diffuse, 0.0f, 2.0f);
  const float sp = std::max(l.lighting_env_specular, 0.0f);
  const float rot = l.lighting_env_rotation;
  const float sr = std::sin(rot), cr = std::cos(rot);
  const auto& profile = ribbon_profile();
  std::array<std::array<float, 6>, 5> points{};
  for (int k = 0; k < 5; ++k) {
    const float nz = profile[k].nz;
    const Vec3 n = lane_normal(profile[k], dx, dy);
    const Rgb3 ed = hdri::sh_irradiance(map, n);
    // Mirrors the straight-down view direction about the lane normal, 2(n·v)n - v with v = (0, 0,
    // 1), so n·v is simply nz.
    const Vec3 r = normalized_or({2.0f * nz * n[0], 2.0f * nz * n[1], 2.0f * nz * n[2] - 1.0f}, {0.0f, 0.0f, 1.0f});
    // Turns the reflection about the y axis by the rotation setting, in radians; y itself is
    // unchanged.
    const Vec3 turned = normalized_or({r[2] * sr + r[0] * cr, r[1], r[2] * cr - r[0] * sr}, {0.0f, 0.0f, 1.0f});
    const float u = std::atan2(turned[2], turned[0]) / 6.2831855f + 0.5f;
    // u is the longitude and v the latitude, with v = 0 at y = +1. The clamp is needed because
    // rounding could push y just past 1, where acos returns NaN.
    const float v = std::acos(std::clamp(turned[1], -1.0f, 1.0f)) / 3.1415927f;
    const Rgb3 es = hdri::sample_environment(map.blurred, u, v);
    const float lobe = 0.5f + 0.5f * (1.0f - nz) * (1.0f - nz);
    for (int ch = 0; ch < 3; ++ch) {
      // D blends between no effect (0) and the full irradiance (1): irradiance 1.4 at D = 0.5
      // gives 1.2. The limits 0.5 and 1.6 apply before the edge darkening.
      points[k][ch] = std::clamp(ed[ch] * D + (1.0f - D), 0.5f, 1.6f) * (0.55f + 0.45f * nz);
      const float t = std::max(es[ch] * map.normalizer, 0.0f);
      // t / (1 + t) compresses bright reflections below 1: 1 becomes 0.5 and 3 becomes 0.75. The
      // lobe strengthens them from 0.5 at the center to about 0.88 at the edges.
      points[k][3 + ch] = t / (1.0f + t) * sp * lobe;
    }
  }
  const Rgb3 ends = scaled(rgb(e), jb), middle = scaled(rgb(c), jb);
  return {quad_vertex_shading_affine(points, ends, e[3]), quad_vertex_shading_affine(points, middle, e[3]),
          quad_vertex_shading_affine(points, ends, e[3])};
}

float to_srgb_byte(float linear) {
  const float s = engine::linear_to_srgb(linear) * 255.0f;
  // NaN and negative input give 0, so the result is a whole number from 0 to 255 that converts to
  // an integer without loss.
  if (!(s > 0.0f)) return 0.0f;
  return std::min(std::round(s), 255.0f);
}

}  // namespace

const std::array<ProfilePoint, 5>& ribbon_profile() {
  static const std::array<ProfilePoint, 5> table = [] {
    std::array<ProfilePoint, 5> t{};
    const float u[5] = {1.0f, 0.5f, 0.0f, -0.5f, -1.0f};
    for (int k = 0; k < 5; ++k) {
      // The factor just under 1 keeps the edge normals from lying flat: nz there is about 0.125
      // instead of 0, so the edges still face the viewer a little.
      const float nx = 0.992115f * u[k];
      t[k] = ProfilePoint{u[k], nx, std::sqrt(1.0f - nx * nx)};
    }
    return t;
  }();
  return table;
}

CrossSectionColors quad_vertex_shading(const std::array<float, 10>& weights, Rgb3 color, Rgb3 highlight,
                                       float alpha) {
  CrossSectionColors out;
  for (int k = 0; k < 5; ++k) {
    const float a = weights[2 * k], b = weights[2 * k + 1];
    out.lanes[k] = {clamp01(a * color[0] + b * highlight[0]), clamp01(a * color[1] + b * highlight[1]),
                    clamp01(a * color[2] + b * highlight[2]), alpha};
  }
  return out;
}

CrossSectionColors quad_vertex_shading_affine(const std::array<std::array<float, 6>, 5>& points, Rgb3 color,
                                              float alpha) {
  CrossSectionColors out;
  for (int k = 0; k < 5; ++k) {
    const auto& p = points[k];
    // The first three values scale the thread color and the last three are added regardless of it,
    // so reflections show on black thread as well.
    out.lanes[k] = {clamp01(p[0] * color[0] + p[3]), clamp01(p[1] * color[1] + p[4]),
                    clamp01(p[2] * color[2] + p[5]), alpha};
  }
  return out;
}

std::uint32_t stitch_hash(float x0, float y0, float x1, float y1) {
  std::uint32_t h = 0;
  // Each coordinate is mixed into the hash so far, so order matters and a reversed stitch
  // generally hashes differently. Rounding to hundredths first lets most tiny coordinate
  // differences vanish.
  for (float v : {x0, y0, x1, y1}) h = finish(mix(static_cast<std::uint32_t>(hundredths(v)) ^ h));
  return h;
}

float jitter_factor(std::uint32_t hash) {
  const std::uint32_t z = mix(hash ^ 0x9e3779b9u);
  // The two shifts equal finish(z) >> 8, leaving 24 bits that a float holds exactly. r lies in [0,
  // 1): 0 gives a factor of 0.97, 0.5 gives 1.0, and the top end approaches 1.03.
  const float r = float((z >> 8) ^ (z >> 24)) * 5.9604645e-8f;  // 2^-24
  return 1.0f + (2.0f * r - 1.0f) * 0.03f;
}

LightingMode lighting_mode(const objects::LightingSettings& lighting, const hdri::EnvironmentLighting& env) {
  if (!lighting.lighting_enabled) return LightingMode::Flat;
  // Environment is chosen only when a map is present, which is what allows shade_stitch to
  // dereference env.map. Without one, the point light takes over.
  if (lighting.lighting_env_mode && env.map) return LightingMode::Environment;
  return LightingMode::PointLight;
}

std::optional<StitchShading> shade_stitch(float x0, float y0, float x1, float y1, engine::Color end_color,
                                          engine::Color middle_color, const objects::LightingSettings& lighting,
                                          const hdri::EnvironmentLighting& env) {
  const float ex = x1 - x0, ey = y1 - y0;
  const float s = std::sqrt(ex * ex + ey * ey);
  // Written as a negation so that NaN coordinates are rejected along with tiny lengths; the
  // divisions below depend on it.
  if (!(s >= 0.0001f)) return std::nullopt;
  StitchShading out;
  out.dx = ex / s;
  out.dy = ey / s;
  out.length_mm = std::max(s / kCanvasPerMm, 0.0001f);
  // The taper covers 0.35 mm at each end, as a fraction of the length: 0.1 for a 3.5 mm stitch.
  // Below about 1.05 mm it is capped at one third, so the two middle stations never change places.
  out.taper = std::min(0.35f / out.length_mm, 0.33333334f);
  out.hash = stitch_hash(x0, y0, x1, y1);
  const LinearRgba e = end_color.linear(), c = middle_color.linear();
  switch (lighting_mode(lighting, env)) {
    case LightingMode::Flat:
      out.sets = flat_sets(e, c, out.dx, out.dy);
      break;
    case LightingMode::PointLight:
      out.sets = point_light_sets(e, c, jitter_factor(out.hash), out.dx, out.dy, (x0 + x1) / 2, (y0 + y1) / 2,
                                  lighting);
      break;
    case LightingMode::Environment:
      out.sets = environment_sets(e, c, jitter_factor(out.hash), out.dx, out.dy, lighting, *env.map);
      break;
  }
  return out;
}

std::uint32_t gui_color(const LinearRgba& c) {
  const float a = c[3] * 255.0f;
  const auto alpha = static_cast<std::uint32_t>(a > 0.0f ? std::min(std::round(a), 255.0f) : 0.0f);
  if (alpha == 0) return 0;  // fully transparent
  const auto r = static_cast<std::uint32_t>(to_srgb_byte(c[0]));
  const auto g = static_cast<std::uint32_t>(to_srgb_byte(c[1]));
  const auto b = static_cast<std::uint32_t>(to_srgb_byte(c[2]));
  // Red sits in the lowest byte and alpha in the highest, so opaque red is 0xFF0000FF. Alpha is
  // scaled directly, without the sRGB curve.
  return r | (g << 8) | (b << 16) | (alpha << 24);
}

void emit_ribbon_segment(RibbonMeshBuilder& builder, const RibbonStation& a, const RibbonStation& b, float width_a,
                         float width_b, const CrossSectionColors& colors_a, const CrossSectionColors& colors_b) {
  const float ex = b.x - a.x, ey = b.y - a.y;
  const float len2 = ex * ex + ey * ey;
  // Also rejects NaN and prevents a division by zero in the normal below.
  if (!(len2 >= 0.000001f)) return;
  const float len = std::sqrt(len2);
  // The direction turned a quarter to the left, matching the profile, whose u = +1 is the left
  // edge.
  const float nx = -ey / len, ny = ex / len;
  auto& m = builder.mesh;
  // Index of the first vertex added here; the builder may already hold other pieces, so all new
  // indices start from it.
  const auto v = static_cast<std::uint32_t>(m.vertices.size());
  const auto& profile = ribbon_profile();
  auto row = [&](const RibbonStation& st, float width, const CrossSectionColors& colors) {
    for (int k = 0; k < 5; ++k) {
      const float off = profile[k].u * width / 2.0f;
      const float X = st.x + off * nx, Y = st.y + off * ny;
      // Canvas y points up and screen y down, hence the minus sign. The texture coordinates stay
      // zero because add_mesh_placed supplies its own.
      m.vertices.push_back(MeshVertex{builder.origin_x + X * builder.scale, builder.origin_y - Y * builder.scale,
                                      0.0f, 0.0f, gui_color(colors.lanes[k])});
    }
  };
  row(a, width_a, colors_a);
  row(b, width_b, colors_b);
  // Row a occupies v to v + 4 and row b v + 5 to v + 9. Each of the four quads between them is
  // split into two triangles along the edge from v + k + 1 to v + 5 + k.
  for (std::uint32_t k = 0; k < 4; ++k)
    m.indices.insert(m.indices.end(), {v + k, v + k + 1, v + 5 + k, v + k + 1, v + 6 + k, v + 5 + k});
}

void emit_ribbon_stations(RibbonMeshBuilder& builder, const std::array<RibbonStation, 4>& stations, float width,
                          const std::array<CrossSectionColors, 3>& sets) {
  // The ends are 55 % as wide as the middle. Width and colors depend only on the station's kind,
  // so neighbouring pieces agree where they meet.
  auto station_width = [&](const RibbonStation& s) { return s.kind == StationKind::Middle ? width : 0.55f * width; };
  auto station_set = [&](const RibbonStation& s) -> const CrossSectionColors& {
    return sets[s.kind == StationKind::Start ? 0 : s.kind == StationKind::Middle ? 1 : 2];
  };
  for (int i = 0; i < 3; ++i) {
    const auto& a = stations[i];
    const auto& b = stations[i + 1];
    emit_ribbon_segment(builder, a, b, station_width(a), station_width(b), station_set(a), station_set(b));
  }
}

void paint_stitch_thread(RibbonMeshBuilder& builder, float x0, float y0, float x1, float y1,
                         engine::Color end_color, engine::Color middle_color, float width,
                         const objects::LightingSettings& lighting, const hdri::EnvironmentLighting& env) {
  const auto shading = shade_stitch(x0, y0, x1, y1, end_color, middle_color, lighting, env);
  if (!shading) return;
  const float u = shading->taper;
  auto at = [&](float f, StationKind kind) {
    return RibbonStation{x0 * (1.0f - f) + x1 * f, y0 * (1.0f - f) + y1 * f, kind};
  };
  emit_ribbon_stations(builder,
                       {at(0.0f, StationKind::Start), at(u, StationKind::Middle), at(1.0f - u, StationKind::Middle),
                        at(1.0f, StationKind::End)},
                       width, shading->sets);
}

// The vertices are already in screen positions, so they are placed with no offset and scale 1. The
// caller's mesh is empty afterwards, even when the painter is null.
void add_mesh_if_any(RibbonMesh&& mesh, ImDrawList* painter) {
  add_mesh_placed(mesh, 0.0f, 0.0f, 1.0f, painter);
  mesh = RibbonMesh{};
}

void add_mesh_placed(const RibbonMesh& mesh, float origin_x, float origin_y, float scale, ImDrawList* painter) {
  if (!painter || (mesh.vertices.empty() && mesh.indices.empty())) return;
  // Sampling the font atlas's white pixel leaves the vertex colors unchanged by the texture.
  const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
  // 16-bit indices: hand the mesh over in runs spanning fewer than 65,536
  // vertices (the draw list starts a new vertex offset when needed).
  constexpr std::uint32_t kMaxSpan = 60000;
  const std::size_t tri_count = mesh.indices.size() / 3;
  std::size_t first = 0;
  while (first < tri_count) {
    std::uint32_t lo = std::numeric_limits<std::uint32_t>::max(), hi = 0;
    std::size_t last = first;
    for (; last < tri_count; ++last) {
      // The bounds are widened on trial copies and committed only once the triangle is accepted,
      // so a refused one does not enlarge the run.
      std::uint32_t tlo = lo, thi = hi;
      bool valid = true;
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t i = mesh.indices[last * 3 + k];
        if (i >= mesh.vertices.size()) valid = false;
        tlo = std::min(tlo, i);
        thi = std::max(thi, i);
      }
      // An unusable triangle ends the run. If triangle 2 is invalid, 0 and 1 are drawn first; the
      // next round then starts at 2, finds an empty run, drops it and goes on with 3.
      if (!valid || (thi - tlo >= kMaxSpan && last == first)) break;
      if (thi - tlo >= kMaxSpan) break;
      lo = tlo;
      hi = thi;
    }
    if (last == first) {
      ++first;  // a triangle naming a missing vertex (or spanning too many) is dropped
      continue;
    }
    // The whole range from lo to hi is copied, including vertices this run does not use, so that
    // indices can be shifted by a single offset.
    const int vtx = int(hi - lo + 1), idx = int((last - first) * 3);
    painter->PrimReserve(idx, vtx);
    // Must be read after PrimReserve, which may start a new vertex offset and reset this counter,
    // and before PrimWriteVtx, which advances it.
    const auto base = static_cast<std::uint32_t>(painter->_VtxCurrentIdx);
    for (std::uint32_t i = lo; i <= hi; ++i) {
      const auto& p = mesh.vertices[i];
      painter->PrimWriteVtx(ImVec2(origin_x + p.x * scale, origin_y + p.y * scale), white, p.color);
    }
    // Rebases each index to the copied range: with lo = 69000 and base = 10, index 70000 becomes
    // 1010.
    for (std::size_t t = first * 3; t < last * 3; ++t)
      painter->PrimWriteIdx(static_cast<ImDrawIdx>(base + mesh.indices[t] - lo));
    first = last;
  }
}

}  // namespace thread_preview
