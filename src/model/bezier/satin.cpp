/*
 * Turns pen clicks into the state for continuing a satin column, and into manual stitch points on
 * the primary object. Resuming a column changes the object only when it has to be turned round,
 * then reports where both rails end. For manual points the list carries the state between clicks:
 * an armed new object comes before appending, and appending before the tests for the two ends.
 */
#include "model/bezier/satin.h"

#include <algorithm>

#include "model/objects/object_list.h"
#include "model/objects/path_ops.h"

namespace bezier {

using objects::DesignObject;
using objects::ObjectList;
using objects::Vec2;

std::optional<pen::SatinRails> resume_satin_column(std::vector<DesignObject>& objects, std::size_t index, Vec2 p,
                                                   float tolerance) {
  if (index >= objects.size()) return std::nullopt;
  DesignObject& o = objects[index];
  if (o.subpaths.size() < 2) return std::nullopt;
  auto& r1 = o.subpaths[0];
  auto& r2 = o.subpaths[1];
  if (r1.segments.empty() && r2.segments.empty()) return std::nullopt;
  auto near = [&](Vec2 q) { return distance(q, p) <= tolerance; };
  const bool r1_end = !r1.segments.empty() && near(r1.segments.back().p3);
  if (!r1_end) {
    const bool r2_end = !r2.segments.empty() && near(r2.segments.back().p3);
    const bool at_start = (!r1.segments.empty() && near(r1.segments.front().p0)) ||
                          (!r2.segments.empty() && near(r2.segments.front().p0));
    if (at_start) {
      // Both rails turn together, so they keep running the same way.
      if (!r2_end) {
        objects::reverse_subpath(r1);
        objects::reverse_subpath(r2);
        o.stale = true;
      }
    } else if (!r2_end) {
      return std::nullopt;
    }
  }
  pen::SatinRails s;
  if (!r1.segments.empty()) s.first_end = r1.segments.back().p3;
  if (!r2.segments.empty()) s.second_end = r2.segments.back().p3;
  // With 2 segments on the first rail and 3 on the second, the first rail is next.
  s.first_rail_next = r2.segments.size() >= r1.segments.size();
  return s;
}

bool manual_mode(ObjectList& list) {
  const DesignObject* primary = list.primary();
  // With no primary object the armed start survives.
  if (list.pending_new_manual && primary && !primary->stitch_style.is<objects::StitchStyle::Manual>())
    list.pending_new_manual = false;
  return list.pending_new_manual || (primary && primary->stitch_style.is<objects::StitchStyle::Manual>());
}

namespace {

void append_point(ObjectList& list, Vec2 p) {
  DesignObject* o = list.primary();
  if (!o) return;
  o->manual_points.push_back({p.x, p.y, false});
  o->stale = true;
  list.changed = true;
}

}  // namespace

void manual_click(ObjectList& list, Vec2 p, float tolerance) {
  if (list.pending_new_manual) {
    list.pending_new_manual = false;
    list.add_manual_object();
    append_point(list, p);
    return;
  }
  DesignObject* o = list.primary();
  if (!o) return;
  if (list.manual_appending) {
    append_point(list, p);
    return;
  }
  auto& pts = o->manual_points;
  auto near = [&](const objects::ManualPoint& q) { return distance(Vec2{q.x, q.y}, p) <= tolerance; };
  // The last point is tested first, so a lone point, being both ends, resumes without a reversal.
  if (!pts.empty() && near(pts.back())) {
    list.manual_appending = true;
    return;
  }
  if (!pts.empty() && near(pts.front())) {
    // Points are only added at the back, so the clicked end must become the back: A B C clicked at
    // A becomes C B A, and a click at D then gives C B A D.
    std::reverse(pts.begin(), pts.end());
    o->stale = true;
    list.manual_appending = true;
    list.changed = true;
    return;
  }
  // Copied before the add, which can invalidate o.
  const objects::Rgb color = o->thread_color;
  list.add_manual_object();
  list.objects.front().thread_color = color;
  append_point(list, p);
}

void manual_right_click(ObjectList& list) {
  const DesignObject* o = list.primary();
  if (o && !o->manual_points.empty()) list.manual_appending = false;
}

}  // namespace bezier
