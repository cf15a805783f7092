#include "files/history/history.h"

#include <algorithm>
#include <bit>
#include <span>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "algo/stitches/siphash.h"
#include "files/io/codec.h"
#include "files/io/convert.h"
#include "model/objects/list_lookup.h"

namespace history {

namespace {

// The fingerprint byte stream: integers little-endian, strings followed by
// 0xFF, floats by bit pattern, optional points as 0 or (1, 2, x, y).
class Feed {
 public:
  void u8(std::uint8_t v) { h_.write(&v, 1); }
  void u32(std::uint32_t v) { h_.write_u32(v); }
  void u64(std::uint64_t v) { h_.write_u64(v); }
  void f32(float v) { h_.write_f32(v); }
  void str(std::string_view s) {
    h_.write(s.data(), s.size());
    u8(0xFF);
  }
  void point(const std::optional<geom::Vec2>& p) {
    if (!p) {
      u64(0);
      return;
    }
    u64(1);
    u64(2);
    f32(p->x);
    f32(p->y);
  }
  std::uint64_t finish() const { return h_.finish(); }

 private:
  stitches::SipHasher13 h_{0, 0};
};

// Every member of an object that the design file stores (or that a restore
// must bring back: the outline still to be rebuilt), but the manual points,
// which are kept apart. A member added to DesignObject that the file stores
// belongs here.
#define HISTORY_FIELDS_BUT_POINTS(X)                                                           \
  X(id) X(name) X(visible) X(stitch_style) X(subpaths) X(thread_color) X(thread_color_source) \
  X(fill_center) X(start_point) X(end_point) X(shape) X(random_seed) X(generator_id)           \
  X(tie_override) X(force_trim_after) X(hoop_id) X(text_box_id) X(shape_dirty)

// Manual points are hashed by bit pattern, not encoded: a design imported
// from a machine file has millions. Equal patterns encode equally, so the
// print tells apart what the encoding tells apart.
std::uint64_t manual_points_print(const std::vector<objects::ManualPoint>& points) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ points.size();
  for (const objects::ManualPoint& p : points) {
    std::uint64_t v = (std::uint64_t{std::bit_cast<std::uint32_t>(p.x)} << 32) | std::bit_cast<std::uint32_t>(p.y);
    v ^= p.jump ? 0xA5A5A5A5A5A5A5A5ull : 0;
    v *= 0xBF58476D1CE4E5B9ull;
    v ^= v >> 31;
    h = std::rotl(h ^ v, 23) * 0x94D049BB133111EBull;
  }
  return h ^ (h >> 29);
}

void take_caches(objects::DesignObject& to, objects::DesignObject& from) {
  to.runs = std::move(from.runs);
  to.stitches = std::move(from.stitches);
  to.color_blocks = std::move(from.color_blocks);
}

// `live_prints`: the live objects' (id, print) in list order when known.
void restore_objects(const Snapshot& snapshot, objects::ObjectList& list,
                     const std::vector<std::pair<std::uint32_t, std::uint64_t>>* live_prints_known) {
  std::unordered_map<std::uint32_t, std::uint64_t> live_prints;
  live_prints.reserve(list.objects.size());
  if (live_prints_known && live_prints_known->size() == list.objects.size()) {
    // A later object with the same id replaces an earlier, as below.
    for (const auto& [id, print] : *live_prints_known) live_prints.insert_or_assign(id, print);
  }
  // Live objects by id; a later object with the same id replaces an earlier.
  std::unordered_map<std::uint32_t, objects::DesignObject> live;
  live.reserve(list.objects.size());
  for (objects::DesignObject& o : list.objects) live.insert_or_assign(o.id, std::move(o));
  list.objects.clear();

  if (live_prints.empty())
    for (const auto& [id, o] : live) live_prints.emplace(id, object_fingerprint(o));
  std::unordered_map<std::uint32_t, std::uint64_t> stored(snapshot.object_fingerprints.begin(),
                                                          snapshot.object_fingerprints.end());

  std::unordered_set<std::uint32_t> unchanged;
  for (const SharedObject& record : snapshot.objects) {
    const objects::DesignObject& o = *record->head;
    const auto l = live.find(o.id);
    if (l == live.end() || l->second.stale) continue;
    if (o.stitch_style.is<objects::StitchStyle::Manual>()) continue;
    const auto a = stored.find(o.id);
    const auto b = live_prints.find(o.id);
    if (a != stored.end() && b != live_prints.end() && a->second == b->second) unchanged.insert(o.id);
  }
  auto is_unchanged = [&](std::uint32_t id) { return unchanged.contains(id); };

  list = snapshot.design;
  list.objects.reserve(snapshot.objects.size());
  for (const SharedObject& record : snapshot.objects) list.objects.push_back(record->object());
  for (objects::DesignObject& o : list.objects) {
    bool deps = true;
    if (const auto* fill = o.stitch_style.get_if<objects::StitchStyle::Fill>()) {
      if (fill->guide_id && !is_unchanged(*fill->guide_id)) deps = false;
      for (std::uint32_t g : fill->cut_guide_ids)
        if (!is_unchanged(g)) deps = false;
    }
    const auto l = live.find(o.id);
    if (l == live.end()) {
      o.stale = true;
      continue;
    }
    o.stitch_generation = l->second.stitch_generation;
    if (deps && is_unchanged(o.id)) {
      take_caches(o, l->second);
      o.stale = false;
    } else {
      o.stale = true;
    }
    live.erase(l);
  }
  for (objects::BranchGroup& g : list.branch_groups) g.stale = true;
  list.changed = true;
}

void restore_references(const Snapshot& snapshot, reference::ReferenceImageList& refs) {
  std::vector<reference::ReferenceImage> old = std::move(refs.images);
  std::vector<bool> claimed(old.size(), false);
  std::vector<reference::ReferenceImage> fresh;
  fresh.reserve(snapshot.references.size());
  for (const ReferenceEntry& e : snapshot.references) {
    reference::ReferenceImage r;
    r.name = e.name;
    r.path = e.path;
    r.opacity = e.opacity;
    r.position_mm = e.position_mm;
    r.scale = e.scale;
    r.rotation = e.rotation;
    r.visible = e.visible;
    r.above_stitches = e.above_stitches;
    for (std::size_t i = 0; i < old.size(); ++i) {
      if (claimed[i] || old[i].path != e.path) continue;
      claimed[i] = true;
      r.sprite = old[i].sprite;
      r.pixel_size = old[i].pixel_size;
      break;
    }
    fresh.push_back(std::move(r));
  }
  for (std::size_t i = 0; i < old.size(); ++i)
    if (!claimed[i] && old[i].sprite) refs.remove_queue.emplace_back(*old[i].sprite, i);
  refs.images = std::move(fresh);
  refs.selected = snapshot.selected_reference && *snapshot.selected_reference < refs.images.size()
                      ? snapshot.selected_reference
                      : std::nullopt;
}

Snapshot snapshot_with(DocumentFingerprint print, const objects::ObjectList& list,
                       const reference::ReferenceImageList& refs) {
  Snapshot s;
  s.references = reference_entries(refs);
  s.fingerprint = print.value;
  s.object_fingerprints = std::move(print.objects);
  if (print.records.size() == list.objects.size()) {
    s.objects = std::move(print.records);
  } else {
    s.objects.reserve(list.objects.size());
    for (const objects::DesignObject& o : list.objects)
      s.objects.push_back(store_object(o, nullptr));
  }
  s.design = objects::copy_without_objects(list);
  for (objects::BranchGroup& g : s.design.branch_groups) std::vector<stitches::Stitch>().swap(g.combined_stitches);
  s.selected_reference = refs.selected;
  return s;
}

// Takes the top of `from` as the new baseline, the old baseline going to
// `to` (through push_undo for the undo stack). The live document is
// committed first when it changed; when it did not, the baseline still takes
// the live selection and editing state (also when there is nothing to step
// to), so that coming back to this step finds it as it was left rather than
// as it was when it was committed.
bool step(History& history, objects::ObjectList& list, reference::ReferenceImageList& refs, bool is_undo) {
  std::vector<Snapshot>& from = is_undo ? history.undo_stack : history.redo_stack;
  DocumentFingerprint print = snapshot_fingerprint(list, reference_entries(refs), history.kept);
  const auto live_prints = print.objects;
  if (history.baseline && print.value != history.baseline->fingerprint) {
    push_undo(history, std::move(*history.baseline));
    history.redo_stack.clear();
  }
  history.baseline = snapshot_with(std::move(print), list, refs);
  if (from.empty()) return false;
  Snapshot s = std::move(from.back());
  from.pop_back();
  if (is_undo)
    history.redo_stack.push_back(std::move(*history.baseline));
  else
    push_undo(history, std::move(*history.baseline));
  restore_objects(s, list, &live_prints);
  restore_references(s, refs);
  // The restored objects are the snapshot's records: the next check finds
  // them unchanged.
  history.kept.by_id.clear();
  for (std::size_t i = 0; i < s.objects.size() && i < s.object_fingerprints.size(); ++i)
    history.kept.by_id.insert_or_assign(s.objects[i]->head->id,
                                        KeptObject{s.objects[i], s.object_fingerprints[i].second, 0});
  history.baseline = std::move(s);
  history.skip_next_commit = true;
  return true;
}

}  // namespace

