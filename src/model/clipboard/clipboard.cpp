/*
 * Fills a clipboard from the current selection and inserts what it holds into a design. copy tries
 * for a fragment first and falls back to whole objects, the text box being edited and the selected
 * reference image; it then stores the centre of what it took, which paste_offset later subtracts
 * from the pointer position. paste works out that offset once and either hands the fragment to
 * paste_fragment or adds copies of the objects, text boxes and images. Pasting leaves the
 * clipboard as it was, so the same content can be pasted again.
 */
#include "model/clipboard/clipboard.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "model/objects/translate.h"

namespace clipboard {

namespace {

using objects::Vec2;

// node_modes may hold fewer entries than the subpath has nodes; a node without an entry counts as
// Smooth.
objects::NodeMode mode_at(const objects::Subpath& sp, std::size_t i) {
  return i < sp.node_modes.size() ? sp.node_modes[i] : objects::NodeMode::Smooth;
}
// Falls back to default properties in the same way, so a cut piece gets one entry for each of its
// nodes even when its source has fewer.
objects::NodeProps props_at(const objects::Subpath& sp, std::size_t i) {
  return i < sp.anchor_props.size() ? sp.anchor_props[i] : objects::NodeProps{};
}

// One run of nodes a..b of a subpath, or nothing.
std::optional<objects::Subpath> cut_run(const objects::Subpath& sp, std::size_t a, std::size_t b) {
  const std::size_t n = sp.segments.size();
  // A single node spans no segment, so it yields no piece.
  if (a == b || n == 0) return std::nullopt;
  objects::Subpath out;
  // The closed whole needs its own case: with 4 segments, the range code below would turn nodes
  // 0..3 into segments 0..2 and lose the one that leads back to node 0.
  if (sp.closed && a == 0 && b + 1 == n) {
    out.segments = sp.segments;
    for (std::size_t i = 0; i < n; ++i) {
      out.node_modes.push_back(mode_at(sp, i));
      out.anchor_props.push_back(props_at(sp, i));
    }
    out.meta_nodes = sp.meta_nodes;
    out.closed = true;
    return out;
  }
  // An open subpath of n segments has nodes 0..n, a closed one 0..n-1. With 4 segments, b = 4 is
  // accepted when open and refused when closed. The check also keeps the iterators below within
  // the segments.
  if ((sp.closed && b >= n) || (!sp.closed && b > n)) return std::nullopt;
  out.segments.assign(sp.segments.begin() + static_cast<std::ptrdiff_t>(a),
                      sp.segments.begin() + static_cast<std::ptrdiff_t>(b));
  // The end is inclusive here, unlike for the segments: nodes 2..5 give the three segments 2, 3
  // and 4 but four node entries.
  for (std::size_t i = a; i <= b; ++i) {
    out.node_modes.push_back(mode_at(sp, i));
    out.anchor_props.push_back(props_at(sp, i));
  }
  for (const objects::MetaNode& m : sp.meta_nodes) {
    // Meta nodes belong to segments, so one on segment b lies outside the run.
    if (m.seg_idx < a || m.seg_idx >= b) continue;
    objects::MetaNode moved = m;
    // Segment indices are rebased to the piece: index 3 in a run starting at node 2 becomes 1.
    moved.seg_idx -= a;
    out.meta_nodes.push_back(moved);
  }
  return out;
}

// A bounding box that starts inside out, so the first point added sets all four sides. grown tells
// a box with content from one still holding the starting limits.
struct Box {
  float min_x = std::numeric_limits<float>::max(), min_y = std::numeric_limits<float>::max();
  float max_x = -std::numeric_limits<float>::max(), max_y = -std::numeric_limits<float>::max();
  bool grown = false;
  void add(Vec2 p) {
    min_x = std::min(min_x, p.x);
    min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x);
    max_y = std::max(max_y, p.y);
    grown = true;
  }
  // Takes all four points of each segment rather than the exact extent of the curve, so the box
  // may be larger than the drawn outline.
  void add(const std::vector<objects::Subpath>& subpaths) {
    for (const auto& sp : subpaths)
      for (const auto& s : sp.segments) {
        add(s.p0);
        add(s.p1);
        add(s.p2);
        add(s.p3);
      }
  }
  void add(const std::vector<objects::ManualPoint>& points) {
    for (const auto& p : points) add(Vec2{p.x, p.y});
  }
};

// 3.7795 canvas units (pixels of a picture at natural size) per millimetre.
constexpr float kPixelsPerMm = 3.7795f;

// Puts every kind of item into one box, because a paste moves them all by one common offset. The
// result is in millimetres, the unit of the reference positions.
Vec2 content_center(const Clipboard& c) {
  Box box;
  for (const auto& o : c.objects) {
    box.add(o.subpaths);
    box.add(o.manual_points);
  }
  if (c.fragment) {
    if (const auto* s = std::get_if<FragmentSubpaths>(&c.fragment->items)) box.add(*s);
    if (const auto* p = std::get_if<FragmentPoints>(&c.fragment->items)) box.add(*p);
  }
  for (const auto& t : c.text_boxes) {
    box.add(t.rect_origin);
    box.add(t.rect_origin + t.rect_size);
  }
  for (const auto& r : c.references) {
    const Vec2 pos{r.position_mm.x, r.position_mm.y};
    // Without a pixel size the extent is unknown, so only the position counts.
    if (!r.pixel_size) {
      box.add(pos);
      continue;
    }
    // Half the size in millimetres after scaling: 756 pixels are about 200 mm, so half is 100, and
    // a scale of 0.5 leaves 50.
    const float hw = static_cast<float>(r.pixel_size->first) / kPixelsPerMm * 0.5f * r.scale.x;
    const float hh = static_cast<float>(r.pixel_size->second) / kPixelsPerMm * 0.5f * r.scale.y;
    const float cs = std::cos(r.rotation), sn = std::sin(r.rotation);
    // All four corners are turned about the position. Half extents of 50 by 20 rotated by a
    // quarter turn cover 20 by 50, which two opposite corners of the unrotated box would not show.
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f}) {
        const float x = sx * hw, y = sy * hh;
        box.add(Vec2{pos.x + x * cs - y * sn, pos.y + x * sn + y * cs});
      }
  }
  // An empty box still holds its starting limits, so the origin is returned instead of their
  // middle.
  if (!box.grown) return Vec2{0.0f, 0.0f};
  return Vec2{(box.min_x + box.max_x) * 0.5f, (box.min_y + box.max_y) * 0.5f};
}

