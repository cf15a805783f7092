#pragma once
// The last stage of the guided fill: the needle that lays the stitches of
// the rows, in the order the sewing stage gives them, and the links between
// them (short stitches, travel along the row sewn next, through the shape
// or along its outline, and jumps where nothing else reaches). It keeps
// what is sewn so far, so that each link is laid where it hides. Not for
// use outside the guided fill.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/boundary.h"
#include "algo/stitches/fill/guided_sew.h"
#include "algo/stitches/fill/route.h"

namespace stitches::fill::guided::detail {

// The distance from every stitch end within which two stitches only touch.
inline constexpr float kCrossMargin = 0.2f;
// How much of a way under rows still to come may lie on sewn stitches
// before it counts as no hidden way, mm.
inline constexpr float kHiddenOnSewn = 0.5f;
// How far, in spacings, a point may lie off a sewn stitch for a step back
// along it: on it, or on the row beside it.
inline constexpr float kRetraceOff = 1.05f;
// How far, in spacings, a point may lie off a sewn stitch and be on it.
inline constexpr float kOnStitch = 0.05f;

// The length of a way from `from` through pts to `to`.
float way_length(Vec2 from, const std::vector<Vec2>& pts, Vec2 to);

// A grid over the box of a fill's rows, on which crossings are looked up:
// points outside the box fall in the cells along its edge.
struct CellFrame {
  float x0 = 0.0f, y0 = 0.0f, cell = 1.0f;
  std::size_t columns = 1, lines = 1;
  std::size_t cells() const { return columns * lines; }
  // The cells the box of a-b meets: first column, first line, last column,
  // last line (a coordinate that is no number counts as the first).
  std::array<std::size_t, 4> box(Vec2 a, Vec2 b) const {
    auto at = [&](float v, float o, std::size_t n) {
      const float c = std::floor((v - o) / cell);
      const float last = static_cast<float>(n - 1);
      return c > 0.0f ? static_cast<std::size_t>(c < last ? c : last) : std::size_t{0};
    };
    return {at(a.x < b.x ? a.x : b.x, x0, columns), at(a.y < b.y ? a.y : b.y, y0, lines),
            at(a.x < b.x ? b.x : a.x, x0, columns), at(a.y < b.y ? b.y : a.y, y0, lines)};
  }
};

// The segments of a fill's rows on a grid over their box: built when a
// step is first tested against rows still to come, and shared by every way
// of sewing those rows that is compared (each needle keeps its own mark of
// the pieces it has sewn).
class RowGrid {
 public:
  explicit RowGrid(const std::vector<GuidedRow>& rows_) : rows(rows_) {}
  RowGrid(const RowGrid&) = delete;
  RowGrid& operator=(const RowGrid&) = delete;

  const std::vector<GuidedRow>& rows;
  // The grid, laid over the rows when first asked.
  const CellFrame& frame();
  // A segment of a piece not marked in `sewn` properly crosses a-b more
  // than kCrossMargin from a and b and from the piece's ends. Where it
  // crosses within that of a bend inside the piece (which the stitches
  // sewing it may or may not pass through), `stitches_cross(piece)` says.
  bool crossed(Vec2 a, Vec2 b, const std::vector<char>& sewn, const std::function<bool(std::size_t)>& stitches_cross);
  // Calls f(piece, segment) for each segment put in a cell that the box of
  // a-b grown by `reach` meets (a segment in several such cells once for
  // each).
  template <class F>
  void near(Vec2 a, Vec2 b, float reach, F&& f) {
    if (!built_) build();
    if (entries_.empty()) return;
    const CellFrame& g = *frame_;
    const Vec2 lo{std::fmin(a.x, b.x) - reach, std::fmin(a.y, b.y) - reach};
    const Vec2 hi{std::fmax(a.x, b.x) + reach, std::fmax(a.y, b.y) + reach};
    const auto [cx0, cy0, cx1, cy1] = g.box(lo, hi);
    for (std::size_t y = cy0; y <= cy1; ++y)
      for (std::size_t x = cx0; x <= cx1; ++x) {
        const std::size_t c = y * g.columns + x;
        for (std::uint32_t e = first_[c]; e < first_[c + 1]; ++e) f(std::size_t{entries_[e].piece}, std::size_t{entries_[e].segment});
      }
  }