ReferenceEntry reference_entry(const reference::ReferenceImage& image) {
  return ReferenceEntry{image.name,     image.path,    image.opacity, image.position_mm,
                        image.scale,    image.rotation, image.visible, image.above_stitches};
}

std::vector<ReferenceEntry> reference_entries(const reference::ReferenceImageList& refs) {
  std::vector<ReferenceEntry> out;
  out.reserve(refs.images.size());
  for (const auto& r : refs.images) out.push_back(reference_entry(r));
  return out;
}

namespace {

bool same_head(const objects::DesignObject& a, const objects::DesignObject& b) {
#define HISTORY_SAME(field) &&a.field == b.field
  return true HISTORY_FIELDS_BUT_POINTS(HISTORY_SAME);
#undef HISTORY_SAME
}

// Points [c * kPointChunk, ...) of the object, as a span.
std::span<const objects::ManualPoint> chunk_of(const std::vector<objects::ManualPoint>& points, std::size_t c) {
  const std::size_t first = c * kPointChunk;
  return std::span(points).subspan(first, std::min(kPointChunk, points.size() - first));
}

// Points compared by bit pattern, as the fingerprint reads them (so that a
// point turned from 0 to -0 counts as changed and one holding NaN does not),
// a block at a time without a branch per point.
bool same_chunk(const std::vector<objects::ManualPoint>& kept, std::span<const objects::ManualPoint> live) {
  const std::size_t n = live.size();
  if (kept.size() != n) return false;
  // Equal bytes are equal bit patterns: the kept chunk is a byte copy of the
  // live points, so an unchanged chunk is told by a plain memory compare at
  // the memory's speed. Bytes that differ may be only the padding after
  // `jump`: then the members are compared.
  static_assert(std::is_trivially_copyable_v<objects::ManualPoint>);
  if (n == 0 || std::memcmp(kept.data(), live.data(), n * sizeof(objects::ManualPoint)) == 0) return true;
  constexpr std::size_t kBlock = 256;
  for (std::size_t i = 0; i < n;) {
    const std::size_t end = std::min(n, i + kBlock);
    std::uint32_t diff = 0;
    for (; i < end; ++i) {
      diff |= std::bit_cast<std::uint32_t>(kept[i].x) ^ std::bit_cast<std::uint32_t>(live[i].x);
      diff |= std::bit_cast<std::uint32_t>(kept[i].y) ^ std::bit_cast<std::uint32_t>(live[i].y);
      diff |= std::uint32_t(kept[i].jump != live[i].jump);
    }
    if (diff != 0) return false;
  }
  return true;
}

std::size_t chunk_count(std::size_t points) { return (points + kPointChunk - 1) / kPointChunk; }

}  // namespace

