/*
 * Applies pointer strokes to the label grid and keeps them reversible. A stroke runs from
 * begin_stroke through move_stroke calls to end_stroke: each cell's earlier label is recorded the
 * first time the stroke changes it, with stroke_mask marking the cells already recorded, and the
 * finished record goes onto the undo list. Undo and redo swap a record with the grid. Brushing
 * also grows dirty_rect, by which watch_labels tells brushed cells from other label changes. The
 * rest carries edits to another resolution and samples labels into RGBA texels.
 */
#include "app/generators/convert_image/brush.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace convert_image {

namespace {

// Float to index, negative and NaN to 0, capped at `limit`.
std::uint32_t to_index(double v, std::uint32_t limit) {
  // The negated test also catches NaN, which fails every ordered comparison; converting NaN or an
  // out-of-range value to an unsigned integer is undefined.
  if (!(v > 0.0)) return 0;
  if (v >= double(limit)) return limit;
  return std::uint32_t(v);
}

PixelLabel brushed(const ConvertImageState& s, std::size_t i, PixelLabel current) {
  // An absent label is returned as it is, so move_stroke sees no change and records nothing.
  const auto erase = [&] { return current.present ? PixelLabel::empty() : current; };
  switch (s.brush_mode) {
    case BrushMode::Erase: return erase();
    case BrushMode::Paint: {
      const auto p = std::uint8_t(s.colours.empty() ? 0 : std::min<std::size_t>(s.selected_colour, s.colours.size() - 1));
      return PixelLabel::of(p);
    }
    case BrushMode::Restore:
      if (i < s.base_labels.size() && s.base_labels[i].present) return s.base_labels[i];
      return erase();
  }
  return current;
}

// Exchanges the recorded labels with the grid's, so the same record then reverses what was just
// applied. This relies on each cell being recorded once per stroke. Indices past the current grid
// are skipped. No dirty_rect is set here, only the version moves.
void swap_stroke(ConvertImageState& s, Stroke& stroke, Instant now) {
  for (LabelChange& change : stroke)
    if (change.first < s.labels.size()) std::swap(change.second, s.labels[change.first]);
  s.clean_valid = false;
  ++s.labels_version;
  s.trace.reset();
  s.cleanup_due = now;
}

}  // namespace

float brush_radius_px(const ConvertImageState& s) {
  // With no grid or no width the scale is 1. For example, 1000 px over 100 mm gives 10 px per mm,
  // so a 3 mm brush has radius 15.
  const double ppm = s.work.width == 0 || s.width_mm <= 0.0001f ? 1.0 : s.work.width / double(s.width_mm);
  return float(std::max(s.brush_mm / 2.0 * ppm, 0.5));
}

void begin_stroke(ConvertImageState& s) {
  // With the size unchanged, only the cells the last stroke recorded can still be marked, so
  // clearing those avoids refilling the whole mask.
  if (s.stroke_mask.size() == s.labels.size()) {
    for (const LabelChange& change : s.stroke_changes)
      if (change.first < s.stroke_mask.size()) s.stroke_mask[change.first] = 0;
  } else {
    s.stroke_mask.assign(s.labels.size(), 0);
  }
  s.stroke_changes.clear();
  s.brush_last.reset();
}