 private:
  struct Entry {
    std::uint32_t piece, segment;  // the piece and its segment's first point
  };
  std::vector<std::uint32_t> first_;  // for each cell, its first entry (one more: the end)
  std::vector<Entry> entries_;
  std::optional<CellFrame> frame_;
  bool built_ = false;
  void build();
};

class Needle {
 public:
  // `grid` holds the rows' segments (shared with other ways of sewing the
  // same rows); without one the needle builds its own when first asked.
  Needle(const Rings& outline_rings, const ExtendedGuide& eg, const std::vector<GuidedRow>& rows,
         const GuidedSettings& s, Work& work, RowGrid* grid = nullptr);
  Needle(const Needle&) = delete;
  Needle& operator=(const Needle&) = delete;

  const Rings& outline_rings;
  const ExtendedGuide& eg;
  const std::vector<GuidedRow>& rows;
  const GuidedSettings& s;
  Work& work;
  const float sp;         // row spacing
  const float step;       // stitch length
  const float minimum;    // shortest stitch
  const float maximum;    // longest stitch
  const float link_step;  // stitch length of travel
  const bool stagger;
  const std::int64_t repeats;
  // The region by its fill rule, for every question of inside and near.
  const edges::EdgeIndex shape_index;

  std::vector<Stitch> out;   // the stitches so far
  std::vector<char> sewn;    // for each piece: sewn already
  bool in_block = false;     // the next piece lies beside the one just sewn
  bool crossing = false;     // a link was laid that crosses sewn stitches
  bool way_shown = false;    // the last way inside was a short hidden one refused as showing

