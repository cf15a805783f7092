#include "algo/stitches/fill/parallel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "algo/satin_convert/scanline.h"
#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/block_tour.h"
#include "algo/stitches/fill/boundary.h"
#include "algo/stitches/fill/rings.h"
#include "algo/stitches/fill/route.h"
#include "algo/stitches/numeric.h"
#include "algo/stitches/row_pattern.h"
#include "algo/stitches/travel.h"

namespace stitches::fill::parallel {

namespace {

constexpr float kDegToRad = 0.017453292f;
// How far a straight link under rows to come keeps from the outline.
constexpr float kHiddenClearance = 0.5f;
// How far outside the region a stitch of the fill may come: the outline's
// own rounding, never the gap between two pieces. Samples lie 0.1 mm apart,
// so the test keeps a margin below the 0.3 mm that no stitch may exceed.
constexpr float kStrayMm = 0.25f;
// What planning the rows of a block counts for a link too long to sew,
// beyond its length.
constexpr double kFarLinkCost = 1000.0;
// The longest way round a ring that travel takes in place of a jump: this
// many times the straight distance, and this many millimetres more.
constexpr float kRingDetour = 4.0f;
constexpr float kRingDetourMm = 5.0f;
// How many stitch lengths a block's first row spans at least for the plan to
// reach its far end by travel along it.
constexpr float kAlongRowStitches = 4.0f;

// Pieces of a row this close are sewn as one where the tip of a hole only
// grazes the row (a row beside it passes the gap uncut): the stitch across
// the gap strays from the region by half the gap at most, while a row split
// there leaves a block wedged between the hole and the rows beside it. Gaps
// that run on across the rows (two strands of a thin band) stay.
constexpr float kGrazeMm = 0.15f;

bool overlaps(const RowSpan& a, const RowSpan& b) { return b.u1 > a.u0 && a.u1 > b.u0; }

// The rotated frame: rows run along u at constant v.
struct Frame {
  float c = 1.0f;
  float s = 0.0f;
  Vec2 to_uv(Vec2 p) const { return {p.x * c + p.y * s, p.y * c - p.x * s}; }
  Vec2 to_xy(float u, float v) const { return {u * c - v * s, u * s + v * c}; }
};

// The inside spans of every row, merged within rows.
struct RowTable {
  std::vector<RowSpan> spans;
  // For each row number, the range of its spans in `spans`.
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::uint64_t row_count = 0;
};

void index_rows(RowTable& t) {
  t.ranges.assign(static_cast<std::size_t>(t.row_count), {0, 0});
  for (std::size_t k = 0; k < t.spans.size();) {
    std::size_t e = k;
    while (e < t.spans.size() && t.spans[e].row == t.spans[k].row) ++e;
    t.ranges[static_cast<std::size_t>(t.spans[k].row)] = {k, e};
    k = e;
  }
}

// A span of row `row` covers u0..u1 whole.
bool row_covers(const RowTable& t, std::int64_t row, float u0, float u1) {
  if (row < 0 || static_cast<std::uint64_t>(row) >= t.row_count) return false;
  const auto [b, e] = t.ranges[static_cast<std::size_t>(row)];
  for (std::size_t q = b; q < e; ++q) {
    if (t.spans[q].u0 <= u0 && u1 <= t.spans[q].u1) return true;
  }
  return false;
}

// Joins the pieces of each row split by a gap no wider than kGrazeMm that a
// row beside it passes uncut (judged on the rows as scanned).
void merge_grazed(RowTable& t) {
  std::vector<RowSpan> merged;
  merged.reserve(t.spans.size());
  bool any = false;
  for (std::size_t k = 0; k < t.spans.size(); ++k) {
    const RowSpan& s = t.spans[k];
    if (!merged.empty() && merged.back().row == s.row && s.u0 - merged.back().u1 <= kGrazeMm) {
      const float g0 = t.spans[k - 1].u1, g1 = s.u0;
      const std::int64_t row = static_cast<std::int64_t>(s.row);
      if (row_covers(t, row - 1, g0, g1) || row_covers(t, row + 1, g0, g1)) {
        merged.back().u1 = std::fmax(merged.back().u1, s.u1);
        any = true;
        continue;
      }
    }
    merged.push_back(s);
  }
  if (!any) return;
  t.spans = std::move(merged);
  index_rows(t);
}

RowTable scan_rows(const edges::EdgeIndex& index, float vmin, float vmax, float spacing,
                   float inset) {
  RowTable t;
  const float r0 = vmin + inset + 0.5f * spacing;
  const float limit = vmax - inset + 0.000001f;
  float r = r0;
  std::uint64_t i = 0;
  while (r <= limit && i < kMaxRows) {
    const auto pieces = index.scanline_spans(r);
    // Merge touching or overlapping pieces of this row as they come.
    std::optional<RowSpan> open;
    for (const auto& p : pieces) {
      const float u0 = p.x_start + inset;
      const float u1 = p.x_end - inset;
      if (!(u1 - u0 > 0.0001f)) continue;
      const RowSpan span{i, r, u0, u1};
      if (open && span.u0 <= open->u1 + 0.001f) {
        open->u1 = std::fmax(open->u1, span.u1);
      } else {
        if (open && open->u1 - open->u0 >= kMinRowMm) t.spans.push_back(*open);
        open = span;
      }
    }
    if (open && open->u1 - open->u0 >= kMinRowMm) t.spans.push_back(*open);
    ++i;
    const float next = r + spacing;
    if (next == r) break;  // the spacing no longer moves the row
    r = next;
  }
  t.row_count = i;
  index_rows(t);
  merge_grazed(t);
  return t;
}

std::vector<Block> build_blocks(const RowTable& t) {
  const auto& spans = t.spans;
  std::vector<char> taken(spans.size(), 0);
  std::vector<Block> blocks;
  for (std::size_t si = 0; si < spans.size(); ++si) {
    if (taken[si]) continue;
    Block blk{si};
    taken[si] = 1;
    for (;;) {
      const RowSpan& cur = spans[blk.back()];
      const std::uint64_t next_row = cur.row + 1;
      if (next_row >= t.row_count) break;
      const auto [b, e] = t.ranges[static_cast<std::size_t>(next_row)];
      std::size_t j = e;
      for (std::size_t q = b; q < e; ++q) {
        if (overlaps(cur, spans[q])) {
          j = q;
          break;
        }
      }
      if (j == e) break;
      bool another = false;
      for (std::size_t q = j + 1; q < e && !another; ++q) another = overlaps(cur, spans[q]);
      if (another || taken[j]) break;
      const auto [cb, ce] = t.ranges[static_cast<std::size_t>(cur.row)];
      std::size_t overlapping = 0;
      for (std::size_t q = cb; q < ce; ++q) overlapping += overlaps(spans[q], spans[j]) ? 1 : 0;
      if (overlapping != 1) break;
      taken[j] = 1;
      blk.push_back(j);
    }
    blocks.push_back(std::move(blk));
  }
  return blocks;
}

// The part of the shape each block lies in: blocks whose spans overlap in
// neighbouring rows share a part (a letter of a text, each island of a
// shape). Spans on either side of a narrow gap that runs across the rows at
// a slant may overlap too: parts only steer the order blocks are sewn in.
std::vector<std::uint32_t> block_parts(const RowTable& t, const std::vector<Block>& blocks) {
  const auto& spans = t.spans;
  std::vector<std::uint32_t> parent(spans.size());
  for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<std::uint32_t>(i);
  auto root = [&](std::uint32_t c) {
    while (parent[c] != c) {
      parent[c] = parent[parent[c]];
      c = parent[c];
    }
    return c;
  };
  for (std::size_t r = 0; r + 1 < t.ranges.size(); ++r) {
    // Spans of a row are in order along it: the overlapping pairs of two
    // rows are found in one pass over both.
    auto [a, ae] = t.ranges[r];
    auto [b, be] = t.ranges[r + 1];
    while (a < ae && b < be) {
      if (overlaps(spans[a], spans[b])) {
        const std::uint32_t x = root(static_cast<std::uint32_t>(a)), y = root(static_cast<std::uint32_t>(b));
        if (x != y) parent[std::max(x, y)] = std::min(x, y);
      }
      if (spans[a].u1 < spans[b].u1)
        ++a;
      else
        ++b;
    }
  }
  std::vector<std::uint32_t> number(spans.size(), std::numeric_limits<std::uint32_t>::max());
  std::vector<std::uint32_t> part(blocks.size(), 0);
  std::uint32_t parts = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].empty()) continue;
    const std::uint32_t top = root(static_cast<std::uint32_t>(blocks[i].front()));
    if (number[top] == std::numeric_limits<std::uint32_t>::max()) number[top] = parts++;
    part[i] = number[top];
  }
  return part;
}

