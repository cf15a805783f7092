/*
 * Maps the state of the object list to a table of usable tools. The first matching check returns,
 * so an edited text box or a pending creation overrides what the primary object would allow. Every
 * result comes from one helper, which starts with all tools off and then turns on Select and Pan.
 */
#include "model/tools/available.h"

#include <initializer_list>

namespace tools {

namespace {

Availability only(std::initializer_list<ActiveTool> tools) {
  Availability a{};
  a[static_cast<std::size_t>(ActiveTool::Select)] = true;
  a[static_cast<std::size_t>(ActiveTool::Pan)] = true;
  for (ActiveTool t : tools) a[static_cast<std::size_t>(t)] = true;
  return a;
}

}  // namespace

Availability available_tools(const objects::ObjectList& list) {
  using T = ActiveTool;
  if (list.editing_text_box) return only({});
  if (list.pending_new_satin) return only({T::SatinColumn, T::Edit, T::Meta});
  if (list.pending_new_manual) return only({T::Pen, T::Edit});
  if (list.pending_new_bezier) return only({T::Pen, T::Edit, T::Meta});
  const objects::DesignObject* primary = list.primary();
  if (!primary) return only({T::Ruler});
  // Tested before the stitch kind, so a shape with a satin column style gets Edit but not
  // SatinColumn.
  if (primary->shape) return only({T::Edit});
  switch (primary->stitch_style.kind()) {
    case objects::StitchKind::Guide: return only({T::Pen, T::Edit});
    case objects::StitchKind::Stop: return only({});
    case objects::StitchKind::SatinColumn: return only({T::SatinColumn, T::Edit, T::Meta});
    case objects::StitchKind::Manual: return only({T::Pen, T::Edit});
    default: return only({T::Pen, T::Edit, T::Meta});
  }
}

}  // namespace tools
