/*
 * Fills a shape with satin: rows of stitches that run from side to side, grouped into columns.
 * build_plan turns the rings so that the rows lie level, cuts them into spans, chains the spans
 * into columns and joins the column ends that touch. Sewer then walks one plan from a given start
 * and gives back a pass turned into the shape's own frame, with its jumps and the travel that ran
 * over finished satin. satin_fill builds one plan and, where neither a start nor an end is asked
 * for, sews it from several column ends and keeps the cheapest pass. Column c has two ends,
 * numbered 2c (its first span) and 2c + 1 (its last), so n / 2 is the column of end n and n ^ 1
 * its other end.
 */
#include "algo/stitches/fill/satin.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <tuple>

#include "algo/stitches/fill/region.h"
#include "algo/stitches/fill/rings.h"
#include "algo/stitches/numeric.h"

namespace stitches::fill::satin {
namespace {

using ::geom::distance;

constexpr float kDegToRad = 0.017453292f;
// A satin pass never has more stitches than this, whatever its maximum stitch
// length, and a sample of travel over finished satin is taken at most this
// many times per segment: hostile values stay bounded.
constexpr std::uint64_t kMaxPassPieces = 10000;
// At four samples a millimetre this is reached at 1024 mm; longer segments are sampled more
// coarsely.
constexpr std::uint64_t kMaxOversewnSamples = 4096;

// Unsigned ceiling clamped to [lo, hi] (NaN and negatives give lo).
std::uint64_t ceil_clamped(float v, std::uint64_t lo, std::uint64_t hi) {
  const float c = std::ceil(v);
  if (!(c > static_cast<float>(lo))) return lo;
  // Compared before the cast, because converting a float too large for the integer type is
  // undefined. Infinity ends here too and gives hi.
  if (c >= static_cast<float>(hi)) return hi;
  return static_cast<std::uint64_t>(c);
}

Vec2 midpoint(const SatinSpan& s) { return {(s.x0 + s.x1) * 0.5f, s.y}; }

// The distance from p to the nearest point of the span: level with p or above it only the height
// counts, beyond an end the corner distance does. The clamp needs x0 <= x1, which build_plan keeps
// even with negative pull compensation.
float span_distance(const SatinSpan& s, Vec2 p) {
  const float dy = p.y - s.y;
  const float dx = p.x - std::clamp(p.x, s.x0, s.x1);
  return std::sqrt(dy * dy + dx * dx);
}

bool overlaps(const SatinSpan& a, const SatinSpan& b) { return b.x1 > a.x0 && a.x1 > b.x0; }

// Finds the representative of n's set and points each node it passes at its grandparent, so later
// lookups take shorter ways. A representative is its own parent.
std::size_t find_rep(std::vector<std::size_t>& parent, std::size_t n) {
  while (parent[n] != n) {
    parent[n] = parent[parent[n]];
    n = parent[n];
  }
  return n;
}

// One sewing pass over a plan. The column-to-column walk (columns, the
// branches hanging at their ends, the column that leads on) is driven by an
// explicit stack of frames instead of nested calls.
class Sewer {
 public:
  // Counts start as the size of each group. Groups are filled only at their representative, so the
  // other entries are 0 and open_ends_ must be read through plan.component.
  explicit Sewer(const SatinPlan& plan)
      : plan_(plan), visited_(plan.columns.size(), false), sewn_(plan.spans.size(), false) {
    open_ends_.resize(plan.groups.size());
    for (std::size_t r = 0; r < plan.groups.size(); ++r) open_ends_[r] = plan.groups[r].size();
  }

  // Sews from the start, then takes up columns the walk did not reach. A start at a span begins
  // inside its column, so that column is sewn here in the order row_order gives, not through a
  // SewColumn frame; a start at a node goes through the stack from the beginning.
  SatinPass run(const SatinStart& start) {
    if (start.at_span) {
      const std::size_t c = start.column;
      visit(c);
      const bool o = plan_.end_column && plan_.end_index && *plan_.end_column == c;
      const auto& col = plan_.columns[c];
      const auto order = parallel::row_order(col.size(), start.position, o ? plan_.end_index : std::nullopt);
      std::vector<std::size_t> spans;
      spans.reserve(order.size());
      for (std::size_t i : order) spans.push_back(col[i]);
      sew_spans(spans, o, std::nullopt);
      if (!o) {
        // The walk goes on from the end where the last sewn span lies: the column's last span
        // means end 2c + 1, otherwise 2c. When the start column is also the end column this is
        // skipped, and what remains is left to the loop below.
        push({Frame::ContinueAt, spans.back() == col.back() ? 2 * c + 1 : 2 * c, 0});
        drive();
      }
    } else {
      push({Frame::SewColumn, start.node, 0});
      drive();
    }
    // Whatever is left: columns not reached through shared ends.
    while (!full()) {
      std::optional<std::size_t> n = nearest_unvisited(0);
      if (!n) n = nearest_unvisited(1);
      if (!n) n = nearest_unvisited(2);
      if (!n) break;
      // SewColumn marks its column visited in its first stage, so each round takes at least one
      // column off the list and the loop comes to an end.
      push({Frame::SewColumn, *n, 0});
      drive();
    }
    SatinPass pass;
    pass.jumps = jumps_;
    pass.oversewn = oversewn_;
    pass.stitches.reserve(out_.size());
    for (const Stitch& s : out_) {
      // Turns the points back by the angle; this undoes the rotation build_plan applied to the
      // rings.
      pass.stitches.push_back({s.x * plan_.cos - s.y * plan_.sin, s.x * plan_.sin + s.y * plan_.cos, s.jump,
                               s.travel, false});
    }
    return pass;
  }

