/*
 * Collects the picture's distinct painted colours, reduces them by median cut, gives each painted
 * cell its nearest palette entry, and carries over earlier thread choices. The state is both input
 * and output, so the old palette must stay in place until the new one has been matched against it.
 */
#include "algo/pixel_art/requantize.h"

#include <algorithm>
#include <unordered_set>

#include "algo/pixel_art/median_cut.h"

namespace pixel_art {

bool requantize_due(const PixelArtState& s) {
  return s.open && s.step == PixelArtStep::Stitch &&
         (s.requantize_requested || !s.quantized_version || *s.quantized_version != s.art_version);
}

void requantize(PixelArtState& s) {
  s.requantize_requested = false;
  if (!s.art) return;
  const ArtImage& art = *s.art;
  std::uint64_t n = s.max_colors;
  // After a hand edit, a limit of 12 with 20 picture colours becomes 20, and with 100 it becomes
  // 64; a limit of 80 stays 80.
  if (s.hand_edited) n = std::max<std::uint64_t>(n, std::min<std::uint64_t>(s.art_colors.size(), 64));

  std::vector<Rgb> distinct;
  std::unordered_set<std::uint32_t> seen;
  const std::size_t cells = art.rgba.size() / 4;
  for (std::size_t i = 0; i < cells; ++i) {
    if (!painted_at(art, i * 4)) continue;
    const Rgb c{art.rgba[i * 4], art.rgba[i * 4 + 1], art.rgba[i * 4 + 2]};
    // The set only filters repeats; the list keeps picture order, so the same picture gives the
    // same palette.
    if (seen.insert(std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2]).second) distinct.push_back(c);
  }

  std::vector<Rgb> colours;
  if (!distinct.empty()) colours = median_cut_palette(distinct, static_cast<std::size_t>(std::max<std::uint64_t>(n, 1)));
  // The palette is indexed by a byte.
  if (colours.size() > 256) colours.resize(256);

  std::vector<std::optional<std::uint8_t>> indices(cells);
  for (std::size_t i = 0; i < cells && !colours.empty(); ++i) {
    if (!painted_at(art, i * 4)) continue;
    int best = 0;
    // -1 means no candidate yet. The strict comparison below keeps the lower index on ties.
    long best_d = -1;
    for (std::size_t k = 0; k < colours.size(); ++k) {
      long d = 0;
      for (int ch = 0; ch < 3; ++ch) {
        const long diff = long{art.rgba[i * 4 + ch]} - long{colours[k][ch]};
        d += diff * diff;
      }
      if (best_d < 0 || d < best_d) {
        best_d = d;
        best = static_cast<int>(k);
      }
    }
    indices[i] = static_cast<std::uint8_t>(best);
  }

  std::vector<PixelPaletteEntry> palette;
  palette.reserve(colours.size());
  for (const Rgb& c : colours) {
    PixelPaletteEntry e;
    e.source = {c[0], c[1], c[2]};
    e.target = e.source;
    // Only an exactly equal source colour counts as surviving.
    for (const PixelPaletteEntry& old : s.palette)
      if (old.source == e.source) {
        e.target = old.target;
        e.skip = old.skip;
        break;
      }
    palette.push_back(e);
  }
  s.palette = std::move(palette);
  s.indices = std::move(indices);
  // Recording the version stops requantize_due from asking again until the picture changes.
  s.quantized_version = s.art_version;
  s.max_colors = n;
  s.hand_edited = false;
  s.result_dirty = true;
}

}  // namespace pixel_art
