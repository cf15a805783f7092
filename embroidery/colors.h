#pragma once
// Thread charts of the formats that store colors as chart indices, and the
// nearest-color choice used to map a design color onto a chart.

#include <cstdint>
#include <span>

namespace embroidery {

struct ChartColor {
  std::uint8_t r = 0, g = 0, b = 0;
  const char* name = "";
  const char* number = "";  // the maker's catalogue number; may be empty
};

// Weighted ("red mean") distance between two colors; 0 for equal colors.
int color_distance(std::uint8_t r1, std::uint8_t g1, std::uint8_t b1, std::uint8_t r2,
                   std::uint8_t g2, std::uint8_t b2);

// Index of the chart entry nearest to (r, g, b), scanning from `first` on.
// On a tie the later index wins. Entries whose bit is set in `excluded`
// (indexed like the chart; may be shorter than it) are skipped. Returns -1
// when no entry is left.
int nearest_chart_index(std::span<const ChartColor> chart, std::uint8_t r, std::uint8_t g,
                        std::uint8_t b, int first = 0, std::span<const bool> excluded = {});

// The thread charts, index 0 first (a placeholder in both, never chosen).
std::span<const ChartColor> jef_chart();  // 79 entries
std::span<const ChartColor> pec_chart();  // 65 entries

}  // namespace embroidery
