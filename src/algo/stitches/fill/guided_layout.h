#pragma once
// The guided fill's rows laid out for sewing (the stage between the rows
// and the sewing order): the pieces grouped into units, blocks and nests
// of rings, the rows the start and end points pick, and the order those
// fix: which nest is sewn first and last, each nest's rings in order, and
// the rows by which the needle leaves or enters a nest, taken out of the
// blocks. Not for use outside the guided fill.

#include <cstddef>
#include <optional>
#include <vector>

#include "algo/stitches/fill/guided_sew.h"

namespace stitches::edges {
class EdgeIndex;
}

namespace stitches::fill::guided::detail {

struct Layout {
  Layout(const Rings& outline_rings, const std::vector<GuidedRow>& rows, const ExtendedGuide& eg,
         const GuidedSettings& s, Nests nesting, const edges::EdgeIndex& shape_index);

  std::vector<Unit> units;
  std::vector<std::size_t> unit_of;   // for each piece, its unit
  std::vector<std::size_t> block_of;  // for each unit, its block
  std::vector<std::size_t> place;     // for each unit, its place in its block
  std::vector<Nest> nests;
  std::vector<char> backwards;       // for each piece: sewn from its end in its nest's ring
  std::vector<Vec2> centres;          // each nest's centre (its innermost ring's start)
  std::vector<char> nested;           // for each unit: sewn with a nest, not in a block
  PointRows picked;                   // the rows the start and end points pick
  std::optional<std::size_t> start_nest, end_nest;
  std::optional<std::size_t> last_ring;  // of the start nest, sewn last of all
  std::vector<std::size_t> nest_order;   // the nests in sewing order, the end's not in it
  // How the needle leaves each nest of nest_order: by a sewn step onto a
  // unit's end (and from its far end onto another's).
  std::vector<std::optional<NestEnd>> leave_by, then;
  std::optional<Vec2> toward;  // where the last nest's rings start, out towards the outline
  std::optional<NestExit> exit;   // the row the last nest is left onto
  std::optional<NestExit> entry;  // the row the end point's nest is entered from
  // The units the start and end points pick, where those are in no nest.
  std::optional<std::size_t> start_unit, end_unit;
  std::vector<std::vector<std::size_t>> blocks;

  // The order a nest's rings are sewn in (see nest_ring_order).
  std::vector<std::size_t> ring_order(std::size_t k) const;
};

}  // namespace stitches::fill::guided::detail
