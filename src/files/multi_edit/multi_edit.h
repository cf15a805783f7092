#pragma once
// Multi-object editing: a snapshot of an object's shared editable fields as a
// JSON value, and the comparison of two snapshots that yields what changed,
// so a change made to one selected object can be carried to the others.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace objects {
struct DesignObject;
}

namespace multi_edit {

// One changed value: the keys from the snapshot's root down to it.
struct FieldChange {
  std::vector<std::string> path;
  nlohmann::json before;
  nlohmann::json after;
};

// The six shared fields: "force_trim_after", "hoop_id", "stitch_style",
// "thread_color", "thread_color_source" and "tie_override".
nlohmann::json snapshot_fields(const objects::DesignObject& object);

// Appends the changes from `before` to `after`: objects with the same keys
// are compared key by key, everything else (arrays included) as a whole.
// `path` is the current key path, used as a stack; callers pass it empty.
void diff_fields(const nlohmann::json& before, const nlohmann::json& after,
                 std::vector<std::string>& path, std::vector<FieldChange>& out);

// Equality of JSON values where numbers of different kinds never match
// (2 and 2.0 differ; so do an unsigned and a signed 5).
bool same_value(const nlohmann::json& a, const nlohmann::json& b);

// Carries changes made to one selected object to another: each change is
// written into the object's snapshot at its path (skipped where the path
// does not lead through objects, and a switch of variant only where the
// object's value there has the shape the change started from), then the
// snapshot's fields are read back one by one. A field that does not read
// keeps its value; the style is read back only when a change touched it, and
// a style or colour change marks the object for re-stitching. True when a
// change was written.
bool apply_changes(objects::DesignObject& object, const std::vector<FieldChange>& changes);

}  // namespace multi_edit

namespace objects {
struct ObjectList;
}

namespace multi_edit {

// The primary object as it was before the property sections drew: its id,
// its style kind (a StitchKind value), whether that kind is interchangeable
// and its field map.
struct Capture {
  std::uint32_t primary_id = 0;
  std::uint8_t kind = 0;
  bool interchangeable = false;
  nlohmann::json before;
};

// Running, Bean, Zigzag, WideRun, Fill, Applique, Decorative and Motif may
// turn into one another; Guide, Stop, SatinColumn and Manual may not.
bool interchangeable_kind(std::uint8_t kind);

// A capture when the section shown takes part (`section_takes_part`), two or
// more ids are selected and the primary object exists.
std::optional<Capture> capture(const objects::ObjectList& list, bool section_takes_part);

// Carries what changed on the primary since the capture to every other
// selected object: a switch of style kind only between interchangeable kinds
// and only to objects of the primary's former kind; a style parameter only to
// objects of the same kind; colour, colour source (always as a whole), ties,
// trim flag and hoop to all. The primary itself is not written, and the
// list's `changed` flag is left alone.
void propagate(objects::ObjectList& list, const std::optional<Capture>& captured);

}  // namespace multi_edit