void move_subpath(objects::Subpath& sp, Vec2 d) {
  for (auto& s : sp.segments) {
    s.p0 = s.p0 + d;
    s.p1 = s.p1 + d;
    s.p2 = s.p2 + d;
    s.p3 = s.p3 + d;
  }
}

// False both for an id that is not in the list and for one that belongs to some other kind of
// object.
bool names_guide(const objects::ObjectList& list, std::uint32_t id) {
  const auto i = list.index_of(id);
  return i && list.objects[*i].is_guide();
}

// A guide id of pasted content: the copy of a guide pasted with it, a guide
// of this design, or nothing.
std::optional<std::uint32_t> remap_guide(const objects::ObjectList& list,
                                         const std::unordered_map<std::uint32_t, std::uint32_t>& copies,
                                         std::uint32_t id) {
  // The pasted copy is tried first, so pasted content follows its own guide even while the
  // original guide is still in the design.
  if (const auto it = copies.find(id); it != copies.end() && names_guide(list, it->second)) return it->second;
  if (names_guide(list, id)) return id;
  return std::nullopt;
}

}  // namespace

FragmentSubpaths extract_node_runs(const std::vector<objects::Subpath>& subpaths,
                                   std::span<const objects::NodeRef> nodes) {
  // Sorting brings the nodes of one subpath together in ascending order. Duplicates must go,
  // because a run continues only where the next index is exactly one higher, and a repeated index
  // would break it.
  std::vector<objects::NodeRef> sorted(nodes.begin(), nodes.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  FragmentSubpaths out;
  std::size_t i = 0;
  while (i < sorted.size()) {
    const std::uint64_t sub = sorted[i].first;
    std::size_t j = i;
    while (j < sorted.size() && sorted[j].first == sub) ++j;
    if (sub < subpaths.size()) {
      const objects::Subpath& sp = subpaths[sub];
      std::size_t k = i;
      // Splits the nodes of this subpath into runs: nodes 2, 3, 4 and 7 give one piece of two
      // segments, and the lone 7 gives nothing.
      while (k < j) {
        std::size_t e = k;
        while (e + 1 < j && sorted[e + 1].second == sorted[e].second + 1) ++e;
        if (auto piece = cut_run(sp, sorted[k].second, sorted[e].second)) out.push_back(std::move(*piece));
        k = e + 1;
      }
    }
    i = j;
  }
  return out;
}

// The stitch style decides which selection is read: manual points for a Manual object, nodes for
// the others. The other selection is ignored.
std::optional<PathFragment> copy_fragment(const objects::DesignObject& object,
                                          std::span<const objects::NodeRef> nodes,
                                          std::span<const std::uint64_t> manual_points) {
  std::optional<FragmentItems> items;
  if (object.stitch_style.is<objects::StitchStyle::Manual>()) {
    // Ascending order keeps the points in the object's own sequence, whatever order they were
    // selected in.
    std::vector<std::uint64_t> idx(manual_points.begin(), manual_points.end());
    std::sort(idx.begin(), idx.end());
    idx.erase(std::unique(idx.begin(), idx.end()), idx.end());
    FragmentPoints points;
    // Source index of the last point taken. Selecting 4, 5 and 9 sets jump on 9, while 4 and 5
    // keep the flags they had.
    std::optional<std::uint64_t> previous;
    for (std::uint64_t k : idx) {
      if (k >= object.manual_points.size()) continue;
      objects::ManualPoint p = object.manual_points[k];
      // A gap in the selection becomes a jump.
      if (previous && k != *previous + 1) p.jump = true;
      points.push_back(p);
      previous = k;
    }
    if (!points.empty()) items = std::move(points);
  } else {
    FragmentSubpaths pieces = extract_node_runs(object.subpaths, nodes);
    if (!pieces.empty()) items = std::move(pieces);
  }
  // Returning nothing here keeps the rule that a fragment is never empty.
  if (!items) return std::nullopt;
  return PathFragment{std::move(*items), object.name, object.stitch_style, object.thread_color,
                      object.thread_color_source};
}

void copy(Clipboard& clipboard, const objects::ObjectList& list, const reference::ReferenceImageList& refs,
          tools::ActiveTool tool) {
  // Cleared before anything is read from the selection, so copying with nothing selected leaves an
  // empty clipboard.
  clipboard = Clipboard{};
  if (tool == tools::ActiveTool::Edit && !list.selected.empty() && !list.objects.empty()) {
    const objects::DesignObject* primary = list.primary();
    // An object with a shape is not cut; it goes on to be copied whole below.
    if (primary && !primary->shape)
      clipboard.fragment = copy_fragment(*primary, list.node_selection, list.selected_manual_points);
  }
  if (!clipboard.fragment) {
    for (std::size_t i : objects::selected_indices(list))
      if (!list.objects[i].text_box_id) clipboard.objects.push_back(list.objects[i].clone());
    if (list.editing_text_box) {
      const auto it = std::find_if(list.text_boxes.begin(), list.text_boxes.end(),
                                   [&](const text_box::TextBox& t) { return t.id == *list.editing_text_box; });
      if (it != list.text_boxes.end()) clipboard.text_boxes.push_back(it->clone());
    }
    // The selected index is checked against the list before it is used.
    if (refs.selected && *refs.selected < refs.images.size()) clipboard.references.push_back(refs.images[*refs.selected]);
  }
  // Must come last, since it measures what was stored above.
  clipboard.center = content_center(clipboard);
}

// in_place wins over a pointer. With the centre at (30, 40) and the pointer at (50, 45), the
// offset is (20, 5).
Vec2 paste_offset(const Clipboard& clipboard, bool in_place, std::optional<Vec2> pointer) {
  if (in_place) return Vec2{0.0f, 0.0f};
  if (pointer) return *pointer - clipboard.center;
  return Vec2{kPasteStepMm, kPasteStepMm};
}

void paste_fragment(const PathFragment& fragment, Vec2 offset, objects::ObjectList& list) {
  const bool points = std::holds_alternative<FragmentPoints>(fragment.items);
  objects::DesignObject* target = nullptr;
  if (!list.selected.empty()) {
    objects::DesignObject* primary = list.primary();
    const auto is_satin = [](const objects::StitchStyle& s) { return s.is<objects::StitchStyle::SatinColumn>(); };
    const auto is_manual = [](const objects::StitchStyle& s) { return s.is<objects::StitchStyle::Manual>(); };
    // The primary object takes the pieces only when both sides hold the same kind of data, points
    // or subpaths. Satin on either side, a shape or a text box link leads to a new object instead.
    if (primary && !primary->shape && !primary->text_box_id && !is_satin(fragment.stitch_style) &&
        !is_satin(primary->stitch_style) && points == is_manual(primary->stitch_style))
      target = primary;
  }
  if (!target) {
    objects::DesignObject o = objects::new_object(list.take_id(), fragment.name + " copy");
    o.stitch_style = fragment.stitch_style;
    o.thread_color = fragment.thread_color;
    o.thread_color_source = fragment.thread_color_source;
    list.objects.insert(list.objects.begin(), std::move(o));
    // Taken after the insertion, which moves the elements of the vector and makes earlier pointers
    // into it invalid.
    target = &list.objects.front();
  }
  std::vector<objects::NodeRef> nodes;
  std::vector<std::uint64_t> manual;
  if (const auto* pts = std::get_if<FragmentPoints>(&fragment.items)) {
    const bool had_points = !target->manual_points.empty();
    for (std::size_t i = 0; i < pts->size(); ++i) {
      objects::ManualPoint p = (*pts)[i];
      p.x += offset.x;
      p.y += offset.y;
      // Replaces the copied flag: the first pasted point jumps from the points already there, but
      // starts without a jump in an object that had none.
      if (i == 0) p.jump = had_points;
      // Recorded before the point is appended, so in an object with 10 points the first pasted one
      // is selected as index 10.
      manual.push_back(target->manual_points.size());
      target->manual_points.push_back(p);
    }
  } else {
    for (const objects::Subpath& piece : std::get<FragmentSubpaths>(fragment.items)) {
      objects::Subpath sp = piece;
      move_subpath(sp, offset);
      const std::uint64_t index = target->subpaths.size();
      // Three segments make four nodes when open and three when closed. The count is read before
      // sp is moved away.
      const std::size_t count = sp.closed ? sp.segments.size() : sp.segments.size() + 1;
      target->subpaths.push_back(std::move(sp));
      for (std::size_t n = 0; n < count; ++n) nodes.emplace_back(index, n);
    }
    // Only a new object can be satin here, as satin targets were refused above. A single pasted
    // piece gets one empty subpath beside it, so the object has at least two.
    if (target->stitch_style.is<objects::StitchStyle::SatinColumn>())
      while (target->subpaths.size() < 2) target->subpaths.push_back(objects::Subpath{});
  }
  target->stale = true;
  list.reset_selection_to(target->id);
  list.node_selection = std::move(nodes);
  list.selected_manual_points = std::move(manual);
  list.manual_appending = false;
  list.editing_text_box.reset();
  list.changed = true;
}

bool paste(const Clipboard& clipboard, objects::ObjectList& list, reference::ReferenceImageList& refs,
           bool in_place, std::optional<Vec2> pointer) {
  if (!clipboard.has_content()) return false;
  const Vec2 offset = paste_offset(clipboard, in_place, pointer);
  if (clipboard.fragment) {
    paste_fragment(*clipboard.fragment, offset, list);
    return false;
  }
  std::vector<std::uint32_t> new_ids;
  std::unordered_map<std::uint32_t, std::uint32_t> copies;
  for (const objects::DesignObject& source : clipboard.objects) {
    objects::DesignObject o = source.clone();
    o.id = list.take_id();
    copies[source.id] = o.id;
    o.text_box_id.reset();
    o.generator_id.reset();
    o.name += " copy";
    objects::translate(o, offset.x, offset.y);
    o.stale = true;
    new_ids.push_back(o.id);
    // Each insertion at the front pushes the earlier copies back, so the pasted objects end up at
    // indices 0 to clipboard.objects.size() - 1, which the next loop relies on.
    list.objects.insert(list.objects.begin(), std::move(o));
  }
  // Guide ids of the pasted fills: see the header.
  for (std::size_t i = 0; i < clipboard.objects.size(); ++i) {
    auto* fill = list.objects[i].stitch_style.get_if<objects::StitchStyle::Fill>();
    if (!fill) continue;
    if (fill->guide_id) fill->guide_id = remap_guide(list, copies, *fill->guide_id);
    std::vector<std::uint32_t> cuts;
    // Cut guides that resolve to nothing are dropped; the rest keep their order.
    for (std::uint32_t g : fill->cut_guide_ids)
      if (auto to = remap_guide(list, copies, g)) cuts.push_back(*to);
    fill->cut_guide_ids = std::move(cuts);
  }
  std::optional<std::uint32_t> last_box;
  for (const text_box::TextBox& source : clipboard.text_boxes) {
    text_box::TextBox t = source.clone();
    t.id = list.take_id();
    t.rect_origin = t.rect_origin + offset;
    // The copy must not claim the objects laid out for the source box, so its list starts empty
    // and a layout is requested.
    t.object_ids.clear();
    t.guide_hash = 0;
    t.lettering_index.reset();
    t.needs_layout = true;
    if (t.guide_id) t.guide_id = remap_guide(list, copies, *t.guide_id);
    last_box = t.id;
    list.text_boxes.push_back(std::move(t));
  }
  std::optional<std::size_t> last_ref;
  for (const reference::ReferenceImage& source : clipboard.references) {
    reference::ReferenceImage r = source;
    r.position_mm = r.position_mm + geom::Vec2{offset.x, offset.y};
    r.sprite.reset();
    refs.images.push_back(std::move(r));
    last_ref = refs.images.size() - 1;
  }
  // Assigned even when no image was pasted, which then clears the current image selection.
  refs.selected = last_ref;
  list.selected = new_ids;
  list.editing_text_box = last_box;
  list.node_selection.clear();
  list.selected_manual_points.clear();
  list.meta_selection.reset();
  list.changed = true;
  return true;
}

}  // namespace clipboard