// The entry points of the blocks still to be sewn (each end row's two ends,
// at the block's first and at its last row), searched for the one nearest
// the needle without looking at every block: a two-dimensional tree that
// keeps, per subtree, how many entries are left. Entries are numbered in
// the order a plain scan would meet them (block, then first row before last,
// then u0 before u1); the lower number wins a tie, as in that scan.
class EntryIndex {
 public:
  struct Entry {
    Vec2 p;
    std::size_t block;
    bool reversed;
  };

  EntryIndex(const std::vector<Block>& blocks, const std::vector<RowSpan>& spans) {
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      for (bool rev : {false, true}) {
        const RowSpan& s = spans[rev ? blocks[b].back() : blocks[b].front()];
        entries_.push_back({{s.u0, s.v}, b, rev});
        entries_.push_back({{s.u1, s.v}, b, rev});
      }
    }
    order_.resize(entries_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    box_.resize(entries_.size());
    left_.assign(entries_.size(), 0);
    taken_.assign(entries_.size(), 0);
    build(0, order_.size(), true);
    position_.resize(entries_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) position_[order_[i]] = i;
  }

  const Entry& operator[](std::size_t i) const { return entries_[i]; }

  // The lowest-numbered entry at the least distance from q among those left
  // that `allowed` accepts (closer than `within`).
  template <class Allowed>
  std::optional<std::size_t> nearest(Vec2 q, const Allowed& allowed,
                                     float within = std::numeric_limits<float>::infinity()) const {
    std::optional<std::size_t> best;
    float best_d = within;
    search(0, order_.size(), true, q, allowed, best, best_d);
    return best;
  }

  void take_block(std::size_t block) {
    for (std::size_t i = 4 * block; i < 4 * block + 4; ++i) {
      if (taken_[i]) continue;
      taken_[i] = 1;
      std::size_t lo = 0, hi = order_.size();
      while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        --left_[mid];
        if (position_[i] == mid) break;
        if (position_[i] < mid) {
          hi = mid;
        } else {
          lo = mid + 1;
        }
      }
    }
  }

 private:
  struct Box {
    float x0, y0, x1, y1;
  };

  void build(std::size_t lo, std::size_t hi, bool by_u) {
    if (lo >= hi) return;
    const std::size_t mid = lo + (hi - lo) / 2;
    auto key = [&](std::size_t i) { return by_u ? entries_[i].p.x : entries_[i].p.y; };
    std::nth_element(order_.begin() + static_cast<std::ptrdiff_t>(lo), order_.begin() + static_cast<std::ptrdiff_t>(mid),
                     order_.begin() + static_cast<std::ptrdiff_t>(hi), [&](std::size_t a, std::size_t b) {
                       return key(a) != key(b) ? key(a) < key(b) : a < b;
                     });
    Box bx{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
           -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (std::size_t k = lo; k < hi; ++k) {
      const Vec2 p = entries_[order_[k]].p;
      bx = {std::fmin(bx.x0, p.x), std::fmin(bx.y0, p.y), std::fmax(bx.x1, p.x), std::fmax(bx.y1, p.y)};
    }
    box_[mid] = bx;
    left_[mid] = hi - lo;
    build(lo, mid, !by_u);
    build(mid + 1, hi, !by_u);
  }

  template <class Allowed>
  void search(std::size_t lo, std::size_t hi, bool by_u, Vec2 q, const Allowed& allowed,
              std::optional<std::size_t>& best, float& best_d) const {
    if (lo >= hi) return;
    const std::size_t mid = lo + (hi - lo) / 2;
    if (left_[mid] == 0) return;
    const Box& b = box_[mid];
    // A lower bound of the distance to the box, kept below what the float
    // distance of any point in it can come to; a box at the best distance
    // may still hold a lower-numbered entry, so only a farther one is
    // passed over.
    const double gx = std::max({static_cast<double>(b.x0) - q.x, static_cast<double>(q.x) - b.x1, 0.0});
    const double gy = std::max({static_cast<double>(b.y0) - q.y, static_cast<double>(q.y) - b.y1, 0.0});
    const double bound = std::sqrt(gx * gx + gy * gy) * (1.0 - 1e-5);
    if (bound > best_d) return;
    const std::size_t i = order_[mid];
    if (!taken_[i]) {
      const float d = ::geom::distance(q, entries_[i].p);
      if ((d < best_d || (d == best_d && best && i < *best)) && allowed(entries_[i])) {
        best = i;
        best_d = d;
      }
    }
    const bool lower_first = (by_u ? q.x <= entries_[i].p.x : q.y <= entries_[i].p.y);
    if (lower_first) {
      search(lo, mid, !by_u, q, allowed, best, best_d);
      search(mid + 1, hi, !by_u, q, allowed, best, best_d);
    } else {
      search(mid + 1, hi, !by_u, q, allowed, best, best_d);
      search(lo, mid, !by_u, q, allowed, best, best_d);
    }
  }

  std::vector<Entry> entries_;
  std::vector<std::size_t> order_, position_, left_;
  std::vector<Box> box_;
  std::vector<char> taken_;
};

class Sewer {
 public:
  Sewer(const ParallelSettings& st, Frame fr, float stitch_len, std::optional<objects::TatamiPattern> pattern,
        float r0, const RowTable& rows, const std::vector<Block>& blocks,
        const boundary::Boundary& outline, const edges::EdgeIndex& index, const Rings& rings)
      : st_(st), fr_(fr), len_(stitch_len), pattern_(std::move(pattern)), r0_(r0), rows_(rows),
        blocks_(blocks), outline_(outline), index_(index), inside_(rings, st.fill_rule, &index, 0.5f * st.spacing_mm, {fr.c, fr.s}, st.inset), sewn_(rows.spans.size(), 0),
        entries_(blocks, rows.spans), part_(block_parts(rows, blocks)), tour_(block_sizes(blocks)),
        block_of_(rows.spans.size(), 0) {
    crumb_.assign(blocks.size(), 0);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      float sewn = 0.0f;
      for (std::size_t si : blocks[b]) {
        block_of_[si] = b;
        sewn += rows.spans[si].u1 - rows.spans[si].u0;
      }
      crumb_[b] = sewn < stitch_len ? 1 : 0;
    }

