#pragma once
// Row routing: a bag of separate rows (polylines of needle positions) made
// into one sewing path. Rows are grouped by the connected part of the region
// they lie in, chained where a straight link stays inside and crosses nothing
// already in the chain, and the chains are sewn nearest first, joined by
// running stitches inside the region (travel through the shape where a
// straight link will not do) or by a jump.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "model/stitches/records.h"

namespace stitches::fill {

// The point where the region test changes between a (passing) and b
// (failing), found by 16 halvings of the segment: inside by the index's fill
// rule and, when margin > 0, clear of every edge by margin.
Vec2 find_boundary_crossing(const edges::EdgeIndex& index, Vec2 a, Vec2 b, float margin);

namespace route {

using Polyline = std::vector<Vec2>;

// Row points come out unflagged; link stitches are marked travel, the first
// point of a chain reached by a jump is marked jump. Rows are chained nearest
// end first; a link is sewn only when it stays inside, crosses nothing sewn
// and is short: a turn between neighbouring rows when it runs along the
// outline, a few stitches when clear of it. Longer links travel through the
// shape (see InsideTravel), never along the outline, so no thread piles up
// there; a link jumps only where no such way exists. step (the link stitch
// length) is at least 0.1 mm.
std::vector<Stitch> route_rows(const edges::EdgeIndex& index, const std::vector<Polyline>& rings,
                               std::vector<Polyline> rows, float step);

// A straight link from e to n stays in the region: its inner samples (about
// two per millimetre) are inside or within 0.1 mm of an edge.
bool link_stays_inside(const edges::EdgeIndex& index, Vec2 e, Vec2 n);

// The inner samples of the link from e to n are inside and farther than
// 0.3 mm from every edge: the link does not run along the outline.
bool link_clear_of_outline(const edges::EdgeIndex& index, Vec2 e, Vec2 n);

// Every sample of the straight stitch a-b, at most 0.1 mm apart, lies
// inside the region or within `tolerance` of its outline.
bool link_keeps_near(const edges::EdgeIndex& index, Vec2 a, Vec2 b, float tolerance);

// Segments e-n and a-b cross properly (touching or collinear ones do not).
bool segments_cross(Vec2 e, Vec2 n, Vec2 a, Vec2 b);

// Travel inside a shape between the pieces of one fill. The shape's rings
// are first sorted into clusters (rings whose bounding boxes overlap, link
// by link): no way inside the shape leads from one cluster to another, so a
// link between clusters (the letters of a text) is answered at once. A
// cluster is laid on one grid, built when a way is first asked for there
// and kept for every later way in it (only the stitches sewn since are
// marked), so a fill of many links pays for its grid once; what a cell
// needs the outline's edges for (which edges pass it, whether it is clear
// of them) is worked out when a way first reaches it; a cell is open
// when its centre is inside and a cell's width clear of the
// outline, so a way through open cells keeps clear of the outline and never
// runs along it. Each cell remembers whether a sewn stitch of the fill has
// passed through it (the stitches are read from the fill's output as it
// grows). A way runs through open cells no stitch has covered yet, so that
// the rows still to come hide it (near its two ends, where it leaves and
// meets the rows, also through covered cells where it crosses no sewn
// stitch: the way from the end of the row just sewn runs beside that row,
// through the cells it covers); with `may_cross`, where no such way
// exists, through any open cells, as few covered ones as it can. The parts
// of the shape that its cells link are known from the runs of cells inside
// along the grid's rows, so a way between parts that do not meet (the
// glyphs of an icon within its frame) is not looked for. The work of one
// fill is bounded by a multiple of its grid's size: past the bound there is
// no way (the link jumps).
// A box in the shape's frame (see route_grid.h).
struct ClusterBox;

// The frame a fill's rings are given in, turned by the angle whose cosine
// and sine are c and s from the frame of its stitches (rows along the
// turned x axis): a stitch (x, y) lies at (x c + y s, y c - x s).
struct StitchFrame {
  float c = 1.0f;
  float s = 0.0f;
  Vec2 at(const Stitch& st) const { return {st.x * c + st.y * s, st.y * c - st.x * s}; }
};

class InsideTravel {
 public:
  // `exact` is the shape's index in the rings' frame when the caller has
  // one; else one is built with the grid. A sewn stitch covers the cells it
  // passes and, with `cover` > 0 (half the spacing of sparse rows), every
  // cell within that distance of it, so that no hidden way runs between
  // rows already sewn or grazes them.
  // With `frame`, the rings (and `exact`, from, to and the ways) are in
  // that turned frame, the output's stitches are not. `inset` is how far
  // inside the outline the rows end: a short way along the outline may lie
  // on sewn rows that near it, where the row ends hide it.
  InsideTravel(const std::vector<Polyline>& rings, objects::FillRule rule, const edges::EdgeIndex* exact = nullptr,
               float cover = 0.0f, StitchFrame frame = {}, float inset = 0.0f);
  ~InsideTravel();
  InsideTravel(const InsideTravel&) = delete;
  InsideTravel& operator=(const InsideTravel&) = delete;