 private:
  // One step of the walk still to finish. For SewColumn and Branch, node is the end at which the
  // column is entered; for ContinueAt and BranchesAt it is the end whose group is searched for
  // more columns. stage tells how far a frame had come when it pushed another and has to wait for
  // it.
  struct Frame {
    enum Kind { SewColumn, ContinueAt, BranchesAt, Branch } kind;
    std::size_t node;
    int stage;
  };

  // Tested between spans and between frames, not for each stitch, so a pass may run past the limit
  // by what one such step adds.
  bool full() const { return out_.size() >= parallel::kMaxStitches; }

  // Marks a column visited and counts its two ends out of their groups.
  void visit(std::size_t c) {
    // A second count would take the ends out of open_ends_ twice and wrap the unsigned numbers.
    // Columns are marked before they are sewn, so that branches sewn in between cannot enter them
    // again.
    if (visited_[c]) return;
    visited_[c] = true;
    --open_ends_[plan_.component[2 * c]];
    --open_ends_[plan_.component[2 * c + 1]];
  }
  void push(Frame f) { stack_.push_back(f); }
  bool is_end_column(std::size_t c) const { return plan_.end_column && *plan_.end_column == c; }

  const SatinSpan& end_span(std::size_t n) const {
    const auto& col = plan_.columns[n / 2];
    return plan_.spans[n % 2 == 0 ? col.front() : col.back()];
  }

  float end_distance(Vec2 p, std::size_t n) const { return span_distance(end_span(n), p); }

  // The column's spans in the order met when entering at end n: as stored for an even end,
  // reversed for an odd one.
  std::vector<std::size_t> column_spans_from(std::size_t n) const {
    std::vector<std::size_t> spans = plan_.columns[n / 2];
    if (n % 2 == 1) std::reverse(spans.begin(), spans.end());
    return spans;
  }

  // The ends in group rep whose columns are not visited yet. With excluding set, the end column is
  // left out, so that it is not sewn as a mere branch before its turn.
  std::vector<std::size_t> unvisited_ends(std::size_t rep, bool excluding) const {
    std::vector<std::size_t> out;
    for (std::size_t n : plan_.groups[rep]) {
      if (visited_[n / 2]) continue;
      if (excluding && is_end_column(n / 2)) continue;
      out.push_back(n);
    }
    return out;
  }

  // Prefers ends on the same side of the junction as ref, which have the same parity, and among
  // equals the one nearest p. With ref 5, end 7 is taken before end 8 even when 8 is nearer. The
  // list must not be empty.
  std::size_t choose(const std::vector<std::size_t>& list, std::size_t ref, Vec2 p) const {
    std::size_t e = list.front();
    for (std::size_t i = 1; i < list.size(); ++i) {
      const std::size_t u = list[i];
      const bool um = ((u ^ ref) & 1) == 0, em = ((e ^ ref) & 1) == 0;
      if (um && !em) {
        e = u;
      } else if (um == em && end_distance(p, u) < end_distance(p, e)) {
        e = u;
      }
    }
    return e;
  }

  // Picks the column that leads on, while the others at the junction are sewn first as branches.
  // The smallest key wins: fewest columns from the end column, then nothing unvisited beyond its
  // far end, then most spans. Without an end hint the distances are all equal and the other two
  // decide. The list must not be empty.
  std::size_t pick_continuation(const std::vector<std::size_t>& list) const {
    auto key = [&](std::size_t n) {
      const std::uint64_t dist = plan_.distance[n / 2];
      // Something unvisited hangs at the other end besides that end itself
      // (n is unvisited, so is its other end).
      const int more = open_ends_[plan_.component[n ^ 1]] > 1 ? 1 : 0;
      const std::int64_t neg = -static_cast<std::int64_t>(plan_.columns[n / 2].size());
      return std::make_tuple(dist, more, neg);
    };
    std::size_t best = list.front();
    auto best_key = key(best);
    for (std::size_t i = 1; i < list.size(); ++i) {
      const auto k = key(list[i]);
      if (k < best_key) {
        best = list[i];
        best_key = k;
      }
    }
    return best;
  }

