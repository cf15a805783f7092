// Environment lighting: the spherical-harmonics irradiance against a uniform
// environment, the map look-up and blur at their edges, the preset names and
// listing, the loader's one attempt per selection and the spin.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/hdri/hdri.h"
#include "engine/app.h"
#include "app/shell/resource/resource.h"
#include "engine/platform_hdr.h"
#include "engine/tasks.h"
#include "model/objects/resources.h"

namespace {

namespace fs = std::filesystem;
using hdri::Rgb3;

engine::HdrImage uniform_image(std::uint32_t w, std::uint32_t h, float value) {
  engine::HdrImage img;
  img.width = w;
  img.height = h;
  img.rgb.assign(std::size_t(w) * h * 3, value);
  return img;
}

// A flat (uncompressed) Radiance file of one colour; 128,128,128,129 is 1.0.
std::string hdr_file(int w, int h, std::array<unsigned char, 4> rgbe) {
  std::string s = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(h) + " +X " + std::to_string(w) + "\n";
  for (int i = 0; i < w * h; ++i) s.append(reinterpret_cast<const char*>(rgbe.data()), 4);
  return s;
}

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/hdri_test_XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path write(const std::string& name, const std::string& bytes) const {
    fs::create_directories((path / name).parent_path());
    std::ofstream(path / name, std::ios::binary) << bytes;
    return path / name;
  }
};

TEST(ShIrradiance, UniformEnvironmentOfRadianceOneGivesOneForEveryNormal) {
  const auto map = hdri::build_environment_map(uniform_image(256, 128, 1.0f));
  EXPECT_NEAR(map.normalizer, 1.0f, 0.01f);
  const std::array<float, 3> normals[] = {{0, 0, 1},  {0, 0, -1}, {1, 0, 0},    {0, 1, 0},
                                          {0, -1, 0}, {1, 1, 1},  {-2, 0.5f, 3}, {0.3f, -0.7f, 0.1f}};
  for (const auto& n : normals) {
    const Rgb3 e = hdri::sh_irradiance(map, n);
    for (float c : e) EXPECT_NEAR(c, 1.0f, 0.01f) << n[0] << "," << n[1] << "," << n[2];
  }
}

TEST(ShIrradiance, BrightSkyLightsUpwardNormalsMoreThanDownward) {
  // Upper half (rows toward +y) radiance 1, lower half 0.
  auto img = uniform_image(64, 32, 0.0f);
  for (std::size_t i = 0; i < img.rgb.size() / 2; ++i) img.rgb[i] = 1.0f;
  const auto map = hdri::build_environment_map(img);
  const float up = hdri::sh_irradiance(map, {0, 1, 0})[0];
  const float side = hdri::sh_irradiance(map, {1, 0, 0})[0];
  const float down = hdri::sh_irradiance(map, {0, -1, 0})[0];
  EXPECT_GT(up, side);
  EXPECT_GT(side, down);
  EXPECT_NEAR(side, 1.0f, 0.02f);  // +z is a side direction too: normalised to 1
}

TEST(ShIrradiance, DegenerateNormalReadsAsViewerAndZeroCoefficientsGiveBlack) {
  auto img = uniform_image(8, 4, 0.0f);
  img.rgb[0] = 5.0f;
  const auto map = hdri::build_environment_map(img);
  const auto nan = std::nanf("");
  EXPECT_EQ(hdri::sh_irradiance(map, {0, 0, 0}), hdri::sh_irradiance(map, {0, 0, 1}));
  EXPECT_EQ(hdri::sh_irradiance(map, {nan, 0, 0}), hdri::sh_irradiance(map, {0, 0, 1}));
  hdri::EnvironmentMap zero;
  EXPECT_EQ(hdri::sh_irradiance(zero, {0.2f, 0.3f, 0.9f}), (Rgb3{0, 0, 0}));
}

