/*
 * Turns HDR panorama files into the lighting that previews draw with, and keeps that lighting in
 * step with the user's settings. A file is read, decoded and reduced to nine light coefficients
 * plus a small texel grid, and a blurred copy of the grid follows the roughness setting. The
 * systems share one EnvironmentLighting resource: startup fills its preset list, then updates load
 * the selected preset, rebuild the blur and turn the environment. Decoding runs either inside the
 * frame or as a single pool job, whose result is put in place by a later frame. Functions without
 * a Ctx hold the logic, and the systems wrap them with resource access and redraw requests.
 */
#include "app/shell/hdri/hdri.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "app/shell/resource/resource.h"
#include "base/fatal.h"
#include "base/regular_file.h"
#include "engine/platform_hdr.h"
#include "engine/tasks.h"
#include "engine/time.h"
#include "model/objects/resources.h"

namespace hdri {

namespace fs = std::filesystem;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.2831855f;

// The nine real spherical-harmonics basis values of a unit direction, in
// the order the coefficients are stored.
std::array<float, 9> sh_basis(float x, float y, float z) {
  // The order is a contract: sh_irradiance pairs basis[i] with map.sh[i], kBandFactor is indexed
  // the same way, and build_environment_map picks out entries 0, 2 and 6 by number.
  return {0.282095f,
          0.488603f * y,
          0.488603f * z,
          0.488603f * x,
          1.092548f * x * y,
          1.092548f * y * z,
          0.315392f * (3.0f * z * z - 1.0f),
          1.092548f * x * z,
          0.546274f * (x * x - y * y)};
}

// Cosine-lobe band factors folded into the coefficients.
constexpr float kBandFactor[9] = {1.0f,  0.6666667f, 0.6666667f, 0.6666667f, 0.25f,
                                  0.25f, 0.25f,      0.25f,      0.25f};

// Preset files are read whole; a cap keeps a wrong file from filling memory.
constexpr std::uintmax_t kMaxFileBytes = 512ull << 20;

base::Result<std::string> read_local_file(const fs::path& path) {
  // rfind with start position 0 can match only at the beginning, so these are prefix tests.
  const std::string text = path.string();
  // Network shares and device paths are not opened.
  if (text.rfind("//", 0) == 0 || text.rfind("\\\\", 0) == 0) return base::error("not a local file: " + text);
  auto bytes = base::read_regular_file(path, kMaxFileBytes);
  if (!bytes) {
    switch (bytes.error().kind) {
      // The size in this text is written by hand; change it together with kMaxFileBytes.
      case base::ReadFailure::TooLarge: return base::error("file larger than 512 MiB: " + text);
      case base::ReadFailure::NotRegular: return base::error(text + ": " + bytes.error().message);
      case base::ReadFailure::Unreadable: break;
    }
    return base::error(bytes.error().message);
  }
  return std::move(bytes).value();
}

}  // namespace

std::optional<std::size_t> EnvironmentLighting::find(const fs::path& path) const {
  for (std::size_t i = 0; i < presets.size(); ++i)
    if (presets[i].path.compare(path) == 0) return i;
  return std::nullopt;
}

// Appending leaves the existing indices valid, including `loaded` and the one held by a running
// job. `loaded` is not touched, so a newly selected index makes wants_load true, while reselecting
// the preset attempted last reads nothing.
void EnvironmentLighting::select_or_add_preset(const fs::path& path) {
  if (const auto i = find(path)) {
    selected = *i;
    return;
  }
  presets.push_back(HdriPreset{preset_display_name(path), path});
  selected = presets.size() - 1;
}

Rgb3 sh_irradiance(const EnvironmentMap& map, std::array<float, 3> n) {
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // Written as !(len > 0) so that a NaN length also takes the fallback, which avoids dividing by
  // zero or NaN.
  if (!(len > 0.0f) || !std::isfinite(len)) n = {0.0f, 0.0f, 1.0f};
  else n = {n[0] / len, n[1] / len, n[2] / len};
  const auto basis = sh_basis(n[0], n[1], n[2]);
  Rgb3 out{};
  for (int c = 0; c < 3; ++c) {
    float sum = 0.0f;
    for (int i = 0; i < 9; ++i) sum += map.sh[i][c] * basis[i];
    const float v = map.normalizer * sum;
    out[c] = v > 0.0f ? v : 0.0f;  // NaN fails the test and gives 0
  }
  return out;
}