objects::DesignObject StoredObject::object() const {
  objects::DesignObject out = *head;
  std::size_t n = 0;
  for (const PointChunk& c : points) n += c->size();
  out.manual_points.reserve(n);
  for (const PointChunk& c : points) out.manual_points.insert(out.manual_points.end(), c->begin(), c->end());
  return out;
}

bool same_stored(const StoredObject& record, const objects::DesignObject& object) {
  if (!same_head(*record.head, object)) return false;
  const std::size_t chunks = chunk_count(object.manual_points.size());
  if (record.points.size() != chunks) return false;
  for (std::size_t c = 0; c < chunks; ++c)
    if (!same_chunk(*record.points[c], chunk_of(object.manual_points, c))) return false;
  return true;
}

SharedObject store_object(const objects::DesignObject& object, const StoredObject* previous) {
  auto out = std::make_shared<StoredObject>();
  if (previous && same_head(*previous->head, object)) {
    out->head = previous->head;
  } else {
    auto head = std::make_shared<objects::DesignObject>();
#define HISTORY_COPY(field) head->field = object.field;
    HISTORY_FIELDS_BUT_POINTS(HISTORY_COPY)
#undef HISTORY_COPY
    head->stale = object.stale;
    head->stitch_generation = object.stitch_generation;
    out->head = std::move(head);
  }
  const std::size_t chunks = chunk_count(object.manual_points.size());
  out->points.reserve(chunks);
  for (std::size_t c = 0; c < chunks; ++c) {
    const auto live = chunk_of(object.manual_points, c);
    if (previous && c < previous->points.size() && same_chunk(*previous->points[c], live))
      out->points.push_back(previous->points[c]);
    else
      out->points.push_back(std::make_shared<const std::vector<objects::ManualPoint>>(live.begin(), live.end()));
  }
  return out;
}

std::uint64_t object_fingerprint(const objects::DesignObject& object) {
  // The object's encoding without its manual points, then the points.
  objects::DesignObject head;
#define HISTORY_HEAD(field) head.field = object.field;
  HISTORY_FIELDS_BUT_POINTS(HISTORY_HEAD)
#undef HISTORY_HEAD
  Feed f;
  f.str(io::write_json_text(io::object_to_saved(head)));
  f.u64(manual_points_print(object.manual_points));
  return f.finish();
}

