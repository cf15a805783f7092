#include "model/objects/object_list.h"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>

#include "base/fatal.h"
#include "model/objects/list_lookup.h"

namespace objects {

ObjectList::ObjectList() = default;
ObjectList::ObjectList(const ObjectList&) = default;
ObjectList::ObjectList(ObjectList&&) noexcept = default;
ObjectList& ObjectList::operator=(const ObjectList&) = default;
ObjectList& ObjectList::operator=(ObjectList&&) noexcept = default;
ObjectList::~ObjectList() = default;
bool ObjectList::operator==(const ObjectList&) const = default;

DesignObject new_object(std::uint32_t id, std::string name) {
  DesignObject o;
  o.id = id;
  o.name = std::move(name);
  o.visible = true;
  o.stitch_style = StitchStyle::Running{};
  o.thread_color = Rgb{0, 0, 0};
  o.random_seed = kNewObjectSeed;
  return o;
}

void ObjectList::set_generator(std::uint32_t id, GeneratorSource source) {
  for (GeneratorEntry& e : generators) {
    if (e.id == id) {
      e.source = std::move(source);
      return;
    }
  }
  generators.push_back({id, std::move(source)});
}

namespace {

constexpr std::uint32_t kTopId = std::numeric_limits<std::uint32_t>::max();

// Every id a record of the list bears (objects, branch groups, text boxes,
// generator entries), sorted, each once.
std::vector<std::uint32_t> ids_in_use(const ObjectList& l) {
  std::vector<std::uint32_t> ids;
  ids.reserve(l.objects.size() + l.branch_groups.size() + l.text_boxes.size() + l.generators.size());
  for (const auto& o : l.objects) ids.push_back(o.id);
  for (const auto& g : l.branch_groups) ids.push_back(g.id);
  for (const auto& t : l.text_boxes) ids.push_back(t.id);
  for (const auto& e : l.generators) ids.push_back(e.id);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// The ids that no record bears, lowest first, from `from` on; each is
// handed out once.
class FreeIds {
 public:
  FreeIds(std::vector<std::uint32_t> used, std::uint32_t from) : used_(std::move(used)), low_(from) {}
  std::uint32_t next() {
    for (;;) {
      // All 2^32 ids taken cannot happen: the records would not fit in
      // memory, nor would the calls end.
      if (past_top_) base::fatal("every id is in use");
      while (k_ < used_.size() && used_[k_] < low_) ++k_;
      const bool borne = k_ < used_.size() && used_[k_] == low_;
      const std::uint32_t id = low_;
      if (low_ == kTopId) past_top_ = true;
      else ++low_;
      if (!borne) return id;
    }
  }
  // The lowest id the next call may hand out.
  std::uint32_t low() const { return low_; }

 private:
  std::vector<std::uint32_t> used_;
  std::size_t k_ = 0;
  std::uint32_t low_;
  bool past_top_ = false;
};

}  // namespace

std::uint32_t ObjectList::take_id() {
  if (next_id < kTopId) return next_id++;
  // The counter has reached the top of its range (a design bears the
  // largest id): from here on the lowest ids that no record bears, the
  // cursor making sure that ids taken before their records are added are
  // not handed out again.
  FreeIds free(ids_in_use(*this), low_free_id);
  const std::uint32_t id = free.next();
  low_free_id = free.low();
  return id;
}

std::optional<std::size_t> ObjectList::index_of(std::uint32_t id) const {
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (objects[i].id == id) return i;
  return std::nullopt;
}

const DesignObject* ObjectList::primary() const {
  if (selected.empty()) return nullptr;
  auto i = index_of(selected.front());
  return i ? &objects[*i] : nullptr;
}

DesignObject* ObjectList::primary() {
  if (selected.empty()) return nullptr;
  auto i = index_of(selected.front());
  return i ? &objects[*i] : nullptr;
}

void ObjectList::reset_selection_to(std::uint32_t id) {
  selected.assign(1, id);
  node_selection.clear();
  meta_selection.reset();
  pen_state = bezier::pen::Idle{};
  shape_handle_drag.reset();
  selected_manual_points.clear();
  changed = true;
}

void ObjectList::add_new_object() {
  const std::uint32_t id = take_id();
  objects.insert(objects.begin(), new_object(id, "Object " + std::to_string(objects.size() + 1)));
  reset_selection_to(id);
}

void ObjectList::add_shape_object(shape::ShapeDef def, Rgb color, std::optional<ColorSource> source) {
  const std::uint32_t id = take_id();
  DesignObject o = new_object(id, "Shape " + std::to_string(objects.size() + 1));
  o.thread_color = color;
  o.thread_color_source = std::move(source);
  o.shape = def;
  o.shape_dirty = true;
  objects.insert(objects.begin(), std::move(o));
  reset_selection_to(id);
}

void apply_current_style(ObjectList& list) {
  list.add_new_object();
  if (list.current_style) list.objects.front().stitch_style = *list.current_style;
}

void ObjectList::add_guide() {
  const auto guides = std::count_if(objects.begin(), objects.end(),
                                    [](const DesignObject& o) { return o.is_guide(); });
  const std::uint32_t id = take_id();
  DesignObject g = new_object(id, "Guide " + std::to_string(guides + 1));
  g.stitch_style = StitchStyle::Guide{};
  g.thread_color = kGuideColor;
  objects.insert(objects.begin(), std::move(g));
  reset_selection_to(id);
}

void ObjectList::add_manual_object() {
  const std::uint32_t id = take_id();
  DesignObject o = new_object(id, "Manual " + std::to_string(objects.size() + 1));
  o.stitch_style = StitchStyle::Manual{};
  objects.insert(objects.begin(), std::move(o));
  reset_selection_to(id);
  manual_appending = true;
}

void ObjectList::add_satin_column_object() {
  const std::uint32_t id = take_id();
  DesignObject o = new_object(id, "Satin " + std::to_string(objects.size() + 1));
  o.stitch_style = StitchStyle::SatinColumn{};
  o.subpaths.resize(2);
  objects.insert(objects.begin(), std::move(o));
  reset_selection_to(id);
}

void ObjectList::make_primary_satin_column() {
  DesignObject* o = primary();
  if (!o) return;
  if (!o->stitch_style.is<StitchStyle::SatinColumn>()) {
    // The user's paths are never thrown away: the column starts as a new
    // object in the same thread colour.
    const Rgb color = o->thread_color;
    add_satin_column_object();
    objects.front().thread_color = color;
    return;
  }
  if (o->subpaths.size() < 2) o->subpaths.resize(2);
}

void ObjectList::add_satin_column_like(std::size_t i) {
  if (i >= objects.size()) return;
  const DesignObject& model = objects[i];
  const bool has_rail = (!model.subpaths.empty() && !model.subpaths[0].segments.empty()) ||
                        (model.subpaths.size() > 1 && !model.subpaths[1].segments.empty());
  if (!has_rail) return;
  const Rgb color = model.thread_color;
  add_satin_column_object();
  objects.front().thread_color = color;
}

void ObjectList::add_object_like(std::size_t i) {
  if (i >= objects.size()) {
    add_new_object();
    return;
  }
  const Rgb color = objects[i].thread_color;
  std::optional<ColorSource> source = objects[i].thread_color_source;
  StitchStyle style = objects[i].stitch_style;
  if (style.is<StitchStyle::Guide>())
    add_guide();
  else
    add_new_object();
  DesignObject& o = objects.front();
  o.thread_color = color;
  o.thread_color_source = std::move(source);
  o.stitch_style = std::move(style);
}

void ObjectList::select_only(std::size_t i) {
  if (i < objects.size())
    selected.assign(1, objects[i].id);
  else
    selected.clear();
  shape_handle_drag.reset();
  selected_manual_points.clear();
}

bool ObjectList::is_selected(std::size_t i) const {
  if (i >= objects.size()) return false;
  return std::find(selected.begin(), selected.end(), objects[i].id) != selected.end();
}

std::vector<std::size_t> text_box_members(const std::vector<DesignObject>& objects, std::size_t i) {
  if (i >= objects.size()) base::fatal("text_box_members: object index out of range");
  const auto& tb = objects[i].text_box_id;
  if (!tb) return {i};
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < objects.size(); ++k)
    if (objects[k].text_box_id == tb) out.push_back(k);
  return out;
}

namespace {

// Object i's text-box block taken out of the list: the block and the rest,
// both in list order, and the index the block's first member had.
struct SplitBlock {
  std::vector<DesignObject> block;
  std::vector<DesignObject> rest;
  std::size_t first = 0;
};

SplitBlock split_block(std::vector<DesignObject>& objects, std::size_t i) {
  const auto block_idx = text_box_members(objects, i);
  std::vector<bool> in_block(objects.size(), false);
  for (std::size_t k : block_idx) in_block[k] = true;
  SplitBlock out;
  out.first = block_idx.front();
  out.block.reserve(block_idx.size());
  out.rest.reserve(objects.size() - block_idx.size());
  for (std::size_t k = 0; k < objects.size(); ++k)
    (in_block[k] ? out.block : out.rest).push_back(std::move(objects[k]));
  return out;
}

void join_at(std::vector<DesignObject>& objects, std::vector<DesignObject>& block,
             std::vector<DesignObject>& rest, std::size_t p) {
  p = std::min(p, rest.size());
  rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(p), std::make_move_iterator(block.begin()),
              std::make_move_iterator(block.end()));
  objects = std::move(rest);
}

}  // namespace

