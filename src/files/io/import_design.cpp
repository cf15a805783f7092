/*
 * Merges a loaded design into an open one in two passes. Every imported record first gets a new
 * id, with the old-to-new pairs gathered in one map; only then are the references between records
 * translated through it. The finished records are moved into the object list, the selection is
 * set, and the font store is rebuilt last, from the list that now holds the imported text boxes.
 * An error from the embedded fonts returns before the list is touched.
 */
#include "files/io/import_design.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

namespace io {

namespace {

// Old id to new id; the first record that carried an old id keeps it.
class IdMap {
 public:
  void add(std::uint32_t old_id, std::uint32_t new_id) { map_.try_emplace(old_id, new_id); }
  std::optional<std::uint32_t> operator()(std::optional<std::uint32_t> old_id) const {
    if (!old_id) return std::nullopt;
    auto it = map_.find(*old_id);
    if (it == map_.end()) return std::nullopt;
    return it->second;
  }
  // The translated ids that have an entry, in order.
  std::vector<std::uint32_t> list(const std::vector<std::uint32_t>& old_ids) const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t id : old_ids)
      if (auto n = (*this)(id)) out.push_back(*n);
    return out;
  }

 private:
  std::unordered_map<std::uint32_t, std::uint32_t> map_;
};

template <class Records>
void renumber(Records& records, objects::ObjectList& list, IdMap& map) {
  for (auto& r : records) {
    const std::uint32_t old_id = r.id;
    r.id = list.take_id();
    map.add(old_id, r.id);
  }
}

}  // namespace

base::Result<void, LoadError> import_design(SaveFile file, objects::ObjectList& list, font::FontStore& fonts,
                                            font_reconcile::FontReconcile& reconcile,
                                            const std::vector<std::filesystem::path>& font_folders) {
  auto embedded = take_embedded_fonts(file);
  if (!embedded) return embedded.error();
  // The fonts are taken out first because this call gives the file away.
  LiveDesign live = rebuild_objects(std::move(file));
  objects::LoadedDesign& d = live.design;

  IdMap map;
  // All four kinds are numbered before any reference is translated, since an object can name a
  // text box or generator numbered after it. They share one map, so an old id found in two kinds
  // leads to the record numbered first.
  renumber(d.objects, list, map);
  renumber(d.text_boxes, list, map);
  renumber(d.branch_groups, list, map);
  renumber(d.generators, list, map);

  std::vector<std::uint32_t> selection;
  for (auto& o : d.objects) {
    o.hoop_id.reset();
    o.text_box_id = map(o.text_box_id);
    o.generator_id = map(o.generator_id);
    if (auto* fill = std::get_if<objects::style::Fill>(&o.stitch_style)) {
      fill->guide_id = map(fill->guide_id);
      fill->cut_guide_ids = map.list(fill->cut_guide_ids);
    }
    o.stale = true;
    // Objects that still belong to a text box stay out of the selection; one whose box was not
    // imported counts as free-standing.
    if (!o.text_box_id) selection.push_back(o.id);
  }
  for (auto& box : d.text_boxes) {
    box.guide_id = map(box.guide_id);
    box.object_ids.clear();
    box.needs_layout = true;
  }
  for (auto& g : d.branch_groups) {
    // With 5 mapped to 101 and 9 unknown, members {5, 9} become {101}; a group left empty is
    // erased below.
    g.member_ids = map.list(g.member_ids);
    g.stale = true;
  }
  std::erase_if(d.branch_groups, [](const objects::BranchGroup& g) { return g.member_ids.empty(); });

  list.objects.insert(list.objects.begin(), std::make_move_iterator(d.objects.begin()),
                      std::make_move_iterator(d.objects.end()));
  const std::optional<std::uint32_t> first_box =
      d.text_boxes.empty() ? std::nullopt : std::optional<std::uint32_t>(d.text_boxes.front().id);
  list.text_boxes.insert(list.text_boxes.end(), std::make_move_iterator(d.text_boxes.begin()),
                         std::make_move_iterator(d.text_boxes.end()));
  list.branch_groups.insert(list.branch_groups.end(), std::make_move_iterator(d.branch_groups.begin()),
                            std::make_move_iterator(d.branch_groups.end()));
  list.generators.insert(list.generators.end(), std::make_move_iterator(d.generators.begin()),
                         std::make_move_iterator(d.generators.end()));

  if (selection.empty()) {
    list.reset_selection_to(0);
    list.selected.clear();
  } else {
    list.reset_selection_to(selection.front());
    list.selected = std::move(selection);
  }
  // With no free-standing object to select, the first imported box, if there is one, becomes the
  // one being edited.
  list.editing_text_box = list.selected.empty() ? first_box : std::nullopt;
  list.changed = true;

  font::rebuild_font_store(std::move(embedded.value()), list.text_boxes, fonts, reconcile, false, font_folders);
  return {};
}

}  // namespace io