Rgb3 sample_environment(std::span<const Rgb3> texels, float u, float v) {
  if (texels.size() < kMapTexels) base::fatal("sample_environment: grid of " + std::to_string(texels.size()) + " texels");
  float x = std::fmod(u, 1.0f);
  if (x < 0.0f) x += 1.0f;
  // Texel centres lie at half steps, hence the 0.5 shift. With u = 0, x is -0.5, so c0 wraps to
  // column 127, c1 is column 0 and fx is 0.5: an even mix across the seam.
  x = x * float(kMapWidth) - 0.5f;
  const float c0f = std::floor(x);
  const float fx = x - c0f;
  // Converting a non-finite float to an integer is undefined, so such a value becomes 0 and the
  // index stays in range.
  const long c0l = std::isfinite(c0f) ? long(c0f) : 0;
  const std::size_t c0 = std::size_t(((c0l % long(kMapWidth)) + long(kMapWidth)) % long(kMapWidth));
  const std::size_t c1 = (c0 + 1) % kMapWidth;
  const float y = std::clamp(v, 0.0f, 1.0f) * float(kMapHeight) - 0.5f;
  const float rf = std::floor(y);
  const float fy = y - rf;
  const long r0l = std::clamp(std::isfinite(rf) ? long(rf) : 0L, 0L, long(kMapHeight) - 1);
  const std::size_t r0 = std::size_t(r0l);
  // The last row has no row below it and is paired with itself: v = 1 gives y = 63.5, so r0 and r1
  // are both 63.
  const std::size_t r1 = std::min(r0 + 1, kMapHeight - 1);
  Rgb3 out{};
  for (int c = 0; c < 3; ++c) {
    const float top = texels[r0 * kMapWidth + c0][c] * (1.0f - fx) + texels[r0 * kMapWidth + c1][c] * fx;
    const float bottom = texels[r1 * kMapWidth + c0][c] * (1.0f - fx) + texels[r1 * kMapWidth + c1][c] * fx;
    out[c] = top * (1.0f - fy) + bottom * fy;
  }
  return out;
}

// Averaging along rows and then averaging those results along columns equals a square box of (2r +
// 1) x (2r + 1) texels, but reads only 2 x (2r + 1) per texel. The second pass must read `rows`,
// not `src`.
std::vector<Rgb3> blur_environment(std::span<const Rgb3> grid, unsigned radius) {
  if (grid.size() < kMapTexels) base::fatal("blur_environment: grid of " + std::to_string(grid.size()) + " texels");
  std::vector<Rgb3> src(grid.begin(), grid.begin() + kMapTexels);
  if (radius == 0) return src;
  const long r = long(radius);
  const float div = float(2 * r + 1);
  std::vector<Rgb3> rows(kMapTexels), out(kMapTexels);
  const long w = long(kMapWidth), h = long(kMapHeight);
  for (long i = 0; i < h; ++i)
    for (long j = 0; j < w; ++j) {
      Rgb3 sum{};
      for (long k = j - r; k <= j + r; ++k) {
        // The remainder of a negative number is negative in C++, so w is added before the second
        // remainder: k = -1 becomes column 127.
        const long col = ((k % w) + w) % w;
        for (int c = 0; c < 3; ++c) sum[c] += src[std::size_t(i * w + col)][c];
      }
      for (int c = 0; c < 3; ++c) rows[std::size_t(i * w + j)][c] = sum[c] / div;
    }
  for (long i = 0; i < h; ++i)
    for (long j = 0; j < w; ++j) {
      Rgb3 sum{};
      for (long k = i - r; k <= i + r; ++k) {
        // Rows beyond a pole count as the edge row, so the divisor stays 2r + 1. At row 0 with
        // radius 6, row 0 is counted 7 times out of 13.
        const long row = std::clamp(k, 0L, h - 1);
        for (int c = 0; c < 3; ++c) sum[c] += rows[std::size_t(row * w + j)][c];
      }
      for (int c = 0; c < 3; ++c) out[std::size_t(i * w + j)][c] = sum[c] / div;
    }
  return out;
}

unsigned roughness_radius(float roughness) {
  // std::clamp passes NaN through and lround has no defined result for it, so NaN is made 0 first.
  // For ordinary input, 0.4 gives 6.4 and so radius 6.
  const float r = std::isnan(roughness) ? 0.0f : std::clamp(roughness, 0.0f, 1.0f);
  return unsigned(std::lround(r * 16.0f));
}

