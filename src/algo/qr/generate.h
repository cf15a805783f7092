#pragma once
// A QR code built into stitched design objects: one satin object per module,
// or one cross-stitch object per colour, centred on the design origin and
// linked to a generator entry that keeps the settings, so the code can be
// reopened and rebuilt in place.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/pixel_art/generator.h"

namespace objects {
struct ObjectList;
}

namespace qr {

// An encoded symbol without its quiet zone: `width` modules a side, row by
// row from the top, 1 dark and 0 light.
struct QrModules {
  std::uint64_t width = 0;
  std::vector<std::uint8_t> modules;
  bool operator==(const QrModules&) const = default;
};

// The window's ranges, which every generation keeps to (a saved code may
// carry anything): module size 0.8–20 mm, satin spacing 0.1–2 mm, pull
// compensation 0–1 mm.
inline constexpr float kModuleMin = 0.8f, kModuleMax = 20.0f;
inline constexpr float kSpacingMin = 0.1f, kSpacingMax = 2.0f;
inline constexpr float kPullCompMin = 0.0f, kPullCompMax = 1.0f;

// The settings with module size, spacing and pull compensation brought into
// the window's ranges (a value that is not a number takes the start value).
QrParams within_ranges(QrParams p);

// Texts of the error-correction levels 0–3 ("Low (7%)" …).
const char* ec_level_text(std::uint8_t level);

// The window's result line for an encoded symbol:
// "21×21 modules · 63×63 mm · 441 squares".
std::string result_line(const QrParams& settings, const QrModules& modules);

// Generate (editing none) or Update (editing the entry's id): records the
// generator with a copy of the settings, removes the objects an earlier run
// of the same generator made, and puts the new objects at the front of the
// list, sewn after everything else, in the order they were built. Nothing
// is selected afterwards. Module size, spacing and pull compensation are
// taken within the window's ranges.
void generate_qr_objects(const QrParams& settings, const QrModules& modules, std::optional<std::uint32_t> editing,
                         objects::ObjectList& design);

}  // namespace qr