  Vec2 last() const { return Vec2{out.back().x, out.back().y}; }
  void push(Vec2 p, bool jump, bool travel) { out.push_back({p.x, p.y, jump, travel, false}); }
  // p lies on rows already sewn: within half a spacing of a sewn piece,
  // away from its ends.
  bool over_sewn(Vec2 p) const;
  // The straight way from a to b stays in the shape and off sewn rows.
  bool straight_ok(Vec2 a, Vec2 b) const;
  // The segment a-b properly crosses a sewn stitch more than kCrossMargin
  // from every end of both.
  bool crosses_sewn(Vec2 a, Vec2 b);
  // The same for the rows still to be sewn: a sewn stitch from a to b would
  // lie under a row that later crosses it on top.
  bool crosses_to_come(Vec2 a, Vec2 b);
  // A straight step from a to b sewn in `parts` equal stitches (as
  // split_to and a straight link lay it) has a stitch crossing a sewn one
  // or a row to come.
  bool step_crosses(Vec2 a, Vec2 b, std::uint64_t parts);
  // The equal stitches, none longer than `most`, that split_to and a
  // straight link lay from a to b.
  static std::uint64_t parts_of(Vec2 a, Vec2 b, float most);
  // p lies within r of a sewn stitch away from the outline; with a hole
  // given, stitches from `skip_from` on and those through the hole left out.
  bool on_sewn_stitch(Vec2 p, float r, std::size_t skip_from = 0, std::optional<Vec2> hole = std::nullopt);
  // The length of the way from `from` through pts (to a, its last point)
  // lying on sewn stitches away from the outline.
  float on_sewn_length(Vec2 from, const std::vector<Vec2>& pts, Vec2 a);
  // Some point of the way from the needle through pts lies within half a
  // spacing of a sewn stitch away from the outline (sampled finely), the
  // row the needle leaves left out beside its hole.
  bool shows_on_sewn(const std::vector<Vec2>& pts);
  // How much of that way shows so, counted until it exceeds `enough`.
  float shown_on_sewn(const std::vector<Vec2>& pts, float enough);
  // A way through pts to a shows so for longer than a jump is weighed as.
  bool shows_as_much_as_a_jump(Vec2 a, const std::vector<Vec2>& pts);
  // The way laid from stitch `at` on to a (kept to the outline) shows on
  // sewn rows where it comes out of the needle's hole: it is replaced by
  // the row's last stitches sewn again, back to a needle before its end,
  // and a way from there (hidden under rows still to come, else kept to
  // the outline) that shows nowhere. True where it was.
  bool doubled_back_instead(std::size_t at, Vec2 a);
  // The bends of a hidden way from the needle through `way` to a, which
  // lies on sewn stitches for `on` mm, moved aside to lie on fewer.
  void ease_off_sewn(std::vector<Vec2>& way, Vec2 a, float on);
  // Straight stitches from the last stitch to w, none longer than the maximum.
  void split_to(Vec2 w);
  // The same where none of them crosses a sewn stitch or a row to come;
  // else straight travel to w, hidden under those rows, where it shows on
  // no sewn row. False (nothing laid) where neither.
  bool step_or_travel(Vec2 w);
  // Travel from the needle along `piece` to a, its start, where the needle
  // lies beside the piece; false where it does not, or where the way would
  // be one straight stitch and `straight` is not given.
  bool travel_along(Vec2 a, const GuidedRow& piece, bool reversed, bool straight = false);
  // From the needle to a, the start of the next piece (see guided_stitch.cpp).
  void link_to(Vec2 a, const GuidedRow& piece, bool reversed);
  // Sews one piece from its start (its end when reversed), linked to it.
  void sew_piece(const GuidedRow& row, bool reversed);
  // The needles of a row between its ends, in its direction.
  void lay_needles(const GuidedRow& row, std::vector<Vec2>& needles);
  // The stitches that will sew rows[piece] cross a-b more than
  // kCrossMargin from every end of both.
  bool stitches_cross(std::size_t piece, Vec2 a, Vec2 b);
  // The length of the way from the needle to a, the start of `piece`, that
  // crosses nothing sewn; infinite when there is none.
  float reached_hidden(Vec2 a, const GuidedRow& piece);
  // Stitch `end` of the output is sewn, as the one before it, and a lies
  // on it or on the row beside it: a step from its end to a runs back
  // along it.
  bool retraces(std::size_t end, Vec2 a) const;
  // A link from stitch `end` to a, laid through its middle, is short
  // enough to be sewn as one step: no longer than a step between rings, or
  // back along the stitch just sewn.
  bool short_step(std::size_t end, Vec2 a) const;
  // The first stitch of the sewn run back from stitch `end`, shorter than
  // `most`, whose stitch after it passes through a.
  std::optional<std::size_t> sewn_back_to(std::size_t end, Vec2 a, float most) const;
  // The needles back along that run to the stitch a lies on, where the
  // step from the last of them to a crosses nothing.
  std::optional<std::vector<Vec2>> back_along(std::size_t end, Vec2 a, float most);
  // The stitches and what of their travel shows.
  Sewn finish();

 protected:
  std::int32_t k_first = 0;
  // For each row number, the range of its pieces in `rows`.
  std::vector<std::pair<std::size_t, std::size_t>> row_pieces;
  // The stretches of pieces that belong to the row on the guide's other
  // side (sewn through a ridge), by that row's number, with their range
  // along the guide.
  struct OtherPart {
    std::size_t piece;
    float lo, hi;
  };
  std::unordered_map<std::int32_t, std::vector<OtherPart>> other_parts;
  // The outline, for links along it, built when a link first needs it.
  std::optional<boundary::Boundary> edge;
  // The sewn stitches of the output (travel and jumps left out) on the
  // rows' grid, brought up to date when asked: for each cell its last
  // entry, and for each entry its stitch and the entry before it in the
  // same cell.
  struct SewnEntry {
    std::uint32_t stitch, before;
  };
  std::vector<std::uint32_t> sewn_last;
  std::vector<SewnEntry> sewn_entries;
  std::size_t bucketed = 1;
  // Calls f with each stitch put in a cell the box of a-b meets, until f
  // gives true; true where it did.
  template <class F>
  bool any_sewn_near(Vec2 a, Vec2 b, F&& f);
  // The segments of the rows on the same grid: the one given, else this
  // needle's own.
  std::optional<RowGrid> own_grid;
  RowGrid* row_grid;
  route::InsideTravel inside;
  std::vector<Vec2> collected, chain, part;
  std::vector<char> bend;  // for each collected needle: the row turns there
  // The needles of the pieces asked about by stitches_cross, ends
  // included, and the boxes (x0, y0, x1, y1) of their stitches in runs.
  struct PieceNeedles {
    std::vector<Vec2> points;
    std::vector<std::array<float, 4>> runs;
  };
  std::unordered_map<std::size_t, PieceNeedles> piece_needles;