  // Guesses where the needle goes after leaving a column at end k, so that sew_spans can pick the
  // side to finish on. That is a branch if there is one beside the continuation, else the
  // continuation itself; the point returned is the one on that span closest to p.
  std::optional<Vec2> exit_target(std::size_t k, Vec2 p) const {
    std::vector<std::size_t> list = unvisited_ends(plan_.component[k], false);
    if (list.empty()) return std::nullopt;
    const std::size_t d = pick_continuation(list);
    list.erase(std::find(list.begin(), list.end(), d));
    const std::size_t chosen = list.empty() ? d : choose(list, k, p);
    const SatinSpan& s = end_span(chosen);
    return Vec2{std::clamp(p.x, s.x0, s.x1), s.y};
  }

  // The column end of an unvisited column nearest to the needle: phase 0
  // among columns not reached from the end column, 1 among all but the end
  // column, 2 among all.
  std::optional<std::size_t> nearest_unvisited(int phase) const {
    std::optional<std::size_t> best;
    float best_d = 0.0f;
    for (std::size_t n = 0; n < 2 * plan_.columns.size(); ++n) {
      const std::size_t c = n / 2;
      if (visited_[c]) continue;
      if (phase == 0 && plan_.distance[c] != kUnreached) continue;
      if (phase == 1 && is_end_column(c)) continue;
      const float d = end_distance(needle_, n);
      if (!best || d < best_d) {
        best = n;
        best_d = d;
      }
    }
    return best;
  }

  // Runs frames from the top of the stack until it is empty or the pass is full. Each frame either
  // pushes one that must finish first, replaces itself with its successor, or pops.
  void drive() {
    while (!stack_.empty() && !full()) {
      // push() may move the frames in memory, so each case copies the node and sets the stage
      // before it pushes, and does not touch f afterwards.
      Frame& f = stack_.back();
      switch (f.kind) {
        case Frame::SewColumn: {
          const std::size_t n = f.node, c = n / 2;
          if (f.stage == 0) {
            visit(c);
            f.stage = 1;
            // Branches at the entry end are sewn before the column itself, while the needle is
            // still there.
            push({Frame::BranchesAt, n, 0});
          } else if (f.stage == 1) {
            if (is_end_column(c)) {
              f.stage = 2;
              // The end column has to be sewn last. If columns still hang at its far end, the
              // needle walks there along the centre, where the satin will cover the way, and sews
              // them first; the column follows in stage 2.
              if (!unvisited_ends(plan_.component[n ^ 1], true).empty()) {
                centre_walk(n);
                push({Frame::BranchesAt, n ^ 1, 0});
              }
            } else {
              const auto spans = column_spans_from(n);
              const auto target = exit_target(n ^ 1, midpoint(plan_.spans[spans.back()]));
              sew_spans(spans, false, target);
              stack_.back() = {Frame::ContinueAt, n ^ 1, 0};
            }
          } else {
            const auto& col = plan_.columns[c];
            const auto order = parallel::row_order(col.size(), std::nullopt, plan_.end_index);
            std::vector<std::size_t> spans;
            spans.reserve(order.size());
            for (std::size_t i : order) spans.push_back(col[i]);
            sew_spans(spans, true, std::nullopt);
            stack_.pop_back();
          }
          break;
        }
        case Frame::ContinueAt: {
          const std::size_t k = f.node;
          const auto list = unvisited_ends(plan_.component[k], false);
          if (list.empty()) {
            stack_.pop_back();
            break;
          }
          const std::size_t d = pick_continuation(list);
          std::vector<std::size_t> rest;
          for (std::size_t n : list)
            if (n != d && !is_end_column(n / 2)) rest.push_back(n);
          if (rest.empty()) {
            // With no branches left the frame becomes the leading column instead of pushing it, so
            // a long chain of columns does not deepen the stack.
            stack_.back() = {Frame::SewColumn, d, 0};
          } else {
            push({Frame::Branch, choose(rest, k, needle_), 0});
          }
          break;
        }
        case Frame::BranchesAt: {
          const std::size_t k = f.node;
          const auto list = unvisited_ends(plan_.component[k], true);
          if (list.empty()) {
            stack_.pop_back();
          } else {
            push({Frame::Branch, choose(list, k, needle_), 0});
          }
          break;
        }
        case Frame::Branch: {
          const std::size_t n = f.node;
          // A branch is a trip out and back: the needle walks along the centre to the far end,
          // sews whatever hangs there, then sews satin back to the end it came from, over its own
          // walk. It so returns to the junction, ready for the next column.
          if (f.stage == 0) {
            visit(n / 2);
            centre_walk(n);
            f.stage = 1;
            push({Frame::BranchesAt, n ^ 1, 0});
          } else {
            const auto spans = column_spans_from(n ^ 1);
            const auto target = exit_target(n, midpoint(plan_.spans[spans.back()]));
            sew_spans(spans, false, target);
            stack_.pop_back();
          }
          break;
        }
      }
    }
    stack_.clear();
  }

