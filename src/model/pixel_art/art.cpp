/*
 * Edits pictures held as flat RGBA bytes. The line and fill tools expand a cell through
 * mirror_cells, drop the images that on_grid rejects and change the rest through write_cell, which
 * leaves a cell either opaque or all zero. They report whether they did anything, while
 * recolouring and resizing build a new picture and leave the given one alone. ArtHistory stores
 * whole pictures, so its memory limit depends on their size.
 */
#include "model/pixel_art/art.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace pixel_art {

namespace {

// Signed 32-bit arithmetic that wraps instead of overflowing.
std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// Rounds toward minus infinity, where plain division would round toward zero: -3 gives -((3 + 1) /
// 2) = -2, not -1. Mirror lines thus shift evenly when a size difference is negative.
std::int64_t floor_half(std::int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

void write_cell(ArtImage& art, std::size_t i, objects::Rgb c, bool paint) {
  if (paint) {
    art.rgba[i] = c.r;
    art.rgba[i + 1] = c.g;
    art.rgba[i + 2] = c.b;
    art.rgba[i + 3] = 255;
  } else {
    std::fill_n(art.rgba.begin() + static_cast<std::ptrdiff_t>(i), 4, std::uint8_t{0});
  }
}

bool same_colour(const ArtImage& art, std::size_t i, objects::Rgb c) {
  return art.rgba[i] == c.r && art.rgba[i + 1] == c.g && art.rgba[i + 2] == c.b;
}

// Part of on_grid, so a picture whose buffer does not fit its size has no cell on the grid, and
// the tools leave it untouched instead of indexing past the end.
bool whole(const ArtImage& art) {
  return art.rgba.size() == std::size_t{art.w} * art.h * 4;
}

}  // namespace

ArtImage blank_art(std::uint32_t w, std::uint32_t h) {
  ArtImage a;
  a.w = w;
  a.h = h;
  a.rgba.assign(std::size_t{w} * h * 4, 0);
  return a;
}

bool on_grid(const ArtImage& art, std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && static_cast<std::uint32_t>(x) < art.w && static_cast<std::uint32_t>(y) < art.h &&
         whole(art);
}

// Checks nothing: call it only after on_grid has accepted the cell, since a negative coordinate
// would turn into a huge offset.
std::size_t cell_offset(const ArtImage& art, std::int32_t x, std::int32_t y) {
  return (static_cast<std::size_t>(y) * art.w + static_cast<std::size_t>(x)) * 4;
}

std::vector<CellPos> mirror_cells(const MirrorLines& m, std::int32_t w, std::int32_t h, std::int32_t x,
                                  std::int32_t y) {
  std::vector<CellPos> cells{{x, y}};
  // Each stage reflects all cells gathered so far, so lines combine: vertical and horizontal
  // together give up to four cells. The count is taken before the loop because push_back grows the
  // list, and cells added by this stage need no second reflection.
  auto stage = [&](bool on, auto image) {
    if (!on) return;
    const std::size_t n = cells.size();
    for (std::size_t i = 0; i < n; ++i) {
      const CellPos c = image(cells[i]);
      if (std::find(cells.begin(), cells.end(), c) == cells.end()) cells.push_back(c);
    }
  };
  // With w = 5 and no offset, column 1 maps to 5 - 1 - 1 = 3; an offset of 1 makes it 4, which
  // moves the line by half a cell.
  stage(m.vertical, [&](CellPos c) {
    return CellPos{wrap(std::int64_t{w} - 1 - c.first + m.vertical_offset), c.second};
  });
  stage(m.horizontal, [&](CellPos c) {
    return CellPos{c.first, wrap(std::int64_t{h} - 1 - c.second + m.horizontal_offset)};
  });
  // The diagonal holds the cells with y = x + f. For w = 4 and h = 8, f is 2, so cell (0, 2) maps
  // to itself and (0, 0) to (-2, 2), off the grid.
  const std::int32_t f = wrap(floor_half(std::int64_t{h} - w) + m.diagonal_offset);
  stage(m.diagonal, [&](CellPos c) {
    return CellPos{wrap(std::int64_t{c.second} - f), wrap(std::int64_t{c.first} + f)};
  });
  // The anti-diagonal holds the cells with x + y = g. A 4 × 4 grid gives g = 4 - 1 = 3, so (0, 0)
  // maps to (3, 3) and (0, 3) stays put.
  const std::int32_t g = wrap(floor_half(std::int64_t{w} + h) + m.anti_diagonal_offset - 1);
  stage(m.anti_diagonal, [&](CellPos c) {
    return CellPos{wrap(std::int64_t{g} - c.second), wrap(std::int64_t{g} - c.first)};
  });
  return cells;
}

std::optional<objects::Rgb> pick_cell(const ArtImage& art, std::int32_t x, std::int32_t y) {
  if (!on_grid(art, x, y)) return std::nullopt;
  const std::size_t i = cell_offset(art, x, y);
  if (!painted_at(art, i)) return std::nullopt;
  return objects::Rgb{art.rgba[i], art.rgba[i + 1], art.rgba[i + 2]};
}

bool paint_line(ArtImage& art, CellPos from, CellPos to, objects::Rgb colour, bool paint, const MirrorLines& mirror) {
  // Bresenham in 64 bits: the ends may lie anywhere in the i32 range.
  std::int64_t x = from.first, y = from.second;
  const std::int64_t x1 = to.first, y1 = to.second;
  const std::int64_t dx = std::llabs(x1 - x), dy = std::llabs(y1 - y);
  const std::int64_t sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
  std::int64_t err = dx - dy;
  const auto gw = static_cast<std::int32_t>(std::min<std::uint32_t>(art.w, INT32_MAX));
  const auto gh = static_cast<std::int32_t>(std::min<std::uint32_t>(art.h, INT32_MAX));
  bool changed = false;
  for (;;) {
    // Only the stretch of a long line that can touch the grid or its images
    // is walked cell by cell; the rest costs nothing but the loop.
    for (const CellPos& c : mirror_cells(mirror, gw, gh, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) {
      if (!on_grid(art, c.first, c.second)) continue;
      const std::size_t i = cell_offset(art, c.first, c.second);
      const bool is_painted = painted_at(art, i);
      if (paint ? (!is_painted || !same_colour(art, i, colour)) : is_painted) {
        write_cell(art, i, colour, paint);
        changed = true;
      }
    }
    // Tested after the cell is handled, so both ends are included and a line with equal ends still
    // paints one cell.
    if (x == x1 && y == y1) break;
    // Both tests use the error from before the step, and both may pass, which gives a diagonal
    // move. From (0, 0) to (2, 1) the walk visits (0, 0), (1, 1) and (2, 1).
    const std::int64_t e2 = 2 * err;
    if (e2 >= -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return changed;
}

bool flood_fill(ArtImage& art, std::int32_t x, std::int32_t y, objects::Rgb colour, bool paint,
                const MirrorLines& mirror) {
  const auto gw = static_cast<std::int32_t>(std::min<std::uint32_t>(art.w, INT32_MAX));
  const auto gh = static_cast<std::int32_t>(std::min<std::uint32_t>(art.h, INT32_MAX));
  bool filled = false;
  // Seeds are filled in turn on the picture as already changed, so an image that lies in an area
  // filled by an earlier seed is skipped by the checks below.
  for (const CellPos& seed : mirror_cells(mirror, gw, gh, x, y)) {
    if (!on_grid(art, seed.first, seed.second)) continue;
    const std::size_t si = cell_offset(art, seed.first, seed.second);
    const bool target_painted = painted_at(art, si);
    // Copied before the seed is overwritten, because matches compares against the old colour
    // throughout the fill.
    const objects::Rgb k{art.rgba[si], art.rgba[si + 1], art.rgba[si + 2]};
    // These two skips also make the loop end: if a written cell still matched the target, its
    // neighbours would push it again without end.
    if (target_painted && paint && k == colour) continue;
    if (!target_painted && !paint) continue;
    auto matches = [&](std::size_t i) {
      return target_painted ? painted_at(art, i) && same_colour(art, i, k) : !painted_at(art, i);
    };
    // Cells are written as they are reached, so each goes on the stack at
    // most once and the stack never outgrows the area being filled.
    std::vector<CellPos> stack{seed};
    write_cell(art, si, colour, paint);
    while (!stack.empty()) {
      const CellPos c = stack.back();
      stack.pop_back();
      const CellPos next[] = {{c.first + 1, c.second}, {c.first - 1, c.second}, {c.first, c.second + 1},
                              {c.first, c.second - 1}};
      for (const CellPos& n : next) {
        // Cells one step off the grid are rejected here; the coordinates
        // stay inside i32 because the grid does.
        if (!on_grid(art, n.first, n.second)) continue;
        const std::size_t i = cell_offset(art, n.first, n.second);
        if (!matches(i)) continue;
        write_cell(art, i, colour, paint);
        stack.push_back(n);
      }
    }
    filled = true;
  }
  return filled;
}

std::optional<ArtImage> recoloured(const ArtImage& art, objects::Rgb target, std::optional<objects::Rgb> colour) {
  ArtImage copy = art;
  bool changed = false;
  for (std::size_t i = 0; i + 3 < copy.rgba.size(); i += 4) {
    if (!painted_at(copy, i) || !same_colour(copy, i, target)) continue;
    // Recolouring to the same colour counts as no change, so it returns none and the caller gets
    // no needless copy.
    if (colour && *colour == target) continue;
    write_cell(copy, i, colour.value_or(objects::Rgb{}), colour.has_value());
    changed = true;
  }
  if (!changed) return std::nullopt;
  return copy;
}

ArtImage resized(const ArtImage& art, std::uint32_t w, std::uint32_t h) {
  ArtImage out = blank_art(w, h);
  if (!whole(art)) return out;
  const std::uint32_t rows = std::min(art.h, h), cols = std::min(art.w, w);
  for (std::uint32_t y = 0; y < rows; ++y)
    for (std::uint32_t x = 0; x < cols; ++x) {
      const std::size_t i = (std::size_t{y} * art.w + x) * 4;
      if (!painted_at(art, i)) continue;
      // Source and target offsets use their own widths: going from 4 to 6 columns, cell (1, 2)
      // moves from byte 36 to byte 52.
      const std::size_t o = (std::size_t{y} * w + x) * 4;
      std::copy_n(art.rgba.begin() + static_cast<std::ptrdiff_t>(i), 3, out.rgba.begin() + static_cast<std::ptrdiff_t>(o));
      out.rgba[o + 3] = 255;
    }
  return out;
}

ArtColours count_colours(const ArtImage& art) {
  ArtColours out;
  std::unordered_map<std::uint32_t, std::uint64_t> counts;
  for (std::size_t i = 0; i + 3 < art.rgba.size(); i += 4) {
    if (!painted_at(art, i)) continue;
    ++out.painted;
    // Red sits in the highest bits, so comparing keys as numbers orders by red, green, then blue.
    ++counts[std::uint32_t{art.rgba[i]} << 16 | std::uint32_t{art.rgba[i + 1]} << 8 | art.rgba[i + 2]];
  }
  std::vector<std::pair<std::uint64_t, std::uint32_t>> order;
  order.reserve(counts.size());
  for (const auto& [c, n] : counts) order.emplace_back(n, c);
  // Keys are unique, so this order is total and the result does not depend on the iteration order
  // of the hash map.
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  for (const auto& [n, c] : order)
    out.colours.push_back({static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                           static_cast<std::uint8_t>(c)});
  return out;
}

void ArtHistory::push(ArtImage snapshot) {
  redo.clear();
  undo.push_back(std::move(snapshot));
  if (undo.size() == 1) return;
  std::size_t total = 0;
  for (const ArtImage& a : undo) total += a.rgba.size();
  std::size_t drop = 0;
  // Counts the steps to drop first and erases them at once, so the vector shifts only once. A 1024
  // × 1024 picture takes 4 MiB: sixteen just fit, and a seventeenth drops the oldest. The redo
  // stack is not counted.
  while (undo.size() - drop > 1 && (undo.size() - drop > kMaxSteps || total > kMaxBytes)) {
    total -= undo[drop].rgba.size();
    ++drop;
  }
  undo.erase(undo.begin(), undo.begin() + static_cast<std::ptrdiff_t>(drop));
}

}  // namespace pixel_art