std::string preset_display_name(const fs::path& path) {
  const fs::path file = path.filename();
  if (file.empty()) return "HDRI";
  const std::string name = file.string();
  std::string stem = name;
  const auto dot = name.rfind('.');
  // A dot in first place is part of a hidden file's name, not the start of an extension, so such a
  // name is kept whole.
  if (dot != std::string::npos && dot != 0 && name != "..") stem = name.substr(0, dot);
  if (!resource::upper_first(stem)) return "HDRI";
  std::string base = stem;
  if (base.size() >= 3) {
    const std::string tail = base.substr(base.size() - 3);
    if (tail == "_1k" || tail == "_2k" || tail == "_4k") base.resize(base.size() - 3);
  }
  std::string out;
  std::size_t piece = 0, start = 0;
  // Runs one step past the end so that the last word is closed like the others. Doubled separators
  // give an empty part, which adds no text.
  for (std::size_t i = 0; i <= base.size(); ++i) {
    if (i < base.size() && base[i] != '_' && base[i] != '-') continue;
    const std::string part = base.substr(start, i - start);
    if (!part.empty()) {
      if (piece > 0) out += ' ';
      out += resource::upper_first(part).value_or(part);
    }
    ++piece;
    start = i + 1;
  }
  // When nothing remains, as for the stem "_2k" once its suffix is cut, the uncut stem is shown.
  return out.empty() ? stem : out;
}

std::vector<HdriPreset> presets_from_paths(const std::vector<fs::path>& paths) {
  std::vector<HdriPreset> presets;
  presets.reserve(paths.size());
  for (const auto& p : paths) presets.push_back(HdriPreset{preset_display_name(p), p});
  std::stable_sort(presets.begin(), presets.end(), [](const HdriPreset& a, const HdriPreset& b) {
    return resource::lower_key(a.name) < resource::lower_key(b.name);
  });
  return presets;
}

EnvironmentMap build_environment_map(const engine::HdrImage& image) {
  EnvironmentMap map;
  const std::size_t W = image.width, H = image.height;
  auto pixel = [&](std::size_t r, std::size_t c) -> const float* { return &image.rgb[(r * W + c) * 3]; };

  // Spherical harmonics over every pixel, weighted by its solid angle.
  std::array<std::array<double, 3>, 9> acc{};
  for (std::size_t r = 0; r < H; ++r) {
    const float theta = (float(r) + 0.5f) / float(H) * kPi;
    const float st = std::sin(theta), ct = std::cos(theta);
    // Solid angle of one pixel: sin(theta) x dtheta x dphi. It shrinks toward the poles, where a
    // row's pixels crowd together; without it they would weigh too much.
    const float w = st * (kPi / float(H)) * (kTwoPi / float(W));
    for (std::size_t c = 0; c < W; ++c) {
      const float phi = ((float(c) + 0.5f) / float(W) - 0.5f) * kTwoPi;
      // y is the vertical axis, so row 0 looks toward +y. The middle of the image looks along +x
      // and three quarters across along +z.
      const auto basis = sh_basis(st * std::cos(phi), ct, st * std::sin(phi));
      const float* p = pixel(r, c);
      for (int i = 0; i < 9; ++i)
        for (int ch = 0; ch < 3; ++ch) acc[i][ch] += double(p[ch] * w * basis[i]);
    }
  }
  for (int i = 0; i < 9; ++i)
    for (int ch = 0; ch < 3; ++ch) map.sh[i][ch] = float(acc[i][ch]) * kBandFactor[i];

  // The irradiance toward +z: at (0, 0, 1) only basis entries 0, 2 and 6 are non-zero, and the
  // last is 0.315392 x 2 = 0.630784.
  Rgb3 e{};
  for (int ch = 0; ch < 3; ++ch)
    e[ch] = 0.282095f * map.sh[0][ch] + 0.488603f * map.sh[2][ch] + 0.630784f * map.sh[6][ch];
  const float lum = 0.2126f * e[0] + 0.7152f * e[1] + 0.0722f * e[2];
  // Scales the light toward +z to luminance 1. A uniform grey map of value 2 gives e = 2 and
  // normalizer 0.5, so sh_irradiance returns about 1 in every direction. The floor limits the
  // factor to 10000 for a black map. The stored coefficients and texels stay unscaled.
  map.normalizer = 1.0f / std::max(lum, 0.0001f);

  // Box reduction to 128 x 64 (smaller images repeat their pixels).
  map.texels.assign(kMapTexels, Rgb3{});
  for (std::size_t q = 0; q < kMapHeight; ++q) {
    const std::size_t y0 = q * H / kMapHeight;
    // At least one source row is taken, even when the image has fewer rows than the grid. With
    // columns, a width of 64 makes i = 0 and i = 1 both read pixel 0, while a width of 1024
    // averages 8 pixels.
    const std::size_t y1 = std::min(std::max(y0 + 1, (q + 1) * H / kMapHeight), H);
    for (std::size_t i = 0; i < kMapWidth; ++i) {
      const std::size_t x0 = i * W / kMapWidth;
      const std::size_t x1 = std::min(std::max(x0 + 1, (i + 1) * W / kMapWidth), W);
      std::array<double, 3> sum{};
      std::size_t count = 0;
      for (std::size_t y = y0; y < y1; ++y)
        for (std::size_t x = x0; x < x1; ++x) {
          const float* p = pixel(y, x);
          for (int ch = 0; ch < 3; ++ch) sum[ch] += double(p[ch]);
          ++count;
        }
      if (count)
        for (int ch = 0; ch < 3; ++ch) map.texels[q * kMapWidth + i][ch] = float(sum[ch] / double(count));
    }
  }
  // A starting blur only: install_load clears applied_roughness, so apply_roughness rebuilds it
  // with the radius from the settings.
  map.blurred = blur_environment(map.texels, 6);
  return map;
}

