/*
 * Carries a pen stroke from press to release. start_stroke picks the target and the first point,
 * offer_point collects further points, and finish_stroke looks the target up again and has the
 * points fitted into a subpath. The target holds an object id and a subpath index instead of
 * pointers, because the list may change while the stroke is being drawn.
 */
#include "model/freehand/stroke.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "model/freehand/fit.h"
#include "model/objects/object_list.h"
#include "model/objects/path_ops.h"

namespace freehand {

using objects::ObjectList;
using objects::StitchStyle;
using objects::Vec2;

bool freehand_applies(tools::ActiveTool tool, const FreehandSettings& settings, const ObjectList& list,
                      bool check_switch) {
  if (tool != tools::ActiveTool::Pen) return false;
  if (check_switch && !settings.freehand) return false;
  if (list.editing_text_box || list.pending_new_manual || list.pending_new_satin) return false;
  // Once there is a primary object it alone decides; the armed new path counts only without one.
  if (const objects::DesignObject* p = list.primary())
    return !p->shape && !p->stitch_style.is<StitchStyle::SatinColumn>() && !p->stitch_style.is<StitchStyle::Manual>();
  return list.pending_new_bezier;
}

float fit_tolerance(float smoothing_percent, float mm_per_px) {
  const float s = std::clamp(smoothing_percent / 100.0f, 0.0f, 1.0f);
  // At 40 % this is 0.25 + 11.75 * 0.16 = 2.13 pixels, or 0.213 mm at 0.1 mm per pixel.
  return (0.25f + 11.75f * s * s) * mm_per_px;
}

void start_stroke(FreehandStroke& stroke, ObjectList& list, Vec2 p, float join_radius, bool new_object_per_path) {
  Vec2 first = p;
  StrokeTarget target = NewObject{};
  // An armed new path hides the primary object, so the stroke cannot join or extend it.
  const objects::DesignObject* primary = list.pending_new_bezier ? nullptr : list.primary();
  if (primary) {
    std::optional<Extend> best;
    float best_d = join_radius;
    for (std::size_t i = 0; i < primary->subpaths.size(); ++i) {
      const objects::Subpath& sp = primary->subpaths[i];
      if (sp.closed || sp.segments.empty()) continue;
      const Vec2 s = sp.segments.front().p0, e = sp.segments.back().p3;
      const float ds = objects::distance(s, p), de = objects::distance(e, p);
      const bool at_start = ds < de;
      const float d = at_start ? ds : de;
      // The limit shrinks with each hit, so the nearest open end of all subpaths wins and the
      // earlier one is kept on a tie.
      if (d < best_d) {
        best_d = d;
        best = Extend{primary->id, i, at_start};
        first = at_start ? s : e;
      }
    }
    if (best) {
      target = *best;
    } else {
      const bool has_path = std::any_of(primary->subpaths.begin(), primary->subpaths.end(),
                                        [](const objects::Subpath& s) { return !s.segments.empty(); });
      if (new_object_per_path && has_path)
        target = NewObjectLike{primary->id};
      else
        target = AddSubpath{primary->id};
    }
  }
  stroke.points.assign(1, first);
  stroke.target = target;
  list.pen_state = bezier::PenState{};
}

void offer_point(FreehandStroke& stroke, Vec2 p, float spacing) {
  if (stroke.points.size() >= kMaxStrokePoints) return;
  // Points too close to the last one are skipped, not merged, so the distance keeps growing from
  // the same stored point.
  if (!stroke.points.empty() && objects::distance(stroke.points.back(), p) < spacing) return;
  stroke.points.push_back(p);
}

objects::Subpath& destination_subpath(std::vector<objects::Subpath>& subpaths, const StrokeTarget& target) {
  // The subpath may have been removed or closed since the press, so the target is checked again
  // before use. The returned reference holds only until the vector next grows.
  if (const auto* ext = std::get_if<Extend>(&target);
      ext && ext->subpath < subpaths.size() && !subpaths[ext->subpath].closed &&
      !subpaths[ext->subpath].segments.empty()) {
    objects::Subpath& sp = subpaths[ext->subpath];
    // Fits are appended at the end of a path, so continuing from its start means turning it round
    // first.
    if (ext->at_start) objects::reverse_subpath(sp);
    return sp;
  }
  return subpaths.emplace_back();
}

namespace {

}  // namespace

bool has_two_distinct_points(const std::vector<Vec2>& pts) {
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const Vec2 d = pts[i] - pts[0];
    // The same limit as in fit_bezier, so true here means that the fit yields at least one
    // segment.
    if (objects::dot(d, d) >= 1e-10f) return true;
  }
  return false;
}

namespace {

float polyline_length(const std::vector<Vec2>& pts) {
  float len = 0;
  for (std::size_t i = 1; i < pts.size(); ++i) len += objects::distance(pts[i - 1], pts[i]);
  return len;
}

std::uint32_t target_object(const StrokeTarget& t) {
  return std::visit(
      [](const auto& v) -> std::uint32_t {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, NewObject>)
          return 0;
        else
          return v.object;
      },
      t);
}

}  // namespace

bool finish_stroke(const FreehandStroke& stroke, const FreehandSettings& settings, ObjectList& list, float mm_per_px) {
  // Drops a click with a little jitter: at 0.1 mm per pixel, anything under 0.3 mm of travel.
  if (!stroke.target || polyline_length(stroke.points) < 3 * mm_per_px) return false;
  // Both tests come before the list is touched, so a rejected stroke leaves no empty object or
  // subpath behind.
  if (!has_two_distinct_points(stroke.points)) return false;
  const StrokeTarget& target = *stroke.target;
  objects::DesignObject* object = nullptr;
  if (std::holds_alternative<NewObject>(target)) {
    list.pending_new_bezier = false;
    objects::apply_current_style(list);
    // The new object is taken from the front of the list, and the pointer is fetched only after
    // the insertion, which may move the objects.
    object = &list.objects.front();
  } else {
    const auto index = list.index_of(target_object(target));
    if (!index) return false;
    if (std::holds_alternative<NewObjectLike>(target)) {
      list.add_object_like(*index);
      object = &list.objects.front();
    } else {
      object = &list.objects[*index];
    }
  }
  objects::Subpath& path = destination_subpath(object->subpaths, target);
  // The corner window is 6 pixels and the closing distance 8, both scaled to millimetres like the
  // tolerance.
  fit_and_append(path, stroke.points, fit_tolerance(settings.smoothing, mm_per_px), 6 * mm_per_px, 8 * mm_per_px);
  object->stale = true;
  list.changed = true;
  return true;
}

}  // namespace freehand