namespace {

// The document fingerprint over the objects' prints given by `print_of`
// (called once per object, in list order).
template <class PrintOf>
DocumentFingerprint document_fingerprint(const objects::ObjectList& list, const std::vector<ReferenceEntry>& references,
                                         PrintOf&& print_of) {
  DocumentFingerprint out;
  Feed f;
  f.u64(list.objects.size());
  out.objects.reserve(list.objects.size());
  for (const objects::DesignObject& o : list.objects) {
    const std::uint64_t print = print_of(o);
    out.objects.emplace_back(o.id, print);
    f.u32(o.id);
    f.u64(print);
  }
  f.str(io::write_json_text(io::text_boxes_to_saved(list.text_boxes)));
  f.str(io::write_json_text(io::settings_to_saved(list.settings)));
  for (const objects::BranchGroup& g : list.branch_groups) {
    f.u32(g.id);
    f.str(g.name);
    f.u64(g.member_ids.size());
    for (std::uint32_t m : g.member_ids) f.u32(m);
    f.point(g.entry_point);
    f.point(g.exit_point);
    f.u8(g.expanded ? 1 : 0);
  }
  for (const ReferenceEntry& r : references) {
    f.str(r.name);
    f.str(r.path);
    f.f32(r.opacity);
    f.f32(r.position_mm.x);
    f.f32(r.position_mm.y);
    f.f32(r.scale.x);
    f.f32(r.scale.y);
    f.f32(r.rotation);
    f.u8(r.visible ? 1 : 0);
    f.u8(r.above_stitches ? 1 : 0);
  }
  out.value = f.finish();
  return out;
}

}  // namespace

DocumentFingerprint snapshot_fingerprint(const objects::ObjectList& list,
                                         const std::vector<ReferenceEntry>& references) {
  return document_fingerprint(list, references, [](const objects::DesignObject& o) { return object_fingerprint(o); });
}

DocumentFingerprint snapshot_fingerprint(const objects::ObjectList& list,
                                         const std::vector<ReferenceEntry>& references, KeptObjects& kept) {
  // The kept records are updated in place: met objects are marked with
  // this check's number, and the others dropped at the end.
  const std::uint64_t check = ++kept.checks;
  kept.by_id.reserve(list.objects.size());
  std::vector<SharedObject> records;
  records.reserve(list.objects.size());
  DocumentFingerprint out = document_fingerprint(list, references, [&](const objects::DesignObject& o) {
    auto [it, fresh] = kept.by_id.try_emplace(o.id);
    KeptObject& k = it->second;
    if (fresh || !same_stored(*k.object, o)) {
      k.print = object_fingerprint(o);
      k.object = store_object(o, fresh ? nullptr : k.object.get());
    }
    k.seen = check;
    records.push_back(k.object);
    return k.print;
  });
  std::erase_if(kept.by_id, [check](const auto& entry) { return entry.second.seen != check; });
  out.records = std::move(records);
  return out;
}

Snapshot take_snapshot(const objects::ObjectList& list, const reference::ReferenceImageList& refs) {
  return snapshot_with(snapshot_fingerprint(list, reference_entries(refs)), list, refs);
}

Snapshot take_snapshot(const objects::ObjectList& list, const reference::ReferenceImageList& refs,
                       KeptObjects& kept) {
  return snapshot_with(snapshot_fingerprint(list, reference_entries(refs), kept), list, refs);
}

void push_undo(History& history, Snapshot snapshot) {
  history.undo_stack.push_back(std::move(snapshot));
  if (history.undo_stack.size() > kMaxUndo) {
    const auto extra = static_cast<std::ptrdiff_t>(history.undo_stack.size() - kMaxUndo);
    history.undo_stack.erase(history.undo_stack.begin(), history.undo_stack.begin() + extra);
  }
}

bool commit_if_changed(History& history, const objects::ObjectList& list,
                       const reference::ReferenceImageList& refs) {
  DocumentFingerprint print = snapshot_fingerprint(list, reference_entries(refs), history.kept);
  if (history.baseline && print.value == history.baseline->fingerprint) return false;
  const bool had_baseline = history.baseline.has_value();
  if (had_baseline) push_undo(history, std::move(*history.baseline));
  history.baseline = snapshot_with(std::move(print), list, refs);
  if (had_baseline) history.redo_stack.clear();
  return had_baseline;
}

void restore_snapshot(const Snapshot& snapshot, objects::ObjectList& list, reference::ReferenceImageList& refs) {
  restore_objects(snapshot, list, nullptr);
  restore_references(snapshot, refs);
}

bool undo(History& history, objects::ObjectList& list, reference::ReferenceImageList& refs) {
  return step(history, list, refs, true);
}

bool redo(History& history, objects::ObjectList& list, reference::ReferenceImageList& refs) {
  return step(history, list, refs, false);
}

}  // namespace history
