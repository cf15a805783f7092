/*
 * Carries an edit of the primary object to the rest of the selection by comparing JSON snapshots.
 * capture must run before the edit and propagate after it: propagate takes a second snapshot,
 * diff_fields turns the pair into changes, and apply_changes writes those into a snapshot of each
 * other object, then reads the fields back into it. Style, colour source and ties pass through
 * their saved-record forms in both directions.
 */
#include "files/multi_edit/multi_edit.h"

#include "files/io/convert.h"
#include "files/io/value.h"
#include "model/objects/object.h"
#include "model/objects/object_list.h"

namespace multi_edit {
namespace {

using nlohmann::json;

// The saved forms of the object's colour source and tie override, through
// the one live-to-saved conversion of a whole object (given only those two).
io::SavedObject saved_sources(const objects::DesignObject& object) {
  objects::DesignObject shell;
  shell.thread_color_source = object.thread_color_source;
  shell.tie_override = object.tie_override;
  return io::object_to_saved(shell);
}

// diff_fields compares an array as a whole, so changing one channel carries the full colour and
// the other objects end up with exactly the primary's colour.
json color_value(const objects::Rgb& c) { return json::array({c.r, c.g, c.b}); }

bool starts_with(const FieldChange& change, const char* key) {
  return !change.path.empty() && change.path.front() == key;
}

bool same_keys(const json& a, const json& b) {
  if (!a.is_object() || !b.is_object() || a.size() != b.size()) return false;
  // nlohmann::json keeps object members sorted by key, so two objects with the same keys are
  // walked in step; diff_fields and same_value rely on this too.
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
    if (ia.key() != ib.key()) return false;
  return true;
}

// The value at the path, or null when a step does not lead through an object
// holding the named member.
json* find_path(json& root, const std::vector<std::string>& path) {
  // The result points into root, so assigning through it edits the snapshot in place. operator[]
  // would add a missing member as null, hence find.
  json* at = &root;
  for (const auto& key : path) {
    if (!at->is_object()) return nullptr;
    auto it = at->find(key);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at;
}

}  // namespace

json snapshot_fields(const objects::DesignObject& object) {
  const io::SavedObject sources = saved_sources(object);
  json map = json::object();
  map["force_trim_after"] = object.force_trim_after;
  // No hoop is stored as null, not left out: every snapshot then has the same six keys, and
  // diff_fields can descend from the root instead of reporting the whole map as one change.
  map["hoop_id"] = object.hoop_id ? json(*object.hoop_id) : json(nullptr);
  map["stitch_style"] = io::to_value(io::stitch_style_to_saved(object.stitch_style));
  map["thread_color"] = color_value(object.thread_color);
  map["thread_color_source"] = io::to_value(sources.thread_color_source);
  map["tie_override"] = io::to_value(sources.tie_override);
  return map;
}

bool same_value(const json& a, const json& b) {
  // The library's == converts between number kinds and finds 2 equal to 2.0. Testing types first,
  // and walking arrays and objects here, keeps nested numbers strict as well.
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_value(a[i], b[i])) return false;
      return true;
    }
    case json::value_t::object: {
      if (!same_keys(a, b)) return false;
      for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
        if (!same_value(*ia, *ib)) return false;
      return true;
    }
    default:
      return a == b;
  }
}

void diff_fields(const json& before, const json& after, std::vector<std::string>& path,
                 std::vector<FieldChange>& out) {
  // From {a: {x: 1, y: 2}} to {a: {x: 1, y: 3}} the result is one change at path a, y. Had the new
  // value been {a: {z: 3}}, the keys would differ and the change would sit at path a, holding both
  // inner objects whole.
  if (same_keys(before, after)) {
    for (auto ib = before.begin(), ia = after.begin(); ib != before.end(); ++ib, ++ia) {
      path.push_back(ib.key());
      diff_fields(*ib, *ia, path, out);
      path.pop_back();
    }
    return;
  }
  if (!same_value(before, after)) out.push_back(FieldChange{path, before, after});
}

