// The lighting presets of the starter library load with the editor's own
// loader, are listed under readable names, and light differently.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/hdri/hdri.h"
#include "app/shell/thread_preview/thread_preview.h"
#include "engine/render_color.h"
#include "model/objects/resources.h"

namespace {

namespace fs = std::filesystem;

TEST(StarterPresets, EveryPresetLoadsAndEachLightsDifferently) {
  const fs::path dir = fs::path(TOLVANE_SOURCE_DIR) / "resources" / "assets" / "hdri";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".hdr") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  const auto presets = hdri::presets_from_paths(files);
  std::vector<std::string> names;
  for (const auto& p : presets) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Overcast Sky", "Soft Studio", "Warm Lamp"}));

  std::vector<hdri::EnvironmentMap> maps;
  for (const auto& p : presets) {
    auto map = hdri::load_environment_file(p.path);
    ASSERT_TRUE(map) << p.path << ": " << map.error().message;
    // Light arrives from the front: the irradiance toward the viewer is
    // positive and finite.
    const hdri::Rgb3 front = hdri::sh_irradiance(*map, {0.0f, 0.0f, 1.0f});
    for (float v : {front[0], front[1], front[2]}) EXPECT_TRUE(std::isfinite(v) && v > 0.0f) << p.name;
    maps.push_back(std::move(*map));
  }
  // No two presets give the same light from above-left and above-right.
  for (std::size_t i = 0; i < maps.size(); ++i)
    for (std::size_t j = i + 1; j < maps.size(); ++j) {
      bool differ = false;
      for (const auto n : {std::array<float, 3>{-0.6f, 0.6f, 0.5f}, std::array<float, 3>{0.6f, 0.6f, 0.5f}}) {
        const hdri::Rgb3 a = hdri::sh_irradiance(maps[i], n), b = hdri::sh_irradiance(maps[j], n);
        for (int k = 0; k < 3; ++k) differ |= std::fabs(a[k] * maps[i].normalizer - b[k] * maps[j].normalizer) > 0.05f;
      }
      EXPECT_TRUE(differ) << names[i] << " and " << names[j];
    }
}

using ThreadRgb = std::array<double, 3>;

// The mean screen colour (sRGB, 0-255) of a thread of this colour sewn in
// 36 directions round the compass, each stitch's middle taken across its
// five lanes as the mesh spreads them (the edge lanes half as wide).
ThreadRgb mean_thread_colour(std::array<int, 3> colour, const objects::LightingSettings& lighting,
                       const hdri::EnvironmentLighting& env) {
  const engine::Color c = engine::Color::srgba(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1.0f);
  const double lane_share[5] = {0.125, 0.25, 0.25, 0.25, 0.125};
  ThreadRgb sum{};
  constexpr int kDirections = 36;
  for (int k = 0; k < kDirections; ++k) {
    const float a = 3.14159265f * float(k) / kDirections;
    const auto shading = thread_preview::shade_stitch(0.0f, 0.0f, 20.0f * std::cos(a), 20.0f * std::sin(a), c, c,
                                                      lighting, env);
    if (!shading) continue;
    for (int lane = 0; lane < 5; ++lane) {
      const std::uint32_t packed = thread_preview::gui_color(shading->sets[1].lanes[lane]);
      for (int ch = 0; ch < 3; ++ch) sum[ch] += lane_share[lane] * double((packed >> (8 * ch)) & 0xFF) / kDirections;
    }
  }
  return sum;
}

struct ThreadHsl {
  double hue, saturation, lightness;  // degrees, 0-1, 0-100
};
ThreadHsl thread_hsl(const ThreadRgb& c) {
  const double r = c[0] / 255, g = c[1] / 255, b = c[2] / 255;
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b}), l = (hi + lo) / 2, d = hi - lo;
  if (d <= 0) return {0, 0, l * 100};
  const double s = l <= 0.5 ? d / (hi + lo) : d / (2 - hi - lo);
  double h = hi == r ? std::fmod((g - b) / d, 6.0) : hi == g ? (b - r) / d + 2 : (r - g) / d + 4;
  h *= 60;
  if (h < 0) h += 360;
  return {h, s, l * 100};
}

// Under each preset a thread keeps its colour against flat lighting: a red
// and an orange keep their hue within 10 degrees, their lightness within 15
// points and 80 % of their saturation; whites turn warmer from "Overcast
// Sky" through "Soft Studio" to "Warm Lamp" (R - B at least 20 apart at the
// ends), and no two presets show a red alike.
TEST(StarterPresets, ThreadsKeepTheirColourUnderEveryPreset) {
  const fs::path dir = fs::path(TOLVANE_SOURCE_DIR) / "resources" / "assets" / "hdri";
  const std::array<int, 3> red{237, 23, 31}, orange{209, 92, 0}, white{240, 240, 240};
  objects::LightingSettings flat;
  flat.lighting_enabled = false;
  const hdri::EnvironmentLighting no_map;
  const ThreadRgb flat_red = mean_thread_colour(red, flat, no_map), flat_orange = mean_thread_colour(orange, flat, no_map);
  std::vector<ThreadRgb> reds;
  std::vector<double> warmth;
  for (const char* file : {"overcast_sky.hdr", "soft_studio.hdr", "warm_lamp.hdr"}) {
    SCOPED_TRACE(file);
    auto map = hdri::load_environment_file(dir / file);
    ASSERT_TRUE(map) << map.error().message;
    hdri::EnvironmentLighting env;
    env.map = std::move(*map);
    objects::LightingSettings lit;
    lit.lighting_enabled = true;
    lit.lighting_env_mode = true;
    for (const auto& [colour, against] : {std::pair{red, flat_red}, std::pair{orange, flat_orange}}) {
      const ThreadRgb seen = mean_thread_colour(colour, lit, env);
      const ThreadHsl a = thread_hsl(against), b = thread_hsl(seen);
      const double hue = std::min(std::fabs(a.hue - b.hue), 360 - std::fabs(a.hue - b.hue));
      SCOPED_TRACE(::testing::Message() << "thread (" << colour[0] << ", " << colour[1] << ", " << colour[2]
                                        << ") shows (" << seen[0] << ", " << seen[1] << ", " << seen[2]
                                        << "), flat (" << against[0] << ", " << against[1] << ", " << against[2]
                                        << ")");
      EXPECT_LE(hue, 10.0);
      EXPECT_LE(std::fabs(a.lightness - b.lightness), 15.0);
      EXPECT_GE(b.saturation, 0.8 * a.saturation);
    }
    reds.push_back(mean_thread_colour(red, lit, env));
    const ThreadRgb w = mean_thread_colour(white, lit, env);
    warmth.push_back(w[0] - w[2]);
  }
  ASSERT_EQ(warmth.size(), 3u);
  EXPECT_GE(warmth[2] - warmth[0], 20.0) << "Warm Lamp against Overcast Sky";
  EXPECT_GE(warmth[1], warmth[0]) << "Soft Studio against Overcast Sky";
  EXPECT_LE(warmth[1], warmth[2]) << "Soft Studio against Warm Lamp";
  for (std::size_t i = 0; i < reds.size(); ++i)
    for (std::size_t j = i + 1; j < reds.size(); ++j) {
      double most = 0;
      for (int ch = 0; ch < 3; ++ch) most = std::max(most, std::fabs(reds[i][ch] - reds[j][ch]));
      EXPECT_GE(most, 10.0) << "presets " << i << " and " << j << " show red alike";
    }
}

}  // namespace
