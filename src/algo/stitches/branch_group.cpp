/*
 * Joins the stitches of a group's members into one list by carrying a needle position from member
 * to member. For each member the rebuild picks the nearer end, adds travel or a jump to reach it,
 * copies the stitches forwards or reversed, and records the path and arc position where the needle
 * stopped. That record lets the next member's travel start along the path just sewn. Travel is
 * measured in arc length, so a path is turned into a length table before points on it are looked
 * up.
 */
#include "algo/stitches/branch_group.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "algo/stitches/arc_table.h"
#include "model/objects/object.h"
#include "model/objects/object_list.h"

namespace stitches {

namespace {

using objects::CubicSegment;
using objects::Vec2;

constexpr float kAtMember = 0.01f;     // the needle is already at a member's end
constexpr float kTravelStep = 1.5f;    // mm of arc length between travel stitches
constexpr float kShortestTravel = 0.1f;
constexpr float kKeepEnd = 0.01f;

// The three flags after the point are jump, travel and stop, so reordering the fields of Stitch
// would silently change what is built here.
Stitch travel_stitch(Vec2 p) { return Stitch{p.x, p.y, false, true, false}; }
Vec2 at(const Stitch& s) { return {s.x, s.y}; }

// Styles whose own path the needle may travel along to reach the member.
bool is_line_style(const objects::StitchStyle& s) {
  using S = objects::StitchStyle;
  return s.is<S::Running>() || s.is<S::Bean>() || s.is<S::Zigzag>() || s.is<S::WideRun>();
}
// Styles whose path a later member may travel along (a zigzag band is not a
// single line to run on).
bool carries_travel(const objects::StitchStyle& s) {
  using S = objects::StitchStyle;
  return s.is<S::Running>() || s.is<S::Bean>() || s.is<S::WideRun>();
}

const objects::DesignObject* find(const objects::ObjectList& list, std::uint32_t id) {
  const auto i = list.index_of(id);
  return i ? &list.objects[*i] : nullptr;
}

// A member is judged by its first subpath alone: if that one has no segments the member counts as
// having no path, whatever its later subpaths hold.
const std::vector<CubicSegment>* first_segments(const objects::DesignObject& o) {
  if (o.subpaths.empty() || o.subpaths.front().segments.empty()) return nullptr;
  return &o.subpaths.front().segments;
}

// The table entry whose point lies nearest to `target` (the first of equals):
// its length and point.
struct Nearest {
  float length = 0.0f;
  Vec2 point;
};
// Candidates are the table's own samples, not points between them, so the result is as fine as the
// table. The shared hint relies on the sample lengths growing through the loop. Absent when no
// sample gives a point.
std::optional<Nearest> nearest_entry(const ArcTable& table, const std::vector<CubicSegment>& segments,
                                     Vec2 target) {
  std::optional<Nearest> best;
  float best_d = 0.0f;
  std::size_t hint = 0;
  for (const auto& sample : table) {
    auto p = point_at_length_hinted(table, segments, sample.length, hint);
    if (!p) continue;
    const float d = distance(p->point, target);
    if (!best || d < best_d) {
      best = Nearest{sample.length, p->point};
      best_d = d;
    }
  }
  return best;
}

struct PreviousPath {
  const std::vector<CubicSegment>* segments = nullptr;
  float position = 0.0f;
  bool travel_allowed = false;
};

}  // namespace

std::vector<Stitch> travel_along_path(const std::vector<CubicSegment>& segments, float from, float to) {
  std::vector<Stitch> out;
  if (segments.empty()) return out;
  const ArcTable table = arc_length_table(segments);
  if (table.empty()) return out;
  const float total = table_total(table);
  const float a = std::clamp(from, 0.0f, total);
  const float b = std::clamp(to, 0.0f, total);
  // The negated test also returns for a length that is not a number, before the step count is
  // computed from it.
  if (!(std::fabs(a - b) >= kShortestTravel)) return out;
  const bool forward = b > a;
  std::size_t hint = 0;
  // Lengths grow only forwards; a backward walk looks each point up afresh.
  auto point = [&](float len) -> std::optional<Vec2> {
    auto p = forward ? point_at_length_hinted(table, segments, len, hint) : point_at_length(table, segments, len);
    if (!p) return std::nullopt;
    return p->point;
  };
  // Bounded: at most |b - a| / 1.5 + 1 steps.
  const auto steps = static_cast<std::size_t>(std::fabs(b - a) / kTravelStep) + 2;
  float d = a;
  for (std::size_t i = 0; i < steps; ++i) {
    if (auto p = point(d)) out.push_back(travel_stitch(*p));
    d = forward ? d + kTravelStep : d - kTravelStep;
    // The end is left to the code below. From 0 to 4 the loop adds 0, 1.5 and 3, stops at 4.5, and
    // 4 is added after it.
    if (forward ? d >= b : d <= b) break;
  }
  if (auto p = point(b); p && (out.empty() || distance(*p, at(out.back())) > kKeepEnd))
    out.push_back(travel_stitch(*p));
  return out;
}

std::vector<Stitch> reversed_member_stitches(const std::vector<Stitch>& stitches) {
  const std::size_t n = stitches.size();
  std::vector<Stitch> out(n);
  // An empty list never enters the loop, so stitches[0] is not read then. For A, B (jump), C the
  // result is C, B, A with the jump on A, since the move between A and B now ends there. The first
  // result takes the flags of A, which describe the move into the member.
  for (std::size_t k = 0; k < n; ++k) {
    const Stitch& src = stitches[n - 1 - k];
    Stitch s{src.x, src.y, false, false, src.stop};
    // The move src[n-k] -> ... now ends on out[k]: out[k-1] = src[n-k].
    const Stitch& ends = k == 0 ? stitches[0] : stitches[n - k];
    s.jump = ends.jump;
    s.travel = ends.travel;
    out[k] = s;
  }
  return out;
}

void rebuild_branch_group_stitches(const objects::ObjectList& list, objects::BranchGroup& group) {
  std::vector<Stitch> out;
  if (!group.member_ids.empty()) {
    Vec2 needle{0.0f, 0.0f};
    if (group.entry_point) {
      needle = *group.entry_point;
    } else if (const auto* first = find(list, group.member_ids.front())) {
      if (const auto* segs = first_segments(*first)) needle = segs->front().p0;
    }
    PreviousPath previous;
    for (std::uint32_t id : group.member_ids) {
      const objects::DesignObject* member = find(list, id);
      // A skipped member leaves the needle and the previous path as they were, so the next one is
      // joined to the last member actually sewn.
      if (!member || member->stitches.empty()) continue;
      const Vec2 first = at(member->stitches.front());
      const Vec2 last = at(member->stitches.back());
      const float d_first = distance(needle, first);
      const float d_last = distance(needle, last);
      // Equal distances sew the member forwards.
      const bool reversed = d_first > d_last;
      const Vec2 entry = reversed ? last : first;
      const Vec2 exit = reversed ? first : last;
      const bool line = is_line_style(member->stitch_style);
      const auto* segs = first_segments(*member);
      ArcTable own_table;
      if (line && segs) own_table = arc_length_table(*segs);

      if (std::min(d_first, d_last) > kAtMember) {
        if (line && segs && !own_table.empty()) {
          const float own_length = table_total(own_table);
          // A reversed member is entered at the far end of its path, so the travel along it must
          // finish at the full length instead of 0.
          const float start = reversed ? own_length : 0.0f;
          if (previous.segments && previous.travel_allowed) {
            const ArcTable prev_table = arc_length_table(*previous.segments);
            if (auto near = nearest_entry(prev_table, *previous.segments, entry)) {
              auto run = travel_along_path(*previous.segments, previous.position, near->length);
              out.insert(out.end(), run.begin(), run.end());
              // The needle moves on even when the walk added nothing because its ends were under
              // 0.1 mm apart. The search on the member's own path below starts from here.
              needle = near->point;
            }
          }
          if (auto near = nearest_entry(own_table, *segs, needle)) {
            if (distance(near->point, needle) > kAtMember) out.push_back(travel_stitch(near->point));
            auto run = travel_along_path(*segs, near->length, start);
            out.insert(out.end(), run.begin(), run.end());
          }
        } else {
          out.push_back(Stitch{entry.x, entry.y, true, false, false});
        }
      }

      if (reversed) {
        auto back = reversed_member_stitches(member->stitches);
        out.insert(out.end(), back.begin(), back.end());
      } else {
        out.insert(out.end(), member->stitches.begin(), member->stitches.end());
      }

      if (line && segs && !own_table.empty()) {
        // This points into the list's own object, so the list must not change while the loop runs.
        previous.segments = segs;
        previous.position = reversed ? 0.0f : table_total(own_table);
        previous.travel_allowed = carries_travel(member->stitch_style);
      } else {
        // The needle has left the older path, so its recorded position must not be used for the
        // next travel.
        previous = PreviousPath{};
      }
      needle = exit;
    }
  }
  // A group without members ends up with an empty list and is no longer stale.
  group.combined_stitches = std::move(out);
  group.stale = false;
}

}  // namespace stitches