TEST(BuildEnvironmentMap, SmallImagesRepeatAndLargeOnesAverage) {
  const auto one = hdri::build_environment_map(uniform_image(1, 1, 0.25f));
  ASSERT_EQ(one.texels.size(), hdri::kMapTexels);
  for (const auto& t : one.texels) EXPECT_EQ(t, (Rgb3{0.25f, 0.25f, 0.25f}));
  // 256 x 64: each texel averages two columns, here 0 and 1 alternating.
  auto img = uniform_image(256, 64, 0.0f);
  for (std::size_t p = 0; p < 256 * 64; ++p)
    if (p % 2) img.rgb[p * 3] = 1.0f;
  const auto avg = hdri::build_environment_map(img);
  EXPECT_FLOAT_EQ(avg.texels[5 * 128 + 7][0], 0.5f);
  EXPECT_EQ(avg.blurred, hdri::blur_environment(avg.texels, 6));
}

// A grid with one marked texel per row (x) or a gradient by row (y).
std::vector<Rgb3> grid(auto value) {
  std::vector<Rgb3> g(hdri::kMapTexels);
  for (std::size_t r = 0; r < 64; ++r)
    for (std::size_t c = 0; c < 128; ++c) {
      const float v = value(r, c);
      g[r * 128 + c] = {v, v, v};
    }
  return g;
}

TEST(SampleEnvironment, WrapsLongitudeAndClampsLatitude) {
  const auto cols = grid([](std::size_t, std::size_t c) { return float(c); });
  const auto rows = grid([](std::size_t r, std::size_t) { return float(r); });
  struct Case {
    const std::vector<Rgb3>* g;
    float u, v, want;
  };
  const Case cases[] = {
      {&cols, 1.0f, 0.5f, 63.5f},               // columns 127 and 0 averaged
      {&cols, 0.0f, 0.5f, 63.5f},
      {&cols, -0.25f, 0.5f, 95.5f},             // negative u wraps
      {&cols, (10.5f) / 128.0f, 0.5f, 10.0f},   // a texel centre
      {&rows, 0.3f, 0.0f, 0.5f},                // v = 0 blends rows 0 and 1 half and half
      {&rows, 0.3f, 1.0f, 63.0f},               // v = 1: row 63 only
      {&rows, 0.3f, -4.0f, 0.5f},               // clamped like 0
      {&rows, 0.3f, (20.5f) / 64.0f, 20.0f},
  };
  for (const auto& c : cases) EXPECT_NEAR(hdri::sample_environment(*c.g, c.u, c.v)[0], c.want, 1e-3f) << c.u << "," << c.v;
}

TEST(SampleEnvironment, ShortGridIsABrokenInvariant) {
  std::vector<Rgb3> tiny(10);
  EXPECT_DEATH((void)hdri::sample_environment(tiny, 0.5f, 0.5f), "grid");
}

TEST(BlurEnvironment, RowsWrapColumnsClampAndRadiusZeroCopies) {
  const auto spot = grid([](std::size_t r, std::size_t c) { return r == 10 && c == 0 ? 9.0f : 0.0f; });
  EXPECT_EQ(hdri::blur_environment(spot, 0), spot);
  const auto b = hdri::blur_environment(spot, 1);
  EXPECT_FLOAT_EQ(b[10 * 128 + 127][0], 1.0f);  // reached across the wrap
  EXPECT_FLOAT_EQ(b[11 * 128 + 1][0], 1.0f);
  EXPECT_FLOAT_EQ(b[12 * 128 + 0][0], 0.0f);
  // A lit top row: the clamped row counts twice at the pole.
  const auto top = grid([](std::size_t r, std::size_t) { return r == 0 ? 3.0f : 0.0f; });
  const auto t = hdri::blur_environment(top, 1);
  EXPECT_FLOAT_EQ(t[0][0], 2.0f);
  EXPECT_FLOAT_EQ(t[128][0], 1.0f);
}

