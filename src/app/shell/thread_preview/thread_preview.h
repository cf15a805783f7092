#pragma once
// The shaded thread look: every stitch is a short ribbon lit as a round cord,
// five lanes across its width, tapered and darker where it enters the
// fabric. The shading (flat, point light or environment map) is computed
// here once for all painters; this module also paints ribbons into a GUI
// mesh for the modal previews.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/render_color.h"

struct ImDrawList;

namespace objects {
struct LightingSettings;
}
namespace hdri {
struct EnvironmentLighting;
}

namespace thread_preview {

inline constexpr float kCanvasPerMm = 3.7795f;

// One point of the cross-section: its offset across the thread in
// half-widths (+1 at the left edge) and its normal in the ribbon's frame.
struct ProfilePoint {
  float u = 0.0f;
  float nx = 0.0f;
  float nz = 0.0f;
};
const std::array<ProfilePoint, 5>& ribbon_profile();

using LinearRgba = std::array<float, 4>;
using Rgb3 = std::array<float, 3>;

// Five linear colours across the thread, left edge first.
struct CrossSectionColors {
  std::array<LinearRgba, 5> lanes{};
  bool operator==(const CrossSectionColors&) const = default;
};

// colour k = clamp01(a_k x colour + b_k x highlight), weights (a0, b0, ..., a4, b4).
CrossSectionColors quad_vertex_shading(const std::array<float, 10>& weights, Rgb3 color, Rgb3 highlight,
                                       float alpha);
// colour k = clamp01(diffuse_k x colour + specular_k), points (dR, dG, dB, sR, sG, sB).
CrossSectionColors quad_vertex_shading_affine(const std::array<std::array<float, 6>, 5>& points, Rgb3 color,
                                              float alpha);

// The hash of a stitch's end points in hundredths of a pixel.
std::uint32_t stitch_hash(float x0, float y0, float x1, float y1);
// The lit modes' brightness factor of a stitch hash: 1 +- 3 %.
float jitter_factor(std::uint32_t hash);

enum class LightingMode : std::uint8_t { Flat, PointLight, Environment };
LightingMode lighting_mode(const objects::LightingSettings& lighting, const hdri::EnvironmentLighting& env);

// Everything a painter needs of one stitch: its direction, the taper
// fraction, its length in millimetres, its hash and the three colour sets
// (start, middle, end).
struct StitchShading {
  float dx = 0.0f, dy = 0.0f;
  float taper = 0.0f;
  float length_mm = 0.0f;
  std::uint32_t hash = 0;
  std::array<CrossSectionColors, 3> sets;
};

// Shades the stitch from (x0, y0) to (x1, y1) (canvas pixels, y up); nothing
// for a stitch shorter than 0.0001 pixels.
std::optional<StitchShading> shade_stitch(float x0, float y0, float x1, float y1, engine::Color end_color,
                                          engine::Color middle_color, const objects::LightingSettings& lighting,
                                          const hdri::EnvironmentLighting& env);

// A GUI mesh: screen positions, texture coordinates and straight-alpha
// 8-bit sRGB colours packed as the toolkit packs them.
struct MeshVertex {
  float x = 0.0f, y = 0.0f;
  float u = 0.0f, v = 0.0f;
  std::uint32_t color = 0;
};
struct RibbonMesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
};

struct RibbonMeshBuilder {
  RibbonMesh mesh;
  float origin_x = 0.0f, origin_y = 0.0f;  // screen position of the canvas origin
  float scale = 1.0f;                      // screen points per canvas pixel
};

enum class StationKind : std::uint8_t { Start, Middle, End };
struct RibbonStation {
  float x = 0.0f, y = 0.0f;
  StationKind kind = StationKind::Middle;
};

// The toolkit colour of a linear colour: sRGB bytes, rounded and clamped.
std::uint32_t gui_color(const LinearRgba& c);

// Appends one ribbon piece between two stations (skipped below 0.000001
// squared pixels): 10 vertices and 4 quads.
void emit_ribbon_segment(RibbonMeshBuilder& builder, const RibbonStation& a, const RibbonStation& b, float width_a,
                         float width_b, const CrossSectionColors& colors_a, const CrossSectionColors& colors_b);
// The three pieces of a stitch: Start-Middle, Middle-Middle, Middle-End.
void emit_ribbon_stations(RibbonMeshBuilder& builder, const std::array<RibbonStation, 4>& stations, float width,
                          const std::array<CrossSectionColors, 3>& sets);

// Paints one stitch (pixels, y up) into the builder: at most 30 vertices
// and 72 indices.
void paint_stitch_thread(RibbonMeshBuilder& builder, float x0, float y0, float x1, float y1,
                         engine::Color end_color, engine::Color middle_color, float width,
                         const objects::LightingSettings& lighting, const hdri::EnvironmentLighting& env);

// Hands a non-empty mesh to the painter as mesh shapes; an empty one is
// dropped.
void add_mesh_if_any(RibbonMesh&& mesh, ImDrawList* painter);
// The same for a mesh kept from frame to frame, each vertex placed at
// (origin_x + x * scale, origin_y + y * scale); the mesh is left as it is.
void add_mesh_placed(const RibbonMesh& mesh, float origin_x, float origin_y, float scale, ImDrawList* painter);

}  // namespace thread_preview