base::Result<EnvironmentMap> load_environment_file(const fs::path& path) {
  auto bytes = read_local_file(path);
  if (!bytes) return bytes.error();
  auto image = engine::decode_hdr(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  if (!image) return image.error();
  if (image->width == 0 || image->height == 0) return base::error("empty HDR image");
  return build_environment_map(*image);
}

bool wants_load(const EnvironmentLighting& env, const objects::LightingSettings& lighting) {
  // The bounds test also covers an empty preset list, where `selected` is 0. `loaded` is compared
  // by index, not by path.
  return lighting.lighting_enabled && lighting.lighting_env_mode && env.selected < env.presets.size() &&
         !(env.loaded && *env.loaded == env.selected);
}

void install_load(EnvironmentLighting& env, std::size_t preset, base::Result<EnvironmentMap> map) {
  if (map) {
    env.map = std::move(*map);
    env.error.reset();
    env.refusal.reset();
    env.applied_roughness.reset();
  } else {
    env.map.reset();
    env.error = map.error().message;
    const std::string file = preset < env.presets.size() ? env.presets[preset].path.string() : std::string("The map");
    env.refusal = file + " is not a lighting map the editor can use (" + *env.error + ").";
  }
  // Set after a failure too; otherwise wants_load would stay true and a bad file would be read
  // again on each update.
  env.loaded = preset;
}

bool load_requested(EnvironmentLighting& env, const objects::LightingSettings& lighting) {
  if (!wants_load(env, lighting)) return false;
  install_load(env, env.selected, load_environment_file(env.presets[env.selected].path));
  return true;
}

bool apply_roughness(EnvironmentLighting& env, const objects::LightingSettings& lighting) {
  const float r = lighting.lighting_env_roughness;
  if (env.applied_roughness && *env.applied_roughness == r) return false;
  if (!env.map) return false;
  // Blurs from `texels`, never from the previous `blurred`, so repeated changes of the setting do
  // not pile up.
  env.map->blurred = blur_environment(env.map->texels, roughness_radius(r));
  env.applied_roughness = r;
  return true;
}

bool advance_env_rotation(objects::LightingSettings& lighting, float dt) {
  if (!lighting.lighting_enabled || !lighting.lighting_env_mode || !lighting.lighting_env_spin) return false;
  // The speed is in degrees per second and the angle in radians. From 6.0 at speed 90 with dt = 1,
  // the sum 7.571 wraps to about 1.288. fmod keeps the sign, so a backward spin can go below 0 and
  // is lifted by one turn.
  float a = std::fmod(lighting.lighting_env_spin_speed * 0.017453292f * dt + lighting.lighting_env_rotation, kTwoPi);
  if (a < 0.0f) a += kTwoPi;
  lighting.lighting_env_rotation = a;
  return true;
}

void discover_presets(engine::Ctx& ctx) {
  const std::vector<fs::path> folders{resource::resource_path("assets/hdri"), resource::app_data_dir() / "hdri"};
  auto presets = presets_from_paths(resource::list_files_with_extension(folders, "hdr"));
  auto env = ctx.res_mut<EnvironmentLighting>();
  env->presets = std::move(presets);
  env->selected = 0;
}

void load_requested_environment(engine::Ctx& ctx) {
  // A finished job is put in place while its preset is still the selected
  // one; otherwise the newer selection is loaded next. The stitch preview
  // repaints with the new map (or without a failed one).
  if (const auto* loads = ctx.try_res<EnvironmentLoads>(); loads && loads->pending && loads->pending->done.load()) {
    // Moving the pointer out empties the slot, so the code below can start the next load in this
    // same call.
    const std::shared_ptr<EnvironmentLoad> load = std::move(ctx.res_mut<EnvironmentLoads>()->pending);
    const auto& env = ctx.res<EnvironmentLighting>();
    // The index alone is not enough, as the list may have been replaced while the job ran; the
    // path must match too. A result that fails the test is dropped and `loaded` stays as it was.
    if (load->result && env.selected == load->preset && load->preset < env.presets.size() &&
        env.presets[load->preset].path == load->path)
      install_load(*ctx.res_mut<EnvironmentLighting>(), load->preset, std::move(*load->result));
    ctx.write(engine::RequestRedraw{});
  }
  const auto& lighting = ctx.res<objects::LightingSettings>();
  const auto& current = ctx.res<EnvironmentLighting>();
  if (!wants_load(current, lighting)) return;
  const auto* pool = ctx.try_res<engine::ComputePool>();
  const auto* loads = ctx.try_res<EnvironmentLoads>();
  // Needs the pool, the slot for the job and the DecodeOnPool marker; lacking one of them, the
  // file is decoded here and the frame waits for it.
  if (!pool || !loads || !ctx.try_res<DecodeOnPool>()) {
    if (load_requested(*ctx.res_mut<EnvironmentLighting>(), lighting)) ctx.write(engine::RequestRedraw{});
    return;
  }
  if (loads->pending) return;  // the running job ends first
  // The job and the resource share ownership, so the record outlives whichever lets go first. It
  // carries its own copy of the path, and the job never touches the preset list.
  auto load = std::make_shared<EnvironmentLoad>();
  load->preset = current.selected;
  load->path = current.presets[current.selected].path;
  ctx.res_mut<EnvironmentLoads>()->pending = load;
  // The pool wakes the event loop when the job ends.
  pool->launch([load] {
    // An exception becomes an ordinary load error. If it escaped, `done` would stay false and the
    // pending job would block later loads.
    try {
      load->result.emplace(load_environment_file(load->path));
    } catch (const std::exception& e) {
      load->result.emplace(base::error(std::string("the map could not be read: ") + e.what()));
    }
    // Must come last: the frame reads `result` without a lock once it sees this flag.
    load->done = true;
  });
}

void apply_env_roughness(engine::Ctx& ctx) {
  const auto& lighting = ctx.res<objects::LightingSettings>();
  const auto& current = ctx.res<EnvironmentLighting>();
  // Repeats the tests of apply_roughness on read-only access, so mutable access is requested only
  // when a blur is due.
  if (!current.map || (current.applied_roughness && *current.applied_roughness == lighting.lighting_env_roughness))
    return;
  if (apply_roughness(*ctx.res_mut<EnvironmentLighting>(), lighting)) ctx.write(engine::RequestRedraw{});
}

void animate_env_rotation(engine::Ctx& ctx) {
  const auto& lighting = ctx.res<objects::LightingSettings>();
  if (!lighting.lighting_enabled || !lighting.lighting_env_mode || !lighting.lighting_env_spin) return;
  // Without a Time resource the step is 0: the angle does not advance, but a redraw is still
  // requested.
  const float dt = ctx.try_res<engine::Time>() ? ctx.res<engine::Time>().delta_secs() : 0.0f;
  if (advance_env_rotation(*ctx.res_mut<objects::LightingSettings>(), dt)) ctx.write(engine::RequestRedraw{});
}

void HdriPlugin::build(engine::App& app) {
  // Resources the app has already inserted are kept. The chain puts loading before roughness, so a
  // map installed in an update gets its blur from the settings in that same update. DecodeOnPool
  // is not inserted here; the app must add it to have decoding done on the pool.
  app.insert_resource_if_absent(EnvironmentLighting{})
      .insert_resource_if_absent(EnvironmentLoads{})
      .add_systems(engine::Schedule::Startup, engine::system("hdri::discover_presets", &discover_presets))
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("hdri::load_requested_environment", &load_requested_environment),
                                 engine::system("hdri::apply_env_roughness", &apply_env_roughness)))
      .add_systems(engine::Schedule::Update, engine::system("hdri::animate_env_rotation", &animate_env_rotation));
}

PreviewLighting preview_lighting(engine::Ctx& ctx) {
  // Static because the function returns pointers: the defaults must outlive the call.
  static const objects::LightingSettings default_lighting;
  static const EnvironmentLighting default_env;
  const auto* lighting = ctx.try_res<objects::LightingSettings>();
  const auto* env = ctx.try_res<EnvironmentLighting>();
  return {lighting ? lighting : &default_lighting, env ? env : &default_env};
}

}  // namespace hdri
