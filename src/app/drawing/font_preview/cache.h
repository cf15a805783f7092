#pragma once
// The swatches of the fonts a text box can be set in, cached by font key
// with the thread colour and the font fingerprint they were made for, and
// the stitch-font file list the text-box section refreshes.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/gui/gui.h"
#include "files/font_preview/swatch.h"
#include "model/text_box/text_box.h"

namespace font {
struct FontStore;
}

namespace font_preview {

// A swatch: its picture as the texture "font_swatch_" + key (empty without
// a GUI) and what it says about the font.
struct FontSwatch {
  gui::Texture texture;
  SwatchInfo info;
  bool operator==(const FontSwatch&) const = default;
};

// Resource.
struct FontSwatchCache {
  struct Entry {
    FontSwatch swatch;
    Rgb8 color;
    std::uint64_t fingerprint = 0;
  };
  std::map<std::string, Entry> entries;
  // Listed stitch-font paths (sorted by lower-cased stem) and when.
  std::vector<std::string> font_files;
  std::optional<std::chrono::steady_clock::time_point> font_files_scanned_at;
  // How many swatches were built (a rebuild happens only on a miss).
  std::uint64_t builds = 0;
};

// The fingerprint of a font's current content (0 for the built-in fonts).
std::uint64_t font_content_fingerprint(const text_box::FontRef& font, const ::font::FontStore& store);

// The picture of a sample text set in the font: a 280 x 28 mm box of
// 14 mm letters, 0.7 mm apart, not wrapped, in the thread colour, laid out,
// stitched and painted (paint_font_swatch).
std::vector<std::uint8_t> render_font_swatch(const text_box::FontRef& font, const ::font::FontStore& store,
                                             const std::u32string& sample, Rgb8 thread);

// The sample of an outline font: "A", "b", "g", each when the font has it
// (none for a file that cannot be read or parsed).
std::u32string outline_sample(const text_box::FontRef& font);

// The swatch of a choice: the cached one while the key, the thread colour
// and the fingerprint stay the same, else a new one that replaces it.
FontSwatch font_swatch(FontSwatchCache& cache, const text_box::FontRef& font, const ::font::FontStore& store,
                       Rgb8 thread);

}  // namespace font_preview
