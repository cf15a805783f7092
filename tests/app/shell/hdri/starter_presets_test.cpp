// The lighting presets of the starter library load with the editor's own
// loader, are listed under readable names, and light differently.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/hdri/hdri.h"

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

}  // namespace
