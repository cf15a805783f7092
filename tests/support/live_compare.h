#pragma once
// Field-by-field equality of live design objects. A motif's object list is
// shared by pointer in the live model and compares by identity there; here
// the lists are compared by content, at every depth.

#include <vector>

#include "model/objects/object.h"

namespace live_compare {

inline bool same_objects(const std::vector<objects::DesignObject>& a, const std::vector<objects::DesignObject>& b);

inline bool same_motif(std::optional<objects::SatinMotif>& a, std::optional<objects::SatinMotif>& b) {
  if (!a || !b) return !a && !b;
  const bool both = a->objects && b->objects;
  if (both && !same_objects(*a->objects, *b->objects)) return false;
  if (!both && (a->objects || b->objects)) return false;
  b->objects = a->objects;  // the content matched: compare the rest by value
  return true;
}

// Equal in every field, motif contents compared by value.
inline bool same_object(objects::DesignObject a, objects::DesignObject b) {
  if (auto* sa = a.stitch_style.get_if<objects::StitchStyle::SatinColumn>()) {
    auto* sb = b.stitch_style.get_if<objects::StitchStyle::SatinColumn>();
    if (!sb || !same_motif(sa->motif, sb->motif)) return false;
  } else if (auto* ma = a.stitch_style.get_if<objects::StitchStyle::Motif>()) {
    auto* mb = b.stitch_style.get_if<objects::StitchStyle::Motif>();
    if (!mb || !same_motif(ma->motif, mb->motif)) return false;
  }
  return a == b;
}

inline bool same_objects(const std::vector<objects::DesignObject>& a, const std::vector<objects::DesignObject>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same_object(a[i], b[i])) return false;
  return true;
}

}  // namespace live_compare
