/*
 * Tests the preferences text in both directions, then the two steps that work on a record once it
 * is read. read_preferences refuses malformed text but keeps odd numbers as they are; migrate
 * updates records from older versions, and apply_load_rules brings values into range. The tests
 * lean on the order of the keys, since a file may also be a plain array of values in that order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "files/preferences/preferences_file.h"

namespace {

using preferences::Preferences;
using preferences::read_preferences;
using preferences::write_preferences;

// The key order is part of the format, because the array form assigns values by position. Floats
// use short decimals that read back to the same float, such as 0.4, and whole ones keep their
// ".0". There is no newline after the closing brace.
const char kDefaultsText[] =
    "{\n"
    "  \"show_needle_crosses\": false,\n"
    "  \"show_jump_stitches\": false,\n"
    "  \"show_path_lines\": false,\n"
    "  \"show_path_outline\": false,\n"
    "  \"show_all_guides\": false,\n"
    "  \"opaque_fills\": true,\n"
    "  \"show_rulers\": true,\n"
    "  \"ruler_unit\": \"Mm\",\n"
    "  \"show_grid\": true,\n"
    "  \"grid_spacing_mm\": 5.0,\n"
    "  \"show_axes\": true,\n"
    "  \"thread_thickness_mm\": 0.4,\n"
    "  \"palette\": null,\n"
    "  \"default_hoop_width_mm\": 180.0,\n"
    "  \"default_hoop_height_mm\": 130.0,\n"
    "  \"lighting_enabled\": true,\n"
    "  \"lighting_intensity\": 0.6,\n"
    "  \"lighting_position_x\": -40.0,\n"
    "  \"lighting_position_y\": -40.0,\n"
    "  \"lighting_height\": 50.0,\n"
    "  \"lighting_env_mode\": false,\n"
    "  \"lighting_env_source\": null,\n"
    "  \"lighting_env_spin\": false,\n"
    "  \"lighting_env_spin_speed\": 15.0,\n"
    "  \"lighting_env_diffuse\": 1.0,\n"
    "  \"lighting_env_specular\": 0.8,\n"
    "  \"lighting_env_roughness\": 0.35,\n"
    "  \"lighting_point_orbit\": false,\n"
    "  \"lighting_point_orbit_speed\": 0.6,\n"
    "  \"lighting_point_orbit_freq_x\": 3.0,\n"
    "  \"lighting_point_orbit_freq_y\": 2.0,\n"
    "  \"lighting_point_orbit_phase\": 1.5707964,\n"
    "  \"lighting_point_orbit_show_path\": false,\n"
    "  \"lighting_light_show_marker\": false,\n"
    "  \"thread_texture_enabled\": true,\n"
    "  \"background_r\": 0.9587,\n"
    "  \"background_g\": 0.9395667,\n"
    "  \"background_b\": 0.9013,\n"
    "  \"tatami_pattern_grid\": false,\n"
    "  \"check_updates_on_launch\": true,\n"
    "  \"freehand_smoothing\": 40.0,\n"
    "  \"freehand_deadzone_px\": 2.0,\n"
    "  \"pen_new_object_per_path\": false,\n"
    "  \"pen_match_last_style\": false,\n"
    "  \"vsync\": false,\n"
    "  \"fingers_pan_with_pencil\": true,\n"
    "  \"defer_slow_restitch\": true,\n"
    "  \"ui_mode\": \"auto\",\n"
    "  \"ui_scale\": 1.0,\n"
    "  \"prefs_version\": 1\n"
    "}";

TEST(PreferencesFile, DefaultsHaveTheirExactText) {
  EXPECT_EQ(write_preferences(Preferences{}), kDefaultsText);
  // The fabric colour is the HSL default, about (0.9587, 0.9396, 0.9013).
  EXPECT_NEAR(preferences::default_background(1), 0.9396f, 1e-4f);
}

// Every field away from its default.
Preferences all_changed() {
  // prefs_version is the one field left alone; the line count in the round-trip test allows for
  // it. A new preference needs a changed value here too.
  Preferences p;
  p.show_needle_crosses = p.show_jump_stitches = p.show_path_lines = p.show_path_outline = true;
  p.show_all_guides = true;
  p.opaque_fills = p.show_rulers = p.show_grid = p.show_axes = false;
  p.ruler_unit = objects::RulerUnit::Inch;
  p.grid_spacing_mm = 2.5f;
  p.thread_thickness_mm = 0.33f;
  // Quotes, a backslash, a newline and a two-byte UTF-8 character. The newline has to be escaped,
  // or the tests that walk the text line by line would lose their place.
  p.palette = "Madeira \"Rayon\" \\ 40\n\xC3\xA9";
  p.default_hoop_width_mm = 100.0f;
  // Very small here and very large in lighting_position_y, so the number format has to carry a
  // wide range of magnitudes without loss.
  p.default_hoop_height_mm = 1e-7f;
  p.lighting_enabled = false;
  p.lighting_intensity = 0.1f;
  p.lighting_position_x = 12.25f;
  p.lighting_position_y = -3e20f;
  p.lighting_height = 7.0f;
  p.lighting_env_mode = p.lighting_env_spin = p.lighting_point_orbit = true;
  p.lighting_env_source = "/home/u/hdri/studio_2k.hdr";
  p.lighting_env_spin_speed = 30.5f;
  p.lighting_env_diffuse = 0.5f;
  p.lighting_env_specular = 0.25f;
  p.lighting_env_roughness = 0.9f;
  p.lighting_point_orbit_speed = 1.2f;
  p.lighting_point_orbit_freq_x = 5.0f;
  p.lighting_point_orbit_freq_y = 7.0f;
  p.lighting_point_orbit_phase = 0.1f;
  p.lighting_point_orbit_show_path = p.lighting_light_show_marker = true;
  p.thread_texture_enabled = false;
  p.background_r = 0.1f;
  p.background_g = 0.2f;
  p.background_b = 0.3f;
  p.tatami_pattern_grid = true;
  p.check_updates_on_launch = false;
  p.freehand_smoothing = 75.0f;
  p.freehand_deadzone_px = 9.5f;
  p.pen_new_object_per_path = p.pen_match_last_style = p.vsync = true;
  p.fingers_pan_with_pencil = p.defer_slow_restitch = false;
  p.ui_mode = preferences::UiMode::Touch;
  p.ui_scale = 1.3f;
  return p;
}

TEST(PreferencesFile, EveryChangedFieldSurvivesARoundTrip) {
  const Preferences p = all_changed();
  const auto back = read_preferences(write_preferences(p));
  ASSERT_TRUE(back.has_value());
  // Compares floats exactly, so the written digits must lead back to the identical value, even for
  // 0.1, which binary cannot hold exactly.
  EXPECT_EQ(*back, p);
  // Each field differs from the default, so a field the writer or reader
  // dropped would have failed the comparison above.
  const std::string defaults = write_preferences(Preferences{});
  const std::string changed = write_preferences(p);
  std::size_t differing_lines = 0;
  // Each text has its own cursor, as a changed value makes its line longer or shorter. Both
  // cursors move on by one line in each round, which works because the two texts have the same
  // keys in the same order.
  for (std::size_t a = 0, b = 0; a < defaults.size() && b < changed.size();) {
    const std::size_t ea = defaults.find('\n', a), eb = changed.find('\n', b);
    if (defaults.substr(a, ea - a) != changed.substr(b, eb - b)) ++differing_lines;
    // The closing brace has no newline after it, so the search ends here. The substr calls above
    // cope with that, as an oversized count is cut at the end of the string.
    if (ea == std::string::npos || eb == std::string::npos) break;
    a = ea + 1;
    b = eb + 1;
  }
  // Of the 50 keys, 49 must differ. If a field in all_changed were set to its default by mistake,
  // the count would drop and the test would fail.
  EXPECT_EQ(differing_lines, preferences::kPreferenceKeys - 1);  // all but prefs_version
}

// The expected record of a case: the defaults as a file without the key
// reads them, changed by the case.
Preferences missing_defaults() {
  Preferences p;
  // A new record has version 1, but a file without the key reads as version 0. That difference
  // lets migrate recognise older files.
  p.prefs_version = 0;
  return p;
}

TEST(PreferencesFile, ReadingRules) {
  // For valid text, expect edits the record that missing_defaults gives; for invalid text it is
  // null and must not be called.
  struct Case {
    const char* name;
    std::string text;
    bool valid;
    void (*expect)(Preferences&);
  };
  // The older texture key fills the same field as the new one, so both together count as a repeat.
  // Version 4294967295 is the largest unsigned 32-bit number and the next one is refused. An array
  // may be shorter than the key list but not longer.
  const Case cases[] = {
      {"empty object: every key missing", "{}", true, [](Preferences&) {}},
      {"whitespace around", " \t\r\n{ }\n\n ", true, [](Preferences&) {}},
      {"unknown keys are skipped", R"({"future": {"a": [1, 2, null]}, "vsync": true})", true,
       [](Preferences& p) { p.vsync = true; }},
      {"keys in any order", R"({"ui_scale": 1.5, "show_grid": false})", true,
       [](Preferences& p) {
         p.ui_scale = 1.5f;
         p.show_grid = false;
       }},
      {"older texture key", R"({"thread_noise_enabled": false})", true,
       [](Preferences& p) { p.thread_texture_enabled = false; }},
      {"whole numbers are numbers", R"({"grid_spacing_mm": 7})", true,
       [](Preferences& p) { p.grid_spacing_mm = 7.0f; }},
      {"text keys take null", R"({"palette": null, "lighting_env_source": "a"})", true,
       [](Preferences& p) { p.lighting_env_source = std::string(1, 'a'); }},
      {"escaped backslashes", R"({"palette": "C:\\pal"})", true, [](Preferences& p) { p.palette = "C:\\pal"; }},
      {"largest version", R"({"prefs_version": 4294967295})", true,
       [](Preferences& p) { p.prefs_version = 4294967295u; }},
      {"too large a float saturates", R"({"lighting_height": 1e39, "lighting_intensity": -1e39})", true,
       [](Preferences& p) {
         // 1e39 is beyond the largest float, about 3.4e38, so it becomes the largest finite float
         // and not infinity. Bringing it into a useful range is left to apply_load_rules.
         p.lighting_height = std::numeric_limits<float>::max();
         p.lighting_intensity = -std::numeric_limits<float>::max();
       }},
      {"short array fills the rest", "[true, false, true]", true,
       [](Preferences& p) {
         // Values go to the keys in written order: the first and third are show_needle_crosses and
         // show_path_lines. The second is false, which is the default anyway.
         p.show_needle_crosses = true;
         p.show_path_lines = true;
       }},
      {"empty array", "[]", true, [](Preferences&) {}},
      {"repeated key", R"({"vsync": true, "vsync": true})", false, nullptr},
      {"both texture keys", R"({"thread_texture_enabled": true, "thread_noise_enabled": true})", false, nullptr},
      {"boolean as a number", R"({"vsync": 1})", false, nullptr},
      {"layout mode with a capital", R"({"ui_mode": "Touch"})", false, nullptr},
      {"unknown ruler unit", R"({"ruler_unit": "cm"})", false, nullptr},
      {"version with a fraction", R"({"prefs_version": 1.5})", false, nullptr},
      {"version with an exponent", R"({"prefs_version": 1e0})", false, nullptr},
      {"negative version", R"({"prefs_version": -1})", false, nullptr},
      {"version too large", R"({"prefs_version": 4294967296})", false, nullptr},
      {"null for a number", R"({"ui_scale": null})", false, nullptr},
      {"string for a number", R"({"ui_scale": "1"})", false, nullptr},
      {"number for text", R"({"palette": 3})", false, nullptr},
      {"byte-order mark", "\xEF\xBB\xBF{}", false, nullptr},
      {"empty file", "", false, nullptr},
      {"only whitespace", "  \n", false, nullptr},
      {"text after the end", "{} x", false, nullptr},
      {"second value after the end", "{}{}", false, nullptr},
      {"top-level string", "\"prefs\"", false, nullptr},
      {"top-level number", "1", false, nullptr},
      {"unterminated object", R"({"vsync": true)", false, nullptr},
      {"bad UTF-8 in a string", "{\"palette\": \"\xFF\"}", false, nullptr},
      {"fifty-one array values", [] {
         // Builds an array with one value more than there are keys. Each value is a valid boolean.
         std::string s = "[";
         for (int i = 0; i < 51; ++i) s += i ? ",true" : "true";
         s += ']';
         return s;
       }(),
       false, nullptr},
      {"deep nesting in an unknown key", std::string("{\"x\": ").append(200, '[').append(200, ']').append("}"), false,
       nullptr},
  };
  for (const Case& c : cases) {
    const auto got = read_preferences(c.text);
    ASSERT_EQ(got.has_value(), c.valid) << c.name;
    // Must come before the call below, since the refused cases have no expect function.
    if (!c.valid) continue;
    Preferences want = missing_defaults();
    c.expect(want);
    // Compares the whole record, so a value that landed in the wrong field fails as well.
    EXPECT_EQ(*got, want) << c.name;
  }
}

TEST(PreferencesFile, ArrayOfFiftyValuesInKeyOrder) {
  // Uses the changed record because a shift by one position would be hard to see among defaults,
  // many of which are equal.
  const Preferences p = all_changed();
  // The object text with its keys stripped reads as the same record.
  const std::string text = write_preferences(p);
  std::string array = "[";
  // Skips the line with the opening brace. Every key line starts with two spaces, so a brace in
  // the first column marks the end.
  std::size_t line = text.find('\n') + 1;
  while (text[line] != '}') {
    const std::size_t end = text.find('\n', line);
    // The 3 steps over the quote, colon and space after the key. The count is measured from the
    // start of the line, not from the value, so the piece can run into the next line and is cut at
    // the newline below.
    std::string value = text.substr(text.find("\": ", line) + 3, end - line);
    value = value.substr(0, value.find('\n'));
    // Every line but the last ends with a comma, which the array loop adds back by itself.
    if (value.back() == ',') value.pop_back();
    array += (array.size() > 1 ? "," : "") + value;
    line = end + 1;
  }
  array += "]";
  const auto back = read_preferences(array);
  ASSERT_TRUE(back.has_value()) << array;
  EXPECT_EQ(*back, p);
}

TEST(PreferencesFile, MigrationOfTheOldThreadThickness) {
  struct Case {
    const char* text;
    float thickness;
  };
  // A file without a version and with a thickness of 0.3 moves to 0.4. The match has a small
  // tolerance, as 0.30005 moves too, while 0.35 is kept as a chosen value. With version 1 in the
  // file, 0.3 stays.
  const Case cases[] = {
      {R"({"thread_thickness_mm": 0.3})", 0.4f},
      {R"({"thread_thickness_mm": 0.30005})", 0.4f},
      {R"({"thread_thickness_mm": 0.35})", 0.35f},
      {R"({"thread_thickness_mm": 0.3, "prefs_version": 1})", 0.3f},
  };
  for (const Case& c : cases) {
    auto p = read_preferences(c.text);
    ASSERT_TRUE(p.has_value()) << c.text;
    preferences::migrate(*p);
    EXPECT_FLOAT_EQ(p->thread_thickness_mm, c.thickness) << c.text;
    // The version is 1 afterwards in every case, so a second migration would leave a thickness of
    // 0.3 alone.
    EXPECT_EQ(p->prefs_version, 1u);
  }
}

TEST(PreferencesFile, LoadRules) {
  // The pointer to member lets one loop check a different field for each case.
  struct Case {
    const char* text;
    float Preferences::*field;
    float loaded;
  };
  const float inf = std::numeric_limits<float>::infinity();
  (void)inf;
  // ui_scale has two rules. A small or large positive value goes to the nearest limit, so 0.1
  // gives 0.5 and 3 gives 2, but zero, a negative number or the saturated 1e39 falls back to 1.
  // The other fields are simply limited: a spin speed of -1000 becomes -90.
  const Case cases[] = {
      {R"({"ui_scale": 3})", &Preferences::ui_scale, 2.0f},
      {R"({"ui_scale": 0.1})", &Preferences::ui_scale, 0.5f},
      {R"({"ui_scale": 0})", &Preferences::ui_scale, 1.0f},
      {R"({"ui_scale": -2})", &Preferences::ui_scale, 1.0f},
      {R"({"ui_scale": 1e39})", &Preferences::ui_scale, 1.0f},
      {R"({"ui_scale": 0.75})", &Preferences::ui_scale, 0.75f},
      {R"({"grid_spacing_mm": 0})", &Preferences::grid_spacing_mm, 0.5f},
      {R"({"grid_spacing_mm": 500})", &Preferences::grid_spacing_mm, 100.0f},
      {R"({"freehand_smoothing": -5})", &Preferences::freehand_smoothing, 0.0f},
      {R"({"freehand_smoothing": 250})", &Preferences::freehand_smoothing, 100.0f},
      {R"({"freehand_deadzone_px": 50})", &Preferences::freehand_deadzone_px, 20.0f},
      // Every value is kept within the range its dialog offers.
      {R"({"default_hoop_width_mm": 5000})", &Preferences::default_hoop_width_mm, 2000.0f},
      {R"({"default_hoop_width_mm": -50})", &Preferences::default_hoop_width_mm, 10.0f},
      {R"({"default_hoop_height_mm": 0})", &Preferences::default_hoop_height_mm, 10.0f},
      {R"({"default_hoop_height_mm": 130})", &Preferences::default_hoop_height_mm, 130.0f},
      {R"({"thread_thickness_mm": 1e38})", &Preferences::thread_thickness_mm, 0.6f},
      {R"({"thread_thickness_mm": -1})", &Preferences::thread_thickness_mm, 0.1f},
      {R"({"thread_thickness_mm": 0.25})", &Preferences::thread_thickness_mm, 0.25f},
      {R"({"lighting_intensity": 40})", &Preferences::lighting_intensity, 2.0f},
      {R"({"lighting_position_x": -1e38})", &Preferences::lighting_position_x, -10000.0f},
      {R"({"lighting_position_y": 1e39})", &Preferences::lighting_position_y, 10000.0f},
      {R"({"lighting_height": 0})", &Preferences::lighting_height, 1.0f},
      {R"({"lighting_env_spin_speed": -1000})", &Preferences::lighting_env_spin_speed, -90.0f},
      {R"({"lighting_env_roughness": 7})", &Preferences::lighting_env_roughness, 1.0f},
      {R"({"lighting_point_orbit_freq_x": 0})", &Preferences::lighting_point_orbit_freq_x, 0.5f},
      {R"({"lighting_point_orbit_phase": -1e38})", &Preferences::lighting_point_orbit_phase, 0.0f},
      {R"({"background_r": 55})", &Preferences::background_r, 1.0f},
      {R"({"background_b": -0.5})", &Preferences::background_b, 0.0f},
  };
  for (const Case& c : cases) {
    auto p = read_preferences(c.text);
    ASSERT_TRUE(p.has_value()) << c.text;
    // Must follow the read, which does not limit anything itself: lighting_height can arrive here
    // as the largest float.
    preferences::apply_load_rules(*p);
    // Exact comparison is fine here, because a limited value is the limit itself and the others
    // come through unchanged.
    EXPECT_EQ((*p).*(c.field), c.loaded) << c.text;
  }
}

TEST(PreferencesFile, NonFiniteNumbersAreWrittenAsZero) {
  Preferences p;
  // JSON has no way to write infinity, and a file containing it could not be read back. The 0
  // written in its place is only the stored value; apply_load_rules would raise this field to 1.
  p.lighting_height = std::numeric_limits<float>::infinity();
  const auto back = read_preferences(write_preferences(p));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->lighting_height, 0.0f);
}

}  // namespace
