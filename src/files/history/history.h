#pragma once
// The whole-document undo history: snapshots of the design list and the
// reference images, their fingerprints, the commit of a changed document
// and the undo and redo steps that write a snapshot back into the live
// records. Everything here is plain data and pure functions; the systems
// that drive it from the keyboard and the request messages live in the
// application layer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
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

// Manual points as the history keeps them: runs of kPointChunk points, so
// that an edit of a few points of an imported machine file's millions holds
// new copies of only the runs it touched.
inline constexpr std::size_t kPointChunk = 4096;
using PointChunk = std::shared_ptr<const std::vector<objects::ManualPoint>>;

// An object as the history keeps it: what the design file stores (no stitch
// caches), its manual points apart in chunks shared with the records of
// earlier states where they are alike. A record is shared by every snapshot
// in which the object is unchanged.
struct StoredObject {
  std::shared_ptr<const objects::DesignObject> head;  // without manual points
  std::vector<PointChunk> points;
  // The object as stored (no caches), manual points joined again.
  objects::DesignObject object() const;
};
using SharedObject = std::shared_ptr<const StoredObject>;

struct Snapshot {
  // The design list without its objects (they are in `objects`) and with
  // the branch groups' stitch caches emptied.
  objects::ObjectList design;
  // The design's objects in list order, without stitch caches; an object
  // left unchanged between snapshots is one record shared by them.
  std::vector<SharedObject> objects;
  std::optional<std::size_t> selected_reference;
  std::vector<ReferenceEntry> references;
  // (object id, object fingerprint) in list order.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> object_fingerprints;
  std::uint64_t fingerprint = 0;
};

// The objects last fingerprinted, by id: an object equal in everything the
// file stores to its kept record takes the kept fingerprint and record
// instead of being encoded and copied again.
struct KeptObject {
  SharedObject object;
  std::uint64_t print = 0;
  std::uint64_t seen = 0;  // the check that last met the object
};
struct KeptObjects {
  std::unordered_map<std::uint32_t, KeptObject> by_id;
  std::uint64_t checks = 0;
};

struct History {
  std::optional<Snapshot> baseline;
  std::vector<Snapshot> undo_stack;  // oldest first
  std::vector<Snapshot> redo_stack;  // most recently undone last
  bool skip_next_commit = false;
  std::uint8_t settle_frames = 0;
  KeptObjects kept;

  bool can_undo() const { return !undo_stack.empty(); }
  bool can_redo() const { return !redo_stack.empty(); }
};

ReferenceEntry reference_entry(const reference::ReferenceImage& image);
std::vector<ReferenceEntry> reference_entries(const reference::ReferenceImageList& refs);

// The fingerprint of what the design file stores of one object: caches,
// the stale flag and the regeneration counter do not count.
std::uint64_t object_fingerprint(const objects::DesignObject& object);

// The record of an object, taking from `previous` (a record of an earlier
// state of it, or null) the head and the point chunks that are alike.
SharedObject store_object(const objects::DesignObject& object, const StoredObject* previous);
// Whether an object agrees with a record in everything the design file
// stores (caches, the stale flag and the regeneration counter left out).
bool same_stored(const StoredObject& record, const objects::DesignObject& object);

struct DocumentFingerprint {
  std::uint64_t value = 0;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> objects;
  // The objects' kept records, in list order (filled when a KeptObjects
  // was given).
  std::vector<SharedObject> records;
};
// The fingerprint of the document: objects (ids and object fingerprints),
// text boxes, project settings, branch groups and reference entries. The
// selection, the id counter, the editing state and every cache stay out.
DocumentFingerprint snapshot_fingerprint(const objects::ObjectList& list,
                                         const std::vector<ReferenceEntry>& references);
// The same fingerprint, taking the fingerprint and record of every object
// unchanged since `kept` was last updated from it and encoding only the
// others; `kept` then holds the list's objects.
DocumentFingerprint snapshot_fingerprint(const objects::ObjectList& list,
                                         const std::vector<ReferenceEntry>& references, KeptObjects& kept);

// A snapshot of the live document; fingerprints are taken from the live
// records before the copy's caches are emptied.
Snapshot take_snapshot(const objects::ObjectList& list, const reference::ReferenceImageList& refs);
// The same, through the kept objects (see snapshot_fingerprint).
Snapshot take_snapshot(const objects::ObjectList& list, const reference::ReferenceImageList& refs,
                       KeptObjects& kept);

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