TEST(Roughness, RadiusTable) {
  const std::pair<float, unsigned> cases[] = {{0.0f, 0}, {0.5f, 8}, {0.35f, 6}, {1.0f, 16}, {1.5f, 16}, {-1.0f, 0}};
  for (auto [r, want] : cases) EXPECT_EQ(hdri::roughness_radius(r), want) << r;
}

TEST(PresetDisplayName, Examples) {
  const std::pair<const char*, const char*> cases[] = {
      {"/x/garden_evening_03_1k.hdr", "Garden Evening 03"},
      {"loft-06_4k.hdr", "Loft 06"},
      {"city_dusk_2K.hdr", "City Dusk 2K"},
      {"my__room.hdr", "My Room"},
      {"_sky.hdr", " Sky"},
      {"_1k.hdr", "_1k"},
      {"studio.tar.hdr", "Studio.tar"},
      {"/x/", "HDRI"},
      {"\xC3\xA9t\xC3\xA9.hdr", "\xC3\x89t\xC3\xA9"},
      {"bad\xFF.hdr", "HDRI"},
      {"/a/studio_small_2k.hdr", "Studio Small"},
      {"/a/sunset-park_4K.hdr", "Sunset Park 4K"},  // only a lower-case k is a size suffix
      {"/a/room_2.hdr", "Room 2"},
      {"/a/k_2k.hdr", "K"},
      {"/a/plain", "Plain"},
  };
  for (auto [path, want] : cases) EXPECT_EQ(hdri::preset_display_name(path), want) << path;
}

TEST(DiscoverPresets, SortedByNameUserFilesOverrideAndOnlyLowerCaseHdr) {
  TempDir res, user;
  res.write("b.hdr", "");
  res.write("c.hdr", "");
  res.write("studio_1k.hdr", "");
  res.write("loud.HDR", "");
  user.write("A.hdr", "");
  user.write("Studio_1K.hdr", "");
  const auto presets =
      hdri::presets_from_paths(resource::list_files_with_extension({res.path, user.path / "", "/nonexistent"}, "hdr"));
  std::vector<std::string> names;
  for (const auto& p : presets) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "Studio 1K"}));
  EXPECT_EQ(presets.back().path.filename(), "Studio_1K.hdr");
}

TEST(SelectOrAddPreset, SelectsAnEqualPathOrAppends) {
  hdri::EnvironmentLighting env;
  env.presets = {{"A", "/p/a.hdr"}, {"B", "/p/b.hdr"}};
  env.select_or_add_preset("/p//b.hdr");  // paths compare component by component
  EXPECT_EQ(env.selected, 1u);
  EXPECT_EQ(env.find("/p/a.hdr"), 0u);
  EXPECT_FALSE(env.find("/p/c.hdr"));
  env.select_or_add_preset("/q/night_sky_2k.hdr");
  EXPECT_EQ(env.selected, 2u);
  EXPECT_EQ(env.presets[2].name, "Night Sky");
}

objects::LightingSettings env_mode() {
  objects::LightingSettings l;
  l.lighting_enabled = true;
  l.lighting_env_mode = true;
  return l;
}

TEST(LoadRequested, LoadsOnceAndBlursForTheRoughness) {
  TempDir dir;
  const auto file = dir.write("one.hdr", hdr_file(4, 2, {128, 128, 128, 129}));
  hdri::EnvironmentLighting env;
  env.presets = {{"One", file}};
  auto l = env_mode();
  EXPECT_FALSE(hdri::load_requested(env, objects::LightingSettings{}));  // point light: nothing
  ASSERT_TRUE(hdri::load_requested(env, l));
  ASSERT_TRUE(env.map) << env.error.value_or("");
  EXPECT_FLOAT_EQ(env.map->texels[77][1], 1.0f);
  EXPECT_EQ(env.loaded, 0u);
  EXPECT_FALSE(env.applied_roughness);
  EXPECT_FALSE(hdri::load_requested(env, l));  // same selection: no second attempt
  EXPECT_TRUE(hdri::apply_roughness(env, l));
  EXPECT_EQ(env.applied_roughness, l.lighting_env_roughness);
  EXPECT_FALSE(hdri::apply_roughness(env, l));
  // Environment mode off and on again: the same preset is not reloaded.
  l.lighting_env_mode = false;
  EXPECT_FALSE(hdri::load_requested(env, l));
  l.lighting_env_mode = true;
  EXPECT_FALSE(hdri::load_requested(env, l));
}

