#pragma once
// Flat fill meshes of the Fill objects for the Technical view: one canvas
// entity per object carrying the tessellated outline in its thread colour or
// textured with its gradient, kept in step with the design every frame.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/app.h"
#include "engine/render.h"
#include "model/objects/path.h"
#include "model/objects/style.h"

namespace objects {
struct DesignObject;
}

namespace preview {

// Component of each fill entity.
struct ObjectMesh {
  std::uint64_t gradient_key = 0;     // key the current texture was built from; 0 = none
  std::array<float, 4> bounds{};      // min x, min y, width, height (mm, from the origin)
  std::uint32_t object_id = 0;
};

struct FillMesh {
  engine::Mesh mesh;
  std::array<float, 4> bounds{};
};

// The start of the first segment of the first subpath that has one.
std::optional<objects::Vec2> fill_origin(const std::vector<objects::Subpath>& subpaths);

// Every subpath sampled 50 times per segment, closed, tessellated with the
// fill rule (self-intersections resolved); positions in canvas units from
// the origin. Nothing without a triangle.
std::optional<FillMesh> build_fill_mesh(const std::vector<objects::Subpath>& subpaths, objects::FillRule rule);

// 0 unless the object is a Fill with a gradient of two or more stops; else a
// hash of the angle, shape, stops and fill centre (never 0).
std::uint64_t gradient_key(const objects::DesignObject& object);

// A 256 x 256 sRGB image of the object's gradient over the mesh bounds.
std::optional<engine::Image> build_gradient_texture(const objects::DesignObject& object,
                                                    const std::array<float, 4>& bounds);

// System: keeps one fill entity per Fill object (Technical view only).
void sync_object_meshes(engine::Ctx& ctx);

}  // namespace preview
