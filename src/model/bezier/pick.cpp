/*
 * Answers point and rectangle queries against the objects of a list without changing them. The
 * list queries first drop objects that fail is_pickable; the point queries then run
 * object_hit_test, which combines tests on stitches, filled area, path and manual points according
 * to the style. box_hits instead looks at control points, manual points and the outline around the
 * rectangle's centre.
 */
#include "model/bezier/pick.h"

#include <algorithm>
#include <cmath>

#include "model/bezier/drag.h"
#include "model/objects/node_ops.h"
#include "model/objects/object_list.h"

namespace bezier {

using objects::DesignObject;
using objects::StitchStyle;
using objects::Vec2;

namespace {

// Distance from p to the segment a-b; a degenerate segment counts as a.
float segment_distance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 d = b - a;
  const float len2 = dot(d, d);
  if (len2 < 1e-12f) return distance(p, a);
  // Clamping keeps the nearest point on the segment: for a (0, 0), b (4, 0) and p (6, 0), t goes
  // from 1.5 to 1 and the distance is 2.
  const float t = std::clamp(dot(p - a, d) / len2, 0.0f, 1.0f);
  return distance(p, a + d * t);
}

// Stitches that sew: the lines between them (the later one neither a jump
// nor travel) and the stitches themselves.
bool hit_stitches(std::span<const stitches::Stitch> s, Vec2 p, float r) {
  auto pos = [](const stitches::Stitch& st) { return Vec2{st.x, st.y}; };
  // Writing the bound as i + 1 avoids the unsigned wrap of size() - 1 on an empty span.
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i].jump || s[i + 1].jump || s[i + 1].travel) continue;
    if (segment_distance(p, pos(s[i]), pos(s[i + 1])) <= r) return true;
  }
  // Catches sewn stitches whose lines were skipped above, such as one standing between two jumps.
  return std::any_of(s.begin(), s.end(),
                     [&](const stitches::Stitch& st) { return !st.jump && !st.travel && distance(p, pos(st)) <= r; });
}

bool hit_manual_point(std::span<const objects::ManualPoint> pts, Vec2 p, float r) {
  auto pos = [](const objects::ManualPoint& m) { return Vec2{m.x, m.y}; };
  for (const auto& m : pts)
    if (distance(p, pos(m)) <= r) return true;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i)
    if (segment_distance(p, pos(pts[i]), pos(pts[i + 1])) <= r) return true;
  return false;
}

bool nearest_within(std::span<const objects::Subpath> subpaths, Vec2 p, float r) {
  // A distance of at most r counts: widen the strict test by a hair.
  return nearest_point_on_path(subpaths, p, std::nextafter(r, r + 1.0f)).has_value();
}

// Needs lo at or below hi on both axes; with swapped corners no point passes.
bool inside_rect(Vec2 q, Vec2 lo, Vec2 hi) { return q.x >= lo.x && q.x <= hi.x && q.y >= lo.y && q.y <= hi.y; }

}  // namespace

bool is_pickable(const objects::ObjectList& list, const DesignObject& o) {
  if (!o.visible) return false;
  if (!o.is_guide()) return true;
  return std::find(list.shown_guide_ids.begin(), list.shown_guide_ids.end(), o.id) != list.shown_guide_ids.end();
}

bool point_in_object(std::span<const objects::Subpath> subpaths, Vec2 p) {
  bool inside = false;
  for (const auto& s : subpaths) {
    const std::vector<Vec2> poly = objects::flatten_segments_fine(s.segments);
    if (poly.size() < 3) continue;
    // Starting j at the last point adds the closing edge, so open paths enclose an area too.
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
      const Vec2 a = poly[j], b = poly[i];
      // A vertex level with p counts as not above it, so two edges meeting there are not counted
      // twice on a plain crossing. Horizontal edges fail the test, which keeps the division below
      // from dividing by zero.
      if ((a.y > p.y) != (b.y > p.y)) {
        const float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (p.x < x) inside = !inside;
      }
    }
  }
  // The flag runs across all subpaths, so inner outlines cut holes: in a square from 0 to 10 with
  // an inner one from 4 to 6, point (5, 5) crosses the edges at x = 6 and x = 10 and ends up
  // outside.
  return inside;
}

bool object_hit_test(const DesignObject& o, Vec2 p, float radius) {
  if (o.stitch_style.is<StitchStyle::SatinColumn>() && hit_stitches(o.stitches, p, radius)) return true;
  // The inside test ignores the radius; a point just outside a fill can still hit through the path
  // test below.
  if (o.stitch_style.is<StitchStyle::Fill>() && point_in_object(o.subpaths, p)) return true;
  if (nearest_within(o.subpaths, p, radius)) return true;
  return o.stitch_style.is<StitchStyle::Manual>() && hit_manual_point(o.manual_points, p, radius);
}

std::optional<std::size_t> pick_object_at(const objects::ObjectList& list, Vec2 p, float radius) {
  for (std::size_t i = 0; i < list.objects.size(); ++i) {
    const DesignObject& o = list.objects[i];
    if (is_pickable(list, o) && object_hit_test(o, p, radius)) return i;
  }
  return std::nullopt;
}

bool selection_hit(const objects::ObjectList& list, Vec2 p, float radius) {
  for (std::size_t i : objects::selected_indices(list)) {
    const DesignObject& o = list.objects[i];
    if (is_pickable(list, o) && object_hit_test(o, p, radius)) return true;
  }
  return false;
}

std::vector<std::size_t> box_hits(const objects::ObjectList& list, Vec2 min, Vec2 max) {
  // The centre catches a rectangle drawn wholly inside an outline, where no control point lies
  // within it: from (4, 4) to (6, 6) in a square from 0 to 10, (5, 5) is inside. This applies to
  // every style, not just fills.
  const Vec2 centre = (min + max) * 0.5f;
  std::vector<std::size_t> hits;
  for (std::size_t i = 0; i < list.objects.size(); ++i) {
    const DesignObject& o = list.objects[i];
    if (!is_pickable(list, o)) continue;
    bool caught = false;
    // Handles p1 and p2 count even where the curve itself stays outside the rectangle, while a
    // curve that merely crosses it does not count here.
    for (const auto& s : o.subpaths)
      for (const auto& seg : s.segments)
        caught = caught || inside_rect(seg.p0, min, max) || inside_rect(seg.p1, min, max) ||
                 inside_rect(seg.p2, min, max) || inside_rect(seg.p3, min, max);
    for (const auto& m : o.manual_points) caught = caught || inside_rect({m.x, m.y}, min, max);
    caught = caught || point_in_object(o.subpaths, centre);
    if (caught) hits.push_back(i);
  }
  return hits;
}

}  // namespace bezier