TEST(LoadRequested, FailuresAreStoredAndNotRetried) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file
    const char* message;
  };
  const Case cases[] = {
      {"missing.hdr", "", "No such file"},
      {"picture.hdr", "\x89PNG\r\n\x1a\n0000", "not a Radiance HDR image"},
      {"xyz.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 4 +X 4\n", "HDR"},
  };
  for (const auto& c : cases) {
    const fs::path path = c.bytes.empty() ? dir.path / c.name : dir.write(c.name, c.bytes);
    hdri::EnvironmentLighting env;
    env.presets = {{"Old", path}};
    env.map = hdri::build_environment_map(uniform_image(1, 1, 1.0f));
    ASSERT_TRUE(hdri::load_requested(env, env_mode()));
    EXPECT_FALSE(env.map) << c.name;
    ASSERT_TRUE(env.error) << c.name;
    EXPECT_NE(env.error->find(c.message), std::string::npos) << *env.error;
    EXPECT_EQ(env.loaded, env.selected);
    EXPECT_FALSE(hdri::load_requested(env, env_mode()));
  }
  // A folder is not a regular file.
  hdri::EnvironmentLighting env;
  env.presets = {{"Dir", dir.path}};
  (void)hdri::load_requested(env, env_mode());
  EXPECT_NE(env.error.value_or("").find("not a regular file"), std::string::npos);
}

TEST(LoadRequested, NoPresetsMeansNoAttempt) {
  hdri::EnvironmentLighting env;
  EXPECT_FALSE(hdri::load_requested(env, env_mode()));
  EXPECT_FALSE(env.loaded);
}

TEST(EnvRotation, AdvancesWrapsAndOnlySpinsInEnvironmentMode) {
  auto l = env_mode();
  l.lighting_env_spin = true;
  l.lighting_env_spin_speed = 90.0f;
  ASSERT_TRUE(hdri::advance_env_rotation(l, 1.0f / 60.0f));
  EXPECT_NEAR(l.lighting_env_rotation, 0.0262f, 1e-4f);
  l.lighting_env_rotation = 6.28f;
  hdri::advance_env_rotation(l, 1.0f / 60.0f);
  EXPECT_NEAR(l.lighting_env_rotation, 0.0229f, 1e-3f);
  l.lighting_env_spin_speed = -90.0f;
  l.lighting_env_rotation = 0.0f;
  hdri::advance_env_rotation(l, 1.0f / 60.0f);
  EXPECT_NEAR(l.lighting_env_rotation, 6.2832f - 0.0262f, 1e-3f);
  l.lighting_env_spin = false;
  EXPECT_FALSE(hdri::advance_env_rotation(l, 1.0f));
}

}  // namespace