void ObjectList::move_layer_earlier(std::size_t i) {
  if (i >= objects.size()) return;
  auto [block, rest, f] = split_block(objects, i);
  const std::size_t k = rest.size();
  std::size_t p = 0;
  if (f != 0) {
    const std::size_t e = f - 1;
    p = e;
    if (e < k && rest[e].text_box_id) {
      const auto tb = rest[e].text_box_id;
      while (p > 0 && rest[p - 1].text_box_id == tb) --p;
    }
  }
  join_at(objects, block, rest, p);
  changed = true;
}

void ObjectList::move_layer_later(std::size_t i) {
  if (i >= objects.size()) return;
  auto [block, rest, f] = split_block(objects, i);
  const std::size_t k = rest.size();
  const std::size_t e = f;
  std::size_t p = e + 1;
  if (e < k && rest[e].text_box_id && e + 1 < k) {
    const auto tb = rest[e].text_box_id;
    while (p < k && rest[p].text_box_id == tb) ++p;
  }
  join_at(objects, block, rest, p);
  changed = true;
}

void ObjectList::move_objects_to(std::span<const std::size_t> indices, std::size_t target) {
  const std::size_t n = objects.size();
  std::vector<bool> marked(n, false);
  bool any = false;
  for (std::size_t i : indices) {
    if (i >= n) continue;
    for (std::size_t k : text_box_members(objects, i)) marked[k] = true;
    any = true;
  }
  if (!any) return;
  // A branch group is sewn as one unit: a moved member brings the whole group
  // (and a member's text box brings its block), until nothing more joins.
  for (bool grew = true; grew;) {
    grew = false;
    for (const BranchGroup& g : branch_groups) {
      bool touched = false;
      for (std::uint32_t id : g.member_ids)
        if (auto at = index_of(id); at && marked[*at]) touched = true;
      if (!touched) continue;
      for (std::uint32_t id : g.member_ids) {
        const auto at = index_of(id);
        if (!at || marked[*at]) continue;
        for (std::size_t k : text_box_members(objects, *at)) marked[k] = true;
        grew = true;
      }
    }
  }
  const std::size_t limit = std::min(target, n);
  std::size_t d = 0;
  for (std::size_t k = 0; k < limit; ++k)
    if (!marked[k]) ++d;
  std::vector<DesignObject> moving, rest;
  for (std::size_t k = 0; k < n; ++k)
    (marked[k] ? moving : rest).push_back(std::move(objects[k]));
  join_at(objects, moving, rest, d);
  changed = true;
}

