#pragma once
// The preferences file: the record of its fifty values, its text (one key a
// line in a fixed order) and its strict reader. The application builds the
// record from its settings resources and applies it back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/objects/resources.h"
#include "model/preferences/editor_settings.h"

namespace preferences {

// sRGB components of the default fabric colour (hue 40, saturation 0.41,
// lightness 0.93).
float default_background(int channel);

// The fifty values, in file order. The defaults are the values a missing key
// takes, except prefs_version: 1 here, 0 when a file lacks the key.
struct Preferences {
  bool show_needle_crosses = false;
  bool show_jump_stitches = false;
  bool show_path_lines = false;
  bool show_path_outline = false;
  bool show_all_guides = false;
  bool opaque_fills = true;
  bool show_rulers = true;
  objects::RulerUnit ruler_unit = objects::RulerUnit::Mm;
  bool show_grid = true;
  float grid_spacing_mm = 5.0f;
  bool show_axes = true;
  float thread_thickness_mm = 0.4f;
  std::optional<std::string> palette;
  float default_hoop_width_mm = 180.0f;
  float default_hoop_height_mm = 130.0f;
  bool lighting_enabled = true;
  float lighting_intensity = 0.6f;
  float lighting_position_x = -40.0f;
  float lighting_position_y = -40.0f;
  float lighting_height = 50.0f;
  bool lighting_env_mode = false;
  std::optional<std::string> lighting_env_source;
  bool lighting_env_spin = false;
  float lighting_env_spin_speed = 15.0f;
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
  bool thread_texture_enabled = true;
  float background_r = default_background(0);
  float background_g = default_background(1);
  float background_b = default_background(2);
  bool tatami_pattern_grid = false;
  bool check_updates_on_launch = true;
  float freehand_smoothing = 40.0f;
  float freehand_deadzone_px = 2.0f;
  bool pen_new_object_per_path = false;
  bool pen_match_last_style = false;
  bool vsync = false;
  bool fingers_pan_with_pencil = true;
  bool defer_slow_restitch = true;
  UiMode ui_mode = UiMode::Auto;
  float ui_scale = 1.0f;
  std::uint32_t prefs_version = 1;
  bool operator==(const Preferences&) const = default;
};

// Number of keys of the file.
inline constexpr std::size_t kPreferenceKeys = 50;

// Largest preferences file read (the editor writes about two kilobytes); a
// larger one counts as invalid content.
inline constexpr std::size_t kMaxPreferencesBytes = 1 << 20;

// The file's text: "{", one line per key in table order, "}" with no line
// break after it.
std::string write_preferences(const Preferences& p);

// The record the bytes hold, or none when the content is invalid: not one
// JSON object or array, a value of the wrong form, an unknown enumeration
// text, a repeated key, more than fifty array values, or text after the end.
// Unknown keys are skipped, absent keys take their missing values. A number
// beyond the 32-bit float range reads as the largest finite value of its
// sign, except ui_scale, which keeps the infinity its load rule turns into 1.
std::optional<Preferences> read_preferences(std::string_view bytes);

// The one migration: a file without prefs_version whose thread thickness is
// the old default 0.3 gets the new default 0.4. Afterwards prefs_version is 1.
void migrate(Preferences& p);

// Ranges of the settings dialogs that the load rules keep values within.
inline constexpr float kThreadThicknessMinMm = 0.1f, kThreadThicknessMaxMm = 0.6f;
inline constexpr float kHoopSideMinMm = 10.0f, kHoopSideMaxMm = 2000.0f;
// The light may be placed this far from the origin (and as high), in mm.
inline constexpr float kLightReachMm = 10000.0f;

// The load rules: every number within the range its dialog offers (thread
// thickness 0.1 to 0.6 mm, new hoop sides 10 to 2000 mm, light intensity,
// diffuse and specular 0 to 2, roughness and colour channels 0 to 1, spin
// -90 to 90, orbit speed -2 to 2, orbit frequencies 0.5 to 8, phase one turn,
// light position within 10 m and its height 1 mm to 10 m), the grid spacing
// within 0.5 to 100, the freehand fit tolerance within 0 to 100 and its dead
// zone within 0 to 20, and ui_scale within 0.5 to 2 (zero, negative and
// non-finite give 1).
void apply_load_rules(Preferences& p);
float loaded_ui_scale(float v);

// Stored texts of the enumerations.
std::string_view ruler_unit_text(objects::RulerUnit u);
std::string_view ui_mode_text(UiMode m);

}  // namespace preferences
