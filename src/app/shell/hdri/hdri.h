#pragma once
// Environment lighting: the Radiance HDR presets found in the resource and
// per-user folders, the selected one reduced to a 128 x 64 lighting map with
// spherical-harmonics coefficients for diffuse light, its blurred copy for
// reflections, and the slow spin of the environment.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "engine/app.h"

namespace engine {
struct HdrImage;
}
namespace objects {
struct LightingSettings;
}

namespace hdri {

using Rgb3 = std::array<float, 3>;

inline constexpr std::size_t kMapWidth = 128;
inline constexpr std::size_t kMapHeight = 64;
inline constexpr std::size_t kMapTexels = kMapWidth * kMapHeight;

struct HdriPreset {
  std::string name;
  std::filesystem::path path;
  bool operator==(const HdriPreset&) const = default;
};

struct EnvironmentMap {
  std::vector<Rgb3> texels;   // 128 columns x 64 rows, row-major, row 0 at the top
  std::vector<Rgb3> blurred;  // texels after the roughness blur
  std::array<Rgb3, 9> sh{};   // cosine-lobe band factors included
  float normalizer = 1.0f;    // 1 / luminance of the irradiance toward +z
  bool operator==(const EnvironmentMap&) const = default;
};

struct EnvironmentLighting {
  std::optional<std::size_t> loaded;  // preset whose load was last attempted
  std::vector<HdriPreset> presets;
  std::optional<EnvironmentMap> map;
  std::optional<std::string> error;
  // The sentence that tells the user why the last attempt failed, naming
  // the file; whoever shows it takes it.
  std::optional<std::string> refusal;
  std::optional<float> applied_roughness;
  std::size_t selected = 0;
  bool operator==(const EnvironmentLighting&) const = default;

  // The index of the first preset whose path equals `path` (compared
  // component by component).
  std::optional<std::size_t> find(const std::filesystem::path& path) const;
  // Selects the preset with an equal path, or appends one named after the
  // file and selects it.
  void select_or_add_preset(const std::filesystem::path& path);
};

// Diffuse light arriving at a surface with the given normal (normalised
// here; a zero or non-finite normal reads as (0, 0, 1)). Channels are
// clamped below at 0.
Rgb3 sh_irradiance(const EnvironmentMap& map, std::array<float, 3> normal);

// Bilinear look-up in a 128 x 64 grid: u (longitude) wraps, v (latitude) is
// clamped. A grid of another size is a broken invariant.
Rgb3 sample_environment(std::span<const Rgb3> texels, float u, float v);

// Separable box blur of radius r: rows wrap around, columns clamp at the
// poles. Radius 0 copies.
std::vector<Rgb3> blur_environment(std::span<const Rgb3> grid, unsigned radius);

// The blur radius of a roughness setting: round(clamp(r, 0, 1) x 16).
unsigned roughness_radius(float roughness);

// The text a preset file is listed under ("garden_evening_03_1k.hdr" ->
// "Garden Evening 03").
std::string preset_display_name(const std::filesystem::path& path);

// Presets for the listed files, sorted by their lower-cased names (stable).
std::vector<HdriPreset> presets_from_paths(const std::vector<std::filesystem::path>& paths);

// The lighting map of a decoded image: coefficients, normaliser, the
// 128 x 64 reduction and its blur of radius 6.
EnvironmentMap build_environment_map(const engine::HdrImage& image);

// Reads and decodes a preset file. Only regular local files are opened.
base::Result<EnvironmentMap> load_environment_file(const std::filesystem::path& path);

// Whether the selected preset waits for its attempt: the environment mode
// is on and it was not attempted yet.
bool wants_load(const EnvironmentLighting& env, const objects::LightingSettings& lighting);
// Puts the outcome of an attempt on preset `preset` in place: the map, or
// no map and why (`error`, and the `refusal` to tell).
void install_load(EnvironmentLighting& env, std::size_t preset, base::Result<EnvironmentMap> map);
// One frame of the loader in the frame itself: attempts the selected preset
// when it waits for its attempt. Returns whether an attempt was made.
bool load_requested(EnvironmentLighting& env, const objects::LightingSettings& lighting);

// Resource: with it (and a compute pool), presets are read and decoded on
// the pool and put in place by the first frame after the job ends; without
// it, in the frame that asks.
struct DecodeOnPool {};

// A preset being read and decoded on the pool.
struct EnvironmentLoad {
  std::size_t preset = 0;
  std::filesystem::path path;
  std::atomic<bool> done{false};
  std::optional<base::Result<EnvironmentMap>> result;  // written before `done`
};

// Resource: the load under way, if any (one at a time).
struct EnvironmentLoads {
  std::shared_ptr<EnvironmentLoad> pending;
};
// Rebuilds the blurred grid when the roughness setting changed since the
// last build. Returns whether it was rebuilt.
bool apply_roughness(EnvironmentLighting& env, const objects::LightingSettings& lighting);
// Advances the spinning environment by dt seconds. Returns whether it spins
// (and so wants another frame drawn).
bool advance_env_rotation(objects::LightingSettings& lighting, float dt);

// Systems.
void discover_presets(engine::Ctx& ctx);
void load_requested_environment(engine::Ctx& ctx);
void apply_env_roughness(engine::Ctx& ctx);
void animate_env_rotation(engine::Ctx& ctx);

class HdriPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

// The thread lighting and the environment a preview draws with: the app's,
// or the defaults where it has none.
struct PreviewLighting {
  const objects::LightingSettings* lighting = nullptr;
  const EnvironmentLighting* env = nullptr;
};
PreviewLighting preview_lighting(engine::Ctx& ctx);

}  // namespace hdri