    for (std::uint32_t p : part_) {
      if (p >= part_left_.size()) part_left_.resize(p + 1, 0);
      ++part_left_[p];
    }
    // Where most of a part's blocks are crumbs (an outline jagged all along,
    // its rows broken round every spike into short stacks), a tour would
    // run out along the stacks and back; such a part is sewn nearest first.
    std::vector<std::size_t> crumbs(part_left_.size(), 0);
    for (std::size_t b = 0; b < blocks.size(); ++b) crumbs[part_[b]] += crumb_[b];
    toured_part_.resize(part_left_.size());
    for (std::size_t p = 0; p < part_left_.size(); ++p) toured_part_[p] = 2 * crumbs[p] <= part_left_[p] ? 1 : 0;
    stagger_ = st.stagger_fraction >= 0.000001f && st.stagger_repeats != 0;
    if (st.max_stitch_mm && !std::isnan(*st.max_stitch_mm)) max_step_ = std::fmax(*st.max_stitch_mm, len_);
  }

  std::vector<Stitch> run() {
    const auto& spans = rows_.spans;
    const std::size_t nb = blocks_.size();
    std::vector<char> done(nb, 0);
    std::optional<SpanPos> start_sp, end_sp;
    Vec2 suv, euv;
    if (st_.hints.start) {
      suv = fr_.to_uv(*st_.hints.start);
      start_sp = nearest_span(blocks_, spans, suv);
    }
    if (st_.hints.end) {
      euv = fr_.to_uv(*st_.hints.end);
      end_sp = nearest_span(blocks_, spans, euv);
    }
    const bool reserved = end_sp && !(start_sp && start_sp->block == end_sp->block);
    left_ = nb;
    if (reserved) take(done, end_sp->block);

    // Without an end to finish at, the blocks are sewn in tours planned
    // ahead; with one, nearest first, so that the last block can be chosen.
    tours_ = !end_sp;
    for (std::size_t it = 0; left_ > 0 && !full(); ++it) {
      if (it == 0 && start_sp) {
        const Block& blk = blocks_[start_sp->block];
        take(done, start_sp->block);
        std::optional<std::size_t> end_pos;
        if (end_sp && end_sp->block == start_sp->block) end_pos = end_sp->position;
        const auto seq = in_order(blk, row_order(blk.size(), start_sp->position, end_pos));
        const RowSpan& f = spans[seq.front()];
        sew_block(seq, std::fabs(suv.x - f.u0) > std::fabs(suv.x - f.u1));
        continue;
      }
      if (!choose_and_sew(done, left_ == 1 && end_sp && !reserved, euv)) break;
    }
    if (reserved && !full()) {
      const Block& blk = blocks_[end_sp->block];
      const auto seq = in_order(blk, row_order(blk.size(), std::nullopt, end_sp->position));
      bool at_u1;
      if (seq.size() == 1) {
        const RowSpan& f = spans[seq.front()];
        at_u1 = ::geom::distance({f.u1, f.v}, euv) > ::geom::distance({f.u0, f.v}, euv);
      } else {
        at_u1 = ::geom::distance(simulate(seq, true), euv) < ::geom::distance(simulate(seq, false), euv);
      }
      sew_block(seq, at_u1);
    }
    return std::move(out_);
  }

 private:
  bool full() const { return out_.size() >= kMaxStitches; }
  // Stitches left before the cap: a way along the outline longer than this
  // could not be sewn whole, and is not worked out.
  std::size_t room() const { return kMaxStitches - std::min(out_.size(), kMaxStitches); }

  void emit(Vec2 uv, bool jump, bool travel) {
    const Vec2 p = fr_.to_xy(uv.x, uv.y);
    out_.push_back({p.x, p.y, jump, travel, false});
  }

  // Ends a row whose last stitch would be shorter than the minimum: the last
  // needle moves to the exit, unless that would make its stitch longer than
  // the maximum stitch length; then the short stitch is sewn instead.
  void merge_into_exit(Vec2 uv) {
    if (out_.empty()) return;
    const Vec2 p = fr_.to_xy(uv.x, uv.y);
    if (st_.max_stitch_mm && out_.size() >= 2 && !out_.back().jump) {
      const Stitch& before = out_[out_.size() - 2];
      if (::geom::distance({before.x, before.y}, p) > *st_.max_stitch_mm) {
        out_.push_back({p.x, p.y, false, false, false});
        return;
      }
    }
    out_.back().x = p.x;
    out_.back().y = p.y;
  }

  static std::vector<std::size_t> in_order(const Block& blk, const std::vector<std::size_t>& order) {
    std::vector<std::size_t> seq;
    seq.reserve(order.size());
    for (std::size_t p : order) seq.push_back(blk[p]);
    return seq;
  }

  // The final exit of a block sewn in this row sequence, its first row
  // entered at u1 or u0 and every later row at its end nearer the last exit.
  Vec2 simulate(const std::vector<std::size_t>& seq, bool first_at_u1) const {
    const auto& spans = rows_.spans;
    const RowSpan& f = spans[seq.front()];
    Vec2 pos{first_at_u1 ? f.u0 : f.u1, f.v};
    for (std::size_t i = 1; i < seq.size(); ++i) {
      const RowSpan& s = spans[seq[i]];
      const bool at_u0 = ::geom::distance(pos, {s.u0, s.v}) <= ::geom::distance(pos, {s.u1, s.v});
      pos = {at_u0 ? s.u1 : s.u0, s.v};
    }
    return pos;
  }

  // A span of row `row` that `pick` accepts (by its index) overlaps span j.
  template <class Pick>
  bool beside(const RowSpan& j, std::int64_t row, const Pick& pick) const {
    if (row < 0 || static_cast<std::uint64_t>(row) >= rows_.row_count) return false;
    const auto [b, e] = rows_.ranges[static_cast<std::size_t>(row)];
    for (std::size_t q = b; q < e; ++q) {
      if (pick(q) && overlaps(j, rows_.spans[q])) return true;
    }
    return false;
  }

  // A sewn span in row `row` overlaps span j.
  bool sewn_beside(const RowSpan& j, std::int64_t row) const {
    return beside(j, row, [&](std::size_t q) { return sewn_[q] != 0; });
  }

  // Marks a block sewn (or set aside).
  void take(std::vector<char>& done, std::size_t b) {
    if (!done[b]) {
      --part_left_[part_[b]];
      --left_;
    }
    done[b] = 1;
    entries_.take_block(b);
    part_now_ = part_[b];
  }

  bool choose_and_sew(std::vector<char>& done, bool end_scoring, Vec2 euv) {
    const auto& spans = rows_.spans;
    if (!first_row_ && !end_scoring) {
      // The entry nearest the needle, from the side a block may be entered
      // by: a block with sewn rows beside only one of its end rows starts
      // from the other one.
      auto enterable = [&](const EntryIndex::Entry& e) {
        const Block& blk = blocks_[e.block];
        const RowSpan& first = spans[blk.front()];
        const RowSpan& last = spans[blk.back()];
        const bool cf = sewn_beside(first, static_cast<std::int64_t>(first.row) - 1);
        const bool cl = sewn_beside(last, static_cast<std::int64_t>(last.row) + 1);
        return cf == cl || e.reversed == cl;
      };
      // The part of the shape the needle is in is finished first: its
      // blocks are linked inside it, and the fill jumps to another part
      // once.
      std::optional<std::size_t> pick;
      if (part_now_ < part_left_.size() && part_left_[part_now_] > 0) {
        auto here = [&](const EntryIndex::Entry& e) { return part_[e.block] == part_now_; };
        pick = entries_.nearest(cur_, [&](const EntryIndex::Entry& e) { return here(e) && enterable(e); });
        // A block of this part entered from its other side still saves a
        // jump to another part and back.
        if (!pick) pick = entries_.nearest(cur_, here);
      }
      if (!pick) pick = entries_.nearest(cur_, enterable);
      if (!pick) return false;
      const EntryIndex::Entry e = entries_[*pick];
      sew_from(done, e.block, e.reversed);
      return true;
    }
    std::optional<std::size_t> chosen;
    bool chosen_reversed = false;
    std::optional<bool> chosen_at_u1;
    float best = std::numeric_limits<float>::infinity();
    bool decided = false;
    for (std::size_t b = 0; b < blocks_.size() && !decided; ++b) {
      if (done[b]) continue;
      const Block& blk = blocks_[b];
      const RowSpan& first = spans[blk.front()];
      const RowSpan& last = spans[blk.back()];
      const bool cf = sewn_beside(first, static_cast<std::int64_t>(first.row) - 1);
      const bool cl = sewn_beside(last, static_cast<std::int64_t>(last.row) + 1);
      std::vector<bool> candidates;  // reversed?
      if (cf != cl) {
        candidates.push_back(cl);
      } else {
        candidates = {false, true};
      }
      for (bool rev : candidates) {
        if (first_row_) {
          chosen = b;
          chosen_reversed = rev;
          decided = true;
          break;
        }
        if (end_scoring) {
          const auto seq = sequence(blk, rev);
          for (bool at_u1 : {false, true}) {
            const float d = ::geom::distance(simulate(seq, at_u1), euv);
            if (d < best) {
              best = d;
              chosen = b;
              chosen_reversed = rev;
              chosen_at_u1 = at_u1;
            }
          }
        } else {
          const RowSpan& s = rev ? last : first;
          for (float u : {s.u0, s.u1}) {
            const float d = ::geom::distance(cur_, {u, s.v});
            if (d < best) {
              best = d;
              chosen = b;
              chosen_reversed = rev;
            }
          }
        }
      }
    }
    if (!chosen) return false;
    if (!chosen_at_u1) {
      sew_from(done, *chosen, chosen_reversed);
      return true;
    }
    take(done, *chosen);
    sew_block(sequence(blocks_[*chosen], chosen_reversed), chosen_at_u1);
    return true;
  }

  // Sews block b from its last row when `reversed` (else its first), and
  // when tours are planned, the blocks toured from it.
  void sew_from(std::vector<char>& done, std::size_t b, bool reversed) {
    if (!tours_ || !toured_part_[part_[b]]) {
      take(done, b);
      sew_block(sequence(blocks_[b], reversed), std::nullopt);
      return;
    }
    in_tour_ = true;
    tour_.run(
        b, reversed, done,
        [&](std::size_t block, bool high, std::vector<std::size_t>& out) { beside_end(block, high, out); },
        [&](std::size_t block, bool from_high, std::optional<tour::BlockEnd> next) {
          take(done, block);
          const auto seq = sequence(blocks_[block], from_high);
          std::vector<char> plan;
          std::optional<bool> first_at_u1;
          if (next) {
            const RowSpan& t = rows_.spans[next->high ? blocks_[next->block].back() : blocks_[next->block].front()];
            if (!first_row_) {
              plan = plan_rows(seq, {t.u0, t.v}, {t.u1, t.v});
            } else {
              // The fill's first row is reached by a jump at either end
              // alike: where the rows entered from its first end would
              // leave the needle too far from the next block for a link,
              // and from its other end nearer, the block begins there, and
              // no long way through the shape is needed.
              auto gap = [&](bool at_u1) {
                const Vec2 exit = simulate(seq, at_u1);
                return std::fmin(::geom::distance(exit, {t.u0, t.v}), ::geom::distance(exit, {t.u1, t.v}));
              };
              const float stay = gap(false);
              if (stay > st_.max_link_mm && gap(true) < stay) first_at_u1 = true;
            }
          }
          closing_ = &done;
          sew_block(seq, first_at_u1, plan);
          closing_ = nullptr;
          sew_crumbs_near(done);
          return !full();
        });
    in_tour_ = false;
  }

  // The ends at which the rows of a block sewn in this row sequence are
  // entered (1: at u1) so that the links from the needle into the first
  // row, from row to row, and from the last row on to a or b (where the
  // next block begins) are the shortest together. Entering each row at its
  // end nearer the last exit may leave the needle at the far side of the
  // block, where the rows near a tip shift along the outline; a row entered
  // at its other end (a short one, near the tip) brings it back.
  std::vector<char> plan_rows(const std::vector<std::size_t>& seq, Vec2 a, Vec2 b) const {
    const auto& spans = rows_.spans;
    const std::size_t n = seq.size();
    auto end_of = [&](const RowSpan& r, int at_u1) { return Vec2{at_u1 ? r.u1 : r.u0, r.v}; };
    std::vector<std::array<char, 2>> from(n, {0, 0});
    // A link longer than the link limit is travel (or a jump where no way
    // links the two): one that can be sewn short is always preferred.
    // The needle has just sewn the rows round it, so a long link from it
    // has less room to travel hidden than one on from this block: such a
    // link counts for more.
    auto link = [&](Vec2 p, Vec2 q, double far) {
      const double d = ::geom::distance(p, q);
      return d > st_.max_link_mm ? d + far : d;
    };
    // The first row's far end may also be reached by way of its near end,
    // the needle travelling along the row under it (see along_row).
    std::array<double, 2> cost{};
    const RowSpan& first = spans[seq[0]];
    for (int e = 0; e < 2; ++e)
      cost[e] = std::min(link(cur_, end_of(first, e), 2.0 * kFarLinkCost),
                         along_first(first) ? link(cur_, end_of(first, 1 - e), 2.0 * kFarLinkCost) + (first.u1 - first.u0)
                                            : std::numeric_limits<double>::infinity());
    for (std::size_t i = 1; i < n; ++i) {
      const RowSpan& prev = spans[seq[i - 1]];
      const RowSpan& r = spans[seq[i]];
      std::array<double, 2> next{};
      for (int e = 0; e < 2; ++e) {
        // Entered at e, the row before was left at its other end.
        const double c0 = cost[0] + ::geom::distance(end_of(prev, 1), end_of(r, e));
        const double c1 = cost[1] + ::geom::distance(end_of(prev, 0), end_of(r, e));
        from[i][e] = c1 < c0 ? 1 : 0;
        next[e] = std::min(c0, c1);
      }
      cost = next;
    }
    const RowSpan& last = spans[seq[n - 1]];
    for (int e = 0; e < 2; ++e) {
      const Vec2 exit = end_of(last, 1 - e);
      cost[e] += std::fmin(link(exit, a, kFarLinkCost), link(exit, b, kFarLinkCost));
    }
    std::vector<char> plan(n, 0);
    int e = cost[1] < cost[0] ? 1 : 0;
    for (std::size_t i = n; i-- > 0;) {
      plan[i] = static_cast<char>(e);
      e = from[i][e];
    }
    return plan;
  }

  // Crumbs (blocks sewing less than a stitch, as where rows graze a jagged
  // outline) are left out of the tours: a tour would travel out to each
  // one and back. Those within a short link of the needle are sewn as it
  // passes them, the rest later, nearest first.
  // With `closed_only`, only crumbs already closed in are sewn (see
  // closed_in).
  void sew_crumbs_near(std::vector<char>& done, bool closed_only = false) {
    const float reach = std::fmax(std::fmax(st_.max_link_mm, 2.0f * st_.spacing_mm), 2.0f * len_);
    while (!full()) {
      const auto pick = entries_.nearest(
          cur_,
          [&](const EntryIndex::Entry& e) {
            if (closed_only && !(crumb_[e.block] != 0 && closed_in(e.block))) return false;
            // A crumb of another part (a piece cut off from the rows, or
            // another island) only by a straight link inside the shape; one
            // of this part by a link that keeps to the shape too: a crumb
            // across a narrow gap (the far strand of a thin outline that
            // folds back) lies near, but the way to it runs round the fold,
            // and back again. It is sewn when the needle passes its strand.
            return crumb_[e.block] != 0 &&
                   (part_[e.block] == part_now_ ? keeps_near(cur_, e.p)
                                                : travel::segment_valid(index_, cur_, e.p, 0.0f));
          },
          reach);
      if (!pick) return;
      const EntryIndex::Entry e = entries_[*pick];
      take(done, e.block);
      sew_block(sequence(blocks_[e.block], e.reversed), std::nullopt);
    }
  }

  // No rows still to be sewn lie beside block b's end rows: the rows there
  // are sewn, or the outline closes the block in. Once the needle has left
  // it, no way under rows to come reaches it, and a way along the outline
  // only where one runs there.
  bool closed_in(std::size_t b) const {
    const RowSpan& first = rows_.spans[blocks_[b].front()];
    const RowSpan& last = rows_.spans[blocks_[b].back()];
    auto open = [&](std::size_t q) { return !sewn_[q] && block_of_[q] != b; };
    return !beside(first, static_cast<std::int64_t>(first.row) - 1, open) &&
           !beside(last, static_cast<std::int64_t>(last.row) + 1, open);
  }

  // A crumb still to be sewn lies in a row beside span j, overlapping it.
  bool crumb_beside(const RowSpan& j) const {
    auto crumb = [&](std::size_t q) { return !sewn_[q] && crumb_[block_of_[q]] != 0; };
    const std::int64_t row = static_cast<std::int64_t>(j.row);
    return beside(j, row - 1, crumb) || beside(j, row + 1, crumb);
  }

  // The blocks with a span in the row after block b's last (`high`) or
  // before its first that overlaps that end's span (crumbs left out).
  void beside_end(std::size_t b, bool high, std::vector<std::size_t>& out) const {
    out.clear();
    const RowSpan& s = rows_.spans[high ? blocks_[b].back() : blocks_[b].front()];
    const std::int64_t row = static_cast<std::int64_t>(s.row) + (high ? 1 : -1);
    if (row < 0 || static_cast<std::uint64_t>(row) >= rows_.row_count) return;
    const auto [rb, re] = rows_.ranges[static_cast<std::size_t>(row)];
    for (std::size_t q = rb; q < re; ++q) {
      if (!overlaps(s, rows_.spans[q])) continue;
      const std::size_t c = block_of_[q];
      if (c != b && !crumb_[c] && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
  }

  static std::vector<std::size_t> block_sizes(const std::vector<Block>& blocks) {
    std::vector<std::size_t> n(blocks.size());
    for (std::size_t b = 0; b < blocks.size(); ++b) n[b] = blocks[b].size();
    return n;
  }

  static std::vector<std::size_t> sequence(const Block& blk, bool reversed) {
    std::vector<std::size_t> seq(blk.begin(), blk.end());
    if (reversed) std::reverse(seq.begin(), seq.end());
    return seq;
  }

  // A route point lies over rows that are already sewn.
  bool over_sewn(Vec2 p) const {
    const float k = std::round((p.y - r0_) / st_.spacing_mm);
    if (!(k >= 0.0f) || !(k < static_cast<float>(rows_.row_count))) return false;
    const auto [b, e] = rows_.ranges[static_cast<std::size_t>(k)];
    const float margin = st_.inset + 0.5f;
    for (std::size_t q = b; q < e; ++q) {
      const RowSpan& s = rows_.spans[q];
      if (sewn_[q] && s.u0 - margin <= p.x && p.x <= s.u1 + margin) return true;
    }
    return false;
  }

  // The straight line from a to b passes over a sewn span of a row other
  // than the rows it starts and ends on (sampled every half spacing, strictly
  // within the spans).
  bool over_sewn_rows(Vec2 a, Vec2 b) const {
    const float len = ::geom::distance(a, b);
    const float sp = st_.spacing_mm;
    if (!(len > sp)) return false;
    const std::uint32_t m = std::min<std::uint32_t>(sat_u32(std::ceil(len / (0.5f * sp))), 1u << 20);
    for (std::uint32_t k = 1; k < m; ++k) {
      const Vec2 p = ::geom::lerp(a, b, static_cast<float>(k) / static_cast<float>(m));
      if (std::fabs(p.y - a.y) < 0.75f * sp || std::fabs(p.y - b.y) < 0.75f * sp) continue;
      const float row = std::round((p.y - r0_) / sp);
      if (!(row >= 0.0f) || !(row < static_cast<float>(rows_.row_count))) continue;
      const auto [rb, re] = rows_.ranges[static_cast<std::size_t>(row)];
      for (std::size_t q = rb; q < re; ++q) {
        const RowSpan& s = rows_.spans[q];
        if (sewn_[q] && s.u0 < p.x && p.x < s.u1) return true;
      }
    }
    return false;
  }

  // The straight stitch from a to b strays outside the region: a sample
  // every 0.2 mm lies outside and not on the outline.
  bool leaves_region(Vec2 a, Vec2 b) const {
    const float len = ::geom::distance(a, b);
    const std::uint32_t m = std::max<std::uint32_t>(2, sat_u32(std::ceil(len / 0.2f)));
    if (m > 1u << 16) return false;  // not a link
    for (std::uint32_t k = 1; k < m; ++k) {
      const Vec2 p = ::geom::lerp(a, b, static_cast<float>(k) / static_cast<float>(m));
      if (!index_.contains(p) && index_.is_clear(p, 0.01f)) return true;
    }
    return false;
  }

  // The straight stitch from a to b keeps to the region: every sample, at
  // most 0.1 mm apart, lies inside or within kStrayMm of the outline. A
  // stitch that would stray farther (across the gap between two pieces of
  // the shape, or past a corner) is never sewn.
  bool keeps_near(Vec2 a, Vec2 b) const { return route::link_keeps_near(index_, a, b, kStrayMm); }

  // Each stitch of the way from the needle through `pts` keeps to the region.
  // A way whose points all lie on the line from the needle to its end (a
  // straight link split into stitches) is looked at as that one line.
  bool way_keeps_near(const std::vector<Vec2>& pts) const {
    if (pts.empty()) return true;
    const Vec2 d = pts.back() - cur_;
    const float len = std::sqrt(::geom::dot(d, d));
    if (len > 0.0f && std::all_of(pts.begin(), pts.end(), [&](Vec2 p) {
          const Vec2 w = p - cur_;
          const float along = ::geom::dot(w, d);
          return std::fabs(::geom::cross(d, w)) <= 1e-4f * len && along >= 0.0f && along <= len * len;
        }))
      return keeps_near(cur_, pts.back());
    Vec2 at = cur_;
    for (Vec2 p : pts) {
      if (!keeps_near(at, p)) return false;
      at = p;
    }
    return true;
  }

  void emit_route_point(Vec2 p, bool travel) {
    if (::geom::distance(p, cur_) <= 0.001f) return;
    emit(p, false, travel);
    cur_ = p;
  }

  void travel_to(Vec2 target, bool always) {
    const auto route = boundary::travel_along_boundary(outline_, cur_, target, 2.5f, always, room());
    if (route) {
      // The route begins with a straight stitch from the needle to the ring
      // it follows; when that ring is not the one the needle is on, the
      // stitch may cross a hole or leave the region: such a route is not
      // sewn. The way along the ring itself keeps to the outline.
      bool refused = !travel::segment_valid(index_, cur_, route->near_from, 0.0f);
      // The ring nearest to both points by summed distance may be another
      // ring than the one the needle is on (a hole's edge across the rows):
      // a straight leg to it over rows already sewn would lie on top of the
      // fill. Such a route is refused; the link then jumps.
      if (!refused && over_sewn_rows(cur_, route->near_from)) refused = true;
      if (!always && !refused) {
        refused = over_sewn(route->near_from) || over_sewn(route->near_to) ||
                  std::any_of(route->points.begin(), route->points.end(),
                              [&](Vec2 p) { return over_sewn(p); });
      }
      if (!refused) {
        std::vector<Vec2> way{route->near_from};
        way.insert(way.end(), route->points.begin(), route->points.end());
        way.push_back(route->near_to);
        refused = !way_keeps_near(way);
      }
      if (!refused) {
        // A long leg (hidden under rows still to come) is split into
        // stitches no longer than the stitch length.
        const float leg = ::geom::distance(cur_, route->near_from);
        if (leg > len_) {
          const Vec2 from = cur_;
          const std::int64_t n = std::min<std::int64_t>(sat_i64(std::ceil(leg / len_)), 10000);
          for (std::int64_t i = 1; i < n && !full(); ++i)
            emit_route_point(::geom::lerp(from, route->near_from, static_cast<float>(i) / static_cast<float>(n)), always);
        }
        emit_route_point(route->near_from, always);
        for (Vec2 p : route->points) emit_route_point(p, true);
        emit_route_point(route->near_to, false);
        cur_ = route->near_to;
      }
    }
    if (always) {
      const float d = ::geom::distance(cur_, target);
      // A straight connection over rows already sewn would lie on top of the
      // fill: the link jumps instead.
      if (d > 2.0f && !over_sewn_rows(cur_, target) && keeps_near(cur_, target)) {
        const std::int64_t n = std::min<std::int64_t>(sat_i64(std::ceil(d * 0.5f)),
                                                       static_cast<std::int64_t>(kMaxStitches));
        const Vec2 from = cur_;
        for (std::int64_t i = 1; i < n && !full(); ++i) {
          const float t = static_cast<float>(i) / static_cast<float>(n);
          const Vec2 p = from * (1.0f - t) + target * t;
          emit(p, false, true);
          cur_ = p;
        }
      }
    }
  }

  // A straight link from a to b hidden under rows still to come: it stays
  // inside and clear of the outline, passes over no sewn row, and leaves
  // the row just sewn steeply enough not to run along it for more than a
  // millimetre. Such a link needs no search through the shape.
  bool straight_hidden(Vec2 a, Vec2 b) const {
    const float du = std::fabs(b.x - a.x), dv = std::fabs(b.y - a.y);
    if (!(dv >= 0.75f * st_.spacing_mm * du)) return false;
    return travel::segment_valid(index_, a, b, kHiddenClearance) && !over_sewn_rows(a, b);
  }

  // Travel through the shape from the needle to entry, under rows still to
  // be sewn where such a way exists; false when no way inside links them.
  // Without `search`, only a straight hidden link or the ring both lie on.
  bool travel_inside(Vec2 entry, bool search = true) {
    if (straight_hidden(cur_, entry)) {
      const float d = ::geom::distance(cur_, entry);
      const std::int64_t n = std::clamp<std::int64_t>(sat_i64(std::ceil(d / len_)), 2, 100000);
      if (out_.size() + static_cast<std::size_t>(n) > kMaxStitches) return false;
      for (std::int64_t i = 1; i < n; ++i)
        emit(::geom::lerp(cur_, entry, static_cast<float>(i) / static_cast<float>(n)), false, true);
      return true;
    }
    if (!search) return along_ring(entry);
    const auto way = inside_.find(out_, cur_, entry, len_, route::InsideTravel::Over::Outline);
    if (!way || out_.size() + way->points.size() > kMaxStitches || !way_keeps_near(way->points))
      return along_ring(entry);
    for (std::size_t i = 0; i + 1 < way->points.size(); ++i) emit(way->points[i], false, true);
    return true;
  }

  // Travel along the ring both the needle and entry lie on (a row end on a
  // hole's edge to the next row beside the same hole), hugging it so that it
  // runs over the ends of sewn rows only: where the cells of the search are
  // too coarse for a way round (a narrow neck, a tight curve), the outline
  // itself still links the two. False when they lie on different rings.
  bool along_ring(Vec2 entry) {
    const auto route = boundary::travel_along_boundary(outline_, cur_, entry, len_, true, room(), true);
    if (!route) return false;
    const float on = st_.inset + 0.05f;
    if (!(::geom::distance(cur_, route->near_from) <= on) || !(::geom::distance(entry, route->near_to) <= on))
      return false;
    std::vector<Vec2> way{route->near_from};
    way.insert(way.end(), route->points.begin(), route->points.end());
    way.push_back(route->near_to);
    way.push_back(entry);
    if (!way_keeps_near(way) || out_.size() + way.size() > kMaxStitches) return false;
    // A way round the ring many times longer than the link it replaces would
    // lie along the outline as a line of its own: the link jumps instead.
    float along = 0.0f;
    for (std::size_t i = 1; i < way.size(); ++i) along += ::geom::distance(way[i - 1], way[i]);
    if (along > kRingDetour * ::geom::distance(cur_, entry) + kRingDetourMm) return false;
    for (std::size_t i = 0; i + 1 < way.size(); ++i) emit_route_point(way[i], true);
    return true;
  }

  // A link too long to sew, or one that would leave the shape with no way
  // along its outline, travels through the shape; it jumps only where no way
  // inside the shape links the two rows. Unless `may_jump`, such a link is
  // not made at all: nothing is sewn and false returned.
  bool link_to(Vec2 entry, bool may_jump = true, bool search = true) {
    const float d = ::geom::distance(cur_, entry);
    if (first_row_) {
      emit(entry, true, false);
    } else if (d > st_.max_link_mm && !(in_tour_ && d <= len_ && leaves_region(cur_, entry))) {
      const bool travelled = travel_inside(entry, search);
      if (!travelled && !may_jump) return false;
      emit(entry, !travelled, false);
    } else if (d <= 0.0001f) {
      // already there
    } else if (leaves_region(cur_, entry)) {
      // A link past an inward corner of the outline (or the edge of a hole)
      // follows the outline round it instead of cutting across; in a tour,
      // one as long as a stitch does (the rows there are sewn beside one
      // another, not reached from afar).
      std::optional<boundary::BoundaryRoute> route =
          boundary::travel_along_boundary(outline_, cur_, entry, len_, true, room());
      if (route) {
        // The way from the needle onto the ring, along it and on to the entry
        // stays by the outline; a ring beside the needle's own (the next
        // piece of the shape across a gap) would leave the shape.
        std::vector<Vec2> way{route->near_from};
        way.insert(way.end(), route->points.begin(), route->points.end());
        way.push_back(route->near_to);
        way.push_back(entry);
        if (!way_keeps_near(way)) route.reset();
      }
      if (route) {
        emit_route_point(route->near_from, false);
        for (Vec2 p : route->points) emit_route_point(p, false);
        emit_route_point(route->near_to, false);
        if (::geom::distance(cur_, entry) > 0.0001f) emit(entry, false, false);
      } else {
        // Never a sewn line across the outside.
        const bool travelled = travel_inside(entry);
        if (!travelled && !may_jump) return false;
        emit(entry, !travelled, false);
      }
    } else if (d <= len_) {
      emit(entry, false, false);
    } else {
      const Vec2 delta = entry - cur_;
      for (float k = len_; k < d;) {
        // At the stitch cap the link stops where it is: the next row starts
        // with a jump or not at all.
        if (full()) return true;
        emit({cur_.x + k * delta.x / d, cur_.y + k * delta.y / d}, false, false);
        const float next = k + len_;
        if (next == k) break;
        k = next;
      }
      emit(entry, false, false);
    }
    cur_ = entry;
    return true;
  }

  // A block's first row long enough that its far end is reached by way of
  // its near end and travel along the row (see along_row), where the plan
  // calls for it: such a row's far end may lie far along the outline from
  // the needle, past rows already sewn. A short row's far end is reached as
  // cheaply by a link or travel through the shape.
  bool along_first(const RowSpan& r) const { return r.u1 - r.u0 >= kAlongRowStitches * len_; }

  // Travel from the needle, at one end of a row still to be sewn, along the
  // row to the given end, in stitches no longer than the stitch length.
  void along_row(Vec2 end) {
    const float d = ::geom::distance(cur_, end);
    const std::int64_t n = std::min<std::int64_t>(sat_i64(std::ceil(d / len_)), 100000);
    const Vec2 from = cur_;
    for (std::int64_t i = 1; i < n && !full(); ++i)
      emit(::geom::lerp(from, end, static_cast<float>(i) / static_cast<float>(n)), false, true);
    if (!full()) emit(end, false, false);
    cur_ = end;
  }

  // Needles of one row from entry e towards exit x; returns where the row
  // ended along u.
  float needles(const RowSpan& sp, bool at_u1) {
    const float e = at_u1 ? sp.u1 : sp.u0;
    const float x = at_u1 ? sp.u0 : sp.u1;
    const float dir = at_u1 ? -1.0f : 1.0f;
    const float v = sp.v;
    const std::optional<float>& min_st = st_.min_stitch_mm;
    if (pattern_) {
      std::vector<float> pos = pattern_row_offsets(*pattern_, sp.row, sp.u0, sp.u1);
      if (at_u1) std::reverse(pos.begin(), pos.end());
      float last = e;
      for (float p : pos) {
        if (full()) break;
        if (!(sp.u0 + 0.000001f < p && p < sp.u1 - 0.000001f)) continue;
        if (min_st && std::fabs(p - last) < *min_st) continue;
        push_row_segment(st_.max_stitch_mm, fr_.c, fr_.s, out_, last, p, v);
        last = p;
      }
      const float d = std::fabs(x - last);
      if (d <= 0.000001f) {
      } else if (min_st && d < *min_st) {
        merge_into_exit({x, v});
      } else {
        push_row_segment(st_.max_stitch_mm, fr_.c, fr_.s, out_, last, x, v);
      }
      return x;
    }

    float g0 = e;
    if (stagger_) {
      const float q = static_cast<float>(sp.row % st_.stagger_repeats);
      const float off = std::fmod(q * len_ * st_.stagger_fraction, len_);
      if (dir > 0.0f) {
        float first = static_cast<float>(sat_i64(std::ceil((e - off) / len_))) * len_ + off;
        if (e + 0.000001f >= first) first += len_;
        g0 = first - len_;
      } else {
        const float first = static_cast<float>(sat_i64(std::floor((e - off) / len_))) * len_ + off;
        g0 = first < e - 0.000001f ? first + len_ : first;
      }
    }
    std::uint32_t xr = std::bit_cast<std::uint32_t>(v) ^
                       (static_cast<std::uint32_t>(sp.row) * 0x85EBCA6Bu) ^ st_.seed;
    if (xr == 0) xr = 1;
    const bool random = st_.random_fraction > 0.000001f;
    float g = g0;
    float step = len_;
    float rem = (x - g) * dir;
    if (!(rem > 0.000001f)) return e;
    if (step < rem) {
      for (;;) {
        const float next = g + step * dir;
        // Positions too large to advance, or the stitch cap reached: the row
        // ends where it is, without a stitch across the rest of it.
        if (next == g || full()) return g;
        g = next;
        emit({g, v}, false, false);
        if (random) {
          xr ^= xr << 13;
          xr ^= xr >> 17;
          xr ^= xr << 5;
          const float r = static_cast<float>(xr) * 2.3283064e-10f;
          // An infinite variation times a zero draw is not a number: the
          // step then takes the smallest length.
          const float varied = ((r * 2.0f - 1.0f) * st_.random_fraction + 1.0f) * len_;
          step = varied > 0.1f ? varied : 0.1f;
          // The maximum stitch length caps the variation too.
          if (max_step_ && step > *max_step_) step = *max_step_;
        } else {
          step = len_;
        }
        rem = (x - g) * dir;
        if (!(rem > 0.000001f)) return g;
        if (step >= rem) break;
      }
    }
    if (min_st && rem < *min_st) {
      merge_into_exit({x, v});
    } else {
      emit({x, v}, false, false);
    }
    return x;
  }

  // Sews the rows of one block in the given order; first_at_u1 fixes how the
  // first row is entered, a plan (see plan_rows) how every row is (else the
  // nearer end, u0 on ties).
  void sew_block(const std::vector<std::size_t>& seq, std::optional<bool> first_at_u1,
                 const std::vector<char>& plan = {}) {
    const auto& spans = rows_.spans;
    for (std::size_t p = 0; p < seq.size() && !full(); ++p) {
      const RowSpan& sp = spans[seq[p]];
      bool at_u1;
      if (!plan.empty()) {
        at_u1 = plan[p] != 0;
      } else if (p == 0 && first_at_u1) {
        at_u1 = *first_at_u1;
      } else if (first_row_) {
        at_u1 = false;
      } else {
        at_u1 = !(::geom::distance(cur_, {sp.u0, sp.v}) <= ::geom::distance(cur_, {sp.u1, sp.v}));
      }
      const Vec2 entry{at_u1 ? sp.u1 : sp.u0, sp.v};
      if (p == 0 && blocks_sewn_ > 0) {
        // A tour's link runs through the shape, under rows still to come
        // where it can, rather than along the outline.
        if (!in_tour_) travel_to(entry, false);
      } else if (p > 0 && prev_row_) {
        const std::uint64_t gap = sp.row > *prev_row_ ? sp.row - *prev_row_ : *prev_row_ - sp.row;
        if (gap >= 2) travel_to(entry, true);
      }
      // A row whose planned end no way reaches from the needle (the rows
      // round it already sewn) is reached at its other end where a short
      // link, a straight hidden one or the ring both lie on reaches that one
      // (no search through the shape: a fill of many separate pieces would
      // search twice for every jump between them), and the needle travels
      // along the row itself to the planned end, under the row about to be
      // sewn over it; so is a block's long first row planned that way (its
      // near end within a short link). Otherwise the link jumps.
      const Vec2 other{at_u1 ? sp.u0 : sp.u1, sp.v};
      const bool by_row = !first_row_ && p == 0 && !plan.empty() && along_first(sp) &&
                          ::geom::distance(cur_, entry) > st_.max_link_mm &&
                          ::geom::distance(cur_, other) <= st_.max_link_mm;
      if (by_row && link_to(other, false)) {
        along_row(entry);
      } else if (!link_to(entry, false)) {
        if (!first_row_ && link_to(other, false, false)) {
          along_row(entry);
        } else {
          emit(entry, true, false);
          cur_ = entry;
        }
      }
      first_row_ = false;
      const float end_u = needles(sp, at_u1);
      sewn_[seq[p]] = 1;
      cur_ = {end_u, sp.v};
      prev_row_ = sp.row;
      if (p == 0 && seq.size() > 1 && closing_ && crumb_beside(sp)) {
        // A crumb beside the first row of a toured block, the rows on its
        // other side already sewn or none, is closed in once that row is
        // sewn: the closed-in crumbs within reach are sewn now, while the
        // needle is near them, before the block's next rows take it away
        // (the crumbs beside the last row are sewn after the block). Left
        // for later, such a crumb was reached only by a jump, or by a way
        // round the outline many times longer than the link.
        std::vector<char>& done = *closing_;
        closing_ = nullptr;
        sew_crumbs_near(done, true);
        closing_ = &done;
        part_now_ = part_[block_of_[seq[p]]];
        prev_row_ = sp.row;
      }
    }
    ++blocks_sewn_;
  }

  const ParallelSettings& st_;
  Frame fr_;
  float len_;
  std::optional<objects::TatamiPattern> pattern_;
  float r0_;
  const RowTable& rows_;
  const std::vector<Block>& blocks_;
  const boundary::Boundary& outline_;
  const edges::EdgeIndex& index_;
  route::InsideTravel inside_;
  std::vector<char> sewn_;
  EntryIndex entries_;
  std::vector<std::uint32_t> part_;       // the part of the shape of each block
  std::vector<std::size_t> part_left_;    // blocks of each part not yet sewn
  std::uint32_t part_now_ = 0;            // the part of the block last sewn
  std::size_t left_ = 0;                  // blocks not yet sewn (nor set aside)
  bool tours_ = false;                    // blocks are sewn in tours planned ahead
  bool in_tour_ = false;                  // a tour is being sewn
  std::vector<char>* closing_ = nullptr;  // the blocks done, while a toured block is sewn
  tour::BlockTour tour_;
  std::vector<std::size_t> block_of_;     // the block of each span
  std::vector<char> crumb_;               // blocks sewing less than a stitch
  std::vector<char> toured_part_;         // parts whose blocks are sewn in tours
  bool stagger_ = false;
  std::optional<float> max_step_;  // the cap of a varied step
  std::vector<Stitch> out_;
  Vec2 cur_{0.0f, 0.0f};
  bool first_row_ = true;
  std::optional<std::uint64_t> prev_row_;
  std::size_t blocks_sewn_ = 0;
};

}  // namespace