void purge_deleted_refs(std::vector<DesignObject>& objects, std::span<const std::uint32_t> deleted) {
  auto is_deleted = [&](std::uint32_t id) {
    return std::find(deleted.begin(), deleted.end(), id) != deleted.end();
  };
  for (DesignObject& o : objects) {
    auto* fill = o.stitch_style.get_if<StitchStyle::Fill>();
    if (!fill) continue;
    bool touched = false;
    if (fill->guide_id && is_deleted(*fill->guide_id)) {
      fill->guide_id.reset();
      touched = true;
    }
    const auto before = fill->cut_guide_ids.size();
    std::erase_if(fill->cut_guide_ids, is_deleted);
    if (fill->cut_guide_ids.size() != before) touched = true;
    if (touched) o.stale = true;
  }
}

void ObjectList::remove_at(std::size_t i) {
  if (i >= objects.size()) return;
  const std::size_t count_before = objects.size();
  const std::uint32_t x = objects[i].id;
  objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));

  std::erase(selected, x);
  if (selected.empty() && count_before > 1) {
    const std::size_t pick = std::min(i == 0 ? std::size_t{0} : i - 1, objects.size() - 1);
    selected.assign(1, objects[pick].id);
  }

  node_selection.clear();
  meta_selection.reset();
  shape_handle_drag.reset();
  selected_manual_points.clear();
  pen_state = bezier::pen::Idle{};
  changed = true;

  for (BranchGroup& g : branch_groups) std::erase(g.member_ids, x);
  std::erase_if(branch_groups, [](const BranchGroup& g) { return g.member_ids.size() < 2; });
  for (BranchGroup& g : branch_groups) g.stale = true;

  const std::uint32_t deleted[] = {x};
  purge_deleted_refs(objects, deleted);
}

