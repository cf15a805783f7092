#include "app/shell/lines/lines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <span>

#include "app/shell/thread_texture/thread_texture.h"
#include "engine/components.h"

namespace lines {

std::int32_t layer_key(float z) {
  const float v = z * 1000000.0f;
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

float layer_depth(std::int32_t key) { return float(double(key) / 1000000.0); }

void Lines2d::add_segment(engine::Vec2 start, engine::Vec2 end, float z, float width, engine::Color color) {
  segments[layer_key(z)].push_back(LineSegment{color, color, start, end, width});
}

std::vector<LineSegment>& Lines2d::layer(float z) { return segments[layer_key(z)]; }

void Lines2d::begin_ribbon_layer(std::int32_t key, bool plain) {
  ribbons[key].clear();
  if (plain)
    plain_ribbons.insert(key);
  else
    plain_ribbons.erase(key);
  ribbon_order.push_back(key);
}

void Lines2d::add_ribbon_segment(engine::Vec2 start, engine::Vec2 end, float z, float start_width, float end_width,
                                 const std::array<engine::Color, 5>& start_colors,
                                 const std::array<engine::Color, 5>& end_colors, float start_v, float end_v) {
  ribbons[layer_key(z)].push_back(
      RibbonSegment{start_colors, end_colors, start, end, start_width, end_width, start_v, end_v});
}

void Lines2d::clear_segments() {
  for (auto& [key, list] : segments) list.clear();
}

float effective_width_scale(float width_scale) { return width_scale > 0.0f ? width_scale : 1.0f; }

namespace {

constexpr std::uint64_t kFnvBasis = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

void mix(std::uint64_t& h, std::uint32_t w) { h = (h ^ std::uint64_t(w)) * kFnvPrime; }
void mix(std::uint64_t& h, float f) { mix(h, std::bit_cast<std::uint32_t>(f)); }

// Linear values of a run of segments' colours. Neighbouring segments mostly
// share their colours (a marker's outline, a run of stitches), so the last
// conversion is kept: the same bits give the same result.
class LinearColors {
 public:
  const std::array<float, 4>& operator()(const engine::Color& c) {
    if (!has_ || c.kind != last_.kind || !same_bits(c.c0, last_.c0) || !same_bits(c.c1, last_.c1) ||
        !same_bits(c.c2, last_.c2) || !same_bits(c.alpha, last_.alpha)) {
      last_ = c;
      value_ = c.linear();
      has_ = true;
    }
    return value_;
  }

 private:
  static bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
  engine::Color last_;
  std::array<float, 4> value_{};
  bool has_ = false;
};

// Unit normal (-d.y, d.x) / |d| of a segment long enough to draw.
bool unit_normal(engine::Vec2 start, engine::Vec2 end, engine::Vec2& n) {
  const engine::Vec2 d = end - start;
  const float len2 = d.x * d.x + d.y * d.y;
  if (!(len2 >= 0.000001f)) return false;
  const float len = std::sqrt(len2);
  n = engine::Vec2{-d.y / len, d.x / len};
  return true;
}

engine::Vec3 at_z0(engine::Vec2 p) { return engine::Vec3{p.x, p.y, 0.0f}; }

}  // namespace

// Alpha enters the hash too: a layer whose lines only fade must be rebuilt.
std::uint64_t flat_fingerprint(const std::vector<LineSegment>& segments, float s) {
  std::uint64_t h = kFnvBasis;
  mix(h, s);
  mix(h, static_cast<std::uint32_t>(segments.size()));
  LinearColors linear;
  // Four lanes (segment i in lane i mod 4), so that the multiplications of
  // neighbouring segments do not wait on each other.
  std::uint64_t lanes[4] = {h, h ^ 1, h ^ 2, h ^ 3};
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const LineSegment& seg = segments[i];
    std::uint64_t& lane = lanes[i % 4];
    mix(lane, seg.start.x);
    mix(lane, seg.start.y);
    mix(lane, seg.end.x);
    mix(lane, seg.end.y);
    mix(lane, seg.width);
    for (float c : linear(seg.start_color)) mix(lane, c);
    for (float c : linear(seg.end_color)) mix(lane, c);
  }
  for (const std::uint64_t lane : lanes) {
    mix(h, static_cast<std::uint32_t>(lane));
    mix(h, static_cast<std::uint32_t>(lane >> 32));
  }
  return h;
}

engine::Mesh flat_geometry(const std::vector<LineSegment>& segments, float s) {
  engine::Mesh m;
  flat_geometry_into(m, segments, s);
  return m;
}

std::size_t flat_quad_count(std::span<const LineSegment> segments) {
  std::size_t n = 0;
  engine::Vec2 unused;
  for (const auto& seg : segments) n += unit_normal(seg.start, seg.end, unused) ? 1 : 0;
  return n;
}

std::size_t put_flat_quads(engine::Mesh& m, std::size_t first, std::span<const LineSegment> segments, float s) {
  LinearColors linear;
  std::size_t made = first;
  for (const auto& seg : segments) {
    engine::Vec2 n;
    if (!unit_normal(seg.start, seg.end, n)) continue;
    n = n * (seg.width * s * 0.5f);
    const std::size_t v = made * 4, k = made * 6;
    const auto b = static_cast<std::uint32_t>(v);
    const std::array<float, 4> c0 = linear(seg.start_color), c1 = linear(seg.end_color);
    m.positions[v] = at_z0(seg.start + n);
    m.positions[v + 1] = at_z0(seg.start - n);
    m.positions[v + 2] = at_z0(seg.end + n);
    m.positions[v + 3] = at_z0(seg.end - n);
    m.colors[v] = m.colors[v + 1] = c0;
    m.colors[v + 2] = m.colors[v + 3] = c1;
    const std::uint32_t idx[6] = {b, b + 1, b + 2, b + 1, b + 3, b + 2};
    std::copy(idx, idx + 6, m.indices.begin() + static_cast<std::ptrdiff_t>(k));
    ++made;
  }
  return made - first;
}

void flat_geometry_into(engine::Mesh& m, const std::vector<LineSegment>& segments, float s) {
  m.positions.clear();
  m.colors.clear();
  m.uvs.clear();
  m.indices.clear();
  // Sized for every segment, written by place, cut to what was made.
  m.positions.resize(segments.size() * 4);
  m.colors.resize(segments.size() * 4);
  m.indices.resize(segments.size() * 6);
  const std::size_t made = put_flat_quads(m, 0, segments, s);
  m.positions.resize(made * 4);
  m.colors.resize(made * 4);
  m.indices.resize(made * 6);
}

namespace {

// Whether segment `b` starts with the row segment `a` ends with: the same
// point, width, colours and texture place.
bool continues(const RibbonSegment& a, const RibbonSegment& b) {
  return a.end == b.start && a.end_width == b.start_width && a.end_v == b.start_v &&
         a.end_colors == b.start_colors;
}

}  // namespace

engine::Mesh ribbon_geometry(const std::vector<RibbonSegment>& segments, float s, bool plain) {
  static constexpr float kAcross[5] = {1.0f, 0.5f, 0.0f, -0.5f, -1.0f};
  static constexpr float kU[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
  static constexpr int kFull[5] = {0, 1, 2, 3, 4};
  static constexpr int kPlain[2] = {0, 4};
  const std::span<const int> columns = plain ? std::span<const int>(kPlain) : std::span<const int>(kFull);
  const auto across = static_cast<std::uint32_t>(columns.size());

  // Runs of pieces: a piece joins the run before it when it starts with the
  // row that run ended with (same point, width, colours and texture place)
  // in the same direction. In full every piece ends in a row of its own and
  // a run draws its shared rows once; plain, a run is one quad from its
  // first row to its last.
  struct Piece {
    const RibbonSegment* seg;
    engine::Vec2 n;
    bool joins;  // continues the piece before it
  };
  std::vector<Piece> pieces;
  pieces.reserve(segments.size());
  std::size_t rows = 0;
  for (const auto& seg : segments) {
    engine::Vec2 n;
    if (!unit_normal(seg.start, seg.end, n)) continue;
    const bool joins = !pieces.empty() && pieces.back().n == n && continues(*pieces.back().seg, seg);
    pieces.push_back({&seg, n, joins});
    rows += joins ? (plain ? 0 : 1) : 2;
  }

  engine::Mesh m;
  m.keep_after_upload = false;
  m.positions.reserve(rows * across);
  m.colors.reserve(rows * across);
  m.uvs.reserve(rows * across);
  m.indices.reserve(rows * (across - 1) * 6);
  auto row = [&](engine::Vec2 p, engine::Vec2 half, float width, const std::array<engine::Color, 5>& colors, float v) {
    std::array<float, 4> mean{};
    if (plain)
      for (const auto& c : colors) {
        const auto l = c.linear();
        for (std::size_t i = 0; i < 4; ++i) mean[i] += l[i] / 5.0f;
      }
    for (const int k : columns) {
      m.positions.push_back(at_z0(p + half * (width * kAcross[k])));
      m.colors.push_back(plain ? mean : colors[std::size_t(k)].linear());
      m.uvs.push_back(engine::Vec2{kU[k], v});
    }
  };
  // The quads from the last row made to the row about to be made.
  auto quads = [&] {
    const auto b = static_cast<std::uint32_t>(m.positions.size()) - across;
    for (std::uint32_t k = 0; k + 1 < across; ++k) {
      const std::uint32_t sk = b + k, ek = b + across + k;
      m.indices.insert(m.indices.end(), {sk, sk + 1, ek, sk + 1, ek + 1, ek});
    }
  };
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const RibbonSegment& seg = *pieces[i].seg;
    const engine::Vec2 half = pieces[i].n * (0.5f * s);
    if (!pieces[i].joins) row(seg.start, half, seg.start_width, seg.start_colors, seg.start_v);
    // Plain, a row is made only where the run ends.
    if (plain && i + 1 < pieces.size() && pieces[i + 1].joins) continue;
    quads();
    row(seg.end, half, seg.end_width, seg.end_colors, seg.end_v);
  }
  return m;
}

engine::Image thread_texture_image(const std::vector<std::uint8_t>& base) {
  engine::Image img;
  img.width = thread_texture::kWidth;
  img.height = thread_texture::kHeight;
  img.format = engine::TextureFormat::Rgba8Linear;
  img.levels = thread_texture::split_levels(thread_texture::build_mip_chain(base));
  img.sampler.label = "thread_texture";
  img.sampler.address_u = engine::AddressMode::ClampToEdge;
  img.sampler.address_v = engine::AddressMode::Repeat;
  img.sampler.mag = img.sampler.min = img.sampler.mip = engine::FilterMode::Linear;
  img.sampler.lod_min = 0.0f;
  img.sampler.lod_max = 32.0f;
  img.sampler.anisotropy = 1;
  return img;
}

void clear_lines(engine::Ctx& ctx) { ctx.res_mut<Lines2d>()->clear_segments(); }

void load_thread_texture(engine::Ctx& ctx) {
  const auto base = thread_texture::generate_thread_texture();
  engine::Image img = thread_texture_image(base);
  auto handle = ctx.res_mut<engine::Assets<engine::Image>>()->add(std::move(img));
  ctx.commands().insert_resource(ThreadTexture{std::move(handle), thread_texture::brightness_gain(base)});
}

namespace {

void spawn_layer(engine::Ctx& ctx, std::int32_t key, LineBatchMesh& entry) {
  entry.entity = ctx.commands()
                     .spawn(LineMesh{key}, engine::Mesh2d{entry.mesh}, engine::MeshMaterial2d{entry.material},
                            engine::Transform::from_xyz(0.0f, 0.0f, layer_depth(key)))
                     .id();
}

void drop_layer(engine::Ctx& ctx, const LineBatchMesh& entry) { ctx.commands().despawn(entry.entity); }

}  // namespace

void render_lines(engine::Ctx& ctx) {
  auto lines = ctx.res_mut<Lines2d>();
  Lines2d& buf = *lines;
  auto& meshes = *ctx.res_mut<engine::Assets<engine::Mesh>>();
  auto& materials = *ctx.res_mut<engine::Assets<engine::ColorMaterial>>();
  const ThreadTexture* texture = ctx.try_res<ThreadTexture>();

  const float s = effective_width_scale(buf.width_scale);
  engine::Handle<engine::Image> want_texture;
  float gain = 1.0f;
  if (buf.use_thread_texture && texture) {
    want_texture = texture->image;
    gain = texture->brightness_gain;
  }

  // 1. Flat layers, rebuilt only when their content changed.
  std::vector<std::int32_t> drawn;
  for (const auto& [key, list] : buf.segments) {
    if (list.empty()) continue;
    drawn.push_back(key);
    const std::uint64_t f = flat_fingerprint(list, s);
    auto it = buf.segment_meshes.find(key);
    if (it != buf.segment_meshes.end()) {
      if (it->second.fingerprint == f) continue;
      it->second.fingerprint = f;
      // The layer's buffers are refilled in place: a layer redrawn every
      // frame (markers following the pointer) keeps its storage.
      if (engine::Mesh* m = meshes.get_mut(it->second.mesh)) flat_geometry_into(*m, list, s);
      continue;
    }
    LineBatchMesh entry;
    entry.mesh = meshes.add(flat_geometry(list, s));
    entry.material = materials.add(engine::ColorMaterial{engine::Color::linear_rgba(1, 1, 1, 1), {},
                                                         engine::AlphaMode::Blend});
    entry.fingerprint = f;
    spawn_layer(ctx, key, entry);
    buf.segment_meshes.emplace(key, std::move(entry));
  }

  // 2. Ribbon materials follow the thread-texture switch.
  for (auto& [key, entry] : buf.ribbon_meshes) {
    const engine::ColorMaterial* mat = materials.get(entry.material);
    if (!mat || mat->texture == want_texture) continue;
    engine::ColorMaterial* m = materials.get_mut(entry.material);
    m->texture = want_texture;
    m->color = engine::Color::linear_rgba(gain, gain, gain, 1.0f);
  }

  // 3. Ribbon layers restarted since the last run, each once: a layer with
  // pieces becomes its mesh and its pieces are let go (the mesh holds them
  // now); a layer left empty goes.
  std::vector<std::int32_t> order;
  order.swap(buf.ribbon_order);
  std::sort(order.begin(), order.end());
  order.erase(std::unique(order.begin(), order.end()), order.end());
  for (std::int32_t key : order) {
    auto rit = buf.ribbons.find(key);
    auto it = buf.ribbon_meshes.find(key);
    if (rit == buf.ribbons.end() || rit->second.empty()) {
      if (rit != buf.ribbons.end()) buf.ribbons.erase(rit);
      buf.plain_ribbons.erase(key);
      if (it != buf.ribbon_meshes.end()) {
        drop_layer(ctx, it->second);
        buf.ribbon_meshes.erase(it);
      }
      continue;
    }
    engine::Mesh geo = ribbon_geometry(rit->second, s, buf.plain_ribbons.contains(key));
    buf.ribbons.erase(rit);
    if (it != buf.ribbon_meshes.end()) {
      engine::Mesh* m = meshes.get_mut(it->second.mesh);
      if (!m) continue;
      m->positions = std::move(geo.positions);
      m->colors = std::move(geo.colors);
      m->uvs = std::move(geo.uvs);
      if (m->indices != geo.indices) m->indices = std::move(geo.indices);
      m->keep_after_upload = geo.keep_after_upload;
      continue;
    }
    LineBatchMesh entry;
    entry.mesh = meshes.add(std::move(geo));
    entry.material = materials.add(engine::ColorMaterial{engine::Color::linear_rgba(gain, gain, gain, 1.0f),
                                                         want_texture, engine::AlphaMode::Blend});
    spawn_layer(ctx, key, entry);
    buf.ribbon_meshes.emplace(key, std::move(entry));
  }

  // 4. Flat layers not drawn this frame go.
  for (auto it = buf.segment_meshes.begin(); it != buf.segment_meshes.end();) {
    if (std::find(drawn.begin(), drawn.end(), it->first) == drawn.end()) {
      drop_layer(ctx, it->second);
      it = buf.segment_meshes.erase(it);
    } else {
      ++it;
    }
  }
}

void LinesPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(Lines2d{})
      .add_systems(engine::Schedule::Startup, engine::system("lines::load_thread_texture", &load_thread_texture))
      .add_systems(engine::Schedule::First, engine::system("lines::clear_lines", &clear_lines))
      .add_systems(engine::Schedule::PostUpdate, engine::system("lines::render_lines", &render_lines));
}

}  // namespace lines
