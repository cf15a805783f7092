/*
 * Turns clicks and touch drags into satin rail points, carrying progress between them in
 * list.pen_state. A start either resumes the rails of an existing column or stores a fresh
 * SatinRails; later clicks and rungs hand that state, with the primary object's subpaths, to the
 * live preview helpers. The object is marked stale only when a helper reports a match, while
 * list.changed is set for every point taken.
 */
#include "app/drawing/bezier/satin_pen.h"

#include "app/drawing/live_preview/live_preview.h"
#include "model/bezier/satin.h"
#include "model/objects/object_list.h"

namespace bezier {

using objects::DesignObject;
using objects::ObjectList;
using objects::Vec2;

namespace {

bool is_satin(const DesignObject* o) { return o && o->stitch_style.is<objects::StitchStyle::SatinColumn>(); }

std::optional<std::size_t> primary_index(const ObjectList& list) {
  if (list.selected.empty()) return std::nullopt;
  return list.index_of(list.selected.front());
}

// The primary satin column's rails ready for new points: its own rails, or
// a new column like it when it already has rail segments.
void prepare_column(ObjectList& list) {
  list.make_primary_satin_column();
  if (const auto i = primary_index(list)) list.add_satin_column_like(*i);
}

}  // namespace

void satin_extend_click(ObjectList& list, Vec2 p) {
  auto* rails = std::get_if<pen::SatinRails>(&list.pen_state);
  DesignObject* o = list.primary();
  if (!rails || !o) return;
  // The helper must see pen_state as it was before this click, so p is stored and the turn flipped
  // only afterwards; flipping first would name the wrong rail.
  const bool matched = live_preview::extend_satin_rail(o->subpaths, list.pen_state, p.x, p.y);
  if (matched) o->stale = true;
  if (rails->first_rail_next)
    rails->first_end = p;
  else
    rails->second_end = p;
  rails->first_rail_next = !rails->first_rail_next;
  list.changed = true;
}

void satin_start_click(ObjectList& list, Vec2 p, float end_tolerance) {
  if (!list.primary()) return;
  list.make_primary_satin_column();
  if (const auto i = primary_index(list)) {
    // Resuming is tried first; new rails are begun only when no rail end lies within the
    // tolerance.
    if (auto resumed = resume_satin_column(list.objects, *i, p, end_tolerance)) {
      list.pen_state = *resumed;
      list.changed = true;
      return;
    }
    list.add_satin_column_like(*i);
  }
  pen::SatinRails rails;
  // This click already serves the first rail, so clicks A, B, C go to the first, second and first
  // rail.
  rails.first_rail_next = false;
  rails.first_end = p;
  list.pen_state = rails;
  list.changed = true;
}

void satin_touch_release(ObjectList& list, Vec2 rung_start, Vec2 r, const PenTolerances& tol) {
  if (distance(rung_start, r) < tol.drag) {
    // A tap never places a rung: while rails are in progress, or when the primary object is no
    // satin column, it does nothing.
    if (!is_idle(list.pen_state) || !is_satin(list.primary())) return;
    const auto i = primary_index(list);
    if (!i) return;
    if (auto resumed = resume_satin_column(list.objects, *i, rung_start, tol.pick)) {
      list.pen_state = *resumed;
      list.changed = true;
    }
    return;
  }
  if (is_idle(list.pen_state)) {
    // The pending flag is used up here, so it yields one column; without it a primary object is
    // needed to start from.
    if (list.pending_new_satin) {
      list.pending_new_satin = false;
      list.add_satin_column_object();
    } else if (list.primary()) {
      prepare_column(list);
    } else {
      return;
    }
    list.pen_state = pen::SatinRails{true, std::nullopt, std::nullopt};
  }
  // Looked up only now, because the steps above may have added a column.
  DesignObject* o = list.primary();
  if (!o) return;
  auto [state, matched] = live_preview::place_satin_rung(o->subpaths, list.pen_state, rung_start, r);
  if (matched) o->stale = true;
  list.pen_state = state;
  list.changed = true;
}

}  // namespace bezier
