/*
 * Copies the selection, either as whole objects or as runs of nodes within the primary object.
 * Both functions first sort the selection, build the copies apart from the list, add them at the
 * end and then select what was added. Object copies need a second pass for guide links, because a
 * fill may be copied before its guide and the new id is known only once all copies exist.
 */
#include "model/objects/duplicate.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "model/objects/object_list.h"

namespace objects {

namespace {

constexpr std::string_view kCopy = " copy";
constexpr std::string_view kCopySpace = " copy ";

// Digits only, fitting 32 bits unsigned.
std::optional<std::uint32_t> plain_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  if (!std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint32_t n = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
  // from_chars reports a number beyond 32 bits as an error, so 4294967296 is refused here instead
  // of wrapping.
  if (r.ec != std::errc{} || r.ptr != s.data() + s.size()) return std::nullopt;
  return n;
}

// A fill's guide references on a copy: sources copied along point to their
// copies; ids naming no Guide object are cleared.
void relink_copy_guides(DesignObject& copy, const std::unordered_map<std::uint32_t, std::uint32_t>& copy_of,
                   const std::unordered_set<std::uint32_t>& guides) {
  auto* fill = copy.stitch_style.get_if<StitchStyle::Fill>();
  if (!fill) return;
  auto relink = [&](std::uint32_t id) -> std::optional<std::uint32_t> {
    // Remapping comes before the guide test, so an id whose source was copied is judged by its
    // copy.
    if (const auto it = copy_of.find(id); it != copy_of.end()) id = it->second;
    if (!guides.contains(id)) return std::nullopt;
    return id;
  };
  if (fill->guide_id) fill->guide_id = relink(*fill->guide_id);
  // Rebuilt in order without the ids that fail. With 3 copied to 10, and 4 naming no guide, the
  // cuts {3, 4, 5} become {10, 5}, provided 10 and 5 are guides.
  std::vector<std::uint32_t> cuts;
  for (std::uint32_t id : fill->cut_guide_ids)
    if (auto r = relink(id)) cuts.push_back(*r);
  fill->cut_guide_ids = std::move(cuts);
}

}  // namespace

std::string next_copy_name(std::string_view name) {
  if (name.ends_with(kCopy)) return std::string(name.substr(0, name.size() - kCopy.size())) + " copy 2";
  // The last " copy " counts, so a name that contains the word earlier keeps that part: "A copy b
  // copy 2" gives "A copy b copy 3".
  if (const auto at = name.rfind(kCopySpace); at != std::string_view::npos) {
    if (const auto n = plain_number(name.substr(at + kCopySpace.size()))) {
      // Widened to 64 bits so that 4294967295 counts on to 4294967296 instead of wrapping to 0.
      // That result no longer passes plain_number, so the step after it appends " copy".
      return std::string(name.substr(0, at)) + std::string(kCopySpace) + std::to_string(std::uint64_t{*n} + 1);
    }
  }
  return std::string(name) + std::string(kCopy);
}

bool duplicate_selected_objects(ObjectList& list) {
  std::vector<std::size_t> positions;
  for (std::size_t p : selected_indices(list))
    if (p < list.objects.size()) positions.push_back(p);
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  if (positions.empty()) return false;

  std::unordered_set<std::string> taken;
  for (const DesignObject& o : list.objects) taken.insert(o.name);
  std::vector<DesignObject> copies;
  std::unordered_map<std::uint32_t, std::uint32_t> copy_of;
  for (std::size_t p : positions) {
    const DesignObject& src = list.objects[p];
    std::string name = next_copy_name(src.name);
    // Each step makes a longer or larger name, so the walk ends.
    while (taken.contains(name)) name = next_copy_name(name);
    // Recorded at once, so two sources both named "Star" get "Star copy" and "Star copy 2".
    taken.insert(name);
    DesignObject copy = src.clone();
    copy.id = list.take_id();
    copy.name = std::move(name);
    copy.stale = true;
    copy.text_box_id.reset();
    copy.generator_id.reset();
    copy_of.emplace(src.id, copy.id);
    copies.push_back(std::move(copy));
  }
  // Originals and copies both count as guides: a copied fill may keep an original guide that was
  // not selected, or point to a copy that is not in the list yet.
  std::unordered_set<std::uint32_t> guides;
  for (const DesignObject& o : list.objects)
    if (o.is_guide()) guides.insert(o.id);
  for (const DesignObject& c : copies)
    if (c.is_guide()) guides.insert(c.id);
  for (DesignObject& c : copies) relink_copy_guides(c, copy_of, guides);

  std::vector<std::uint32_t> ids;
  for (const DesignObject& c : copies) ids.push_back(c.id);
  // The sources move back by the number of copies, so `positions` no longer fits the list after
  // this line.
  list.objects.insert(list.objects.begin() + static_cast<std::ptrdiff_t>(positions.front()),
                      std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
  list.selected = std::move(ids);
  list.node_selection.clear();
  list.selected_manual_points.clear();
  list.meta_selection.reset();
  list.shape_handle_drag.reset();
  list.changed = true;
  return true;
}

bool duplicate_selected_nodes(ObjectList& list) {
  DesignObject* o = list.primary();
  if (!o || list.node_selection.empty()) return false;
  std::vector<NodeRef> pairs = list.node_selection;
  // Sorting by subpath and then node puts the neighbours of a run side by side, whatever order
  // they were selected in.
  std::sort(pairs.begin(), pairs.end());
  std::vector<Subpath> added;
  auto take_run = [&](std::uint64_t s, std::uint64_t k, std::uint64_t l) {
    const Subpath& src = o->subpaths[s];
    // A run of one node spans no segment and is skipped, as is a run that reaches past the last
    // segment.
    if (l <= k || l > src.segments.size()) return;
    Subpath out;
    // Nodes k to l are joined by segments k to l - 1, so the node lists below take one entry more
    // than the segments. Nodes 2, 3 and 4 give segments 2 and 3 and three modes. A source list too
    // short to cover the run leaves the copy's list empty.
    out.segments.assign(src.segments.begin() + static_cast<std::ptrdiff_t>(k),
                        src.segments.begin() + static_cast<std::ptrdiff_t>(l));
    if (l < src.node_modes.size())
      out.node_modes.assign(src.node_modes.begin() + static_cast<std::ptrdiff_t>(k),
                            src.node_modes.begin() + static_cast<std::ptrdiff_t>(l) + 1);
    if (l < src.anchor_props.size())
      out.anchor_props.assign(src.anchor_props.begin() + static_cast<std::ptrdiff_t>(k),
                              src.anchor_props.begin() + static_cast<std::ptrdiff_t>(l) + 1);
    added.push_back(std::move(out));
  };
  std::size_t i = 0;
  while (i < pairs.size()) {
    // Grows the run while the next pair is the following node of the same subpath: (0,1), (0,2),
    // (0,5), (1,6) gives the runs 1 to 2, 5 and 6, of which the first alone is copied.
    const auto [s, k] = pairs[i];
    std::size_t j = i + 1;
    std::uint64_t last = k;
    while (j < pairs.size() && pairs[j].first == s && pairs[j].second == last + 1) last = pairs[j++].second;
    if (s < o->subpaths.size()) take_run(s, k, last);
    i = j;
  }
  if (added.empty()) return false;
  const std::uint64_t first = o->subpaths.size();
  list.node_selection.clear();
  // An open subpath has one node more than segments, hence the `<=`. The sizes must be read before
  // the subpaths are moved into the object below.
  for (std::size_t a = 0; a < added.size(); ++a)
    for (std::uint64_t n = 0; n <= added[a].segments.size(); ++n) list.node_selection.emplace_back(first + a, n);
  for (Subpath& s : added) o->subpaths.push_back(std::move(s));
  o->stale = true;
  list.changed = true;
  return true;
}

}  // namespace objects