  const edges::EdgeIndex& outline_index() const { return shape_index; }
  // The ways searched from the needle where it stands, by target, so that
  // a way probed while choosing the next block is not searched again when
  // the link to it is laid; forgotten once the needle moves on.
  struct FoundInside {
    Vec2 to;
    route::InsideTravel::Over over;
    std::optional<route::InsideTravel::Way> way;
  };
  struct FoundOutline {
    Vec2 to;
    bool clear;
    float step;
    std::optional<std::vector<Vec2>> way;
    std::uint64_t spent;  // the work the search spent
  };
  std::size_t found_at = 0;  // the stitch count the ways were searched at
  std::vector<FoundInside> found_inside;
  std::vector<FoundOutline> found_outline;
  void forget_if_moved();
  std::optional<route::InsideTravel::Way> inside_way(Vec2 a, route::InsideTravel::Over over);

  void bucket_sewn();
  void cut_short_of_sewn(std::vector<Vec2>& way, Vec2 from);
  std::vector<Vec2> hidden_way(Vec2 a, const std::vector<Vec2>& pts);
  std::optional<std::vector<Vec2>> outline_way(Vec2 a, bool clear, float way_step);
  std::optional<std::vector<Vec2>> search_outline_way(Vec2 a, bool clear, float way_step);
  bool travel_to(Vec2 a, bool clear, float way_step);
  void lay_way(std::vector<Vec2> pts, Vec2 a, float way_step);
  // Travel through the shape to a; with `shown_ok` false, none where the
  // way as laid would lie on sewn stitches away from the outline.
  bool travel_inside(Vec2 a, route::InsideTravel::Over over, bool shown_ok = true);
  // Before travel from the end of the row just sewn (inside the shape) to
  // `first`, its first point, a step of half a spacing off the row where
  // the way would otherwise lie beside the row's last stitch past the
  // needle hole (see guided_stitch.cpp): the step's point, or none.
  std::optional<Vec2> step_off_row_end(Vec2 first);
  // The first of the stitches of the row just sewn starting within half a
  // spacing of the needle, or the one before them: out.size() where the
  // needle stands at no sewn row's end. Travel leaving the hole lies
  // beside those stitches, and any through the hole, within that half
  // spacing whichever way it leaves.
  std::size_t row_tail() const;
  // x lies on a sewn stitch where shown travel is measured, the needle's
  // row tail (from `tail`) and the stitches through its hole left out
  // within half a spacing of it.
  bool shows_at(Vec2 x, std::size_t tail);
  std::vector<Vec2> points_from(std::size_t at) const;
  // The output cut back to n stitches, and the stitches from `at` taken
  // off it, keeping the bucketed sewn stitches in step.
  void cut_to(std::size_t n);
  std::vector<Stitch> take_off(std::size_t at);
  // The link laid from stitch `at` on to a holds travel that shows on
  // sewn rows (with `short_only`, and is no longer than a step between
  // rings): it is taken off the output.
  bool taken_back(std::size_t at, Vec2 a, bool short_only);
  bool links_straight(Vec2 from, Vec2 a, bool within_block);
};

}  // namespace stitches::fill::guided::detail
