#include "model/objects/object.h"

#include <utility>

namespace objects {

DesignObject::DesignObject() = default;
DesignObject::DesignObject(const DesignObject&) = default;
DesignObject::DesignObject(DesignObject&&) noexcept = default;
DesignObject& DesignObject::operator=(const DesignObject&) = default;
DesignObject& DesignObject::operator=(DesignObject&&) noexcept = default;
DesignObject::~DesignObject() = default;
bool DesignObject::operator==(const DesignObject&) const = default;

SavedSubpaths split_for_saving(const std::vector<Subpath>& subpaths) {
  SavedSubpaths out;
  if (subpaths.empty()) return out;
  out.outline = subpaths.front();
  out.extra.assign(subpaths.begin() + 1, subpaths.end());
  return out;
}

std::vector<Subpath> subpaths_from_saved(Subpath outline, std::vector<Subpath> extra) {
  std::vector<Subpath> out;
  out.reserve(extra.size() + 1);
  auto take = [&out](Subpath&& s) {
    if (s.segments.empty()) return;
    if (s.anchor_props.size() < s.node_modes.size()) s.anchor_props.resize(s.node_modes.size());
    out.push_back(std::move(s));
  };
  take(std::move(outline));
  for (Subpath& s : extra) take(std::move(s));
  return out;
}

void prepare_loaded_object(DesignObject& o) {
  o.runs.clear();
  o.stitches.clear();
  o.color_blocks.clear();
  o.stitch_generation = 0;
  o.stale = true;
  o.shape_dirty = o.shape.has_value();
  o.text_box_id.reset();
}

}  // namespace objects
