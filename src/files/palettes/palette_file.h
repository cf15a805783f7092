#pragma once
// Palette files: one JSON thread palette a file ("name" and "colors", each
// colour "id", "name", "hex"; a record may also be an array of its values in
// that order). Read only, never written.

#include <filesystem>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "model/palettes/palette_library.h"

namespace palettes {

// Palette files are small; anything larger is not read.
inline constexpr std::size_t kMaxPaletteFileBytes = 16u << 20;

// One palette from a file's text. Unreadable: not JSON, a byte-order mark or
// anything but whitespace around the one value, a missing or repeated key,
// an "id" that is not a whole number within the signed 32-bit range, an
// array record with the wrong number of values.
base::Result<ThreadPalette> parse_palette(std::string_view text);

// Every readable palette of the listed files, sorted by name (stable);
// files that cannot be read or parsed are skipped silently.
std::vector<ThreadPalette> load_palette_files(const std::vector<std::filesystem::path>& files);

}  // namespace palettes
