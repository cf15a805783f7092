/*
 * Turns the design into the rows and sections the side panel draws, then writes the user's
 * recorded requests back into the design. Rows carry object indices rather than ids, so a row list
 * fits the object order it was built from and has to be rebuilt once objects move or go. Selection
 * is kept as ids and looked up again when an index is needed. Most selection changes also settle
 * the competing states: the edited text box, the selected reference image and the active hoop.
 * PanelUiState carries the range anchor and the last seen selection kinds from one call to the
 * next.
 */
#include "app/panel/ui_side_panel/panel_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "app/shell/gui/elide.h"
#include "model/branching/branching.h"
#include "model/hoop/hoops.h"
#include "model/objects/list_lookup.h"
#include "model/objects/object_list.h"
#include "model/reference/reference.h"

namespace ui_side_panel {

using objects::DesignObject;
using objects::ObjectList;

namespace {

// Entries stand in the order of the PropertySection values, because section_look indexes the table
// by that value. A new section needs its entry at the matching position and a larger
// kSectionCount.
constexpr SectionLook kLooks[kSectionCount] = {
    {PropertySection::Object, "Object", "prop_object", "Obj", "Object \xE2\x80\x94 name, colour, stitch count", {110, 103, 96}},
    {PropertySection::StitchStyle, "Stitch style", "prop_stitch", "Sty",
     "Stitch style \xE2\x80\x94 how this object is stitched", {168, 92, 69}},
    {PropertySection::Underlay, "Underlay", "prop_underlay", "Und",
     "Underlay \xE2\x80\x94 stitching laid down before the top layer", {111, 134, 87}},
    {PropertySection::TiesTrims, "Ties & trims", "prop_ties", "Tie",
     "Ties & trims \xE2\x80\x94 how the thread is locked and cut", {154, 79, 104}},
    {PropertySection::Shape, "Shape", "prop_shape", "Shp", "Shape \xE2\x80\x94 parametric shape settings", {78, 119, 158}},
    {PropertySection::TextBox, "Text box", "type_text", "Txt", "Text box \xE2\x80\x94 text, font, and layout", {122, 98, 143}},
    {PropertySection::Modify, "Modify", "prop_modify", "Mod",
     "Modify \xE2\x80\x94 combine, boolean, mirror, branch", {63, 125, 120}},
    {PropertySection::MetaNode, "Meta node", "prop_node", "Nod", "Meta node \xE2\x80\x94 per-node width and angle",
     {161, 124, 60}},
};

// Empties the node, meta-node and pen state that hang on the selection.
void clear_editing(ObjectList& list) {
  // These states refer to parts of the object that was selected, so they must not outlive a change
  // of selection.
  list.node_selection.clear();
  list.meta_selection.reset();
  list.pen_state = bezier::pen::Idle{};
  list.shape_handle_drag.reset();
  list.selected_manual_points.clear();
  list.changed = true;
}

// Replaces the selection as given, without checking that the ids exist. The edited text box stays
// as it is, so callers that want to leave it reset editing_text_box themselves.
void select_ids(ObjectList& list, std::vector<std::uint32_t> ids) {
  list.selected = std::move(ids);
  clear_editing(list);
}


}  // namespace

// The modulo keeps the index inside the table even for a value outside the enum; 8, for instance,
// would give the Object entry.
const SectionLook& section_look(PropertySection s) { return kLooks[static_cast<std::size_t>(s) % kSectionCount]; }

// Works in two passes: first it notes which indices begin a branch group or text box and which are
// covered by one, then it walks the objects in list order and emits a row where one begins.
std::vector<StitchesRow> stitches_rows(const ObjectList& list) {
  const auto& objs = list.objects;
  std::unordered_map<std::uint32_t, std::size_t> index;
  // Runs backwards so that the lowest index is written last and wins if an id occurs twice: ids 7,
  // 9, 7 leave index[7] at 0.
  for (std::size_t k = objs.size(); k-- > 0;) index[objs[k].id] = k;

  // Since emplace does not overwrite, the earlier group keeps the header if two groups start with
  // the same object.
  std::unordered_map<std::size_t, std::size_t> group_at;  // first member's index -> group
  std::unordered_set<std::size_t> hidden_members;
  for (std::size_t g = 0; g < list.branch_groups.size(); ++g) {
    const auto& ids = list.branch_groups[g].member_ids;
    if (ids.empty()) continue;
    if (auto it = index.find(ids.front()); it != index.end()) group_at.emplace(it->second, g);
    // Members after the first get no row of their own in the main walk; they show through the
    // group's header and, when it is expanded, its member rows.
    if (ids.size() >= 2)
      for (std::size_t m = 1; m < ids.size(); ++m)
        if (auto it = index.find(ids[m]); it != index.end()) hidden_members.insert(it->second);
  }
  std::unordered_map<std::size_t, std::uint32_t> text_box_at;  // smallest member index -> text box
  std::unordered_set<std::size_t> text_box_members;
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> found_members;  // member-id order
  std::vector<std::uint32_t> empty_boxes;
  // Collected once for all text boxes, so that each box need not scan the whole object list again.
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> made_by;  // text box -> its objects, in list order
  if (!list.text_boxes.empty())
    for (std::size_t k = 0; k < objs.size(); ++k)
      if (objs[k].text_box_id) made_by[*objs[k].text_box_id].push_back(k);
  for (const auto& tb : list.text_boxes) {
    // Keeps the order of object_ids and skips ids that are no longer in the design; objects found
    // only through their text_box_id are added behind them.
    std::vector<std::size_t> found;
    for (std::uint32_t id : tb.object_ids)
      if (auto it = index.find(id); it != index.end()) found.push_back(it->second);
    // Objects made by the text box but missing from its id list still belong to it.
    if (const auto made = made_by.find(tb.id); made != made_by.end()) {
      // The set is taken before anything is appended, so an object known both ways is not entered
      // twice.
      const std::unordered_set<std::size_t> listed(found.begin(), found.end());
      for (std::size_t k : made->second)
        if (!listed.contains(k)) found.push_back(k);
    }
    // A box without objects has no index at which the main walk could place it, so it is set aside
    // and gets its row ahead of the walk.
    if (found.empty()) {
      empty_boxes.push_back(tb.id);
      continue;
    }
    for (std::size_t k : found) text_box_members.insert(k);
    // The smallest index decides where the row appears, whatever the order of the ids: members at
    // 6, 3 and 4 put it at 3. This has to come before the move below, which empties `found`.
    text_box_at.emplace(*std::min_element(found.begin(), found.end()), tb.id);
    found_members.emplace(tb.id, std::move(found));
  }

  std::vector<StitchesRow> rows;
  for (std::uint32_t id : empty_boxes) {
    // The target stays empty because no object marks the row's place, so a drop looks past it to
    // the next row that has one.
    StitchesRow r;
    r.kind = RowKind::EmptyTextBox;
    r.text_box = id;
    r.draggable = false;
    rows.push_back(r);
  }
  for (std::size_t j = 0; j < objs.size(); ++j) {
    // Skipped objects keep their indices, so a row's position in the result generally differs from
    // its object's index.
    if (objs[j].is_guide() || hidden_members.count(j)) continue;
    // Checked before the branch groups, so an object that belongs to both is shown through its
    // text box.
    if (text_box_members.count(j)) {
      auto it = text_box_at.find(j);
      // Another member, with a smaller index, already stands for this box.
      if (it == text_box_at.end()) continue;
      StitchesRow r;
      r.kind = RowKind::TextBox;
      r.text_box = it->second;
      r.target = j;
      r.objects = found_members[it->second];
      rows.push_back(r);
      continue;
    }
    // For a group with ids {5, 8} at indices 2 and 4, the header appears at 2 and stands for both;
    // when expanded, member rows for 2 and 4 follow it, and the walk later passes over 4.
    if (auto it = group_at.find(j); it != group_at.end()) {
      const auto& g = list.branch_groups[it->second];
      StitchesRow header;
      header.kind = RowKind::BranchGroup;
      header.group = it->second;
      header.object = j;
      header.target = j;
      // Member order is the group's own, not the list's, and ids that are not found are left out.
      for (std::uint32_t id : g.member_ids)
        if (auto f = index.find(id); f != index.end()) header.objects.push_back(f->second);
      rows.push_back(header);
      if (g.expanded)
        for (std::size_t k : header.objects) {
          // Member rows leave the target empty and are neither dragged nor dropped on; the group
          // moves as a whole through its header.
          StitchesRow m;
          m.kind = RowKind::BranchMember;
          m.object = k;
          m.objects = {k};
          m.draggable = false;
          m.droppable = false;
          rows.push_back(m);
        }
      continue;
    }
    StitchesRow r;
    r.kind = RowKind::Object;
    r.object = j;
    r.target = j;
    r.objects = {j};
    rows.push_back(r);
  }
  return rows;
}

std::string text_box_label(std::string_view text) {
  // Rows show a label's first few hundred characters: a line break further
  // in is not looked for.
  const std::string_view head = text.substr(0, std::min(text.size(), gui::kLineBreakLook));
  // Without a line break find returns npos, and substr then takes the whole of `head`.
  std::string_view line = head.substr(0, head.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Compares plain ASCII characters, so the bytes of a multi-byte UTF-8 character are never
  // trimmed away.
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!line.empty() && space(line.front())) line.remove_prefix(1);
  while (!line.empty() && space(line.back())) line.remove_suffix(1);
  // A first line of blanks alone also falls back to "Text", even when later lines hold words. For
  // "  Hello \r\nWorld" the text passed on is "Hello".
  return line.empty() ? std::string("Text") : gui::display_label(line);
}

std::string colour_group_label(const color_groups::ColorGroup& group, const ObjectList& list) {
  // Builds a lookup for this one call; a caller that labels many groups should make one lookup and
  // use the other overload.
  return colour_group_label(group, list, objects::ListLookup(list));
}

std::string colour_group_label(const color_groups::ColorGroup& group, const ObjectList& list,
                               const objects::ListLookup& lookup) {
  std::optional<std::string> name;
  // An empty group starts out without a common name and so gets the hex form.
  bool common = !group.ids.empty();
  for (std::uint32_t id : group.ids) {
    const auto at = lookup.index_of(id);
    const auto& src = at ? list.objects[*at].thread_color_source : std::optional<objects::ColorSource>{};
    // One member that is missing, has no colour source or has a different name is enough to rule
    // out a common name.
    if (!src || (name && *name != src->name)) {
      common = false;
      break;
    }
    name = src->name;
  }
  std::string label;
  if (common && name) {
    label = *name;
  } else {
    // Eight characters hold "#", six hex digits and the closing null. A group of three ids in
    // colour 255, 128, 0 becomes "#FF8000  (3)".
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", group.color.r, group.color.g, group.color.b);
    label = hex;
  }
  // Counts the group's ids, including those the lookup does not find.
  return label + "  (" + std::to_string(group.ids.size()) + ")";
}

// With a = 40 and b = 20, editing the first field to 60 sets the second to 30. If both fields
// moved, the first one leads. When the clamp takes effect the edited field is not pulled back, so
// the ratio can change at a range limit. Each field needs min no greater than max, as std::clamp
// requires.
void keep_ratio(float a, float b, SizeField& first, SizeField& second) {
  // Differences up to this size count as no edit. Near-zero old values are excluded separately,
  // because they are the divisors.
  constexpr float kStep = 1.1920929e-7f;  // one float step at 1
  if (std::fabs(a) > 1e-6f && std::fabs(first.value - a) > kStep)
    second.value = std::clamp(b * first.value / a, second.min, second.max);
  else if (std::fabs(b) > 1e-6f && std::fabs(second.value - b) > kStep)
    first.value = std::clamp(a * second.value / b, first.min, first.max);
}

float finger_scroll_y(float scroll, float max, float pointer_dy) {
  // From offset 50, a finger moved down by 20 gives 30. A negative `max`, from content shorter
  // than the view, becomes 0, which also keeps the clamp's bounds in order.
  return std::clamp(scroll - pointer_dy, 0.0f, std::max(0.0f, max));
}

std::string fits_no_hoop_label(std::size_t n) {
  return n == 1 ? std::string("1 object fits no hoop") : std::to_string(n) + " objects fit no hoop";
}

std::vector<PropertySection> offered_sections(const ObjectList& list, LayerPanelTab tab) {
  using S = PropertySection;
  // While a text box is edited no other section is offered, whatever the tab or the meta
  // selection.
  if (list.editing_text_box) return {S::TextBox};
  std::vector<S> out{S::Object};
  const DesignObject* primary = list.primary();
  const bool stitches = tab == LayerPanelTab::Stitches;
  // The null test comes first, so the later uses of `primary` behind `styled` are covered by it as
  // well.
  const bool styled = stitches && primary && !primary->is_guide() && !primary->is_stop();
  if (styled) out.push_back(S::StitchStyle);
  if (styled && (primary->stitch_style.is<objects::StitchStyle::Fill>() ||
                 primary->stitch_style.is<objects::StitchStyle::SatinColumn>()))
    out.push_back(S::Underlay);
  if (styled) out.push_back(S::TiesTrims);
  // Depends only on the primary object having a shape, so the section appears on every tab and for
  // guides too.
  if (primary && primary->shape) out.push_back(S::Shape);
  if (stitches) out.push_back(S::Modify);
  if (list.meta_selection) out.push_back(S::MetaNode);
  return out;
}

// Only the step from not selected to selected switches the section, so the user can move to
// another section while the selection lasts. That relies on the two flags being updated on every
// call, including calls where nothing changed.
PropertySection current_section(PanelUiState& state, const ObjectList& list,
                                const std::vector<PropertySection>& sections) {
  const bool text_box = list.editing_text_box.has_value();
  const bool meta = list.meta_selection.has_value();
  if (text_box && !state.text_box_was_selected) state.active_section = PropertySection::TextBox;
  if (meta && !state.meta_was_selected) state.active_section = PropertySection::MetaNode;
  state.text_box_was_selected = text_box;
  state.meta_was_selected = meta;
  // When the active section is not offered, active_section itself is left alone, so the user's
  // choice returns once it is offered again.
  if (std::find(sections.begin(), sections.end(), state.active_section) != sections.end())
    return state.active_section;
  return sections.empty() ? PropertySection::Object : sections.front();
}

std::optional<std::vector<std::uint32_t>> range_selection(const ObjectList& list, const PanelUiState& state,
                                                          const std::vector<StitchesRow>& rows, std::size_t r) {
  std::optional<std::size_t> anchor;
  // The stored anchor counts only while its object is still selected or belongs to the text box
  // being edited; otherwise the first selected object takes over.
  if (state.range_anchor) {
    const auto at = list.index_of(*state.range_anchor);
    const bool selected = std::find(list.selected.begin(), list.selected.end(), *state.range_anchor) !=
                          list.selected.end();
    const bool in_box = at && list.editing_text_box && list.objects[*at].text_box_id == list.editing_text_box;
    if (selected || in_box) anchor = at;
  }
  if (!anchor && !list.selected.empty()) anchor = list.index_of(list.selected.front());
  if (!anchor || r >= rows.size()) return std::nullopt;
  std::optional<std::size_t> anchor_row;
  // Takes the first row that stands for the anchor. For a member of an expanded branch group that
  // is the header, so the range then covers the whole group.
  for (std::size_t k = 0; k < rows.size() && !anchor_row; ++k)
    if (std::find(rows[k].objects.begin(), rows[k].objects.end(), *anchor) != rows[k].objects.end()) anchor_row = k;
  if (!anchor_row) return std::nullopt;
  // Starting with the anchor keeps it at the front even when the range runs upwards. With one
  // object per row, anchor row 4 and r = 2 give the indices 4, 2, 3. The duplicate test is needed
  // because a header and its member rows stand for the same objects.
  std::vector<std::size_t> indices{*anchor};
  for (std::size_t k = std::min(*anchor_row, r); k <= std::max(*anchor_row, r); ++k)
    for (std::size_t i : rows[k].objects)
      if (std::find(indices.begin(), indices.end(), i) == indices.end()) indices.push_back(i);
  std::vector<std::uint32_t> ids;
  for (std::size_t i : indices)
    if (i < list.objects.size()) ids.push_back(list.objects[i].id);
  return ids;
}

// The steps run in a fixed order and several may apply in one call; later steps see the list as
// earlier ones left it. Indices are checked against the current sizes before use, since requests
// were recorded before any of these changes.
void apply_row_requests(const RowRequests& r, ObjectList& list, hoop::Hoops& hoops,
                        reference::ReferenceImageList* refs, PanelUiState& state,
                        const std::vector<StitchesRow>& rows, LayerPanelTab& tab) {
  auto clear_ref = [&] {
    if (refs) refs->selected.reset();
  };
  // 1. Expand or collapse a branch group.
  if (r.toggle_expanded && *r.toggle_expanded < list.branch_groups.size())
    list.branch_groups[*r.toggle_expanded].expanded = !list.branch_groups[*r.toggle_expanded].expanded;
  // The cross of a branch-group row dissolves the group; its first member
  // becomes the selection.
  if (r.unbranch_from_list && *r.unbranch_from_list < list.branch_groups.size()) {
    branching::unbranch_group(list, *r.unbranch_from_list);
    list.editing_text_box.reset();
    clear_ref();
  }
  // 2. A colour group selected.
  if (r.select_ids) {
    select_ids(list, *r.select_ids);
    list.editing_text_box.reset();
    clear_ref();
    hoops.active.reset();
  }
  // 3. A colour group's eye.
  if (r.toggle_ids) {
    // The whole group goes one way: if one member shows, all are hidden, otherwise all are shown.
    // The state is therefore read in full before the first write; ids no longer in the design are
    // passed over.
    bool any_visible = false;
    for (std::uint32_t id : *r.toggle_ids)
      if (auto at = list.index_of(id)) any_visible |= list.objects[*at].visible;
    for (std::uint32_t id : *r.toggle_ids)
      if (auto at = list.index_of(id)) list.objects[*at].visible = !any_visible;
    list.changed = true;
  }
  // 4. Colour-group moves.
  std::optional<std::vector<std::uint32_t>> moved;
  // A drop at a position takes precedence over the up and down buttons, which act on the group of
  // the first selected object.
  if (r.move_group) {
    moved = color_groups::move_color_group(list, r.move_group->first, color_groups::MoveDirection::ToPosition,
                                           r.move_group->second);
  } else if (r.group_step && !list.selected.empty() && list.index_of(list.selected.front())) {
    moved = color_groups::move_color_group(list, list.selected.front(),
                                           *r.group_step == 0 ? color_groups::MoveDirection::Earlier
                                                              : color_groups::MoveDirection::Later);
  }
  if (moved) select_ids(list, *moved);
  // 5. One removal.
  if (refs && r.remove_reference && *r.remove_reference < refs->images.size()) {
    const std::size_t i = *r.remove_reference;
    // The sprite is queued with its index before the erase, while the image can still be read.
    if (refs->images[i].sprite) refs->remove_queue.emplace_back(*refs->images[i].sprite, i);
    refs->images.erase(refs->images.begin() + static_cast<std::ptrdiff_t>(i));
    // Removing the selected image clears the selection; removing one in front of it shifts the
    // index, so with 3 selected, removing 1 leaves 2.
    if (refs->selected == i) refs->selected.reset();
    else if (refs->selected && *refs->selected > i) --*refs->selected;
  } else if (r.remove_object && *r.remove_object < list.objects.size()) {
    list.remove_at(*r.remove_object);
    clear_ref();
  }
  // 6. One selection.
  if (refs && r.select_reference && *r.select_reference < refs->images.size()) {
    // Choosing the image that is already selected leaves the object selection untouched.
    if (refs->selected != r.select_reference) {
      refs->selected = r.select_reference;
      list.selected.clear();
      list.changed = true;
    }
  } else if (r.select_object) {
    const std::size_t i = *r.select_object;
    const bool valid = i < list.objects.size();
    // A click on the only selected object does not reset the selection, so node editing in
    // progress is kept. The anchor and the edited text box are still updated below.
    const bool same = valid && list.selected.size() == 1 && list.selected.front() == list.objects[i].id;
    if (!same) {
      if (valid) list.reset_selection_to(list.objects[i].id);
      else select_ids(list, {});
      clear_ref();
      hoops.active.reset();
    }
    // An index outside the list acts as a click on nothing: the selection is emptied and the
    // anchor goes with it.
    state.range_anchor = valid ? std::optional(list.objects[i].id) : std::nullopt;
    list.editing_text_box.reset();
  } else if (r.select_range_to) {
    // The anchor is not moved here, so a further Shift-click measures from the same object again.
    if (auto ids = range_selection(list, state, rows, *r.select_range_to)) {
      select_ids(list, std::move(*ids));
      list.editing_text_box.reset();
      clear_ref();
      hoops.active.reset();
    }
  }
  // 7. A text box selected.
  if (r.select_text_box) {
    list.selected.clear();
    list.node_selection.clear();
    list.meta_selection.reset();
    list.pen_state = bezier::pen::Idle{};
    list.editing_text_box = *r.select_text_box;
    list.changed = true;
    clear_ref();
    hoops.active.reset();
    // No object is selected now, so the box's first object in list order becomes the anchor;
    // range_selection accepts it while this box is edited. A box without objects leaves no anchor.
    state.range_anchor.reset();
    for (const DesignObject& o : list.objects)
      if (o.text_box_id == *r.select_text_box) {
        state.range_anchor = o.id;
        break;
      }
  }
  // 8. A text box's eye.
  if (r.toggle_text_box) {
    bool any_visible = false;
    for (const DesignObject& o : list.objects)
      if (o.text_box_id == *r.toggle_text_box) any_visible |= o.visible;
    for (DesignObject& o : list.objects)
      if (o.text_box_id == *r.toggle_text_box) o.visible = !any_visible;
  }
  // 9. A text box removed.
  if (r.remove_text_box) list.remove_text_box(*r.remove_text_box);
  // 10. A reference image's eye.
  if (refs && r.toggle_reference && *r.toggle_reference < refs->images.size())
    refs->images[*r.toggle_reference].visible = !refs->images[*r.toggle_reference].visible;
  // 11. An object's eye.
  if (r.toggle_object && *r.toggle_object < list.objects.size()) {
    DesignObject& o = list.objects[*r.toggle_object];
    o.visible = !o.visible;
    if (!list.selected.empty() && list.selected.front() == o.id) list.changed = true;
  }
  // 12. A hoop removed.
  if (r.remove_hoop && *r.remove_hoop < hoops.hoops.size()) hoop::remove_frame(hoops, *r.remove_hoop);
  // 13. A hoop selected.
  if (r.select_hoop && *r.select_hoop < hoops.hoops.size()) {
    // Pre-set every frame on the Hoop tab: only a real change counts.
    hoops.active = r.select_hoop;
    // Because the request arrives every frame, `changed` is raised only when there was a selection
    // to clear; otherwise it would be set on every frame.
    if (!list.selected.empty()) {
      list.selected.clear();
      list.changed = true;
    }
    clear_ref();
  }
  // 14. A hoop's eye.
  if (r.toggle_hoop && *r.toggle_hoop < hoops.hoops.size())
    hoops.hoops[*r.toggle_hoop].visible = !hoops.hoops[*r.toggle_hoop].visible;
  // 15. The hoop-fit warning's click selects the objects that fit no hoop.
  if (r.select_unfitting) {
    select_ids(list, *r.select_unfitting);
    list.editing_text_box.reset();
    clear_ref();
    hoops.active.reset();
    // Moves the panel to the list in which the selected objects have their rows.
    tab = LayerPanelTab::Stitches;
  }
  // 16. An object click or removal leaves no hoop active.
  if (r.select_object || r.select_reference || r.remove_object) hoops.active.reset();
}

// Indices from the dragged row come first and the selected objects follow in list order, so a
// selected object of that row appears twice in what move_objects_to receives.
void apply_stitches_drop(ObjectList& list, const std::vector<StitchesRow>& rows, list_drag::Drop drop) {
  if (drop.from >= rows.size()) return;
  std::vector<std::size_t> moving;
  for (std::size_t i : rows[drop.from].objects)
    if (i < list.objects.size()) moving.push_back(i);
  if (moving.empty()) return;
  const bool any_selected = std::any_of(moving.begin(), moving.end(), [&](std::size_t i) { return list.is_selected(i); });
  if (any_selected)
    for (std::size_t i = 0; i < list.objects.size(); ++i)
      if (list.is_selected(i) && !list.objects[i].is_guide()) moving.push_back(i);
  // Rows without a target are passed over: a drop at an empty text box's row takes the target of
  // the next row that has one. With none left, the objects go to the end.
  std::size_t target = list.objects.size();
  for (std::size_t k = drop.slot; k < rows.size(); ++k)
    if (rows[k].target) {
      target = *rows[k].target;
      break;
    }
  list.move_objects_to(moving, target);
}

void apply_layer_moves(ObjectList& list, const LayerMoveRequests& moves, const std::vector<StitchesRow>& rows) {
  // Run again for each button, so that lowering uses the object's index as it is after a raise.
  auto chosen = [&]() -> std::optional<std::size_t> {
    if (!list.selected.empty())
      if (auto at = list.index_of(list.selected.front())) return at;
    if (list.editing_text_box)
      for (std::size_t i = 0; i < list.objects.size(); ++i)
        if (list.objects[i].text_box_id == list.editing_text_box) return i;
    return std::nullopt;
  };
  if (moves.raise_layer)
    if (auto i = chosen()) list.move_layer_earlier(*i);
  if (moves.lower_layer)
    if (auto i = chosen()) list.move_layer_later(*i);
  if (moves.drop_rows) apply_stitches_drop(list, rows, *moves.drop_rows);
}

void apply_guide_drop(ObjectList& list, list_drag::Drop drop) {
  std::vector<std::size_t> guides;
  for (std::size_t i = 0; i < list.objects.size(); ++i)
    if (list.objects[i].is_guide()) guides.push_back(i);
  if (drop.from >= guides.size()) return;
  // With guides at indices 2, 5 and 9, slot 2 gives target 9 and slot 3 gives 10, just behind the
  // last guide. back() is valid here because the check above rules out an empty list.
  const std::size_t target = drop.slot < guides.size() ? guides[drop.slot] : guides.back() + 1;
  const std::size_t moving[] = {guides[drop.from]};
  list.move_objects_to(moving, target);
}

void apply_reference_drop(reference::ReferenceImageList& refs, list_drag::Drop drop) {
  const std::size_t n = refs.images.size();
  if (drop.from >= n) return;
  // `p` is the image's index once it has moved, not the gap it was dropped into.
  const std::size_t f = drop.from, p = list_drag::landing_index(f, drop.slot, n);
  list_drag::move_item(refs.images, f, p);
  if (!refs.selected) return;
  std::size_t& s = *refs.selected;
  // Images between the old and new place shift by one towards the gap left behind. Moving 0 to 3
  // with 2 selected makes the selection 1; moving 3 to 0 with 2 selected makes it 3.
  if (s == f) s = p;
  else if (s > f && s <= p) --s;
  else if (s < f && s >= p) ++s;
}

void apply_hoop_drop(hoop::Hoops& hoops, list_drag::Drop drop) {
  const std::size_t n = hoops.hoops.size();
  if (drop.from >= n) return;
  const auto active = hoops.active_index();
  // The id is read before the move because the active hoop is stored as an index, which the move
  // can make stale.
  const std::optional<std::uint32_t> active_id = active ? std::optional(hoops.hoops[*active].id) : std::nullopt;
  list_drag::move_item(hoops.hoops, drop.from, list_drag::landing_index(drop.from, drop.slot, n));
  if (!active_id) return;
  for (std::size_t i = 0; i < hoops.hoops.size(); ++i)
    if (hoops.hoops[i].id == *active_id) hoops.active = i;
}

bool normalize_colour_group_selection(ObjectList& list, LayerPanelTab tab) {
  if (tab != LayerPanelTab::Colours || list.selected.empty()) return false;
  auto widened = color_groups::widen_to_groups(list.objects, list.selected);
  // The comparison includes the order of the ids; when both lists agree, nothing is written and
  // `changed` is left as it was.
  if (widened == list.selected) return false;
  list.selected = std::move(widened);
  list.changed = true;
  return true;
}

std::optional<std::string> guide_note(const ObjectList& list, std::size_t guide_index) {
  if (guide_index >= list.objects.size() || !list.objects[guide_index].is_guide()) return std::nullopt;
  const DesignObject& g = list.objects[guide_index];
  // A guide counts as drawn once one of its subpaths has a segment; a subpath without segments is
  // not enough.
  const bool drawn = std::any_of(g.subpaths.begin(), g.subpaths.end(), [](const auto& sp) { return !sp.segments.empty(); });
  if (!drawn) return std::string("Draw this guide with the Pen tool (B)");
  // Counts objects, not references: a fill that uses the guide both as its guide and as a cut
  // guide adds one.
  std::size_t n = 0;
  for (const DesignObject& o : list.objects)
    if (const auto* fill = o.stitch_style.get_if<objects::StitchStyle::Fill>())
      if (fill->guide_id == g.id ||
          std::find(fill->cut_guide_ids.begin(), fill->cut_guide_ids.end(), g.id) != fill->cut_guide_ids.end())
        ++n;
  if (n == 0) return std::string("Not used by a fill yet");
  if (n == 1) return std::string("Used by 1 fill");
  return "Used by " + std::to_string(n) + " fills";
}

std::optional<GeneratorButton> generator_button(const objects::ObjectList& list, std::uint32_t id) {
  const auto at = list.index_of(id);
  if (!at) return std::nullopt;
  const auto generator = list.objects[*at].generator_id;
  if (!generator) return std::nullopt;
  // An object may name a generator that has no entry here; the loop then finds nothing and no
  // button is offered.
  for (const objects::GeneratorEntry& e : list.generators) {
    if (e.id != *generator) continue;
    const bool qr_code = std::holds_alternative<qr::QrParams>(e.source);
    return GeneratorButton{std::string("Edit ") + (qr_code ? "QR code" : "pixel art") + "\u2026", e.id};
  }
  return std::nullopt;
}

}  // namespace ui_side_panel
