/*
 * Checks mesh and image data, edits shader material parameters, and turns the world's entities
 * into a depth-sorted draw list. build_draw_list looks up the asset stores as resources and keeps
 * entities whose assets resolve, with sprite_size deciding whether a sprite is drawable. The
 * stores it reads are those init_render_resources inserts; an absent store counts as holding
 * nothing.
 */
#include "engine/render.h"

#include <algorithm>
#include <atomic>

#include "engine/world.h"

namespace engine {

// Ids start at 1, so 0 stays free for the id an empty Handle reports. One atomic counter serves
// all asset kinds, so concurrent callers get different ids.
std::uint64_t detail::next_asset_id() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

bool Mesh::valid() const {
  if (!colors.empty() && colors.size() != positions.size()) return false;
  if (!uvs.empty() && uvs.size() != positions.size()) return false;
  if (indices.size() % 3 != 0) return false;
  // With 4 positions, indices 0 to 3 pass and 4 fails.
  return std::all_of(indices.begin(), indices.end(), [&](std::uint32_t i) { return i < positions.size(); });
}

bool Image::valid() const {
  if (width == 0 || height == 0 || levels.empty()) return false;
  std::uint32_t w = width, h = height;
  for (const auto& level : levels) {
    // Widening w first makes the product size_t arithmetic. A 4x2 image needs levels of 32, 8 and
    // 4 bytes (4x2, 2x1, 1x1).
    if (level.size() != std::size_t{w} * h * 4) return false;
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  return true;
}

void ShaderMaterial::set(std::string_view name, std::array<float, 4> value, std::uint8_t size) {
  // The renderer picks the GL call by this size: 0 becomes 1 and 9 becomes 4.
  size = std::clamp<std::uint8_t>(size, 1, 4);
  for (auto& u : uniforms)
    if (u.name == name) {
      u.value = value;
      u.size = size;
      return;
    }
  uniforms.push_back({std::string(name), value, size});
}

void ShaderMaterial::set_texture(std::string_view name, Handle<Image> image) {
  for (auto& [n, h] : textures)
    if (n == name) {
      h = std::move(image);
      return;
    }
  textures.emplace_back(std::string(name), std::move(image));
}

std::optional<Vec2> sprite_size(const Sprite& sprite, const Assets<Image>* images) {
  if (sprite.image) {
    const Image* img = images ? images->get(sprite.image) : nullptr;
    if (!img || !img->valid()) return std::nullopt;  // loading or failed: nothing drawn
    if (sprite.custom_size) return sprite.custom_size;
    return Vec2{float(img->width), float(img->height)};
  }
  return sprite.custom_size.value_or(Vec2{1, 1});
}

std::vector<DrawItem> build_draw_list(World& world) {
  std::vector<DrawItem> items;
  const auto& all = world.entities();
  const auto* meshes = world.try_res<Assets<Mesh>>();
  const auto* materials = world.try_res<Assets<ColorMaterial>>();
  const auto* images = world.try_res<Assets<Image>>();
  const auto* shaders = world.try_res<Assets<ShaderMaterial>>();
  for (std::uint32_t order = 0; order < all.size(); ++order) {
    const Entity e = all[order];
    const Transform* t = world.get<Transform>(e);
    if (!t) continue;
    if (const Visibility* v = world.get<Visibility>(e); v && !is_visible(*v)) continue;
    if (const Mesh2d* m = world.get<Mesh2d>(e)) {
      const Mesh* mesh = meshes ? meshes->get(m->mesh) : nullptr;
      // A mesh only the GPU keeps has emptied its lists once uploaded.
      if (mesh && (!mesh->indices.empty() || !mesh->keep_after_upload)) {
        const MeshMaterial2d* mat = world.get<MeshMaterial2d>(e);
        const MeshShaderMaterial2d* smat = world.get<MeshShaderMaterial2d>(e);
        // A MeshMaterial2d takes precedence even when its asset is missing: the entity is then
        // left out and its shader material is not tried.
        if (mat && materials && materials->get(mat->material))
          items.push_back({DrawItem::Kind::Mesh, e, t->translation.z, order});
        else if (!mat && smat && shaders && shaders->get(smat->material))
          items.push_back({DrawItem::Kind::ShaderMesh, e, t->translation.z, order});
      }
    }
    // Not an else: an entity with both a mesh and a sprite yields two items, mesh first.
    if (const Sprite* s = world.get<Sprite>(e)) {
      if (sprite_size(*s, images)) items.push_back({DrawItem::Kind::Sprite, e, t->translation.z, order});
    }
  }
  if (const auto* g = world.try_res<Gizmos>(); g && !g->lines.empty())
    items.push_back({DrawItem::Kind::Gizmos, Entity::placeholder(), 0.0f, std::uint32_t(all.size())});
  // Items were pushed in entity order, so a stable sort on z alone settles ties, and gizmos,
  // pushed last, land above entities at z 0.
  std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) { return a.z < b.z; });
  return items;
}

void init_render_resources(World& world) {
  world.init_resource<Assets<Mesh>>();
  world.init_resource<Assets<ColorMaterial>>();
  world.init_resource<Assets<ShaderMaterial>>();
  world.init_resource<Assets<Image>>();
  world.init_resource<Gizmos>();
  world.init_resource<ClearColor>();
}

}  // namespace engine