bool apply_changes(objects::DesignObject& object, const std::vector<FieldChange>& changes) {
  if (changes.empty()) return false;
  json map = snapshot_fields(object);
  bool applied = false, style_touched = false, color_touched = false;
  for (const FieldChange& change : changes) {
    json* at = find_path(map, change.path);
    // An empty path makes find_path return the root; the second test keeps such a change from
    // replacing the whole map.
    if (at == nullptr || change.path.empty()) continue;
    // A switch of variant (Running to Fill, Parallel to Spiral) reaches only
    // an object whose value there has the shape the primary had before.
    const bool variant_switch = change.before.is_object() && change.after.is_object() &&
                                !same_keys(change.before, change.after);
    if (variant_switch && !same_keys(*at, change.before)) continue;
    *at = change.after;
    applied = true;
    style_touched |= starts_with(change, "stitch_style");
    color_touched |= starts_with(change, "thread_color") || starts_with(change, "thread_color_source");
  }
  if (!applied) return false;

  // Each field is read back on its own; one that does not read keeps its value.
  if (style_touched) {
    if (auto style = io::from_value<io::SavedStitchStyle>(map["stitch_style"]))
      object.stitch_style = io::saved_to_stitch_style(std::move(style.value()));
  }
  if (auto color = io::from_value<io::Rgb>(map["thread_color"]))
    object.thread_color = {color->r, color->g, color->b};
  // The colour source is converted back inside an otherwise default SavedObject, the reverse of
  // saved_sources; only that member is copied out, so the defaults never reach the object.
  io::SavedObject sources;
  bool sources_read = false;
  if (auto source = io::from_value<std::optional<io::ColorSource>>(map["thread_color_source"])) {
    sources.thread_color_source = source.value();
    sources_read = true;
  }
  // Two tests, two meanings: a failed read keeps the present override, while a null reads as an
  // empty optional and clears it.
  if (auto ties = io::from_value<std::optional<io::TieSettings>>(map["tie_override"]))
    object.tie_override =
        ties.value() ? std::optional(io::saved_to_ties(*ties.value())) : std::nullopt;
  if (sources_read) object.thread_color_source = io::saved_to_object(sources).thread_color_source;
  if (const json& trim = map["force_trim_after"]; trim.is_boolean())
    object.force_trim_after = trim.get<bool>();
  // Null clears the hoop and an integer from 0 to 4294967295 sets it; other values, such as -1 or
  // 2.5, leave it as it was.
  if (const json& hoop = map["hoop_id"]; hoop.is_null()) {
    object.hoop_id.reset();
  } else if (hoop.is_number_integer() && (hoop.is_number_unsigned() || hoop.get<std::int64_t>() >= 0) &&
             hoop.get<std::uint64_t>() <= 0xFFFFFFFFu) {
    object.hoop_id = static_cast<std::uint32_t>(hoop.get<std::uint64_t>());
  }
  if (style_touched || color_touched) object.stale = true;
  return true;
}

}  // namespace multi_edit

namespace multi_edit {

bool interchangeable_kind(std::uint8_t kind) {
  using K = objects::StitchKind;
  switch (static_cast<K>(kind)) {
    case K::Running:
    case K::Bean:
    case K::Zigzag:
    case K::WideRun:
    case K::Fill:
    case K::Applique:
    case K::Decorative:
    case K::Motif: return true;
    default: return false;
  }
}

std::optional<Capture> capture(const objects::ObjectList& list, bool section_takes_part) {
  if (!section_takes_part || list.selected.size() < 2) return std::nullopt;
  const objects::DesignObject* primary = list.primary();
  if (primary == nullptr) return std::nullopt;
  const auto kind = static_cast<std::uint8_t>(primary->stitch_style.kind());
  return Capture{primary->id, kind, interchangeable_kind(kind), snapshot_fields(*primary)};
}

void propagate(objects::ObjectList& list, const std::optional<Capture>& captured) {
  if (!captured) return;
  const auto at = list.index_of(captured->primary_id);
  if (!at) return;
  const nlohmann::json now = snapshot_fields(list.objects[*at]);
  if (same_value(now, captured->before)) return;

  std::vector<FieldChange> diffs;
  std::vector<std::string> path;
  diff_fields(captured->before, now, path, diffs);

  const auto kind_now = static_cast<std::uint8_t>(list.objects[*at].stitch_style.kind());
  // Running to Fill keeps the style changes, as both kinds are interchangeable; Fill to
  // SatinColumn drops them, but a colour changed in the same edit still travels.
  const bool drop_style =
      kind_now != captured->kind && !(captured->interchangeable && interchangeable_kind(kind_now));
  std::vector<FieldChange> changes;
  bool source_taken = false;
  for (FieldChange& c : diffs) {
    if (c.path.empty()) continue;
    if (drop_style && c.path.front() == "stitch_style") continue;
    // A colour source names one palette colour: carried whole, never a
    // member at a time (that would mix one colour's id with another's name).
    if (c.path.front() == "thread_color_source") {
      if (source_taken) continue;
      source_taken = true;
      // Further differences inside the source are skipped above, so it is sent once. Indexing the
      // const snapshot needs the key to exist, which snapshot_fields ensures.
      changes.push_back(FieldChange{{"thread_color_source"}, captured->before["thread_color_source"],
                                    now["thread_color_source"]});
      continue;
    }
    changes.push_back(std::move(c));
  }
  if (changes.empty()) return;

  std::vector<FieldChange> without_style;
  for (const FieldChange& c : changes)
    if (c.path.front() != "stitch_style") without_style.push_back(c);

  for (std::size_t i : objects::selected_indices(list)) {
    objects::DesignObject& other = list.objects[i];
    if (other.id == captured->primary_id) continue;
    // The comparison is with the primary's kind before the edit. If it went from Running to Fill
    // and changed colour, another Running object takes both changes, a Zigzag only the colour.
    const bool same_kind = static_cast<std::uint8_t>(other.stitch_style.kind()) == captured->kind;
    const auto& applicable = same_kind ? changes : without_style;
    if (applicable.empty()) continue;
    apply_changes(other, applicable);
  }
}

}  // namespace multi_edit
