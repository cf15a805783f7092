#pragma once
// The canvas's immediate-mode line buffer and its renderer. Drawing systems
// add flat segments (one frame) and shaded-thread ribbon segments (kept
// until their owner restarts the layer) to depth layers; at the end of the
// frame every layer becomes one mesh entity at its depth.

#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/app.h"
#include "engine/entity.h"
#include "engine/math.h"
#include "engine/render.h"
#include "engine/render_color.h"

namespace lines {

// A layer key: the depth z x 1,000,000, truncated toward zero and
// saturated to 32 bits; NaN gives 0.
std::int32_t layer_key(float z);
// The depth at which a layer is drawn.
float layer_depth(std::int32_t key);

struct LineSegment {
  engine::Color start_color;
  engine::Color end_color;
  engine::Vec2 start;
  engine::Vec2 end;
  float width = 0.0f;  // canvas world units, before width_scale
};

// Five colours across the ribbon at each end, from the left edge (the side
// of (-dy, dx)) to the right edge; colour 2 is the centre line.
struct RibbonSegment {
  std::array<engine::Color, 5> start_colors;
  std::array<engine::Color, 5> end_colors;
  engine::Vec2 start;
  engine::Vec2 end;
  float start_width = 0.0f;
  float end_width = 0.0f;
  float start_v = 0.0f;
  float end_v = 0.0f;
};

struct LineBatchMesh {
  engine::Handle<engine::Mesh> mesh;
  engine::Handle<engine::ColorMaterial> material;
  engine::Entity entity;
  std::uint64_t fingerprint = 0;
};

struct Lines2d {
  std::vector<std::int32_t> ribbon_order;
  std::unordered_map<std::int32_t, std::vector<LineSegment>> segments;
  // Pieces of the ribbon layers restarted since the renderer last ran; it
  // turns them into the layers' meshes and lets them go.
  std::unordered_map<std::int32_t, std::vector<RibbonSegment>> ribbons;
  // Ribbon layers restarted plain: drawn too thin on screen, or off it, for
  // their cross-thread shading to show (see ribbon_geometry).
  std::unordered_set<std::int32_t> plain_ribbons;
  std::unordered_map<std::int32_t, LineBatchMesh> segment_meshes;
  std::unordered_map<std::int32_t, LineBatchMesh> ribbon_meshes;
  float width_scale = 0.0f;   // the renderer uses 1 when not greater than 0
  float camera_scale = 0.0f;  // canvas units per screen pixel, for fixed-size marks
  bool use_thread_texture = false;

  // Appends a segment of one colour to the layer of depth z; stores
  // whatever it is given.
  void add_segment(engine::Vec2 start, engine::Vec2 end, float z, float width, engine::Color color);
  // The flat layer of depth z (created empty), for a caller appending many
  // segments to one layer.
  std::vector<LineSegment>& layer(float z);
  // Empties the ribbon layer `key` (creating it) and queues it for rebuild,
  // plain or in full.
  void begin_ribbon_layer(std::int32_t key, bool plain = false);
  // Appends a ribbon segment to the layer of depth z (does not queue it).
  void add_ribbon_segment(engine::Vec2 start, engine::Vec2 end, float z, float start_width, float end_width,
                          const std::array<engine::Color, 5>& start_colors,
                          const std::array<engine::Color, 5>& end_colors, float start_v, float end_v);
  // Empties every flat layer, keeping the entries and their storage.
  void clear_segments();
};

// The image and the gain that keeps textured ribbons as bright on average
// as untextured ones.
struct ThreadTexture {
  engine::Handle<engine::Image> image;
  float brightness_gain = 1.0f;
};

// The mesh entity of one layer.
struct LineMesh {
  std::int32_t key = 0;
};

// The width multiplier the renderer applies: width_scale when positive.
float effective_width_scale(float width_scale);

// Flat layer content hash (FNV-1a over 32-bit words): the width scale and
// the count, then four lanes (segment i in lane i mod 4) over the segments'
// points, widths and both linear colours.
std::uint64_t flat_fingerprint(const std::vector<LineSegment>& segments, float s);

// Geometry of one layer (positions, linear colours, UVs for ribbons,
// indices); segments shorter than 0.001 produce nothing.
engine::Mesh flat_geometry(const std::vector<LineSegment>& segments, float s);
// The same into an existing mesh, replacing its contents and keeping the
// storage of its lists.
void flat_geometry_into(engine::Mesh& mesh, const std::vector<LineSegment>& segments, float s);
// The quads the segments make (those long enough to draw).
std::size_t flat_quad_count(std::span<const LineSegment> segments);
// Writes the segments' quads into the mesh from quad `first` on, as
// flat_geometry_into lays them out (the mesh already holds room for them);
// returns how many were written.
std::size_t put_flat_quads(engine::Mesh& mesh, std::size_t first, std::span<const LineSegment> segments, float s);
// The mesh of a ribbon layer. In full, each piece is five vertices across at
// each end (a piece that continues the one before shares its row). Plain,
// pieces that continue one another in a straight line are one quad of two
// vertices across at each end, coloured with the mean of each end's five
// colours: a fifth of the geometry, for a thread a few pixels wide or less.
engine::Mesh ribbon_geometry(const std::vector<RibbonSegment>& segments, float s, bool plain = false);

// The thread texture (its base level given) as an image: 64 x 192 RGBA8 linear, 8 mip levels, u
// clamped and v repeated, linear filters.
engine::Image thread_texture_image(const std::vector<std::uint8_t>& base);

// Systems.
void clear_lines(engine::Ctx& ctx);
void render_lines(engine::Ctx& ctx);
void load_thread_texture(engine::Ctx& ctx);

class LinesPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace lines