void move_stroke(ConvertImageState& s, float x, float y) {
  const float r = brush_radius_px(s);
  const float px = s.brush_last ? s.brush_last->first : x, py = s.brush_last ? s.brush_last->second : y;
  const std::uint32_t w = s.work.width, h = s.work.height;
  if (w > 0 && h > 0 && s.labels.size() >= std::size_t(w) * h) {
    if (s.stroke_mask.size() != s.labels.size()) s.stroke_mask.assign(s.labels.size(), 0);
    const std::uint32_t x0 = to_index(std::floor(std::min(px, x) - r), w);
    const std::uint32_t x1 = to_index(std::ceil(std::max(px, x) + r), w);
    const std::uint32_t y0 = to_index(std::floor(std::min(py, y) - r), h);
    const std::uint32_t y1 = to_index(std::ceil(std::max(py, y) + r), h);
    const double dx = double(x) - px, dy = double(y) - py, dd = dx * dx + dy * dy;
    bool changed = false;
    for (std::uint32_t cy = y0; cy < y1; ++cy)
      for (std::uint32_t cx = x0; cx < x1; ++cx) {
        const double qx = cx + 0.5 - px, qy = cy + 0.5 - py;
        // Projects the cell centre onto the path and clamps to its ends, which rounds them; a path
        // of almost no length would divide by zero, so it uses t = 0. Example: for a path from (0,
        // 0) to (10, 0) and q = (12, 1), t is 1.2 clamped to 1, leaving (2, 1) and a squared
        // distance of 5, inside a radius of 3.
        const double t = dd > 1e-9 ? std::clamp((qx * dx + qy * dy) / dd, 0.0, 1.0) : 0.0;
        const double ex = qx - t * dx, ey = qy - t * dy;
        if (ex * ex + ey * ey > double(r) * r) continue;
        const std::size_t i = std::size_t(cy) * w + cx;
        const PixelLabel now_label = s.labels[i];
        const PixelLabel next = brushed(s, i, now_label);
        if (next == now_label) continue;
        // Later passes of the same stroke must not overwrite the record, or undo would bring back
        // a label the stroke itself painted.
        if (s.stroke_mask[i] == 0) {
          s.stroke_mask[i] = 1;
          s.stroke_changes.push_back({std::uint32_t(i), now_label});
        }
        s.labels[i] = next;
        changed = true;
      }
    if (changed) {
      // A clean-up or trace under way was made from the labels before.
      ++s.labels_version;
      s.trace.reset();
    }
  }
  s.brush_last = std::pair{x, y};
  const double pad = std::ceil(r) + 1.0;
  const DirtyRect box{to_index(std::floor(std::max(std::min(px, x) - pad, 0.0)), w),
                      to_index(std::floor(std::min(py, y) - pad), h),
                      to_index(std::floor(std::max(std::max(px, x) + pad, 0.0)), w),
                      to_index(std::floor(std::max(std::max(py, y) + pad, 0.0)), h)};
  if (s.dirty_rect) {
    s.dirty_rect = DirtyRect{std::min(s.dirty_rect->x0, box.x0), std::min(s.dirty_rect->y0, box.y0),
                             std::max(s.dirty_rect->x1, box.x1), std::max(s.dirty_rect->y1, box.y1)};
  } else {
    s.dirty_rect = box;
  }
  s.clean_valid = false;
}

void end_stroke(ConvertImageState& s, Instant now) {
  s.brush_last.reset();
  if (s.stroke_changes.empty()) return;
  // The mask is cleared before the record is moved away, since the record is what lists the marked
  // cells.
  for (const LabelChange& change : s.stroke_changes)
    if (change.first < s.stroke_mask.size()) s.stroke_mask[change.first] = 0;
  s.undo_strokes.push_back(std::move(s.stroke_changes));
  s.stroke_changes.clear();
  if (s.undo_strokes.size() > kMaxUndoStrokes) s.undo_strokes.erase(s.undo_strokes.begin());
  // Undone strokes hold labels that belong to the grid before this stroke, so they can no longer
  // be re-applied.
  s.redo_strokes.clear();
  s.cleanup_due = now;
}

void undo_stroke(ConvertImageState& s, Instant now) {
  if (s.undo_strokes.empty()) return;
  Stroke stroke = std::move(s.undo_strokes.back());
  s.undo_strokes.pop_back();
  swap_stroke(s, stroke, now);
  s.redo_strokes.push_back(std::move(stroke));
}

void redo_stroke(ConvertImageState& s, Instant now) {
  if (s.redo_strokes.empty()) return;
  Stroke stroke = std::move(s.redo_strokes.back());
  s.redo_strokes.pop_back();
  swap_stroke(s, stroke, now);
  s.undo_strokes.push_back(std::move(stroke));
}