std::optional<SpanPos> nearest_span(const std::vector<Block>& blocks,
                                    const std::vector<RowSpan>& spans, Vec2 uv) {
  std::optional<SpanPos> best;
  float best_d = 0.0f;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    for (std::size_t p = 0; p < blocks[b].size(); ++p) {
      const RowSpan& s = spans[blocks[b][p]];
      const float du = uv.x - std::clamp(uv.x, s.u0, s.u1);
      const float dv = uv.y - s.v;
      const float d = std::sqrt(du * du + dv * dv);
      if (!best || d < best_d) {
        best = SpanPos{b, p};
        best_d = d;
      }
    }
  }
  return best;
}

std::vector<std::size_t> row_order(std::size_t n, std::optional<std::size_t> start,
                                   std::optional<std::size_t> end) {
  std::vector<std::size_t> out;
  if (n == 0) return out;
  out.reserve(n);
  const std::size_t last = n - 1;
  auto asc = [&](std::size_t a, std::size_t b) {
    if (a > b) return;
    for (std::size_t i = a; i <= b; ++i) out.push_back(i);
  };
  auto desc = [&](std::size_t a, std::size_t b) {
    if (a > b) return;
    for (std::size_t i = b + 1; i-- > a;) out.push_back(i);
  };
  if (!start && !end) {
    asc(0, last);
    return out;
  }
  if (start) {
    const std::size_t m = std::min(*start, last);
    const std::optional<std::size_t> me = end ? std::optional(std::min(*end, last)) : std::nullopt;
    if (!me || *me == m) {
      if (m == 0) {
        asc(0, last);
      } else if (m >= last) {
        desc(0, last);
      } else if (m > last - m) {
        asc(m, last);
        desc(0, m - 1);
      } else {
        desc(0, m);
        asc(m + 1, last);
      }
    } else if (m < *me) {
      desc(0, m);
      asc(m + 1, *me - 1);
      desc(*me, last);
    } else {
      asc(m, last);
      desc(*me + 1, m - 1);
      asc(0, *me);
    }
    return out;
  }
  const std::size_t me = std::min(*end, last);
  if (me == 0) {
    desc(0, last);
  } else if (*end >= last) {
    asc(0, last);
  } else if (me > last - me) {
    asc(0, me - 1);
    desc(me, last);
  } else {
    desc(me + 1, last);
    asc(0, me);
  }
  return out;
}