  // Walks from end n to the column's other end through the middle of its spans. A stitch is set
  // once 2 mm have gathered, and at the last span: with midpoints 0.5 mm apart, that is every
  // fourth span. All of it is marked as travel.
  void centre_walk(std::size_t n) {
    const auto spans = column_spans_from(n);
    const Vec2 first = midpoint(plan_.spans[spans.front()]);
    move_to(first, 2);
    float acc = 0.0f;
    Vec2 prev = first;
    for (std::size_t i = 1; i < spans.size(); ++i) {
      const Vec2 m = midpoint(plan_.spans[spans[i]]);
      acc += distance(m, prev);
      if (acc >= 2.0f || i + 1 == spans.size()) {
        add_stitch(m, true);
        acc = 0.0f;
      }
      prev = m;
    }
  }

  // Whether a pass over the spans, the first beginning at x1 when
  // first_at_right, ends nearer the target than the other way.
  Vec2 simulate(const std::vector<std::size_t>& spans, bool first_at_right) const {
    // Gives the point where the pass would end, without sewing. Each span is entered at the end
    // nearer the needle and left at the other, with the same rule for ties as sew_spans; the two
    // must stay alike or the forecast is wrong.
    const SatinSpan& s0 = plan_.spans[spans[0]];
    Vec2 pos{first_at_right ? s0.x0 : s0.x1, s0.y};
    for (std::size_t i = 1; i < spans.size(); ++i) {
      const SatinSpan& s = plan_.spans[spans[i]];
      const float dy = pos.y - s.y;
      const float d1 = std::sqrt(dy * dy + (pos.x - s.x1) * (pos.x - s.x1));
      const float d0 = std::sqrt(dy * dy + (pos.x - s.x0) * (pos.x - s.x0));
      pos = {d1 < d0 ? s.x0 : s.x1, s.y};
    }
    return pos;
  }

  // Sews the spans in the given order, each from one end to the other. The side to begin on is
  // settled by the first rule that applies: the plan's start side for the very first stitch, the
  // side away from the end point for the last span of the end column, the side that makes the pass
  // finish nearer the target, and otherwise the end nearer the needle.
  void sew_spans(const std::vector<std::size_t>& spans, bool last_flag, std::optional<Vec2> target) {
    for (std::size_t i = 0; i < spans.size() && !full(); ++i) {
      const SatinSpan& s = plan_.spans[spans[i]];
      bool at_right = false;
      bool decided = false;
      if (out_.empty()) {
        at_right = plan_.start_at_right;
        decided = true;
      } else if (last_flag && i + 1 == spans.size() && plan_.has_end_point) {
        // Begins at the end farther from the end point, so that the stitch finishes at the nearer
        // one.
        at_right = std::fabs(plan_.end_point.x - s.x1) > std::fabs(plan_.end_point.x - s.x0);
        decided = true;
      } else if (target && i == 0) {
        const float f = distance(simulate(spans, true), *target);
        const float g = distance(simulate(spans, false), *target);
        at_right = f < g;
        // Both sides finishing equally near the target settle nothing, and the distance from the
        // needle decides.
        decided = std::fabs(f - g) > 0.001f;
      }
      if (!decided) at_right = distance(needle_, {s.x0, s.y}) > distance(needle_, {s.x1, s.y});
      const Vec2 begin{at_right ? s.x1 : s.x0, s.y};
      const Vec2 end{at_right ? s.x0 : s.x1, s.y};
      int mode = 0;
      if (i > 0) {
        // Line numbers are unsigned, so the smaller is taken from the larger. Two spans of the
        // column two or more lines apart are joined by a direct stitch, without a search for a
        // way.
        const std::uint64_t a = s.line, b = plan_.spans[spans[i - 1]].line;
        if ((a > b ? a - b : b - a) >= 2) mode = 1;
      }
      move_to(begin, mode);
      const float w = std::fabs(s.x1 - s.x0);
      std::uint64_t n = 1;
      // A span wider than the longest stitch is split evenly: 7 mm at a limit of 3 mm gives three
      // pieces of 2.33 mm. A limit of zero or less leaves it whole.
      if (plan_.max_stitch > 0.0f && w > plan_.max_stitch) n = ceil_clamped(w / plan_.max_stitch, 1, kMaxPassPieces);
      for (std::uint64_t k = 1; k <= n; ++k) {
        const Vec2 p = begin + (end - begin) * (static_cast<float>(k) / static_cast<float>(n));
        out_.push_back({p.x, p.y, false, false, false});
      }
      needle_ = {out_.back().x, out_.back().y};
      // Set only once the span is sewn, so travel towards it does not count as running over it.
      sewn_[spans[i]] = true;
    }
  }

  // A sample is tolerated by the travel search when it is inside or some
  // edge lies within r of it.
  bool passes(Vec2 p, float r) const { return plan_.index.contains(p) || !plan_.index.is_clear(p, r); }

