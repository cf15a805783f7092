#pragma once
// The whole-document undo history: snapshots of the design list and the
// reference images, their fingerprints, the commit of a changed document
// and the undo and redo steps that write a snapshot back into the live
// records. Everything here is plain data and pure functions; the systems
// that drive it from the keyboard and the request messages live in the
// application layer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geom/vec2.h"
#include "model/objects/object_list.h"
#include "model/reference/reference.h"

namespace history {

// Most snapshots the undo stack keeps; the oldest go first.
inline constexpr std::size_t kMaxUndo = 100;

// A reference image as the history keeps it: the record without its
// display state (sprite, loaded pixel size).
struct ReferenceEntry {
  std::string name;
  std::string path;
  float opacity = 1.0f;
  geom::Vec2 position_mm;
  geom::Vec2 scale{1.0f, 1.0f};
  float rotation = 0.0f;
  bool visible = true;
  bool above_stitches = false;
  bool operator==(const ReferenceEntry&) const = default;
};

struct Snapshot {
  // The design list with every stitch cache emptied.
  objects::ObjectList design;
  std::optional<std::size_t> selected_reference;
  std::vector<ReferenceEntry> references;
  // (object id, object fingerprint) in list order.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> object_fingerprints;
  std::uint64_t fingerprint = 0;
};

struct History {
  std::optional<Snapshot> baseline;
  std::vector<Snapshot> undo_stack;  // oldest first
  std::vector<Snapshot> redo_stack;  // most recently undone last
  bool skip_next_commit = false;
  std::uint8_t settle_frames = 0;

  bool can_undo() const { return !undo_stack.empty(); }
  bool can_redo() const { return !redo_stack.empty(); }
};

ReferenceEntry reference_entry(const reference::ReferenceImage& image);
std::vector<ReferenceEntry> reference_entries(const reference::ReferenceImageList& refs);

// The fingerprint of what the design file stores of one object: caches,
// the stale flag and the regeneration counter do not count.
std::uint64_t object_fingerprint(const objects::DesignObject& object);

struct DocumentFingerprint {
  std::uint64_t value = 0;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> objects;
};
// The fingerprint of the document: objects (ids and object fingerprints),
// text boxes, project settings, branch groups and reference entries. The
// selection, the id counter, the editing state and every cache stay out.
DocumentFingerprint snapshot_fingerprint(const objects::ObjectList& list,
                                         const std::vector<ReferenceEntry>& references);

// A snapshot of the live document; fingerprints are taken from the live
// records before the copy's caches are emptied.
Snapshot take_snapshot(const objects::ObjectList& list, const reference::ReferenceImageList& refs);

// Appends to the undo stack and drops the oldest beyond kMaxUndo.
void push_undo(History& history, Snapshot snapshot);

// Makes the live document the baseline when it differs from the baseline
// (or when there is none), pushing the old baseline as an undo step and
// emptying the redo stack. Returns whether an undo step was made.
bool commit_if_changed(History& history, const objects::ObjectList& list,
                       const reference::ReferenceImageList& refs);

// Writes a snapshot back into the live records. Objects whose fingerprint,
// and whose guides' fingerprints, are unchanged keep their stitches and
// regeneration counter; others are marked stale; Manual objects and every
// branch group are always re-stitched. Reference records are paired with
// the live ones by path and keep their display state; the sprites of live
// records left without a partner are queued for removal.
void restore_snapshot(const Snapshot& snapshot, objects::ObjectList& list, reference::ReferenceImageList& refs);

// One undo or redo step. The live document is first committed when it
// differs from the baseline, so an edit that no interaction committed yet
// is not lost; when it does not differ, the baseline takes the live
// selection and editing state, so that stepping back to it later finds them
// as they were left. Returns whether a snapshot was restored.
bool undo(History& history, objects::ObjectList& list, reference::ReferenceImageList& refs);
bool redo(History& history, objects::ObjectList& list, reference::ReferenceImageList& refs);

}  // namespace history
