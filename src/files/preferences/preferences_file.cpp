/*
 * Converts the settings record to JSON text and back, driven by one table that pairs each key with
 * a member pointer. Writing walks the table; reading looks a key up in it, or takes array values
 * by table position, and both then pick the conversion from the member's type. Loading takes three
 * steps: read_preferences accepts or refuses the bytes, migrate upgrades an old value, and
 * apply_load_rules brings numbers into range. The reader does neither of the later steps itself,
 * so a caller that skips them gets unadjusted values.
 */
#include "files/preferences/preferences_file.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <limits>
#include <variant>

#include "files/io/json.h"

namespace preferences {

namespace {

using P = Preferences;
using Text = std::optional<std::string>;
using Member = std::variant<bool P::*, float P::*, Text P::*, objects::RulerUnit P::*, UiMode P::*,
                            std::uint32_t P::*>;

// The order of these rows is part of the format: it sets the line order of the output and the
// meaning of each position in an array file, so inserting a row in the middle shifts array values.
struct Key {
  std::string_view name;
  Member member;
};

// The file's keys in their fixed order.
const std::array<Key, kPreferenceKeys> kKeys{{
    {"show_needle_crosses", &P::show_needle_crosses},
    {"show_jump_stitches", &P::show_jump_stitches},
    {"show_path_lines", &P::show_path_lines},
    {"show_path_outline", &P::show_path_outline},
    {"show_all_guides", &P::show_all_guides},
    {"opaque_fills", &P::opaque_fills},
    {"show_rulers", &P::show_rulers},
    {"ruler_unit", &P::ruler_unit},
    {"show_grid", &P::show_grid},
    {"grid_spacing_mm", &P::grid_spacing_mm},
    {"show_axes", &P::show_axes},
    {"thread_thickness_mm", &P::thread_thickness_mm},
    {"palette", &P::palette},
    {"default_hoop_width_mm", &P::default_hoop_width_mm},
    {"default_hoop_height_mm", &P::default_hoop_height_mm},
    {"lighting_enabled", &P::lighting_enabled},
    {"lighting_intensity", &P::lighting_intensity},
    {"lighting_position_x", &P::lighting_position_x},
    {"lighting_position_y", &P::lighting_position_y},
    {"lighting_height", &P::lighting_height},
    {"lighting_env_mode", &P::lighting_env_mode},
    {"lighting_env_source", &P::lighting_env_source},
    {"lighting_env_spin", &P::lighting_env_spin},
    {"lighting_env_spin_speed", &P::lighting_env_spin_speed},
    {"lighting_env_diffuse", &P::lighting_env_diffuse},
    {"lighting_env_specular", &P::lighting_env_specular},
    {"lighting_env_roughness", &P::lighting_env_roughness},
    {"lighting_point_orbit", &P::lighting_point_orbit},
    {"lighting_point_orbit_speed", &P::lighting_point_orbit_speed},
    {"lighting_point_orbit_freq_x", &P::lighting_point_orbit_freq_x},
    {"lighting_point_orbit_freq_y", &P::lighting_point_orbit_freq_y},
    {"lighting_point_orbit_phase", &P::lighting_point_orbit_phase},
    {"lighting_point_orbit_show_path", &P::lighting_point_orbit_show_path},
    {"lighting_light_show_marker", &P::lighting_light_show_marker},
    {"thread_texture_enabled", &P::thread_texture_enabled},
    {"background_r", &P::background_r},
    {"background_g", &P::background_g},
    {"background_b", &P::background_b},
    {"tatami_pattern_grid", &P::tatami_pattern_grid},
    {"check_updates_on_launch", &P::check_updates_on_launch},
    {"freehand_smoothing", &P::freehand_smoothing},
    {"freehand_deadzone_px", &P::freehand_deadzone_px},
    {"pen_new_object_per_path", &P::pen_new_object_per_path},
    {"pen_match_last_style", &P::pen_match_last_style},
    {"vsync", &P::vsync},
    {"fingers_pan_with_pencil", &P::fingers_pan_with_pencil},
    {"defer_slow_restitch", &P::defer_slow_restitch},
    {"ui_mode", &P::ui_mode},
    {"ui_scale", &P::ui_scale},
    {"prefs_version", &P::prefs_version},
}};

// The older name of the thread-texture key.
constexpr std::string_view kThreadNoiseKey = "thread_noise_enabled";

// The old name shares the new one's index, so a file holding both counts as having a duplicate
// key. An unknown name gives none, which read_object takes as a value to skip.
std::optional<std::size_t> key_index(std::string_view name) {
  if (name == kThreadNoiseKey) name = "thread_texture_enabled";
  for (std::size_t i = 0; i < kKeys.size(); ++i)
    if (kKeys[i].name == name) return i;
  return std::nullopt;
}

// The last branch stands for the version number alone. A new member type needs its own branch
// ahead of it, here and in read_value, or it would be written as 1.
void write_value(std::string& out, const P& p, const Member& m) {
  std::visit(
      [&](auto member) {
        using T = std::remove_cvref_t<decltype(p.*member)>;
        const T& v = p.*member;
        if constexpr (std::is_same_v<T, bool>) {
          out += v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, float>) {
          io::append_f32(out, v);
        } else if constexpr (std::is_same_v<T, Text>) {
          if (v)
            io::append_json_string(out, *v);
          else
            out += "null";
        } else if constexpr (std::is_same_v<T, objects::RulerUnit>) {
          io::append_json_string(out, ruler_unit_text(v));
        } else if constexpr (std::is_same_v<T, UiMode>) {
          io::append_json_string(out, ui_mode_text(v));
        } else {
          (void)v;
          out += "1";  // prefs_version is always written as 1
        }
      },
      m);
}

// The value goes straight into the record, so a failure midway leaves it partly filled;
// read_preferences then drops it.
bool read_value(io::JsonReader& r, P& p, std::size_t index) {
  return std::visit(
      [&](auto member) -> bool {
        using T = std::remove_cvref_t<decltype(p.*member)>;
        T& v = p.*member;
        if constexpr (std::is_same_v<T, bool>) {
          return r.read_bool(v, "a boolean");
        } else if constexpr (std::is_same_v<T, float>) {
          // A float beyond the 32-bit range reads as the largest finite
          // value of its sign; ui_scale takes it as not finite (its load
          // rule then makes it 1).
          if (!r.read_f32(v, "a number")) return false;
          // Given 1e40, a light intensity becomes the largest float and is later cut to 2, whereas
          // ui_scale gets infinity, which loaded_ui_scale turns into 1 rather than its upper limit
          // 2.
          if (member == &P::ui_scale && r.f32_out_of_range()) v = std::numeric_limits<float>::infinity();
          return true;
        } else if constexpr (std::is_same_v<T, Text>) {
          return io::read_json(r, v);
        } else if constexpr (std::is_same_v<T, objects::RulerUnit>) {
          std::string_view s;
          if (!r.read_string_view(s, "a ruler unit")) return false;
          if (s == "Mm") v = objects::RulerUnit::Mm;
          else if (s == "Inch") v = objects::RulerUnit::Inch;
          else return r.invalid_value(s, "`Mm` or `Inch`");
          return true;
        } else if constexpr (std::is_same_v<T, UiMode>) {
          std::string_view s;
          if (!r.read_string_view(s, "a layout mode")) return false;
          if (s == "auto") v = UiMode::Auto;
          else if (s == "desktop") v = UiMode::Desktop;
          else if (s == "touch") v = UiMode::Touch;
          else return r.invalid_value(s, "`auto`, `desktop` or `touch`");
          return true;
        } else {
          std::uint64_t u = 0;
          if (!r.read_unsigned(u, 0xffffffffu, "a version number")) return false;
          v = static_cast<std::uint32_t>(u);
          return true;
        }
      },
      kKeys[index].member);
}

bool read_object(io::JsonReader& r, P& p) {
  if (!r.begin_object()) return false;
  std::bitset<kPreferenceKeys> seen;
  for (bool first = true;; first = false) {
    std::string_view key;
    bool has = false;
    if (!r.next_key(key, has, first)) return false;
    if (!has) return true;
    // The name is a view, so it is resolved before the reader is asked for anything more.
    const auto index = key_index(key);
    if (!r.colon()) return false;
    // Unknown keys are not marked as seen, so they may repeat.
    if (!index) {
      if (!r.skip_value()) return false;
      continue;
    }
    if (seen.test(*index)) return r.fail("duplicate key");
    seen.set(*index);
    if (!read_value(r, p, *index)) return false;
  }
}

bool read_array(io::JsonReader& r, P& p) {
  if (!r.begin_array()) return false;
  for (std::size_t i = 0;; ++i) {
    bool has = false;
    if (!r.next_element(has, i == 0)) return false;
    // A short array is accepted: the values it lacks keep their defaults, and since the version
    // comes last, such a file counts as version 0.
    if (!has) return true;
    // Has to come before read_value, which indexes the table with i; the rows run from 0 to 49.
    if (i == kPreferenceKeys) return r.fail("more values than keys");
    if (!read_value(r, p, i)) return false;
  }
}

}  // namespace

float default_background(int channel) {
  // HSL (40 degrees, 0.41, 0.93) to RGB.
  constexpr float h = 40.0f / 60.0f, s = 0.41f, l = 0.93f;
  // Here c is 0.0574, x about 0.0383 and m 0.9013, so the result is about 0.959, 0.940, 0.901. Hue
  // 40 lies in the first 60-degree sector, which is why red takes c, green takes x and blue
  // neither; a hue from another sector needs a different order.
  const float c = (1.0f - std::fabs(2.0f * l - 1.0f)) * s;
  const float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
  const float m = l - c / 2.0f;
  const float rgb[3] = {c + m, x + m, m};
  return rgb[std::clamp(channel, 0, 2)];
}

// The texts here and in ui_mode_text must stay the ones read_value accepts, or a file written by
// this code would be refused as a whole.
std::string_view ruler_unit_text(objects::RulerUnit u) { return u == objects::RulerUnit::Inch ? "Inch" : "Mm"; }

std::string_view ui_mode_text(UiMode m) {
  switch (m) {
    case UiMode::Desktop: return "desktop";
    case UiMode::Touch: return "touch";
    case UiMode::Auto: break;
  }
  return "auto";
}

std::string write_preferences(const Preferences& p) {
  std::string out = "{\n";
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    out += "  \"";
    out += kKeys[i].name;
    out += "\": ";
    write_value(out, p, kKeys[i].member);
    out += i + 1 < kKeys.size() ? ",\n" : "\n";
  }
  out += "}";
  return out;
}