  // Brings the needle to p. The first point of a pass is a jump that is not counted. Mode 1 goes
  // straight there unchecked; the others look for a way inside and jump if there is none. Mode 2
  // marks the landing stitch as travel as well, while mode 0 leaves it a plain one.
  void move_to(Vec2 p, int mode) {
    if (out_.empty()) {
      out_.push_back({p.x, p.y, true, false, false});
      needle_ = p;
      return;
    }
    const float d = distance(p, needle_);
    if (d <= 0.0001f) return;
    if (mode == 1) {
      add_stitch(p, false);
      return;
    }
    if (d <= 2.0f) {
      // For up to 2 mm this comes to four steps, so the points at a quarter, half and three
      // quarters of the way are tested. The tolerance is wider here than for the longer ways
      // below.
      const std::uint64_t n = ceil_clamped(2.0f * d, 4, 200);
      bool ok = true;
      for (std::uint64_t i = 1; i < n && ok; ++i) {
        ok = passes(::geom::lerp(needle_, p, static_cast<float>(i) / static_cast<float>(n)), 0.3f);
      }
      if (ok) {
        add_stitch(p, mode == 2);
        return;
      }
    }
    // Candidate paths: straight, or across along a scanline level near the
    // two ends, the cheapest that stays inside winning.
    std::vector<std::vector<Vec2>> paths{{p}};
    const float sp = plan_.spacing;
    const float lo = std::fmin(needle_.y, p.y), hi = std::fmax(needle_.y, p.y);
    const std::int64_t g = std::max<std::int64_t>(sat_i64(std::ceil((lo - 1.5f * sp - plan_.first_line_y) / sp)), 0);
    for (std::int64_t i = 0; i < 12; ++i) {
      const float y = static_cast<float>(g + i) * sp + plan_.first_line_y;
      if (!(y <= hi + 1.5f * sp)) break;
      paths.push_back({{needle_.x, y}, {p.x, y}, p});
    }
    const std::vector<Vec2>* best = nullptr;
    float best_cost = 0.0f;
    for (const auto& path : paths) {
      Vec2 from = needle_;
      float cost = 0.0f;
      bool ok = true;
      for (Vec2 to : path) {
        const float len = distance(from, to);
        if (len < 0.0001f) {
          from = to;
          continue;
        }
        const std::uint64_t n = ceil_clamped(4.0f * len, 2, 400);
        for (std::uint64_t i = 1; i < n && ok; ++i) {
          ok = passes(::geom::lerp(from, to, static_cast<float>(i) / static_cast<float>(n)), 0.05f);
        }
        if (!ok) break;
        // Travel over finished satin would show, so it costs eleven times its length in all. A
        // straight 10 mm with 2 mm over satin costs 30, and a detour of 25 mm that stays off it
        // wins. Equal costs keep the earlier path, the straight one first.
        cost += len + 10.0f * oversewn_length(from, to);
        from = to;
      }
      if (ok && (!best || cost < best_cost)) {
        best = &path;
        best_cost = cost;
      }
    }
    if (!best) {
      out_.push_back({p.x, p.y, true, false, false});
      ++jumps_;
      needle_ = p;
      return;
    }
    std::vector<Vec2> kept;
    Vec2 prev = needle_;
    for (Vec2 q : *best) {
      // Corners that fall on the point before are dropped, as when the level is the needle's own
      // or that of p. This has to come before the flags are set: the last point left must be the
      // landing stitch, even when p itself was dropped as a repeat.
      if (distance(q, prev) <= 0.0001f) continue;
      kept.push_back(q);
      prev = q;
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
      add_stitch(kept[i], i + 1 < kept.size() || mode == 2);
    }
  }

  // Goes straight to p in pieces of 2 mm or less, so 5 mm becomes three. The points between are
  // marked as travel whatever the flag says; it applies to the last one alone. needle_ moves only
  // at the end, as the points are measured from it.
  void add_stitch(Vec2 p, bool travel) {
    const float d = distance(p, needle_);
    if (d <= 0.0001f) return;
    oversewn_ += oversewn_length(needle_, p);
    const std::uint64_t n = ceil_clamped(d * 0.5f, 1, parallel::kMaxStitches);
    for (std::uint64_t k = 1; k < n; ++k) {
      const Vec2 q = needle_ + (p - needle_) * (static_cast<float>(k) / static_cast<float>(n));
      out_.push_back({q.x, q.y, false, true, false});
    }
    out_.push_back({p.x, p.y, false, travel, false});
    needle_ = p;
  }

  // The length of a-b that lies over finished satin, sampled every 0.25 mm.
  float oversewn_length(Vec2 a, Vec2 b) const {
    const float len = distance(a, b);
    // Samples sit in the middle of equal pieces, and the share that hits is applied to the length:
    // 2 mm takes 8 samples, and 3 hits count as 0.75 mm.
    const std::uint64_t n = ceil_clamped(4.0f * len, 1, kMaxOversewnSamples);
    std::uint64_t hits = 0;
    const std::int64_t line_count = static_cast<std::int64_t>(plan_.lines.size());
    for (std::uint64_t i = 0; i < n; ++i) {
      const Vec2 q = a + (b - a) * ((static_cast<float>(i) + 0.5f) / static_cast<float>(n));
      // Each sample is checked against the scanline nearest in height, as a row stands for half a
      // spacing on either side of it.
      const std::int64_t k = sat_i64(std::round((q.y - plan_.first_line_y) / plan_.spacing));
      if (k < 0 || k >= line_count) continue;
      hits += over_sewn_span(plan_.lines[static_cast<std::size_t>(k)], q.x) ? 1 : 0;
    }
    return len / static_cast<float>(n) * static_cast<float>(hits);
  }

