#pragma once
// A tour of a fill's blocks planned ahead: from a first block, every block
// reached through blocks beside one another (stacks of rows whose end rows
// continue into each other across a split), ordered so that the travel
// between them runs under rows still to come. Where the blocks beyond one
// end branch, every branch but the largest is sewn from its far end back to
// the branching, the needle travelling out to that end under the branch's
// own rows, and the largest is sewn last, outward. Sewing one branch
// outward first would leave the others behind rows already sewn, to be
// reached by travel along the outline beside them.
//
// A block has a low end (its first row) and a high end (its last row); the
// fill says which blocks lie beside each end and sews each block when the
// tour comes to it.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace stitches::fill::tour {

// One end of a block.
struct BlockEnd {
  std::size_t block = 0;
  bool high = false;
};

// Fills `out` with the blocks beside the high or the low end of a block
// (each once, the block itself not among them).
using Neighbours = std::function<void(std::size_t block, bool high, std::vector<std::size_t>& out)>;
// Sews a block from its high end (else its low end); `next` is the block end
// the tour sews after it, where the needle should be left (none when the
// tour ends with it). Returns false to end the tour (the stitch cap).
using SewBlock = std::function<bool(std::size_t block, bool from_high, std::optional<BlockEnd> next)>;

class BlockTour {
 public:
  // `rows` holds each block's size: a branch's weight is the rows it holds.
  explicit BlockTour(std::vector<std::size_t> rows);

  // Tours the blocks not `done` that are reached from `root`, entered at its
  // high end when `enter_high`. The tree is planned from `done` as it is
  // when the tour begins; the sewer marks what it sews, and may pass a
  // block over (leave it undone for a later tour).
  void run(std::size_t root, bool enter_high, const std::vector<char>& done, const Neighbours& neighbours,
           const SewBlock& sew);

 private:
  std::vector<std::size_t> rows_;
  std::vector<char> enter_high_;
  std::vector<std::size_t> seen_;  // the tour whose tree holds the block
  std::size_t tours_ = 0;
  std::vector<std::vector<std::size_t>> near_kids_, far_kids_;
  // A block reached from block `from`, at its high end when `enter_high`.
  struct Reached {
    std::size_t block, from;
    bool enter_high;
  };
  std::vector<Reached> stack_;
  std::vector<std::size_t> weight_, found_, beside_;
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> big_near_;  // the cap's branch among the near ones, or kNone
  std::vector<BlockEnd> first_back_, first_out_;  // where a branch sewn back, or outward, begins
};

}  // namespace stitches::fill::tour