std::vector<PixelLabel> carry_edits(const std::vector<PixelLabel>& old_labels,
                                    const std::vector<PixelLabel>& old_base, std::uint32_t w0, std::uint32_t h0,
                                    const std::vector<PixelLabel>& new_base, std::uint32_t w1, std::uint32_t h1) {
  std::vector<PixelLabel> out = new_base;
  const std::size_t old_n = std::size_t(w0) * h0;
  if (w0 == 0 || h0 == 0 || w1 == 0 || h1 == 0 || old_labels.size() < old_n || old_base.size() < old_n ||
      out.size() < std::size_t(w1) * h1)
    return out;
  for (std::uint32_t y = 0; y < h1; ++y) {
    // 64-bit products keep large grids from overflowing. Going from 4 rows to 2, new rows 0 and 1
    // read old rows 1 and 3.
    const std::uint64_t oy = std::min<std::uint64_t>((std::uint64_t(y) * h0 + h0 / 2) / h1, h0 - 1);
    for (std::uint32_t x = 0; x < w1; ++x) {
      const std::uint64_t ox = std::min<std::uint64_t>((std::uint64_t(x) * w0 + w0 / 2) / w1, w0 - 1);
      const std::size_t o = std::size_t(oy * w0 + ox);
      // A cell brushed back to its assigned label counts as unedited and takes the new assignment.
      if (!(old_labels[o] == old_base[o])) out[std::size_t(y) * w1 + x] = old_labels[o];
    }
  }
  return out;
}

std::uint32_t paint_step(std::uint32_t w, std::uint32_t h, std::uint32_t max_side) {
  const std::uint32_t m = std::max<std::uint32_t>(max_side, 1);
  // Rounds up: a side of 5000 with a limit of 2048 gives step 3. An empty grid still gives 1.
  return std::max<std::uint32_t>((std::max(w, h) + m - 1) / m, 1);
}

std::vector<std::uint8_t> paint_texels(const std::vector<PixelLabel>& labels, const std::vector<ColourEntry>& colours,
                                       std::uint32_t w, std::uint32_t h, std::uint32_t step, std::uint32_t tx0,
                                       std::uint32_t ty0, std::uint32_t tx1, std::uint32_t ty1) {
  std::vector<std::uint8_t> out;
  if (w == 0 || h == 0 || tx1 <= tx0 || ty1 <= ty0) return out;
  const std::uint64_t z = std::max<std::uint32_t>(step, 1);
  out.assign(std::size_t(tx1 - tx0) * (ty1 - ty0) * 4, 0);
  std::uint8_t* texel = out.data();
  for (std::uint32_t ty = ty0; ty < ty1; ++ty) {
    // Step 3 and texel 2 read row 7, the middle of rows 6 to 8; the minimum keeps a partial last
    // block inside the grid.
    const std::uint64_t sy = std::min<std::uint64_t>(z / 2 + z * ty, h - 1);
    for (std::uint32_t tx = tx0; tx < tx1; ++tx, texel += 4) {
      const std::uint64_t sx = std::min<std::uint64_t>(z / 2 + z * tx, w - 1);
      const std::size_t i = std::size_t(sy * w + sx);
      if (i >= labels.size()) continue;
      const PixelLabel l = labels[i];
      if (!l.present || l.colour >= colours.size() || colours[l.colour].skip) continue;
      const Rgb& t = colours[l.colour].thread;
      texel[0] = t[0];
      texel[1] = t[1];
      texel[2] = t[2];
      texel[3] = 255;
    }
  }
  return out;
}

std::optional<DirtyRect> texels_of(const DirtyRect& r, std::uint32_t w, std::uint32_t h, std::uint32_t step) {
  if (!(r.x0 < r.x1 && r.y0 < r.y1 && r.x1 <= w && r.y1 <= h)) return std::nullopt;
  const std::uint32_t z = std::max<std::uint32_t>(step, 1);
  // Ends round up while starts round down, so partly touched blocks are included: at step 3,
  // pixels [5, 7) become texels [1, 3).
  const auto up = [z](std::uint32_t v) { return (v + z - 1) / z; };
  return DirtyRect{r.x0 / z, r.y0 / z, std::min(up(r.x1), up(w)), std::min(up(r.y1), up(h))};
}

void watch_labels(PaintRebuildWatch& w, ConvertImageState& s) {
  if (s.dirty_rect) {
    const DirtyRect r = *s.dirty_rect;
    const auto& b = w.brushed;
    w.brushed = b ? DirtyRect{std::min(b->x0, r.x0), std::min(b->y0, r.y0), std::max(b->x1, r.x1),
                              std::max(b->y1, r.y1)}
                  : r;
    s.dirty_rect.reset();
  } else if (s.labels_version != w.seen_version) {
    w.out_of_date = true;
  }
  w.seen_version = s.labels_version;
  if (s.work.width != w.work_width || s.work.height != w.work_height) w.out_of_date = true;
}

}  // namespace convert_image
