/*
 * Carries a picture from import or a saved entry to stitch objects, with PixelArtState and
 * PixelArtTextures as the shared state between steps. The handle_ functions each poll for one
 * condition and return early when there is nothing to do: a request, a finished file choice,
 * changed art or a result marked dirty. Imported art is uploaded as one texture, and its quantised
 * form, drawn from palette indices, as a second. Leaving the window through apply_answer, by
 * generating or cancelling, resets both shared resources.
 */
#include "app/generators/pixel_art/pixel_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <variant>

#include "algo/pixel_art/generate.h"
#include "algo/pixel_art/grid_cells.h"
#include "algo/pixel_art/requantize.h"
#include "app/shell/file_dialog/native.h"
#include "app/shell/file_dialog/results.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/ui_widgets/pinch.h"
#include "base/regular_file.h"
#include "engine/input.h"
#include "engine/platform_image.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"

namespace pixel_art {

namespace {

// The clear, pick and take calls in handle_import must all use this same key, or a chosen path
// would not be found again.
constexpr const char* kImportKey = "pixel-art.import";
// A picture file larger than this is not read (the decoder refuses larger
// pictures anyway).
constexpr std::uintmax_t kMaxImportBytes = std::uintmax_t{256} << 20;

// Takes source cell coordinates rather than texel coordinates, so squares follow the art's pixels.
// In the dark theme cell (0, 0) gives 72 and (1, 0) gives 58.
std::uint8_t checker_grey(bool dark, std::size_t x, std::size_t y) {
  const bool even = (x + y) % 2 == 0;
  return dark ? (even ? 72 : 58) : (even ? 226 : 204);
}

// The size a picture of w × h is shown at within max_side, and the source
// cell of texel (tx, ty).
struct Sampling {
  int width = 0, height = 0;
  std::size_t w = 0, h = 0;
  // Maps by integer division, rounding down. With w = 1000 and width = 400, texel 399 reads cell
  // 399 * 1000 / 400 = 997, so any tx below width stays below w. A zero width would divide by
  // zero, but then a loop over the texels never gets here.
  std::size_t x(int tx) const { return static_cast<std::size_t>(tx) * w / static_cast<std::size_t>(width); }
  std::size_t y(int ty) const { return static_cast<std::size_t>(ty) * h / static_cast<std::size_t>(height); }
};
// Each side is clamped on its own and never enlarged: 1000 × 100 with max_side 400 gives 400 × 100
// texels, so the texel counts need not keep the picture's proportions.
Sampling sampling(std::uint32_t w, std::uint32_t h, int max_side) {
  Sampling s;
  s.w = w;
  s.h = h;
  // Raised to at least 1 before the cast, since a negative max_side would turn into a huge
  // unsigned limit.
  const auto side = static_cast<std::uint32_t>(std::max(max_side, 1));
  s.width = static_cast<int>(std::min(w, side));
  s.height = static_cast<int>(std::min(h, side));
  return s;
}

// Read failures and decoder failures come back through the same Result, so the caller handles one
// kind of error.
base::Result<engine::RgbaImage> read_picture(const std::filesystem::path& path) {
  auto bytes = base::read_regular_file(path, kMaxImportBytes);
  if (!bytes) {
    switch (bytes.error().kind) {
      // The number in this text repeats kMaxImportBytes and has to change with it.
      case base::ReadFailure::TooLarge: return base::error("the file is larger than 256 MB");
      case base::ReadFailure::NotRegular: return base::error(path.string() + ": " + bytes.error().message);
      case base::ReadFailure::Unreadable: break;
    }
    return base::error("cannot read " + path.string());
  }
  return engine::decode_picture(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
}

// Weighs the window background's channels by perceived brightness, green most, and calls the theme
// dark below one half. Needs a live ImGui context, which the handlers check with
// gui::context_ready() first.
bool dark_theme() {
  const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  return 0.299f * bg.x + 0.587f * bg.y + 0.114f * bg.z < 0.5f;
}

}  // namespace

// State and textures are dropped together so that no texture of the previous picture outlives the
// state it was made from.
void reset_window(PixelArtState& state, PixelArtTextures& textures) {
  state.reset();
  textures = PixelArtTextures{};
}

// Returns false, with the window left as it was, when the id is missing or its entry is not pixel
// art.
bool open_for_edit(PixelArtState& state, PixelArtTextures& textures, const objects::ObjectList& design,
                   std::uint32_t id) {
  for (const objects::GeneratorEntry& e : design.generators) {
    if (e.id != id) continue;
    const auto* params = std::get_if<PixelArtParams>(&e.source);
    if (!params) return false;
    // The reset comes before load, which would otherwise be wiped. params stays valid because it
    // points into the design, not into state.
    reset_window(state, textures);
    state.load(*params);
    state.editing = id;
    state.step = PixelArtStep::Stitch;
    state.open = true;
    return true;
  }
  return false;
}

// Lists each colour once, in order of first appearance: objects coloured red, blue, red give red,
// blue.
std::vector<objects::Rgb> design_colors(const objects::ObjectList& design) {
  std::vector<objects::Rgb> out;
  auto add = [&](objects::Rgb c) {
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  };
  for (const objects::DesignObject& o : design.objects) {
    if (std::holds_alternative<objects::StitchStyle::Guide>(o.stitch_style) ||
        std::holds_alternative<objects::StitchStyle::Stop>(o.stitch_style))
      continue;
    const auto* fill = std::get_if<objects::StitchStyle::Fill>(&o.stitch_style);
    // A gradient fill contributes its stop colours in place of the object's thread colour.
    if (fill && fill->gradient) {
      for (const auto& stop : fill->gradient->stops) add(stop.color);
    } else {
      add(o.thread_color);
    }
  }
  return out;
}

// If an answer carries both generate and cancel, generate wins. The reset must follow generation,
// which still needs the parameters and the id being edited.
void apply_answer(PixelArtState& state, PixelArtTextures& textures, const BodyAnswer& answer,
                  objects::ObjectList& design) {
  if (answer.step) state.step = *answer.step;
  if (answer.generate) {
    // Generation reads only quantised pictures, and only those a saved
    // design keeps whole; anything else closes the window without touching
    // the design.
    if (state.quantised() && !state.too_large())
      generate_pixel_art_objects(state.params(), state.editing, design);
    reset_window(state, textures);
  } else if (answer.cancel) {
    reset_window(state, textures);
  }
}

// A failed import only sets the message; the art already in the window stays.
void apply_import(PixelArtState& state, base::Result<engine::RgbaImage> decoded) {
  if (!decoded) {
    state.import_error = "Failed to load image: " + decoded.error().message;
    return;
  }
  engine::RgbaImage picture = std::move(decoded).value();
  ArtImage art;
  art.w = picture.width;
  art.h = picture.height;
  art.rgba = std::move(picture.pixels);
  // Makes the buffer exactly four bytes per pixel, cutting extra bytes and filling missing ones
  // with zero. Starting from size_t keeps the product out of 32-bit arithmetic: 40000 × 40000 × 4
  // would not fit there.
  art.rgba.resize(std::size_t{art.w} * art.h * 4, 0);
  state.take_picture(std::move(art));
}

// The stitched count is shown only in the Stitch step; the other steps use painted_cells and
// art_colors, which handle_art_texture refreshes. A 100-pixel side at 2.5 mm a pixel reads as 250
// mm.
std::string info_line_text(const PixelArtState& s, std::uint64_t stitched) {
  if (!s.art) return "Make a new canvas or import an image to begin.";
  const auto w = s.art->w, h = s.art->h;
  const float mm_w = static_cast<float>(w) * s.module_mm, mm_h = static_cast<float>(h) * s.module_mm;
  char text[256];
  if (s.step == PixelArtStep::Stitch)
    std::snprintf(text, sizeof text, "%u\u00D7%u px \u00B7 %.0f\u00D7%.0f mm \u00B7 %llu %s", w, h,
                  static_cast<double>(mm_w), static_cast<double>(mm_h), static_cast<unsigned long long>(stitched),
                  cell_shapes_word(s.stitch));
  else
    std::snprintf(text, sizeof text,
                  "%u\u00D7%u px \u00B7 %llu stitched pixels \u00B7 %zu colours \u00B7 %.0f\u00D7%.0f mm at %.1f mm a "
                  "pixel",
                  w, h, static_cast<unsigned long long>(s.painted_cells), s.art_colors.size(),
                  static_cast<double>(mm_w), static_cast<double>(mm_h), static_cast<double>(s.module_mm));
  return text;
}

// The stored offset counts in units of 1/scale pixel, and the sign is always printed: 3 at scale 2
// gives "+1.5 px", 0 gives "+0 px".
std::string offset_text(std::int32_t stored, int scale) {
  char text[48];
  std::snprintf(text, sizeof text, "%+g px", static_cast<double>(stored) / scale);
  return text;
}

Texels source_texels(const ArtImage& art, bool dark, int max_side) {
  const Sampling s = sampling(art.w, art.h, max_side);
  Texels t{s.width, s.height, {}};
  t.rgba.resize(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 4);
  // Guards the reads below: if the buffer length does not match the dimensions, no pixel is read
  // and the whole picture shows as checker.
  const bool whole = art.rgba.size() == std::size_t{art.w} * art.h * 4;
  std::size_t o = 0;
  for (int ty = 0; ty < s.height; ++ty)
    for (int tx = 0; tx < s.width; ++tx, o += 4) {
      const std::size_t x = s.x(tx), y = s.y(ty);
      const std::size_t i = (y * art.w + x) * 4;
      // Unpainted pixels show the checker. Only three bytes are copied, because every texel is
      // made opaque afterwards.
      if (whole && painted_at(art, i)) {
        std::copy_n(art.rgba.begin() + static_cast<std::ptrdiff_t>(i), 3, t.rgba.begin() + static_cast<std::ptrdiff_t>(o));
      } else {
        const std::uint8_t g = checker_grey(dark, x, y);
        t.rgba[o] = t.rgba[o + 1] = t.rgba[o + 2] = g;
      }
      t.rgba[o + 3] = 255;
    }
  return t;
}

// Requires state.art to be set, as it is dereferenced unchecked; handle_result_texture tests it
// first.
Texels result_texels(const PixelArtState& state, bool dark, int max_side) {
  const ArtImage& art = *state.art;
  const Sampling s = sampling(art.w, art.h, max_side);
  Texels t{s.width, s.height, {}};
  t.rgba.resize(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 4);
  std::size_t o = 0;
  for (int ty = 0; ty < s.height; ++ty)
    for (int tx = 0; tx < s.width; ++tx, o += 4) {
      const std::size_t x = s.x(tx), y = s.y(ty);
      const std::size_t cell = y * art.w + x;
      const auto index = cell < state.indices.size() ? state.indices[cell] : std::nullopt;
      // A cell without an index, with an index past the palette or with a skipped colour shows as
      // checker, so indices and palette may be shorter than the art without a read out of bounds.
      if (index && *index < state.palette.size() && !state.palette[*index].skip) {
        const objects::Rgb c = state.palette[*index].target;
        t.rgba[o] = c.r, t.rgba[o + 1] = c.g, t.rgba[o + 2] = c.b;
      } else {
        const std::uint8_t g = checker_grey(dark, x, y);
        t.rgba[o] = t.rgba[o + 1] = t.rgba[o + 2] = g;
      }
      t.rgba[o + 3] = 255;
    }
  return t;
}

void handle_open(engine::Ctx& ctx) {
  auto requests = ctx.read<GeneratePixelArtRequest>();
  if (requests.empty()) return;
  // Several requests waiting together open one fresh window.
  requests.clear();
  auto state = ctx.res_mut<PixelArtState>();
  auto textures = ctx.res_mut<PixelArtTextures>();
  reset_window(state.get_mut(), textures.get_mut());
  state->open = true;
}

void handle_edit(engine::Ctx& ctx) {
  auto requests = ctx.read<objects::EditGeneratorRequest>();
  if (requests.empty()) return;
  const auto* design = ctx.try_res<objects::ObjectList>();
  if (!design) return;
  // The last request naming a pixel-art entry wins.
  std::optional<std::uint32_t> chosen;
  for (const auto& r : requests)
    for (const auto& e : design->generators)
      if (e.id == r.id) {
        // Requests for other generators leave an earlier choice standing: pixel-art entry 4
        // followed by a different generator's entry 7 still opens 4.
        if (std::holds_alternative<PixelArtParams>(e.source)) chosen = r.id;
        break;
      }
  if (!chosen) return;
  auto state = ctx.res_mut<PixelArtState>();
  auto textures = ctx.res_mut<PixelArtTextures>();
  open_for_edit(state.get_mut(), textures.get_mut(), *design, *chosen);
}

void handle_import(engine::Ctx& ctx) {
  auto state = ctx.res_mut<PixelArtState>();
  if (state.get().open && state.get().import_requested) {
    // Lowered first so that one request opens one dialog, not one on each run.
    state->import_requested = false;
    // Drops any leftover result, so a path from an earlier dialog is not taken for this one's
    // answer.
    file_dialog::clear_result(kImportKey);
    if (const auto* dialogs = ctx.try_res<file_dialog::Dialogs>(); dialogs && dialogs->native)
      file_dialog::pick_file_for_key(*dialogs->native, {"Image", {"png", "jpg", "jpeg", "bmp", "webp", "gif"}},
                                     kImportKey);
    // Key releases while the dialog was up never arrived.
    if (auto keys = ctx.try_res_mut<engine::ButtonInput<engine::KeyCode>>()) keys.get_mut().reset_all();
  }
  // Polled on every run, not just after a request. The result is taken before the window is
  // tested, so a path arriving once it is closed is not imported.
  const auto path = file_dialog::take_result(kImportKey);
  if (!path || !state.get().open) return;
  apply_import(state.get_mut(), read_picture(*path));
}

void handle_art_texture(engine::Ctx& ctx) {
  auto state = ctx.res_mut<PixelArtState>();
  const PixelArtState& s = state.get();
  if (!s.open || !s.art || !gui::context_ready()) return;
  const bool dark = dark_theme();
  // Rebuilds when the art version or the theme changes, the latter because the checker greys are
  // baked into the texels. An empty source_dark also forces a build.
  if (s.source_dark && *s.source_dark == dark && s.source_version == s.art_version) return;
  PixelArtState& w = state.get_mut();
  const ArtColours counted = count_colours(*w.art);
  w.art_colors = counted.colours;
  w.painted_cells = counted.painted;
  const Texels t = source_texels(*w.art, dark, gui::max_texture_side());
  auto textures = ctx.res_mut<PixelArtTextures>();
  gui::Texture& source = textures->source;
  const bool same_size = source && source.size().x == static_cast<float>(t.width) &&
                         source.size().y == static_cast<float>(t.height);
  // Reuses the texture when the size matches, and creates a new one if it does not or if the
  // update fails.
  if (!same_size || !source.update(0, 0, t.width, t.height, t.rgba))
    source = gui::Texture::create("pixel_art_source", t.width, t.height, t.rgba,
                                  {gui::TextureFilter::Nearest, gui::TextureFilter::Linear});
  // Recorded only once the upload is done, so a run that returned early leaves the work pending.
  w.source_version = w.art_version;
  w.source_dark = dark;
}

void handle_requantize(engine::Ctx& ctx) {
  auto state = ctx.res_mut<PixelArtState>();
  if (!requantize_due(state.get())) return;
  requantize(state.get_mut());
}

void handle_result_texture(engine::Ctx& ctx) {
  auto state = ctx.res_mut<PixelArtState>();
  const PixelArtState& s = state.get();
  if (!s.open || !s.result_dirty || !s.art || !s.quantised() || !gui::context_ready()) return;
  // Cleared only after every condition above holds, so a dirty result waits until the window is
  // open and the picture quantised.
  state->result_dirty = false;
  const Texels t = result_texels(state.get(), dark_theme(), gui::max_texture_side());
  ctx.res_mut<PixelArtTextures>()->result = gui::Texture::create(
      "pixel_art_result", t.width, t.height, t.rgba, {gui::TextureFilter::Nearest, gui::TextureFilter::Linear});
}

}  // namespace pixel_art