  // Some sewn span of the line covers x with 0.05 mm to spare. A line's
  // spans are sorted along x (their starts and their ends), so only the
  // spans that begin before x and end after it are looked at.
  bool over_sewn_span(const std::vector<std::size_t>& line, float x) const {
    auto it = std::partition_point(line.begin(), line.end(),
                                   [&](std::size_t id) { return plan_.spans[id].x0 + 0.05f < x; });
    while (it != line.begin()) {
      --it;
      const SatinSpan& s = plan_.spans[*it];
      if (!(s.x1 - 0.05f > x)) break;
      if (sewn_[*it] && s.x0 + 0.05f < x) return true;
    }
    return false;
  }

  // Held by reference, so the plan must outlive the sewer.
  const SatinPlan& plan_;
  std::vector<bool> visited_;
  std::vector<bool> sewn_;
  std::vector<std::size_t> open_ends_;  // unvisited end nodes per group
  std::vector<Stitch> out_;  // rotated frame
  // Where the last stitch ended, in the rotated frame like out_; each routine that adds stitches
  // must leave it up to date.
  Vec2 needle_;
  std::uint64_t jumps_ = 0;
  float oversewn_ = 0.0f;
  std::vector<Frame> stack_;
};

}  // namespace

// Returns nothing only for an empty list; the first of equally near spans wins.
std::optional<std::size_t> nearest_span(const std::vector<SatinSpan>& spans, Vec2 p) {
  std::optional<std::size_t> best;
  float best_d = 0.0f;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const float d = span_distance(spans[i], p);
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

// Works in a frame turned back by the angle, where the rows are level. The order of the steps
// matters: columns and groups are made from the spans as cut, then pull compensation changes their
// lengths, and only then are the hints located, on the spans as they will be sewn. Returns nothing
// for a spacing that is not positive and finite, a shape without height, or one that yields no
// span.
std::optional<SatinPlan> build_plan(const Rings& rings, const SatinSettings& st) {
  if (!(st.spacing_mm > 0.0f) || !std::isfinite(st.spacing_mm)) return std::nullopt;
  const float a = st.angle_deg * kDegToRad;
  const float sn = std::sin(a), cs = std::cos(a);
  Rings rot;
  rot.reserve(rings.size());
  float ymin = std::numeric_limits<float>::infinity(), ymax = -ymin;
  // The lines are scanned over the rings' extent: a spike that encloses
  // nothing must not stretch it.
  for (const auto& ring : without_doubled_spikes(rings)) {
    auto& r = rot.emplace_back();
    r.reserve(ring.size());
    for (Vec2 p : ring) {
      const Vec2 q{p.x * cs + p.y * sn, p.y * cs - p.x * sn};
      r.push_back(q);
      ymin = std::fmin(ymin, q.y);
      ymax = std::fmax(ymax, q.y);
    }
  }
  // Also catches the case of no points at all, where ymin and ymax are still infinite the wrong
  // way round.
  if (!(ymax - ymin >= 0.000001f)) return std::nullopt;

  SatinPlan plan;
  plan.index = edges::EdgeIndex::from_rings(rot, st.fill_rule);
  // Lines lie in the middle of their strip: a height of 2 mm at 0.4 mm spacing without inset gives
  // lines at 0.2, 0.6, 1.0, 1.4 and 1.8.
  plan.first_line_y = ymin + st.inset + 0.5f * st.spacing_mm;
  plan.spacing = st.spacing_mm;
  plan.max_stitch = st.max_stitch_mm;
  plan.sin = sn;
  plan.cos = cs;

  // Spans, merged within each scanline.
  auto& spans = plan.spans;
  float y = plan.first_line_y;
  const float limit = ymax - st.inset + 0.000001f;
  for (std::uint64_t line = 0; y <= limit && line < parallel::kMaxRows; ++line, y += st.spacing_mm) {
    bool first_on_line = true;
    const std::size_t line_start = spans.size();
    for (const auto& piece : plan.index.scanline_spans(y)) {
      const float x0 = piece.x_start + st.inset, x1 = piece.x_end - st.inset;
      if (!(x1 - x0 > 0.0001f)) continue;
      // The flag keeps the first piece of a line from being merged with spans.back(), which then
      // belongs to the line before.
      if (!first_on_line && x0 <= spans.back().x1 + 0.001f) {
        if (!std::isnan(x1)) spans.back().x1 = std::fmax(spans.back().x1, x1);
        continue;
      }
      spans.push_back({line, y, x0, x1});
      first_on_line = false;
    }
    // A span too short to sew is left out, as other fills leave such rows
    // out: an outline doubled back on itself far out (a point moved metres
    // away) gives thousands of them, each a column of its own, as wide as
    // float rounding makes the doubled line.
    spans.erase(std::remove_if(spans.begin() + static_cast<std::ptrdiff_t>(line_start), spans.end(),
                               [](const SatinSpan& sp) { return !(sp.x1 - sp.x0 >= kMinRowMm); }),
                spans.end());
  }
  if (spans.empty()) return std::nullopt;
  const std::size_t line_count = static_cast<std::size_t>(spans.back().line) + 1;
  // Lines without spans keep an empty list, so neighbours in plan.lines are neighbouring scanlines
  // and a gap ends a column.
  plan.lines.assign(line_count, {});
  for (std::size_t i = 0; i < spans.size(); ++i) plan.lines[spans[i].line].push_back(i);

  // Columns through one-to-one overlaps. A line's spans are sorted and
  // apart, so the first span of the next line that overlaps cur is found by
  // bisection and only neighbours can overlap the same span.
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> column_of(spans.size(), kNone);
  std::vector<std::size_t> pos_in_line(spans.size(), 0);
  for (const auto& l : plan.lines)
    for (std::size_t i = 0; i < l.size(); ++i) pos_in_line[l[i]] = i;
  // A column goes on only while a span overlaps exactly one span of the next line and that one
  // overlaps no other here. Where one span [0, 10] is followed by [0, 4] and [6, 10], its column
  // ends and two new ones begin.
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (column_of[i] != kNone) continue;
    const std::size_t c = plan.columns.size();
    plan.columns.push_back({i});
    column_of[i] = c;
    std::size_t cur = i;
    for (;;) {
      const std::size_t line = spans[cur].line;
      if (line + 1 >= line_count) break;
      const auto& next = plan.lines[line + 1];
      if (next.empty()) break;
      auto it = std::partition_point(next.begin(), next.end(),
                                     [&](std::size_t id) { return !(spans[id].x1 > spans[cur].x0); });
      if (it == next.end() || !overlaps(spans[cur], spans[*it])) break;
      const std::size_t t = *it;
      if (it + 1 != next.end() && overlaps(spans[cur], spans[*(it + 1)])) break;
      if (column_of[t] != kNone) break;
      const auto& here = plan.lines[line];
      const std::size_t p = pos_in_line[cur];
      // The span below must not touch a neighbour of cur as well, else two columns meet there and
      // both have to end.
      if (p > 0 && overlaps(spans[here[p - 1]], spans[t])) break;
      if (p + 1 < here.size() && overlaps(spans[here[p + 1]], spans[t])) break;
      column_of[t] = c;
      plan.columns[c].push_back(t);
      cur = t;
    }
  }

  // Components of column ends: the bottom end of an upper column meets the
  // top end of a lower one where their spans overlap on adjacent lines.
  const std::size_t nodes = 2 * plan.columns.size();
  std::vector<std::size_t> parent(nodes);
  for (std::size_t n = 0; n < nodes; ++n) parent[n] = n;
  for (std::size_t k = 0; k + 1 < line_count; ++k) {
    const auto& up = plan.lines[k];
    const auto& down = plan.lines[k + 1];
    // j0 only moves forward: a lower span that ends before sa begins also ends before the spans to
    // the right of sa.
    std::size_t j0 = 0;
    for (std::size_t ia : up) {
      const SatinSpan& sa = spans[ia];
      while (j0 < down.size() && !(spans[down[j0]].x1 > sa.x0)) ++j0;
      for (std::size_t j = j0; j < down.size() && spans[down[j]].x0 < sa.x1; ++j) {
        const std::size_t ib = down[j];
        // Overlapping spans of one column are its inside, not ends. If the columns differ, the
        // one-to-one rule above guarantees that the upper span is the last of its column and the
        // lower the first of its own, so 2c + 1 and 2c are the right ends to join.
        if (column_of[ia] == column_of[ib] || !overlaps(sa, spans[ib])) continue;
        const std::size_t ra = find_rep(parent, 2 * column_of[ia] + 1);
        const std::size_t rb = find_rep(parent, 2 * column_of[ib]);
        parent[ra] = rb;
      }
    }
  }
  plan.component.resize(nodes);
  plan.groups.assign(nodes, {});
  for (std::size_t n = 0; n < nodes; ++n) {
    plan.component[n] = find_rep(parent, n);
    plan.groups[plan.component[n]].push_back(n);
  }

  // Pull compensation: passes lengthen at both ends (a negative value never
  // turns a span inside out).
  const float pc = st.pull_comp_mm;
  for (SatinSpan& s : spans) {
    // With a compensation of -0.4, a span of 1 mm shrinks to 0.2 mm, while one of 0.8 mm or less
    // keeps its width. The columns are already joined, so lengthened spans cannot link rows that
    // do not touch in the shape.
    if (pc > 0.0f || s.x1 - s.x0 > -2.0f * pc) {
      s.x0 -= pc;
      s.x1 += pc;
    }
  }

  // Turns a hint into the rotated frame and finds the nearest span, its column and its place
  // there. There is at least one span by now, so the search finds something.
  auto locate = [&](Vec2 p, std::size_t& column, std::size_t& index) {
    const Vec2 q{p.x * cs + p.y * sn, p.y * cs - p.x * sn};
    const auto s = nearest_span(spans, q);
    column = column_of[*s];
    const auto& col = plan.columns[column];
    index = static_cast<std::size_t>(std::find(col.begin(), col.end(), *s) - col.begin());
    return q;
  };
  if (st.hints.start) {
    std::size_t c = 0, i = 0;
    const Vec2 q = locate(*st.hints.start, c, i);
    plan.start_column = c;
    plan.start_index = i;
    const SatinSpan& s = spans[plan.columns[c][i]];
    plan.start_at_right = std::fabs(q.x - s.x0) > std::fabs(q.x - s.x1);
  }
  plan.distance.assign(plan.columns.size(), kUnreached);
  if (st.hints.end) {
    std::size_t c = 0, i = 0;
    plan.end_point = locate(*st.hints.end, c, i);
    plan.has_end_point = true;
    plan.end_column = c;
    plan.end_index = i;
    // Spreads breadth first from the end column through the groups at both ends of each column, so
    // distance counts the columns to cross. Columns with no link to it stay kUnreached.
    std::deque<std::size_t> queue{c};
    plan.distance[c] = 0;
    while (!queue.empty()) {
      const std::size_t col = queue.front();
      queue.pop_front();
      for (std::size_t end : {2 * col, 2 * col + 1}) {
        for (std::size_t n : plan.groups[plan.component[end]]) {
          if (plan.distance[n / 2] != kUnreached) continue;
          plan.distance[n / 2] = plan.distance[col] + 1;
          queue.push_back(n / 2);
        }
      }
    }
  }
  return plan;
}

// Looks for an end that touches no other column, as far as possible from the end column; among
// equals the last one wins. Without an end hint no column has a distance and nothing is returned.
std::optional<std::size_t> farthest_free_end(const SatinPlan& plan, std::size_t excluded_column) {
  std::optional<std::size_t> best;
  for (std::size_t n = 0; n < 2 * plan.columns.size(); ++n) {
    const std::size_t c = n / 2;
    if (c == excluded_column || plan.distance[c] == kUnreached) continue;
    if (plan.groups[plan.component[n]].size() != 1) continue;
    if (!best || plan.distance[c] >= plan.distance[*best / 2]) best = n;
  }
  return best;
}

std::vector<std::size_t> free_end_candidates(const SatinPlan& plan, std::size_t first_start) {
  std::vector<std::size_t> out;
  for (std::size_t n = 0; n < 2 * plan.columns.size(); ++n) {
    if (n != first_start && plan.groups[plan.component[n]].size() == 1) out.push_back(n);
  }
  return out;
}

SatinPass sew_all(const SatinPlan& plan, const SatinStart& start) { return Sewer(plan).run(start); }

std::vector<Stitch> satin_fill(const Rings& rings, const SatinSettings& settings) {
  const auto plan = build_plan(rings, settings);
  if (!plan) return {};
  if (plan->start_column) {
    SatinStart s;
    s.at_span = true;
    s.column = *plan->start_column;
    s.position = *plan->start_index;
    return sew_all(*plan, s).stitches;
  }
  SatinStart start;
  start.node = 0;
  // Node 0 belongs to the end column here, which is to be sewn last, so the pass starts at a free
  // end far from it. If there is none it starts at node 0 after all.
  if (plan->end_column && *plan->end_column == 0 && plan->columns.size() >= 2) {
    if (const auto n = farthest_free_end(*plan, 0)) start.node = *n;
  }
  SatinPass best = sew_all(*plan, start);
  // Other starts are tried only when the end is free, there is more than one column, and the first
  // pass has a cost worth saving.
  if (!plan->end_column && plan->columns.size() >= 2 && best.cost() >= 0.001f) {
    const auto candidates = free_end_candidates(*plan, 0);
    // Steps through the candidates so that at most 16 are sewn: 40 of them give a step of 3 and 14
    // trials. With no candidates the step is 0, but the loop does not run.
    const std::size_t q = (candidates.size() + 15) / 16;
    for (std::size_t i = 0; i < candidates.size() && best.cost() >= 0.001f; i += q) {
      SatinStart s;
      s.node = candidates[i];
      SatinPass trial = sew_all(*plan, s);
      // A trial must be better by a margin, so rounding does not replace an earlier start with an
      // equal one.
      if (trial.cost() < best.cost() - 0.001f) best = std::move(trial);
    }
  }
  return std::move(best.stitches);
}

}  // namespace stitches::fill::satin