  struct Way {
    std::vector<Vec2> points;  // travel stitches after `from`, `to` last, none longer than the step
    bool hidden = true;        // no stitch of it crosses a covered cell
  };
  // How a way may pass rows already sewn: never (under rows still to come
  // only), along the outline (through the cells along it, where the border
  // and the row ends hide it, never across sewn rows away from it), or
  // anywhere (as few covered cells as it can, after a hidden way).
  enum class Over { Hidden, Outline, Anywhere };
  // `sewn` is the fill's output so far; its last stitch is `from`.
  std::optional<Way> find(const std::vector<Stitch>& sewn, Vec2 from, Vec2 to, float step, Over over);
  // As above: Anywhere with `may_cross`, else Hidden.
  std::optional<Way> find(const std::vector<Stitch>& sewn, Vec2 from, Vec2 to, float step, bool may_cross);

 private:
  struct Clusters;
  struct Grid;
  bool spend(std::uint64_t work);
  void take(const std::vector<Stitch>& sewn);
  bool enter(std::uint32_t cluster, const std::vector<Stitch>& sewn);
  // The way through the grid entered for from and to, pass by pass.
  std::optional<Way> search(const std::vector<Stitch>& sewn, Vec2 from, Vec2 to, float step, Over over);
  bool shortest_cells(std::size_t s, std::size_t g, bool hidden, bool loose, bool edge, bool& scratch);
  // The segment a-b properly crosses a stitch of `sewn` (in the rings' frame).
  bool crosses_sewn_stitch(const std::vector<Stitch>& sewn, Vec2 a, Vec2 b);
  // Some point of the segment a-b (in the rings' frame) away from its ends
  // and farther than half a millimetre from the row ends (the outline, or
  // the inset line within it) lies within the cover reach of a sewn
  // stitch: there the line would show on sewn rows.
  bool lies_on_sewn(const std::vector<Stitch>& sewn, Vec2 a, Vec2 b);
  // The grid the last travel of this thread left, kept for its memory.
  static std::unique_ptr<Grid>& spare_grid();

  const std::vector<Polyline>* rings_;
  const edges::EdgeIndex* exact_;
  bool non_zero_;
  std::unique_ptr<Clusters> clusters_;  // made on the first way asked for
  std::unique_ptr<Grid> grid_;          // the grid of the cluster last asked for
  std::size_t taken_ = 0;               // stitches of the output already marked in the grid
  std::uint64_t budget_ = 0;
  float cover_ = 0.0f;
  float hug_ = 0.0f;  // how near the outline a point of a short straight way may lie on sewn rows
  StitchFrame frame_;
};

}  // namespace route
}  // namespace stitches::fill
