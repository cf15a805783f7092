#pragma once
// Thread palettes: the palette files read at start-up into PaletteLibrary,
// and the palette panel along the bottom of the window, which shows the
// chosen palette (Library), the colours the design uses (Used) or the
// colours picked last (Recent) as a strip of swatches; a click on a swatch
// gives its colour and palette source to the selected gradient stop, or
// else to the text box being edited and every selected object.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/app.h"
#include "model/objects/style.h"
#include "model/palettes/palette_library.h"

namespace objects {
struct ObjectList;
}

namespace palettes {

enum class PaletteTab : std::uint8_t { Library = 0, Used = 1, Recent = 2 };

inline constexpr std::size_t kMaxRecent = 32;

struct PaletteView {
  std::vector<objects::SlotColor> recent;  // newest first, one per colour
  PaletteTab tab = PaletteTab::Library;
  bool operator==(const PaletteView&) const = default;

  // Puts the colour at the front, dropping an entry of the same colour and
  // anything past the 32nd.
  void push_recent(const objects::SlotColor& c);
};

// The swatches of the palette at `selected` (none past the end).
std::vector<objects::SlotColor> library_swatches(const PaletteLibrary& library);

// The colours the design uses, each once (the first occurrence wins with its
// source): per object in list order its thread colour, its fill gradient's
// stops, and the colour slots of a motif on a satin column or a Motif band.
std::vector<objects::SlotColor> used_swatches(const objects::ObjectList& list);

// Applies a picked swatch (see the file comment) and pushes it to the
// recent list. True when the design changed.
bool apply_pick(objects::ObjectList& list, PaletteView& view, const objects::SlotColor& picked);

// "#RRGGBB" in upper case.
std::string hex_text(objects::Rgb c);

// The folders searched for palette files: the resource folder's palettes,
// then the per-user palettes (a user file replaces a resource file of the
// same stem).
std::vector<std::filesystem::path> palette_folders();

// Systems.
void load_palettes(engine::Ctx& ctx);
void render_palette_panel(engine::Ctx& ctx);

class PalettesPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace palettes
