#pragma once
// The sewing of a guided fill's laid-out rows: the needle, the layout and
// the order in which blocks, nests and islands are sewn. The blocks' order
// is in guided_sew.cpp, the islands and the nests of rings in
// guided_nests.cpp. Not for use outside the guided fill.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "algo/stitches/fill/guided_layout.h"
#include "algo/stitches/fill/guided_stitch.h"

namespace stitches::fill::guided::detail {

inline constexpr std::size_t kNoUnit = std::numeric_limits<std::size_t>::max();

// The needle and the rows laid out, and the order in which the blocks are
// sewn, each step of it a member below.
class Sewing : public Needle, public Layout {
 public:
  Sewing(const Rings& outline_rings, const ExtendedGuide& eg, const std::vector<GuidedRow>& rows,
         const GuidedSettings& s, float onward_weight, bool tour, Nests nesting, Work& work, RowGrid* grid);

  // The block holding the start point (and the end point, where it holds both).
  void sew_start();
  // The nests, in their order, each left by a sewn step where one is planned.
  void sew_nests();
  // Out of the last nest onto the row round it (see below).
  void leave_last_nest();
  // The blocks, toured or one by one.
  void sew_blocks();
  // Lets the islands no row took be sewn as blocks; true where any are left.
  bool release_islands();
  // The rings of the nests left to be sewn in passing that no row took:
  // a nest whose outermost ring none took as any nest, else each ring
  // left on its own.
  void sew_passed_nests();
  // What holds the end point: its nest, its ring or its block.
  void sew_end();

 private:
  const float onward_weight;
  const bool tour;
  std::vector<char> done;  // for each block: sewn already
  bool reserved = false;   // the end point's block waits for the end
  std::vector<GuidedRow> tail;  // the last nest's first stretch out, sewn last
  // For each row number, the range of its units.
  std::vector<std::pair<std::size_t, std::size_t>> row_units;
  struct Entry {
    float d;
    std::size_t block;
    bool at_last, reversed;
  };
  std::vector<std::size_t> beside;
  // The tours' trees (see sew_tour).
  std::vector<char> enter_high;
  std::vector<std::size_t> seen;  // the tour whose tree holds the block
  std::size_t tours = 0;
  std::vector<std::vector<std::size_t>> near_kids, far_kids;
  std::vector<std::size_t> weight, found, stack;
  enum class Step { Outward, Back, SewOutward, SewBack };
  struct Act {
    Step step;
    std::size_t block;
    std::size_t next;  // the unit sewn after this: the needle ends beside it (kNoUnit: none known)
  };
  std::vector<Act> acts, later;
  std::vector<Entry> entries;
  std::vector<Vec2> exits;
  std::vector<char> exit_known;

  Vec2 unit_front(const Unit& u) const { return rows[u.first].points.front(); }
  Vec2 unit_back(const Unit& u) const { return rows[u.last].points.back(); }
  void sew_unit(std::size_t ui, bool reversed);
  // The islands beside the rows, sewn in passing by the row sewn first
  // beside each (see sew_taking_islands).
  // An island is one closed unit, or two units that close a loop
  // together, each ending where the other begins (`partner`), or a ring of
  // a nest (its pieces in `ring`) sewn in passing from the ring round it
  // (the island `within`, where that is one: taken only from it).
  struct Island {
    std::size_t unit;
    float x0, y0, x1, y1;  // its box
    bool taken = false;
    std::size_t partner = kNoUnit;
    const std::vector<std::size_t>* ring = nullptr;
    std::size_t within = kNoUnit;
  };
  Island ring_island(const std::vector<std::size_t>& ring) const;
  // The island's pieces in the order its ring runs.
  void island_pieces(const Island& is, std::vector<std::size_t>& ring) const {
    if (is.ring) {
      ring = *is.ring;
      return;
    }
    ring.clear();
    for (std::size_t ui : {is.unit, is.partner})
      if (ui != kNoUnit)
        for (std::size_t i = units[ui].first; i <= units[ui].last; ++i) ring.push_back(i);
  }
  std::vector<Island> islands;
  std::size_t islands_left = 0;
  // The nests left to be sewn in passing by the rows round them: each
  // nest and the island of its innermost ring (its others following it).
  std::vector<std::pair<std::size_t, std::size_t>> passing;
  bool rings_only = false;  // only islands that are rings of a nest are taken
  void find_islands();
  void sew_taking_islands(const GuidedRow& r, bool reversed);
  void sew_round(const std::vector<std::size_t>& ring, const RingPoint& start, bool take_islands = false);
  std::vector<char> plan_block(const std::vector<std::size_t>& seq, std::optional<bool> first_reversed,
                               std::optional<std::size_t> toward = std::nullopt);
  void sew_block(const std::vector<std::size_t>& seq, std::optional<bool> first_reversed, std::optional<Vec2> end_at,
                 bool planned = false, std::optional<std::size_t> toward = std::nullopt);
  std::vector<std::size_t> in_order(const std::vector<std::size_t>& blk, const std::vector<std::size_t>& order) const;
  void sew_nest(std::size_t pick, const std::vector<std::size_t>& order, const Vec2* aim, const Vec2* next_centre,
                const Vec2* first_aim);
  void start_under(std::size_t unit, bool from_back);
  void travel_under(const GuidedRow& part, bool to_back, std::uint64_t least);
  bool sew_to_end(std::size_t unit, Vec2 end);
  bool sewn_beside(const Unit& u, std::int64_t row) const;
  bool step_clear(Vec2 a, Vec2 b);
  // The segment a-b crosses a ring of a nest waiting to be sewn in passing
  // (an island not taken yet).
  bool crosses_waiting(Vec2 a, Vec2 b) const;
  bool enterable(const Entry& e) const;
  void neighbours(std::size_t b, bool high, bool ends_meeting = true);
  // The unit of block b on its high end or its low end.
  std::size_t block_end(std::size_t b, bool high) const { return high ? blocks[b].back() : blocks[b].front(); }
  // The unit by which block b is entered from the block it was reached from.
  std::size_t facing(std::size_t b) const { return block_end(b, enter_high[b] != 0); }
  void sew_tour(std::size_t root, bool at_last);
  std::vector<std::size_t> shut_in_by(std::size_t b);
  // The blocks with a piece of a row next to one of block b's lying near
  // one of b's pieces (see lying_beside), found once for each block.
  std::vector<std::vector<std::size_t>> lying;
  std::vector<char> lying_known;
  std::vector<std::size_t> lying_mark;  // for each block: 1 + the block last found beside
  // For each block, the blocks of at most kShutInUnits units lying beside it.
  std::vector<std::vector<std::size_t>> small_beside;
  bool small_known = false;
  const std::vector<std::size_t>& lying_beside(std::size_t b);
  std::optional<Entry> nearest_hidden(const std::vector<std::size_t>& among, float reach,
                                      std::optional<std::size_t> then);
  void sew_entered(const Entry& e);
  bool hanging = false;  // a block shut in by another is being sewn from within it
  bool tail_before(std::size_t unit, bool reversed);
  void sew_tail();
};

}  // namespace stitches::fill::guided::detail