void ObjectList::remove_text_box(std::uint32_t text_box_id) {
  std::vector<std::uint32_t> removed;
  for (const DesignObject& o : objects)
    if (o.text_box_id == text_box_id) removed.push_back(o.id);
  std::erase_if(objects, [&](const DesignObject& o) { return o.text_box_id == text_box_id; });
  // As remove_at does: no branch group keeps a removed member, a group left
  // with fewer than two members goes, and fills forget removed guides.
  if (!removed.empty()) {
    for (BranchGroup& g : branch_groups)
      std::erase_if(g.member_ids, [&](std::uint32_t id) {
        return std::find(removed.begin(), removed.end(), id) != removed.end();
      });
    std::erase_if(branch_groups, [](const BranchGroup& g) { return g.member_ids.size() < 2; });
    for (BranchGroup& g : branch_groups) g.stale = true;
    purge_deleted_refs(objects, removed);
  }
  std::erase_if(text_boxes, [&](const text_box::TextBox& t) { return t.id == text_box_id; });
  if (editing_text_box == text_box_id) editing_text_box.reset();
}

void ObjectList::renumber_duplicate_ids() {
  // First raise the counter above every id of every kind, so that no fresh id
  // can collide with an id that is already in use.
  std::uint64_t above = 0;
  auto see = [&above](std::uint32_t id) { above = std::max<std::uint64_t>(above, std::uint64_t{id} + 1); };
  for (const auto& o : objects) see(o.id);
  for (const auto& g : branch_groups) see(g.id);
  for (const auto& t : text_boxes) see(t.id);
  for (const auto& e : generators) see(e.id);
  next_id = static_cast<std::uint32_t>(std::max<std::uint64_t>(next_id, std::min<std::uint64_t>(above, kTopId)));

  // Fresh ids come from the counter while it is below the top, then from
  // the lowest ids that no record bears (as take_id does, with the ids in
  // use gathered once). The counter's ids lie above every id in use; the
  // low ones could reach them only after some four billion others.
  FreeIds low(ids_in_use(*this), low_free_id);
  auto fresh = [&] {
    if (next_id < kTopId) return next_id++;
    const std::uint32_t id = low.next();
    low_free_id = low.low();
    return id;
  };
  // Each kind apart, later copies renumbered: objects, then generator
  // entries (objects keep the generator id they name, the first entry of
  // it, and each entry is then edited on its own), text boxes and branch
  // groups.
  std::unordered_set<std::uint32_t> seen;
  auto renumber = [&](auto& records) {
    seen.clear();
    seen.reserve(records.size());
    for (auto& r : records)
      if (!seen.insert(r.id).second) r.id = fresh();
  };
  renumber(objects);
  renumber(generators);
  renumber(text_boxes);
  renumber(branch_groups);
}

void ObjectList::apply_design(LoadedDesign design) {
  objects = std::move(design.objects);
  branch_groups = std::move(design.branch_groups);
  text_boxes = std::move(design.text_boxes);
  generators = std::move(design.generators);
  settings = design.settings;
  // A loaded design starts its counter from its own ids.
  next_id = 0;
  low_free_id = 0;
  renumber_duplicate_ids();

  selected.clear();
  if (design.selected_idx && *design.selected_idx < objects.size())
    selected.push_back(objects[static_cast<std::size_t>(*design.selected_idx)].id);
  node_selection.clear();
  selected_manual_points.clear();
  meta_selection.reset();
  editing_text_box.reset();
  shape_handle_drag.reset();
  manual_appending = false;
  pen_state = bezier::pen::Idle{};
  changed = true;
}

std::vector<std::size_t> selected_indices(const ObjectList& list) {
  std::vector<std::size_t> out;
  out.reserve(list.selected.size());
  // A few selected ids are found by scanning; more share one lookup.
  if (list.selected.size() <= 4) {
    for (std::uint32_t id : list.selected)
      if (auto i = list.index_of(id)) out.push_back(*i);
    return out;
  }
  const ListLookup lookup(list);
  for (std::uint32_t id : list.selected)
    if (auto i = lookup.index_of(id)) out.push_back(*i);
  return out;
}

}  // namespace objects
