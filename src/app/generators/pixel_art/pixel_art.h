#pragma once
// The pixel-art generator: a window where the user draws a picture on a grid
// of cells (or imports one), reduces it to thread colours and sews every
// coloured cell as a satin square or as cross stitch. "Generate" adds the
// part to the design; a generated object's "Edit pixel art…" reopens the
// window with the part's picture and settings and "Update" rebuilds it in
// place.
//
// The window draws and reports what was clicked; the functions below apply
// it to the state and the design.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/gui/gui.h"
#include "base/result.h"
#include "engine/app.h"
#include "engine/platform_image.h"
#include "model/pixel_art/state.h"

namespace objects {
struct ObjectList;
}

namespace pixel_art {

// Opens the window for a new picture.
struct GeneratePixelArtRequest {};

// The two pictures the window shows: the art as drawn, and every cell in
// the thread it will be sewn with.
struct PixelArtTextures {
  gui::Texture source;
  gui::Texture result;
};

// Undo keys taken before the editor behind the window sees them.
struct PixelArtKeys {
  std::uint32_t undo = 0;
  std::uint32_t redo = 0;
  bool space = false;  // held: a drag pans instead of drawing
};

// The state after a reset with the textures dropped.
void reset_window(PixelArtState& state, PixelArtTextures& textures);

// Opening for the pixel-art entry with this id: reset, its picture and
// settings loaded, `editing` set, at the Stitch step. Nothing for an unknown
// id or a QR entry; true when the window opened.
bool open_for_edit(PixelArtState& state, PixelArtTextures& textures, const objects::ObjectList& design,
                   std::uint32_t id);

// The distinct thread colours of the design (gradient stops of gradient
// fills), first met first, guides and stops left out.
std::vector<objects::Rgb> design_colors(const objects::ObjectList& design);

// What the window's buttons and tabs asked for this frame.
struct BodyAnswer {
  std::optional<PixelArtStep> step;
  bool cancel = false;
  bool generate = false;
};
// The step change, then Generate/Update (objects built, window reset) or
// Cancel (window reset, design untouched).
void apply_answer(PixelArtState& state, PixelArtTextures& textures, const BodyAnswer& answer,
                  objects::ObjectList& design);

// Makes a decoded picture the art (no scaling; alpha below 128 is an empty
// cell), or sets the error line "Failed to load image: …".
void apply_import(PixelArtState& state, base::Result<engine::RgbaImage> decoded);

// The bottom line of the window.
std::string info_line_text(const PixelArtState& state, std::uint64_t stitched);

// A mirror-line offset as shown (stored / scale with a sign: "+1.5 px").
std::string offset_text(std::int32_t stored, int scale);

// The texels of the two pictures, at most `max_side` a side (larger art is
// sampled down): painted cells in their colour, the others as the
// checkerboard of the theme.
struct Texels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};
Texels source_texels(const ArtImage& art, bool dark, int max_side);
Texels result_texels(const PixelArtState& state, bool dark, int max_side);

// The two size fields of a new canvas and of Resize: 1–256 each.
bool canvas_size_fields(std::uint32_t& new_w, std::uint32_t& new_h);

// The systems, run chained in the Menu set.
void handle_open(engine::Ctx& ctx);
void handle_edit(engine::Ctx& ctx);
void handle_import(engine::Ctx& ctx);
void handle_art_texture(engine::Ctx& ctx);
void handle_requantize(engine::Ctx& ctx);
void handle_result_texture(engine::Ctx& ctx);
void render_modal(engine::Ctx& ctx);

class PixelArtPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace pixel_art
