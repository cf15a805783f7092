#pragma once
// The 2D renderer's records: assets behind strong handles (meshes, color
// materials, images), the components that draw them (mesh + material,
// sprite), per-frame gizmo lines, and the draw list ordered by depth.
// The GPU side (engine/render_gl.cpp) uploads what changed and draws the
// list; everything here is plain data and works without a GPU.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/components.h"
#include "engine/entity.h"
#include "engine/math.h"
#include "engine/render_color.h"

namespace engine {

namespace detail {
template <class T>
struct AssetEntry {
  std::uint64_t id = 0;
  std::uint64_t version = 1;  // raised by every mutable access
  bool removed = false;
  T value;
};
std::uint64_t next_asset_id();
}  // namespace detail

// A strong handle: the asset lives while any handle to it does.
template <class T>
class Handle {
 public:
  Handle() = default;
  explicit Handle(std::shared_ptr<detail::AssetEntry<T>> e) : entry_(std::move(e)) {}
  explicit operator bool() const { return entry_ != nullptr; }
  std::uint64_t id() const { return entry_ ? entry_->id : 0; }
  friend bool operator==(const Handle& a, const Handle& b) { return a.entry_ == b.entry_; }
  detail::AssetEntry<T>* entry() const { return entry_.get(); }

 private:
  std::shared_ptr<detail::AssetEntry<T>> entry_;
};

// A store of one asset kind (a resource: Assets<Mesh>, Assets<Image>, ...).
template <class T>
class Assets {
 public:
  Handle<T> add(T value) {
    auto e = std::make_shared<detail::AssetEntry<T>>();
    e->id = detail::next_asset_id();
    e->value = std::move(value);
    live_.push_back({e, e->id});
    return Handle<T>(std::move(e));
  }
  // Nothing when the handle is empty or the asset was removed.
  const T* get(const Handle<T>& h) const {
    auto* e = h.entry();
    return (e && !e->removed) ? &e->value : nullptr;
  }
  // Mutable access marks the asset for upload again.
  T* get_mut(const Handle<T>& h) {
    auto* e = h.entry();
    if (!e || e->removed) return nullptr;
    ++e->version;
    return &e->value;
  }
  // Removes the asset even while handles remain (they then find nothing).
  void remove(const Handle<T>& h) {
    if (auto* e = h.entry()) {
      e->removed = true;
      ++e->version;
    }
  }
  // Calls f(id, version, value) for every asset still held (value null when
  // removed), and f(id, 0, null) once for every asset whose last handle is
  // gone, which is then forgotten.
  template <class F>
  void sync(F&& f) {
    std::size_t keep = 0;
    for (std::size_t i = 0; i < live_.size(); ++i) {
      if (auto e = live_[i].ptr.lock()) {
        f(e->id, e->version, e->removed ? static_cast<T*>(nullptr) : &e->value);
        live_[keep++] = live_[i];
      } else {
        f(live_[i].id, std::uint64_t{0}, static_cast<T*>(nullptr));
      }
    }
    live_.resize(keep);
  }
  std::size_t live_count() const {
    std::size_t n = 0;
    for (auto& t : live_) n += !t.ptr.expired();
    return n;
  }

 private:
  struct Tracked {
    std::weak_ptr<detail::AssetEntry<T>> ptr;
    std::uint64_t id;
  };
  std::vector<Tracked> live_;
};

// A triangle list with u32 indices; colors are linear RGBA and UVs are
// optional. An empty mesh is legal and draws nothing.
struct Mesh {
  std::vector<Vec3> positions;
  std::vector<std::array<float, 4>> colors;  // empty, or one per position
  std::vector<Vec2> uvs;                      // empty, or one per position
  std::vector<std::uint32_t> indices;
  // False for a mesh only the GPU needs: a renderer that keeps its own copy
  // empties the lists once it has uploaded them, so the geometry is not held
  // twice. Whoever changes such a mesh later sets every list again.
  bool keep_after_upload = true;
  // Whether the attribute lists and indices fit together.
  bool valid() const;
};

enum class TextureFormat : std::uint8_t { Rgba8Srgb, Rgba8Linear };
enum class AddressMode : std::uint8_t { ClampToEdge, Repeat, MirrorRepeat };
enum class FilterMode : std::uint8_t { Nearest, Linear };

struct Sampler {
  std::string label;
  AddressMode address_u = AddressMode::ClampToEdge;
  AddressMode address_v = AddressMode::ClampToEdge;
  FilterMode mag = FilterMode::Linear;
  FilterMode min = FilterMode::Linear;
  FilterMode mip = FilterMode::Linear;
  float lod_min = 0.0f;
  float lod_max = 32.0f;
  std::uint16_t anisotropy = 1;
  friend bool operator==(const Sampler&, const Sampler&) = default;
};

// An RGBA8 image with an optional caller-supplied mip chain: level 0 first,
// each level half the size of the one before (at least 1).
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TextureFormat format = TextureFormat::Rgba8Srgb;
  std::vector<std::vector<std::uint8_t>> levels;
  Sampler sampler;
  // Whether every level has the size it must have.
  bool valid() const;
};

