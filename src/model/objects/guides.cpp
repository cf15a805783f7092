/*
 * Works out which guide objects to show, from the primary selected object's style and the view
 * switches. shown_guide_ids filters the list by the ids that referenced_guide_ids collects, so a
 * referenced id that names no visible guide drops out there.
 */
#include "model/objects/guides.h"

#include <algorithm>
#include <variant>

#include "model/objects/object_list.h"

namespace objects {

std::vector<std::uint32_t> referenced_guide_ids(const ObjectList& list) {
  if (list.selected.empty()) return {};
  const std::uint32_t primary = list.selected.front();
  for (const auto& o : list.objects) {
    // The selection holds ids, so the object has to be searched for; the first one with the id
    // decides the answer.
    if (o.id != primary) continue;
    if (std::holds_alternative<style::Guide>(o.stitch_style)) return {o.id};
    if (const auto* fill = std::get_if<style::Fill>(&o.stitch_style)) {
      std::vector<std::uint32_t> ids;
      if (fill->guide_id) ids.push_back(*fill->guide_id);
      ids.insert(ids.end(), fill->cut_guide_ids.begin(), fill->cut_guide_ids.end());
      return ids;
    }
    return {};
  }
  return {};
}

std::vector<std::uint32_t> shown_guide_ids(const ObjectList& list, bool show_all, bool guides_tab) {
  const auto referenced = referenced_guide_ids(list);
  std::vector<std::uint32_t> out;
  for (const auto& o : list.objects) {
    if (!o.visible || !std::holds_alternative<style::Guide>(o.stitch_style)) continue;
    if (guides_tab || show_all || std::find(referenced.begin(), referenced.end(), o.id) != referenced.end())
      out.push_back(o.id);
  }
  return out;
}

}  // namespace objects