void push_row_segment(std::optional<float> max_stitch_mm, float c, float s,
                      std::vector<Stitch>& out, float from, float to, float v) {
  const Frame fr{c, s};
  auto put = [&](float u) {
    const Vec2 p = fr.to_xy(u, v);
    out.push_back({p.x, p.y, false, false, false});
  };
  if (max_stitch_mm && *max_stitch_mm > 0.001f) {
    const std::int64_t n =
        std::clamp<std::int64_t>(sat_i64(std::ceil(std::fabs(to - from) / *max_stitch_mm)), 1, 10000);
    for (std::int64_t j = 1; j < n; ++j) {
      put((static_cast<float>(j) / static_cast<float>(n)) * (to - from) + from);
    }
  }
  put(to);
}

std::vector<Stitch> parallel_fill(const Rings& rings, const ParallelSettings& st) {
  if (std::none_of(rings.begin(), rings.end(), [](const auto& r) { return r.size() >= 3; })) return {};
  // A spacing that is not a positive number would never finish the rows.
  if (!(st.spacing_mm > 0.0f) || !std::isfinite(st.spacing_mm)) return {};

  std::optional<objects::TatamiPattern> pattern;
  if (st.pattern) {
    pattern = repeat_pattern_rows(scale_row_pattern(*st.pattern, st.pattern_scale), st.pattern_row_repeat);
  }

  const float theta = st.angle_deg * kDegToRad;
  const Frame fr{std::cos(theta), std::sin(theta)};
  Rings rot;
  rot.reserve(rings.size());
  float vmin = std::numeric_limits<float>::infinity();
  float vmax = -std::numeric_limits<float>::infinity();
  for (const auto& ring : rings) {
    std::vector<Vec2> r;
    r.reserve(ring.size());
    for (Vec2 p : ring) {
      const Vec2 q = fr.to_uv(p);
      vmin = std::fmin(vmin, q.y);
      vmax = std::fmax(vmax, q.y);
      r.push_back(q);
    }
    rot.push_back(std::move(r));
  }
  if (!(vmax - vmin >= 0.000001f)) return {};

  float len = st.stitch_mm;
  if (pattern) {
    std::size_t offsets = 0;
    for (const auto& row : pattern->rows) offsets += row.size();
    len = pattern->rows.empty() || offsets == 0
              ? pattern->width
              : (static_cast<float>(pattern->rows.size()) * pattern->width) / static_cast<float>(offsets);
  }
  // A stitch length that is not a number takes the limit: the maximum when
  // one is given, else the smallest length.
  if (st.max_stitch_mm && !std::isnan(*st.max_stitch_mm)) {
    len = len < *st.max_stitch_mm ? len : *st.max_stitch_mm;
  }
  len = len > 0.1f ? len : 0.1f;

  const edges::EdgeIndex index = edges::EdgeIndex::from_rings(rot, st.fill_rule);
  const RowTable rows = scan_rows(index, vmin, vmax, st.spacing_mm, st.inset);
  if (rows.spans.empty()) return {};
  const std::vector<Block> blocks = build_blocks(rows);
  const boundary::Boundary outline = boundary::Boundary::build(rot, &index);
  const float r0 = vmin + st.inset + 0.5f * st.spacing_mm;
  // Travel through the shape works in the rows' frame, on the rows' index.
  Sewer sewer(st, fr, len, std::move(pattern), r0, rows, blocks, outline, index, rot);
  return sewer.run();
}

}  // namespace stitches::fill::parallel