std::optional<Preferences> read_preferences(std::string_view bytes) {
  io::JsonReader r(bytes);
  Preferences p;
  p.prefs_version = 0;  // a file without the key predates it
  // The first character picks the form. Any other start leaves ok false, so a bare number or
  // string is refused.
  const int c = r.peek();
  bool ok = false;
  if (c == '{')
    ok = read_object(r, p);
  else if (c == '[')
    ok = read_array(r, p);
  if (!ok || !r.finish()) return std::nullopt;
  return p;
}

void migrate(Preferences& p) {
  // The version test protects a deliberate choice: 0.3 in a version 1 file stays 0.3. The
  // tolerance also takes in close values such as 0.30005.
  if (p.prefs_version == 0 && std::fabs(p.thread_thickness_mm - 0.3f) < 0.0001f) p.thread_thickness_mm = 0.4f;
  // Set in all cases, so a second call changes nothing.
  p.prefs_version = 1;
}

float loaded_ui_scale(float v) {
  // Written as a negated comparison so that NaN, for which v > 0 is false, lands here too. Finite
  // positive values are clamped instead: 3 gives 2 and 0.2 gives 0.5.
  if (!(v > 0.0f) || !std::isfinite(v)) return 1.0f;
  return std::clamp(v, 0.5f, 2.0f);
}