enum class AlphaMode : std::uint8_t { Opaque, Blend };

// The only shader: color × texture sample (if any) × vertex color (white
// when the mesh has none). Blend = straight-alpha "over".
struct ColorMaterial {
  Color color = Color::linear_rgba(1, 1, 1, 1);
  Handle<Image> texture;
  AlphaMode alpha_mode = AlphaMode::Opaque;
};

// A material with a fragment shader of its own: complete GLSL 3.30 core
// source that reads `in vec4 v_color` (vertex color, white when the mesh
// has none) and `in vec2 v_uv`, and writes `out vec4 o_color` (linear,
// straight alpha). The uniforms it declares are set by name: `uniforms` as
// float, vec2, vec3 or vec4 (by `size`), `textures` as sampler2D, bound to
// texture units in list order. A texture whose image is missing samples
// white. A source that does not compile draws nothing (reported once).
struct ShaderMaterial {
  struct Uniform {
    std::string name;
    std::array<float, 4> value{};
    std::uint8_t size = 4;  // 1 to 4 components
  };
  std::string fragment;
  std::vector<Uniform> uniforms;
  std::vector<std::pair<std::string, Handle<Image>>> textures;
  AlphaMode alpha_mode = AlphaMode::Opaque;

  // Sets (or adds) a uniform of `size` components.
  void set(std::string_view name, std::array<float, 4> value, std::uint8_t size = 4);
  // Sets (or adds) the texture bound to the sampler `name`.
  void set_texture(std::string_view name, Handle<Image> image);
};

// Components of drawn entities (with a Transform; Visibility optional). A
// mesh is drawn with its color material, or with its shader material when
// it has one of those instead.
struct Mesh2d {
  Handle<Mesh> mesh;
};
struct MeshMaterial2d {
  Handle<ColorMaterial> material;
};
struct MeshShaderMaterial2d {
  Handle<ShaderMaterial> material;
};
// A quad centred on the transform: the image (or plain) tinted, sized
// `custom_size` world units or the image's pixel size.
struct Sprite {
  Handle<Image> image;
  Color tint = Color::linear_rgba(1, 1, 1, 1);
  std::optional<Vec2> custom_size;
};

// Resource: world-space lines for this frame only (drawn at z 0, then
// cleared).
struct Gizmos {
  struct Line {
    Vec2 start, end;
    Color color;
  };
  std::vector<Line> lines;
  void line_2d(Vec2 start, Vec2 end, Color color) { lines.push_back({start, end, color}); }
};

// One item of the frame's draw list.
struct DrawItem {
  enum class Kind : std::uint8_t { Mesh, ShaderMesh, Sprite, Gizmos } kind = Kind::Mesh;
  Entity entity;
  float z = 0;
  std::uint32_t order = 0;  // spawn order, keeps ties stable
};

class World;
// The drawables of the world, back to front by translation z (larger on
// top); ties keep spawn order; hidden entities, missing assets and sprites
// whose image is not loaded are left out. Gizmo lines take one item at z 0
// when there are any.
std::vector<DrawItem> build_draw_list(World& world);

// The sprite's quad size in world units (before the transform's scale):
// the custom size, else the image's pixel size; nothing when the image is
// set but missing.
std::optional<Vec2> sprite_size(const Sprite& sprite, const Assets<Image>* images);

// Inserts the asset stores, Gizmos and the ClearColor (when absent).
void init_render_resources(World& world);

}  // namespace engine