namespace {

// The plugin in an app: presets listed from the per-user folder at start-up,
// the selected one loaded once the environment mode is on, a redraw asked
// for, and the roughness applied in the same frame.
TEST(HdriPlugin, DiscoversLoadsAndAppliesTheRoughnessInOneFrame) {
  TempDir appdata;
  const char* old = std::getenv("APPDATA");
  const std::string saved = old ? old : "";
  setenv("APPDATA", appdata.path.c_str(), 1);
  appdata.write("tolvane/hdri/zeta_2k.hdr", hdr_file(2, 2, {128, 128, 128, 129}));
  appdata.write("tolvane/hdri/alpha.hdr", hdr_file(2, 2, {128, 128, 128, 130}));

  engine::App app;
  app.insert_resource_if_absent(objects::LightingSettings{});
  app.add_plugin<hdri::HdriPlugin>();
  app.update();
  const auto& env = app.world().res<hdri::EnvironmentLighting>();
  ASSERT_EQ(env.presets.size(), 2u);
  EXPECT_EQ(env.presets[0].name, "Alpha");
  EXPECT_EQ(env.presets[1].name, "Zeta");
  EXPECT_FALSE(env.loaded);  // the point light is in use: nothing loaded

  app.world().res_mut<objects::LightingSettings>()->lighting_env_mode = true;
  app.world().res_mut<objects::LightingSettings>()->lighting_env_roughness = 0.5f;
  const auto frame = app.update();
  EXPECT_TRUE(frame.redraw_requested);
  ASSERT_TRUE(env.map);
  EXPECT_FLOAT_EQ(env.map->texels[0][0], 2.0f);
  EXPECT_EQ(env.applied_roughness, 0.5f);
  EXPECT_EQ(env.map->blurred, hdri::blur_environment(env.map->texels, 8));
  EXPECT_FALSE(app.update().redraw_requested);  // nothing left to do

  if (old) setenv("APPDATA", saved.c_str(), 1);
  else unsetenv("APPDATA");
}

}  // namespace

namespace {

// In the windowed editor a preset is read and decoded on the task pool: the
// frame that asks only starts the job, a frame after it ends puts the map or
// the refusal in place, and the outcome for a preset no longer selected is
// dropped.
TEST(HdriPlugin, DecodesOnThePoolAndPutsTheOutcomeInPlaceAfterwards) {
  TempDir dir;
  const fs::path refused = fs::path(TOLVANE_SOURCE_DIR) / "tests/fixtures/hostile/hdr_rle_zero_count_hang.hdr";
  const fs::path good = dir.write("good.hdr", hdr_file(2, 2, {128, 128, 128, 130}));
  const fs::path other = dir.write("other.hdr", hdr_file(2, 2, {128, 128, 128, 129}));
  engine::App app;
  app.add_plugin<engine::TaskPoolPlugin>();
  app.insert_resource(hdri::DecodeOnPool{});
  app.insert_resource_if_absent(env_mode());
  app.add_plugin<hdri::HdriPlugin>();
  app.update();
  const auto& env = app.world().res<hdri::EnvironmentLighting>();
  const auto& pool = app.world().res<engine::ComputePool>();
  const auto select = [&](std::vector<hdri::HdriPreset> presets, std::size_t i) {
    auto e = app.world().res_mut<hdri::EnvironmentLighting>();
    if (!presets.empty()) e->presets = std::move(presets);
    e->selected = i;
  };
  const auto settle = [&] {
    pool.wait_launched();
    return app.update();
  };

  // A refused map: no map, the reason, and the sentence to tell.
  select({{"Refused", refused}, {"Good", good}, {"Other", other}}, 0);
  app.update();
  EXPECT_FALSE(env.loaded);
  EXPECT_TRUE(settle().redraw_requested);
  EXPECT_EQ(env.loaded, 0u);
  EXPECT_FALSE(env.map);
  EXPECT_EQ(env.error, "the file is too small for the picture it declares");
  EXPECT_EQ(env.refusal, refused.string() +
                             " is not a lighting map the editor can use (the file is too small for the picture it "
                             "declares).");

  // The selection moves on while a job runs: its outcome is dropped and the
  // preset selected now is loaded next.
  select({}, 1);
  app.update();
  select({}, 2);
  settle();
  EXPECT_EQ(env.loaded, 0u);
  settle();
  EXPECT_EQ(env.loaded, 2u);
  ASSERT_TRUE(env.map);
  EXPECT_FLOAT_EQ(env.map->texels[0][0], 1.0f);
  EXPECT_FALSE(env.error);
  EXPECT_FALSE(env.refusal);
  EXPECT_TRUE(env.applied_roughness);
}

}  // namespace
