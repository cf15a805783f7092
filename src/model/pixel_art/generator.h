#pragma once
// Records of re-editable generated design parts: a QR code or a pixel-art
// picture keeps its parameters in the design (in the object list's generator
// entries), and every object it made carries the entry's id as its
// generator id.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/objects/path.h"

namespace pixel_art {

// How the cells of a generator are sewn; the names are the saved names.
enum class CellStitch : std::uint8_t { Satin = 0, Cross = 1, Plus = 2, CrossPlus = 3 };

// One thread color of a quantised picture.
struct PixelPaletteEntry {
  objects::Rgb source;  // color as found in the picture
  objects::Rgb target;  // thread color the entry's cells are sewn in
  bool skip = false;    // the entry's cells are not sewn
  bool operator==(const PixelPaletteEntry&) const = default;
};

// Saved parameters of one pixel-art part, in their saved order; the values
// are those a fresh program starts with.
struct PixelArtParams {
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  std::vector<std::uint8_t> rgba;  // 4 bytes a cell, rows from the top
  std::uint64_t max_colors = 16;
  std::vector<PixelPaletteEntry> palette;
  std::vector<std::optional<std::uint8_t>> indices;  // one per cell; none = empty
  float module_mm = 2.0f;
  float spacing_mm = 0.15f;
  float pull_comp_mm = 0.0f;
  bool checkerboard = true;
  CellStitch stitch = CellStitch::Satin;
  std::uint8_t cross_passes = 2;
  bool operator==(const PixelArtParams&) const = default;
};

}  // namespace pixel_art

namespace qr {

using pixel_art::CellStitch;

// Saved parameters of one QR code, in their saved order; the values are
// those the generator window starts with.
struct QrParams {
  std::string text = "https://";
  float module_mm = 3.0f;
  float spacing_mm = 0.15f;
  float pull_comp_mm = 0.0f;
  objects::Rgb dark{20, 20, 20};
  objects::Rgb light{235, 235, 235};
  bool stitch_light = true;
  bool foreground_first = true;
  std::uint8_t ec_level = 1;  // 0 Low, 1 Medium, 2 Quartile, 3 High
  CellStitch stitch = CellStitch::Satin;
  std::uint8_t cross_passes = 2;
  bool operator==(const QrParams&) const = default;
};

}  // namespace qr

namespace pixel_art {

// What made a design part: a QR code or a pixel-art picture (the variant
// names are the saved names "Qr" and "PixelArt").
using GeneratorSource = std::variant<qr::QrParams, PixelArtParams>;

struct GeneratorEntry {
  std::uint32_t id = 0;
  GeneratorSource source;
  bool operator==(const GeneratorEntry&) const = default;
};

}  // namespace pixel_art

namespace objects {
// The object list holds the generator entries.
using pixel_art::GeneratorEntry;
using pixel_art::GeneratorSource;
}  // namespace objects