namespace {

// Within [lo, hi]; a value that is not a number takes `fallback`.
void keep_within(float& v, float lo, float hi, float fallback) {
  // NaN is tested first because std::clamp would hand it back unchanged, its comparisons being
  // false. Infinities need no case of their own and end at lo or hi.
  v = std::isnan(v) ? fallback : std::clamp(v, lo, hi);
}

}  // namespace

void apply_load_rules(Preferences& p) {
  // A default record supplies the fallbacks, so they follow the header when a default is changed
  // there.
  const Preferences d;
  constexpr float kTurn = 6.2831855f;
  keep_within(p.thread_thickness_mm, kThreadThicknessMinMm, kThreadThicknessMaxMm, d.thread_thickness_mm);
  keep_within(p.default_hoop_width_mm, kHoopSideMinMm, kHoopSideMaxMm, d.default_hoop_width_mm);
  keep_within(p.default_hoop_height_mm, kHoopSideMinMm, kHoopSideMaxMm, d.default_hoop_height_mm);
  keep_within(p.lighting_intensity, 0.0f, 2.0f, d.lighting_intensity);
  keep_within(p.lighting_position_x, -kLightReachMm, kLightReachMm, d.lighting_position_x);
  keep_within(p.lighting_position_y, -kLightReachMm, kLightReachMm, d.lighting_position_y);
  keep_within(p.lighting_height, 1.0f, kLightReachMm, d.lighting_height);
  keep_within(p.lighting_env_spin_speed, -90.0f, 90.0f, d.lighting_env_spin_speed);
  keep_within(p.lighting_env_diffuse, 0.0f, 2.0f, d.lighting_env_diffuse);
  keep_within(p.lighting_env_specular, 0.0f, 2.0f, d.lighting_env_specular);
  keep_within(p.lighting_env_roughness, 0.0f, 1.0f, d.lighting_env_roughness);
  keep_within(p.lighting_point_orbit_speed, -2.0f, 2.0f, d.lighting_point_orbit_speed);
  keep_within(p.lighting_point_orbit_freq_x, 0.5f, 8.0f, d.lighting_point_orbit_freq_x);
  keep_within(p.lighting_point_orbit_freq_y, 0.5f, 8.0f, d.lighting_point_orbit_freq_y);
  // The phase is cut off, not wrapped: 7 becomes 6.2831855 rather than about 0.717.
  keep_within(p.lighting_point_orbit_phase, 0.0f, kTurn, d.lighting_point_orbit_phase);
  keep_within(p.background_r, 0.0f, 1.0f, d.background_r);
  keep_within(p.background_g, 0.0f, 1.0f, d.background_g);
  keep_within(p.background_b, 0.0f, 1.0f, d.background_b);
  p.grid_spacing_mm = std::clamp(p.grid_spacing_mm, 0.5f, 100.0f);
  p.freehand_smoothing = std::clamp(p.freehand_smoothing, 0.0f, 100.0f);
  p.freehand_deadzone_px = std::clamp(p.freehand_deadzone_px, 0.0f, 20.0f);
  p.ui_scale = loaded_ui_scale(p.ui_scale);
}

}  // namespace preferences
