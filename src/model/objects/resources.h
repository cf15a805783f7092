#pragma once
// The view, display, lighting and selection-tool resources that the objects
// plugin inserts, and the request to reopen a generator. Plain records with
// their defaults; the fields with a preference key are stored under that
// key in the preferences file.

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "model/objects/object.h"
#include "model/objects/path.h"
#include "model/objects/style.h"

namespace objects {

struct DisplaySettings {
  float thread_thickness_mm = 0.4f;  // "thread_thickness_mm"
  bool operator==(const DisplaySettings&) const = default;
};

enum class ViewMode : std::uint8_t { Technical = 0, Preview = 1, Simulation = 2 };
enum class RulerUnit : std::uint8_t { Mm = 0, Inch = 1 };

struct ViewSettings {
  // Stitches the simulation has sewn; the largest value shows all.
  std::uint64_t sim_position = std::numeric_limits<std::uint64_t>::max();
  // Stitches per press of the playback step buttons (not stored).
  std::uint64_t sim_step = 10;
  float sim_speed = 1.0f;
  float sim_carry = 0.0f;  // fractional stitches carried to the next frame
  float grid_spacing_mm = 5.0f;
  ViewMode view_mode = ViewMode::Technical;
  bool show_needle_crosses = false;
  bool show_jump_stitches = false;
  bool show_path_lines = false;
  bool show_path_outline = false;
  bool show_all_guides = false;
  bool sim_playing = false;
  bool opaque_fills = true;
  // Shows the depth-debug overlay in the Technical view (not stored).
  bool depth_debug = false;
  bool show_rulers = true;
  RulerUnit ruler_unit = RulerUnit::Mm;
  bool show_grid = true;
  bool show_axes = true;
  bool operator==(const ViewSettings&) const = default;
};

// Named as the preference keys that store them.
struct LightingSettings {
  bool lighting_enabled = true;
  float lighting_intensity = 0.6f;
  float lighting_position_x = -40.0f;  // mm
  float lighting_position_y = -40.0f;  // mm
  float lighting_height = 50.0f;
  bool lighting_env_mode = false;
  bool lighting_env_spin = false;
  float lighting_env_spin_speed = 15.0f;  // degrees per second
  float lighting_env_diffuse = 1.0f;
  float lighting_env_specular = 0.8f;
  float lighting_env_roughness = 0.35f;
  bool lighting_point_orbit = false;
  float lighting_point_orbit_speed = 0.6f;
  float lighting_point_orbit_freq_x = 3.0f;
  float lighting_point_orbit_freq_y = 2.0f;
  float lighting_point_orbit_phase = 1.5707964f;
  bool lighting_point_orbit_show_path = false;
  bool lighting_light_show_marker = false;
  // Rotation of the environment map in radians, [0, 2 pi); advanced while
  // the map spins. Not stored.
  float lighting_env_rotation = 0.0f;
  bool operator==(const LightingSettings&) const = default;
};

struct ThreadTextureSettings {
  bool enabled = true;  // "thread_texture_enabled"
  bool operator==(const ThreadTextureSettings&) const = default;
};

// The point light is being dragged with the select tool.
struct LightDragState {
  bool active = false;
  bool operator==(const LightDragState&) const = default;
};

struct LightOrbitState {
  // Design bounds (minimum corner, maximum corner) while the orbit runs.
  std::optional<std::pair<Vec2, Vec2>> bounds;
  float phase = 0.0f;
  bool operator==(const LightOrbitState&) const = default;
};

// One selected object as it was when a scale or rotate drag began; the drag
// rebuilds the live object from it every frame.
struct SelectSnapshot {
  std::uint64_t index = 0;  // position in the object list
  std::vector<std::vector<CubicSegment>> segments;      // per subpath
  std::vector<std::vector<NodeProps>> anchor_props;     // per subpath
  std::vector<std::vector<NodeProps>> meta_node_props;  // per subpath
  StitchStyle style;
  std::optional<Vec2> fill_center;
  std::vector<ManualPoint> manual_points;
  std::optional<shape::ShapeDef> shape;
  bool operator==(const SelectSnapshot&) const = default;
};

inline constexpr std::uint8_t kNoHandle = 255;

struct SelectScaleState {
  std::vector<SelectSnapshot> snapshots;
  Vec2 anchor;
  Vec2 handle_start;
  std::uint8_t handle = kNoHandle;  // 0..7, 255 = no scale drag
  bool operator==(const SelectScaleState&) const = default;
};

struct SelectRotateState {
  std::vector<SelectSnapshot> snapshots;
  Vec2 centre;
  float start_angle = 0.0f;         // radians
  std::uint8_t handle = kNoHandle;  // 0..3, 255 = no rotate drag
  bool operator==(const SelectRotateState&) const = default;
};

// The selection box shows scale handles (0) or rotate handles (1).
struct SelectHandleMode {
  bool rotate = false;
  bool operator==(const SelectHandleMode&) const = default;
};

// The rubber-band selection rectangle.
struct BoxSelectRect {
  Vec2 start;
  Vec2 end;
  bool active = false;
  bool operator==(const BoxSelectRect&) const = default;
};

// The scale/rotate box around two or more selected nodes.
struct NodeTransformState {
  bool box_enabled = false;  // "Scale / rotate box"
  bool rotate_mode = false;  // rotation handles instead of scale handles
  std::uint8_t rotate_corner = kNoHandle;  // 0..3 while a rotation runs
  std::uint8_t scale_handle = kNoHandle;   // 0..7 while a scale runs
  // Scale: the fixed point; rotation: the box centre.
  Vec2 pivot;
  Vec2 handle_position;      // where the grabbed scale handle was
  float start_angle = 0.0f;  // radians, of the press around the centre
  // The primary object's geometry when the transform began, per subpath.
  std::vector<std::vector<CubicSegment>> snapshot_segments;
  std::vector<std::vector<NodeProps>> snapshot_anchor_props;
  std::vector<std::vector<NodeProps>> snapshot_meta_props;
  // The control points the transform moves: (subpath, segment, point 0..3).
  struct PointRef {
    std::uint64_t subpath = 0;
    std::uint64_t segment = 0;
    std::uint8_t point = 0;
    bool operator==(const PointRef&) const = default;
  };
  std::vector<PointRef> affected;
  bool operator==(const NodeTransformState&) const = default;
};

// Asks to reopen the generator (QR, pixel art) of the entry with this id.
struct EditGeneratorRequest {
  std::uint32_t id = 0;
};

}  // namespace objects
