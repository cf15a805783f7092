/*
 * Copies the primary object's stitch style when the pen can use it, then offers that copy as the
 * list's current style.
 */
#include "model/bezier/pen_style.h"

#include "model/objects/object_list.h"

namespace bezier {

using objects::StitchStyle;

bool remember_pen_style(objects::ObjectList& list, std::optional<StitchStyle>& remembered, bool match_last) {
  if (const objects::DesignObject* o = list.primary()) {
    const StitchStyle& s = o->stitch_style;
    if (!s.is<StitchStyle::Guide>() && !s.is<StitchStyle::Stop>() && !s.is<StitchStyle::SatinColumn>() &&
        !s.is<StitchStyle::Manual>()) {
      remembered = s;
      if (auto* fill = remembered->get_if<StitchStyle::Fill>(); fill && fill->algorithm.is<objects::FillAlgorithm::Meander>()) {
        fill->underlay.contour = false;
        fill->underlay.tatami = false;
      }
    }
  }
  // A copy is taken, so turning match_last off clears the current style but keeps the remembered
  // one for later.
  std::optional<StitchStyle> next = match_last ? remembered : std::nullopt;
  if (list.current_style == next) return false;
  list.current_style = std::move(next);
  return true;
}

}  // namespace bezier
