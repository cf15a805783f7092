/*
 * Edits the rows of a repeating tatami pattern from pointer gestures, and derives the stitch notes
 * and view sizes shown with it. A row is a list of offsets within one repeat width, treated as a
 * ring in which the first offset follows the last. drag_started chooses a gesture from the
 * modifiers and the tool, dragged applies it on each move, and drag_stopped ends it; clicks edit
 * at once. The neighbour arithmetic needs ascending rows, so edits sort a row after adding or
 * moving offsets and look a tracked offset up again, since its index may have changed.
 */
#include "model/tatami_authoring/designer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model/tatami/pattern.h"

namespace tatami_authoring {

namespace {

// v mod w in [0, w).
float wrap(float v, float w) {
  // fmod keeps the sign of v, so wrap(-1, 4) first gets -1 and then 3. Adding w to a tiny negative
  // remainder can round to w itself, which is the same place as 0.
  float r = std::fmod(v, w);
  if (r < 0.0f) r += w;
  if (r >= w) r = 0.0f;
  return r;
}

// The upper bound is applied last, so hi wins when lo exceeds it. A NaN value passes through,
// which is why set_repeat_width and fit_view test for NaN before calling this.
float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// The first index whose offset lies within kSameMm of v, else 0.
std::size_t index_of(const std::vector<float>& row, float v) {
  for (std::size_t k = 0; k < row.size(); ++k)
    if (std::fabs(row[k] - v) < kSameMm) return k;
  return 0;
}

void sort_row(std::vector<float>& row) { std::sort(row.begin(), row.end()); }

std::vector<float>* row_at(TatamiDesignerState& s, std::size_t q) { return q < s.rows.size() ? &s.rows[q] : nullptr; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string format(const char* fmt, double a, double b = 0.0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

}  // namespace

void TatamiDesignerState::load_pattern(const objects::TatamiPattern& pattern) {
  name = pattern.name;
  width_mm = pattern.width;
  rows = pattern.rows;
  selected.reset();
  fit_pending = true;
}

objects::TatamiPattern current_pattern(const TatamiDesignerState& state) {
  std::size_t b = 0, e = state.name.size();
  while (b < e && is_space(state.name[b])) ++b;
  while (e > b && is_space(state.name[e - 1])) --e;
  objects::TatamiPattern p{state.name.substr(b, e - b), state.rows, state.width_mm};
  // Only the copy is normalized; the state keeps its rows as edited.
  tatami::normalize_pattern(p);
  return p;
}

// A NaN width fails the comparison and also gives 0.2, so callers that wrap with this result never
// divide by zero.
float repeat_width(const TatamiDesignerState& state) { return state.width_mm > 0.2f ? state.width_mm : 0.2f; }

float snap_value(float v, float snap_mm) {
  // A step that is zero, negative or NaN turns snapping off.
  if (!(snap_mm > 0.000001f)) return v;
  return std::round(v / snap_mm) * snap_mm;
}

// A stitch runs from its offset to the next one, so the stitch under x is the one whose offset
// lies the shortest way behind x around the ring. With offsets {1, 3} and w 4, x = 0.5 is 3.5 past
// the first and 1.5 past the second, which gives index 1. An empty row gives 0 as well, so callers
// rule that out first.
std::size_t stitch_at(const std::vector<float>& row, float w, float x) {
  std::size_t best = 0;
  float best_d = std::numeric_limits<float>::infinity();
  for (std::size_t j = 0; j < row.size(); ++j) {
    const float d = wrap(x - row[j], w);
    if (d < best_d) {
      best_d = d;
      best = j;
    }
  }
  return best;
}

std::optional<std::size_t> nearest_penetration(const std::vector<float>& row, float w, float x, float radius_mm) {
  std::optional<std::size_t> best;
  float best_d = std::numeric_limits<float>::infinity();
  for (std::size_t j = 0; j < row.size(); ++j) {
    const float d0 = wrap(x - row[j], w);
    // Takes the shorter way round the ring: with w 4, x = 3.9 is 0.2 away from an offset at 0.1.
    const float d = std::min(d0, w - d0);
    if (d <= radius_mm && d < best_d) {
      best_d = d;
      best = j;
    }
  }
  return best;
}

void cut_stitch(TatamiDesignerState& state, std::optional<std::size_t> row, float x) {
  if (!row || *row >= state.rows.size()) return;
  const float w = repeat_width(state);
  x = snap_value(x, state.snap_mm);
  const float d = wrap(x, w);
  std::vector<float>& o = state.rows[*row];
  if (o.empty()) return;
  const std::size_t j = stitch_at(o, w, d);
  // g is the length left before the cut and h the length of the whole stitch. A lone offset spans
  // the full repeat, where wrapping its distance to itself would give 0. If either part would fall
  // below kMinStitchMm, the row and the selection stay unchanged.
  const float g = wrap(d - o[j], w);
  const float h = o.size() == 1 ? w : wrap(o[(j + 1) % o.size()] - o[j], w);
  if (g < kMinStitchMm || h - g < kMinStitchMm) return;
  o.push_back(d);
  sort_row(o);
  state.selected = Selection{*row, index_of(o, d)};
}

void shift_row(std::vector<float>& row, float w, float d) {
  if (row.empty()) return;
  float lo = std::numeric_limits<float>::infinity();
  float hi = -std::numeric_limits<float>::infinity();
  for (float x : row) {
    if (std::isnan(x)) continue;
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  if (lo > hi) return;  // nothing but NaNs
  const float top = std::max(w - kEdgeMm, 0.0f);
  // Limits the shift for the row as a whole, so the spacing between offsets survives at the edges:
  // offsets {1, 3} shifted by -2 move by only -1 and become {0, 2}.
  d = clampf(d, -std::max(lo, 0.0f), std::max(w - kEdgeMm - hi, 0.0f));
  for (float& x : row) x = clampf(x + d, 0.0f, top);
  sort_row(row);
}

void set_row_count(TatamiDesignerState& state, std::size_t count) {
  count = std::max<std::size_t>(count, 1);
  while (state.rows.size() < count) {
    // Added rows repeat the last one, so growing the pattern continues it; a pattern without rows
    // starts from {0}.
    std::vector<float> copy = state.rows.empty() ? std::vector<float>{0.0f} : state.rows.back();
    state.rows.push_back(std::move(copy));
  }
  state.rows.resize(count);
  state.selected.reset();
}

void set_repeat_width(TatamiDesignerState& state, float width) {
  state.width_mm = std::isnan(width) ? 0.2f : clampf(width, 0.2f, 60.0f);
  for (auto& row : state.rows) {
    for (float& x : row) x = wrap(x, state.width_mm);
    sort_row(row);
    // A narrower repeat can fold offsets onto each other: going from width 6 to 4, offsets 1 and 5
    // both land on 1, and one is kept.
    std::vector<float> kept;
    for (float x : row)
      if (kept.empty() || std::fabs(x - kept.back()) >= kSameMm) kept.push_back(x);
    row = std::move(kept);
  }
  state.selected.reset();
}

void remove_selected(TatamiDesignerState& state) {
  if (state.selected) {
    const auto [q, i] = *state.selected;
    // The selection may be out of date, so both indices are checked. The last offset of a row
    // stays, though the selection is cleared even then.
    if (q < state.rows.size() && i < state.rows[q].size() && state.rows[q].size() > 1)
      state.rows[q].erase(state.rows[q].begin() + static_cast<std::ptrdiff_t>(i));
  }
  state.selected.reset();
}

void drag_started(TatamiDesignerState& state, std::optional<std::size_t> row, float x, Modifiers mods,
                  float hit_radius_mm) {
  const float w = repeat_width(state);
  std::optional<TatamiDrag> next;
  // The order of the tests sets the precedence: space pans even outside the rows, then shift moves
  // the whole row, and command bypasses the Cut and Pencil tools to reach the move and slide
  // gestures.
  if (mods.space) {
    next = drag::Pan{};
  } else if (row && *row < state.rows.size()) {
    const std::vector<float>& o = state.rows[*row];
    if (mods.shift) {
      next = drag::ShiftRow{o, *row, x};
    } else if (!mods.command && state.tool == TatamiTool::Cut) {
      next.reset();
    } else if (!mods.command && state.tool == TatamiTool::Pencil) {
      const float s = snap_value(x, state.snap_mm);
      next = drag::Draw{*row, s, s};
    } else if (!o.empty()) {
      if (auto p = nearest_penetration(o, w, x, hit_radius_mm))
        next = drag::MovePenetration{*row, *p};
      else
        next = drag::SlideStitch{*row, stitch_at(o, w, x), x};
    }
  }
  state.drag = std::move(next);
  // The Cut tool cuts where the press began, once; the drag edits nothing.
  if (!state.drag && state.tool == TatamiTool::Cut && !mods.alt && !mods.command && !mods.shift && !mods.space)
    cut_stitch(state, row, x);
}

namespace {

void move_penetration(TatamiDesignerState& state, drag::MovePenetration& d, float x) {
  std::vector<float>* row = row_at(state, d.row);
  if (!row) return;
  std::vector<float>& o = *row;
  const float w = repeat_width(state);
  const std::size_t m = o.size();
  const float top = std::max(w - kEdgeMm, 0.0f);
  const float xs = snap_value(x, state.snap_mm);
  // An index past the end falls back to 0 and this move edits nothing.
  if (d.index >= m) {
    d.index = 0;
    return;
  }
  if (m == 1) {
    o[0] = clampf(xs, 0.0f, top);
  } else {
    const std::size_t i = d.index;
    const float a = o[i];
    // p and q are the neighbours unrolled around a, so p can be negative and q can exceed w. For
    // offsets {1, 3} with w 4, moving index 0 gives p = -1 and q = 3, and the limits below keep
    // the offset from passing either neighbour.
    const float p = a - wrap(a - o[(i + m - 1) % m], w);
    const float q = a + wrap(o[(i + 1) % m] - a, w);
    const float lower = std::max(p + kMinStitchMm, 0.0f);
    const float upper = std::min(q - kMinStitchMm, w - kEdgeMm);
    // When the neighbours leave no room for a minimum stitch on both sides, the offset goes midway
    // between them instead of following the pointer.
    const float v = lower <= upper ? clampf(xs, lower, upper) : clampf((p + q) / 2.0f, 0.0f, top);
    o[i] = v;
    sort_row(o);
    d.index = index_of(o, v);
  }
  state.selected = Selection{d.row, d.index};
}

void slide_stitch(TatamiDesignerState& state, drag::SlideStitch& d, float x) {
  std::vector<float>* row = row_at(state, d.row);
  if (!row) return;
  std::vector<float>& o = *row;
  const float w = repeat_width(state);
  const float delta = snap_value(x - d.anchor_mm, state.snap_mm);
  if (std::fabs(delta) < 0.000001f) return;
  const std::size_t m = o.size();
  const float top = std::max(w - kEdgeMm, 0.0f);
  float applied = 0.0f;
  if (d.index >= m) {
    d.index = 0;
  } else if (m >= 3) {
    const std::size_t i = d.index;
    const float a = o[i];
    const float b = o[(i + 1) % m];
    // Both ends move by the same amount, so the stitch keeps its length: a move left shortens the
    // stitch before it and a move right the one after, each down to kMinStitchMm at the least. For
    // the stitch that crosses the end of the repeat b is smaller than a, hence the min and max of
    // the pair in the edge limits.
    const float prev_len = wrap(a - o[(i + m - 1) % m], w);
    const float next_len = wrap(o[(i + 2) % m] - b, w);
    const float lower = std::max(-std::max(std::min(a, b), 0.0f), -std::max(prev_len - kMinStitchMm, 0.0f));
    const float upper = std::min(std::max(w - kEdgeMm - std::max(a, b), 0.0f), std::max(next_len - kMinStitchMm, 0.0f));
    applied = clampf(delta, lower, upper);
    const float a2 = clampf(a + applied, 0.0f, top);
    o[i] = a2;
    o[(i + 1) % m] = clampf(b + applied, 0.0f, top);
    sort_row(o);
    d.index = index_of(o, a2);
  } else {
    // With one or two offsets, moving both ends means moving the whole row. The distance is read
    // back from the row because shift_row may cut it down.
    const float a = o[d.index];
    shift_row(o, w, delta);
    applied = o[d.index] - a;
  }
  // The anchor advances only by what was applied, so small moves add up and a blocked drag stays
  // tied to the pointer. With a snap of 0.5, a pointer 0.2 past the anchor does nothing, and at
  // 0.4 the stitch moves by 0.5.
  d.anchor_mm += applied;
  state.selected = Selection{d.row, d.index};
}

void draw_stroke(TatamiDesignerState& state, const drag::Draw& d) {
  std::vector<float>* row = row_at(state, d.row);
  if (!row) return;
  std::vector<float>& o = *row;
  const float w = repeat_width(state);
  // A stroke longer than the repeat counts as one full turn. The negated comparison below also
  // turns away a NaN length.
  const float len = std::min(std::fabs(d.to_mm - d.from_mm), w);
  if (!(len >= kMinStitchMm)) return;
  const float start = std::min(d.from_mm, d.to_mm);
  // Clears the offsets inside the stroke but not those at its ends, where `add` then places one
  // unless one is already there. In a 4 mm repeat, a stroke from 3 to 5 over {0, 2} removes 0 and
  // adds 3 and 1, leaving {1, 2, 3}.
  std::erase_if(o, [&](float v) {
    const float r = wrap(v - start, w);
    return r >= kSameMm && r <= len - kSameMm;
  });
  const auto add = [&](float v) {
    for (float x : o) {
      const float r = wrap(x - v, w);
      if (std::min(r, w - r) < kSameMm) return;
    }
    o.push_back(v);
  };
  const float s = wrap(start, w);
  add(s);
  add(wrap(start + len, w));
  sort_row(o);
  state.selected = Selection{d.row, index_of(o, s)};
}

}  // namespace

void dragged(TatamiDesignerState& state, float x) {
  if (!state.drag) return;
  if (auto* d = std::get_if<drag::Draw>(&*state.drag)) {
    // A stroke only records its end while the button is held; drag_stopped writes it into the row.
    d->to_mm = snap_value(x, state.snap_mm);
  } else if (auto* mp = std::get_if<drag::MovePenetration>(&*state.drag)) {
    move_penetration(state, *mp, x);
  } else if (auto* ss = std::get_if<drag::SlideStitch>(&*state.drag)) {
    slide_stitch(state, *ss, x);
  } else if (auto* sr = std::get_if<drag::ShiftRow>(&*state.drag)) {
    // Each move starts again from the offsets saved at the press, so clamping at an edge does not
    // build up and dragging back restores the row.
    if (std::vector<float>* row = row_at(state, sr->row)) {
      *row = sr->start_offsets;
      shift_row(*row, repeat_width(state), snap_value(x - sr->start_mm, state.snap_mm));
      state.selected.reset();
    }
  }
}

void drag_stopped(TatamiDesignerState& state) {
  if (state.drag)
    if (const auto* d = std::get_if<drag::Draw>(&*state.drag)) draw_stroke(state, *d);
  state.drag.reset();
}

void primary_click(TatamiDesignerState& state, std::optional<std::size_t> row, float x) {
  if (state.tool == TatamiTool::Cut) {
    cut_stitch(state, row, x);
    return;
  }
  if (!row || *row >= state.rows.size() || state.rows[*row].empty()) {
    state.selected.reset();
    return;
  }
  const std::vector<float>& o = state.rows[*row];
  state.selected = Selection{*row, o.size() == 1 ? 0 : stitch_at(o, repeat_width(state), x)};
}

void secondary_click(TatamiDesignerState& state, std::optional<std::size_t> row, float x, float hit_radius_mm) {
  if (!row || *row >= state.rows.size()) return;
  std::vector<float>& o = state.rows[*row];
  if (o.size() <= 1) return;  // a row keeps its last penetration
  const float w = repeat_width(state);
  // With no penetration in reach, the one that starts the stitch under x is removed, which joins
  // that stitch to the one before it.
  const std::size_t k = nearest_penetration(o, w, x, hit_radius_mm).value_or(stitch_at(o, w, x));
  o.erase(o.begin() + static_cast<std::ptrdiff_t>(k));
  state.selected.reset();
}

std::vector<float> row_stitch_lengths(const objects::TatamiPattern& pattern, std::size_t i) {
  if (pattern.rows.empty()) return {};
  // Row indices repeat, so with 3 rows index 4 reads row 1.
  const std::vector<float>& o = pattern.rows[i % pattern.rows.size()];
  if (o.empty()) return {};
  if (o.size() == 1) return {pattern.width};
  std::vector<float> out;
  for (std::size_t k = 1; k < o.size(); ++k) out.push_back(o[k] - o[k - 1]);
  // The closing stitch crosses into the next repeat: offsets {1, 3} at width 4 give lengths 2 and
  // 2.
  out.push_back(o.front() + pattern.width - o.back());
  return out;
}

std::vector<NoteLine> stitch_length_notes(const objects::TatamiPattern& pattern, std::optional<float> max_stitch_mm) {
  float longest = 0.0f;
  float shortest = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < pattern.rows.size(); ++i)
    for (float len : row_stitch_lengths(pattern, i)) {
      if (std::isnan(len)) continue;
      longest = std::max(longest, len);
      shortest = std::min(shortest, len);
    }
  std::vector<NoteLine> out;
  out.push_back({format("Stitches %.1f\u2013%.1f mm", shortest, longest), false});
  constexpr float kLongWarning = 12.0f;
  // Going over a set maximum gives a note with its flag off, since those stitches get split; the
  // fixed 12 mm check applies only without a maximum and sets the flag.
  if (max_stitch_mm && longest > *max_stitch_mm)
    out.push_back({format("Stitches over %.1f mm are split into shorter ones along the same line.", *max_stitch_mm),
                   false});
  if (!max_stitch_mm && longest > kLongWarning)
    out.push_back({format("Longest stitch %.1f mm is over %.1f mm \u2014 set a max stitch length to split it, or "
                          "shorten it in the designer.",
                          longest, kLongWarning),
                   true});
  if (shortest < kMinStitchMm)
    out.push_back({format("Shortest stitch %.2f mm is too short to sew cleanly.", shortest), true});
  return out;
}

std::optional<PreviewSizing> preview_sizing(float w, float h, float row_spacing_mm) {
  if (!(w >= 2.0f) || !(h >= 2.0f)) return std::nullopt;
  PreviewSizing s;
  s.spacing_mm = std::max(row_spacing_mm, 0.05f);
  // The height shows 10 mm unless rows would then lie less than 1.5 px apart. With h 100 and a
  // spacing of 0.1 mm, a scale of 10 would give 1 px per row, so 15 is used and about 6.7 mm are
  // shown.
  s.scale = std::max(h / 10.0f, 1.5f / s.spacing_mm);
  s.width_mm = w / s.scale;
  s.height_mm = std::min(h / s.scale, 400.0f * s.spacing_mm);
  return s;
}

WindowSizes window_sizes(float screen_w, float screen_h, float chrome_height_px) {
  WindowSizes s;
  s.content_width = std::max(screen_w - 68.0f, 320.0f);
  // The strip takes 18 percent of this height and the canvas what is left: a 1080 px screen with
  // 40 px of chrome gives 1012, a strip of about 182 and a canvas of about 790.
  const float d = std::max(screen_h - 68.0f, 320.0f);
  s.strip_height = std::max(0.18f * d, 96.0f);
  s.canvas_height = std::max(d - chrome_height_px - s.strip_height, 220.0f);
  return s;
}

void fit_view(TatamiDesignerState& state, float width, float row_area_height) {
  const float w = repeat_width(state);
  const float n = static_cast<float>(std::max<std::size_t>(state.rows.size(), 1));
  // Fits three repeats across and the rows plus one spare row above and below, with 8 px margins.
  // A 4 mm repeat in 496 px gives a zoom of 480 / 12 = 40 and a pan of -4.2 mm, which puts the
  // middle repeat at the centre.
  const float scale_x = (width - 16.0f) / std::max(3.0f * w, 1.0f);
  const float scale_y = (row_area_height - 16.0f) / (n + 2.0f);
  state.zoom = std::isnan(scale_x) ? 2.0f : clampf(scale_x, 2.0f, 400.0f);
  state.row_height_px = std::isnan(scale_y) ? 9.0f : clampf(scale_y, 9.0f, 44.0f);
  state.pan_x_mm = -8.0f / state.zoom - w;
  state.pan_y_rows = -1.0f;
  state.fit_pending = false;
}

float ruler_step(float zoom) {
  // Picks the finest step that is at least 46 px wide: at zoom 40, 1 mm is only 40 px, so the step
  // is 2 mm.
  for (float u : {0.1f, 0.2f, 0.5f, 1.0f, 2.0f, 5.0f, 10.0f, 20.0f})
    if (u * zoom >= 46.0f) return u;
  return 50.0f;
}

}  // namespace tatami_authoring
