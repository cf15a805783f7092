#include "algo/stitches/fill/block_tour.h"

#include <algorithm>
#include <utility>

namespace stitches::fill::tour {

namespace {

enum class Step { Outward, Back, SewOutward, SewBack };

// One step of the tour: a block sewn, or a branch from a block still to be
// broken into its steps; `next` is the block end sewn after it.
struct Act {
  Step step;
  std::size_t block;
  std::optional<BlockEnd> next;
};

}  // namespace

BlockTour::BlockTour(std::vector<std::size_t> rows)
    : rows_(std::move(rows)),
      enter_high_(rows_.size(), 0),
      seen_(rows_.size(), 0),
      near_kids_(rows_.size()),
      far_kids_(rows_.size()),
      weight_(rows_.size(), 0),
      big_near_(rows_.size(), kNone),
      first_back_(rows_.size()),
      first_out_(rows_.size()) {}

void BlockTour::run(std::size_t root, bool enter_high, const std::vector<char>& done, const Neighbours& neighbours,
                    const SewBlock& sew) {
  // A tree of the blocks still to be sewn, from the root: each block's
  // children beside the end it is entered by (near) and beside its other
  // end (far). The tree is grown depth first, a block taken into it when it
  // is reached last of all the blocks beside it: where the blocks close a
  // loop (rows round a hole), the loop becomes one long branch, sewn round
  // the hole, not two branches of which one would be sewn back.
  found_.clear();
  stack_.assign(1, {root, root, enter_high});
  ++tours_;
  while (!stack_.empty()) {
    const Reached r = stack_.back();
    stack_.pop_back();
    const std::size_t b = r.block;
    if (seen_[b] == tours_) continue;
    seen_[b] = tours_;
    enter_high_[b] = r.enter_high ? 1 : 0;
    if (b != root) (r.enter_high != (enter_high_[r.from] != 0) ? near_kids_ : far_kids_)[r.from].push_back(b);
    found_.push_back(b);
    near_kids_[b].clear();
    far_kids_[b].clear();
    for (bool high : {false, true}) {
      neighbours(b, high, beside_);
      for (std::size_t c : beside_)
        if (!done[c] && seen_[c] != tours_) stack_.push_back({c, b, !high});
    }
  }
  // The end of block b by which it is entered from the block it was reached
  // from, and its other end.
  auto facing = [&](std::size_t b) { return BlockEnd{b, enter_high_[b] != 0}; };
  auto away = [&](std::size_t b) { return BlockEnd{b, enter_high_[b] == 0}; };
  // Each branch weighs the rows it holds; the branches beyond a block are
  // sewn lightest first, so that the largest is the one sewn outward. A
  // block sewn outward whose largest branch lies at the end it is entered
  // by, outweighing every branch beyond it, is a cap where two stacks of
  // rows meet (`big_near_`). Where the needle first sews, for a branch sewn
  // back and for one sewn outward, is known from the branches below, so
  // that each block can leave the needle where the next one begins.
  for (std::size_t i = found_.size(); i-- > 0;) {
    const std::size_t b = found_[i];
    auto& fk = far_kids_[b];
    const auto& nk = near_kids_[b];
    weight_[b] = rows_[b];
    for (std::size_t c : nk) weight_[b] += weight_[c];
    for (std::size_t c : fk) weight_[b] += weight_[c];
    std::stable_sort(fk.begin(), fk.end(), [&](std::size_t x, std::size_t y) { return weight_[x] < weight_[y]; });
    big_near_[b] = kNone;
    for (std::size_t k = 0; k < nk.size(); ++k)
      if ((fk.empty() || weight_[nk[k]] > weight_[fk.back()]) &&
          (big_near_[b] == kNone || weight_[nk[k]] > weight_[nk[big_near_[b]]]))
        big_near_[b] = k;
    const BlockEnd beyond = fk.empty() ? away(b) : first_back_[fk.front()];
    first_back_[b] = nk.empty() ? beyond : first_back_[nk.front()];
    if (big_near_[b] != kNone) {
      first_out_[b] = beyond;
    } else {
      first_out_[b] = nk.empty() ? facing(b) : first_back_[nk.front()];
    }
  }

  // Each act is replaced by the acts it stands for, in sewing order; each
  // one knows the block end sewn after it.
  std::vector<Act> acts{{Step::Outward, root, std::nullopt}}, later;
  while (!acts.empty()) {
    const Act a = acts.back();
    acts.pop_back();
    const std::size_t b = a.block;
    const auto& fk = far_kids_[b];
    const auto& nk = near_kids_[b];
    later.clear();
    // Branches sewn back to where they meet, one after another, and then
    // the act that begins at `then`.
    auto branches = [&](const std::vector<std::size_t>& kids, std::size_t count, std::optional<BlockEnd> then) {
      for (std::size_t i = 0; i < count; ++i)
        later.push_back({Step::Back, kids[i], i + 1 < count ? std::optional(first_back_[kids[i + 1]]) : then});
    };
    if (a.step == Step::Outward && big_near_[b] != kNone) {
      // A cap: the branches beyond the block and the block sewn back to the
      // end entered, the other branches there, and the largest outward.
      branches(fk, fk.size(), away(b));
      std::vector<std::size_t> rest;
      for (std::size_t i = 0; i < nk.size(); ++i)
        if (i != big_near_[b]) rest.push_back(nk[i]);
      const std::size_t onward = nk[big_near_[b]];
      later.push_back({Step::SewBack, b, rest.empty() ? first_out_[onward] : first_back_[rest.front()]});
      branches(rest, rest.size(), first_out_[onward]);
      later.push_back({Step::Outward, onward, a.next});
    } else if (a.step == Step::Outward) {
      // Branches at the end entered, the block, every branch beyond it but
      // the largest, and that one outward.
      branches(nk, nk.size(), facing(b));
      std::optional<BlockEnd> after = a.next;
      if (!fk.empty()) after = fk.size() > 1 ? first_back_[fk.front()] : first_out_[fk.front()];
      later.push_back({Step::SewOutward, b, after});
      if (!fk.empty()) {
        branches(fk, fk.size() - 1, first_out_[fk.back()]);
        later.push_back({Step::Outward, fk.back(), a.next});
      }
    } else if (a.step == Step::Back) {
      // The branches at the end the block is entered by, those beyond it,
      // and the block towards where it was entered: the needle ends on the
      // block's own end row, beside the block it was reached from. Sewing
      // the block before the branches at that end would leave the needle in
      // a branch's end row, under the block's rows already sewn, cut off
      // from whatever the tour sews next beside the same end.
      branches(nk, nk.size(), fk.empty() ? away(b) : first_back_[fk.front()]);
      branches(fk, fk.size(), away(b));
      later.push_back({Step::SewBack, b, a.next});
    } else {
      // Outward from the end entered, or back towards it.
      const bool from_high = (enter_high_[b] != 0) == (a.step == Step::SewOutward);
      if (!sew(b, from_high, a.next)) return;
      continue;
    }
    for (std::size_t i = later.size(); i-- > 0;) acts.push_back(later[i]);
  }
}

}  // namespace stitches::fill::tour
