#pragma once
// The design being edited: the ordered object list with its selection, id
// counter, branch groups, text boxes, generator entries and project settings,
// and the operations that create, reorder, select and remove objects.
//
// Layer order: index 0 is the front (newest, drawn on top). Sewing, export
// and simulation walk the visible objects from the last index to index 0, so
// the front object is sewn last.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "model/bezier/pen_state.h"
#include "model/meta/selection.h"
#include "model/objects/object.h"
#include "model/objects/path.h"
#include "model/objects/style.h"
#include "model/pixel_art/generator.h"
#include "model/project_settings/settings.h"
#include "model/text_box/text_box.h"

namespace objects {

// A selected path node of the primary object: (subpath index, node index).
using NodeRef = std::pair<std::uint64_t, std::uint64_t>;

struct ObjectList;

// What a loaded design brings to `ObjectList::apply_design`.
struct LoadedDesign {
  std::vector<DesignObject> objects;
  std::optional<std::uint64_t> selected_idx;  // index of the primary object
  std::vector<BranchGroup> branch_groups;
  std::vector<text_box::TextBox> text_boxes;
  std::vector<GeneratorEntry> generators;
  project_settings::ProjectSettings settings;
};

struct ObjectList {
  std::vector<DesignObject> objects;
  // Selected object ids; the first is the primary object.
  std::vector<std::uint32_t> selected;
  // Selected path nodes of the primary object.
  std::vector<NodeRef> node_selection;
  std::optional<meta::MetaSelection> meta_selection;
  // One counter for object, text-box, branch-group and generator-entry ids.
  std::uint32_t next_id = 0;
  // Once the counter has reached the top of its range: no id below this
  // one is handed out again (see take_id).
  std::uint32_t low_free_id = 0;
  // Style the pen gives a new object when present.
  std::optional<StitchStyle> current_style;
  std::vector<BranchGroup> branch_groups;
  std::vector<text_box::TextBox> text_boxes;
  std::optional<std::uint32_t> editing_text_box;
  std::vector<GeneratorEntry> generators;
  project_settings::ProjectSettings settings;
  // Set by operations that change objects, order or selection; cleared by
  // the path editor once it has rebuilt its markers.
  bool changed = true;

  // Working state of the pen, freehand and text-box tools.
  bezier::PenState pen_state;
  std::optional<Vec2> rung_start;  // first end of a touch satin rung
  bool manual_appending = true;    // pen clicks append manual stitch points
  bool pending_new_bezier = true;
  bool pending_new_satin = false;
  bool pending_new_manual = false;
  bool text_box_pointer_claimed = false;

  // Editing state of the selection tools.
  std::optional<std::uint64_t> shape_handle_drag;
  std::optional<std::uint64_t> selected_gradient_stop;
  // Selected manual stitch points of the primary object.
  std::vector<std::uint64_t> selected_manual_points;

  // Guide objects currently shown on the canvas, in list order.
  std::vector<std::uint32_t> shown_guide_ids;

  // Copying, moving and destroying are compiled once, in the source file,
  // not in every file that copies one: they are large.
  ObjectList();
  ObjectList(const ObjectList&);
  ObjectList(ObjectList&&) noexcept;
  ObjectList& operator=(const ObjectList&);
  ObjectList& operator=(ObjectList&&) noexcept;
  ~ObjectList();
  bool operator==(const ObjectList&) const;

  // Hands out the next id and advances the counter; once the counter has
  // reached the largest id, the lowest id that no record bears and that was
  // not handed out before.
  std::uint32_t take_id();

  // Index of the first object with this id.
  std::optional<std::size_t> index_of(std::uint32_t id) const;
  // The primary object (the first object bearing the first selected id).
  DesignObject* primary();
  const DesignObject* primary() const;

  // Makes X the only selected object and resets the selection-dependent
  // editing state (node and meta selection, pen, shape handle, manual-point
  // selection); sets `changed`.
  void reset_selection_to(std::uint32_t id);

  // New object "Object N" (N = object count + 1) with the new-object
  // defaults, inserted at index 0 and made the only selection.
  void add_new_object();
  // New parametric shape "Shape N" (N = object count + 1): a blank object
  // with this color and shape, its outline still to be built (shape_dirty
  // set, no subpaths), inserted at index 0 and made the only selection.
  void add_shape_object(shape::ShapeDef def, Rgb color, std::optional<ColorSource> source);
  // New guide "Guide N" (N = guide count + 1) in the guide color.
  void add_guide();
  // New object taking color, color source and style of object i (a guide
  // when that one is a guide); a plain new object when i is not valid.
  void add_object_like(std::size_t i);

  // As add_new_object, named "Manual N" with the Manual style; the pen's
  // next clicks append stitch points to it (`manual_appending` set).
  void add_manual_object();
  // As add_new_object, named "Satin N" with the default satin column and
  // its two empty rails.
  void add_satin_column_object();
  // Prepares the primary object as a satin column: a satin column gets
  // empty rails until it has two; another kind of object keeps its paths and
  // a new satin column in its thread colour becomes the primary object.
  void make_primary_satin_column();
  // A new satin column in object i's thread colour when object i has a
  // segment on one of its two rails; otherwise nothing.
  void add_satin_column_like(std::size_t i);

  // Selects object i alone (nothing for an invalid index); leaves the node
  // and meta selection, the pen and `changed` alone.
  void select_only(std::size_t i);
  bool is_selected(std::size_t i) const;

  // Layer moves of object i with its text-box block, one place towards the
  // front (earlier) or the back (later), jumping a neighbouring text-box block
  // as a whole. Set `changed` even when the order stays.
  void move_layer_earlier(std::size_t i);
  void move_layer_later(std::size_t i);
  // Drag and drop: the given objects, each with its text-box block and its
  // whole branch group, move as one run (in list order) to the target
  // position (counted in the list before the move).
  void move_objects_to(std::span<const std::size_t> indices, std::size_t target);

  // Node (s, k) alone becomes the node selection; additive: toggled in it
  // (removed when present, else appended).
  void select_node(std::uint64_t s, std::uint64_t k, bool additive);

  // Widens the node selection to every node of the subpaths it touches
  // (in ascending subpath order); sets `changed` only when that differs
  // from the selection it had.
  void select_connected_nodes();

  // Removes object i with its clean-ups: selection, branch groups, guide
  // references of fills.
  void remove_at(std::size_t i);
  // Removes a text box and every object its layout made, with the clean-ups
  // of remove_at for branch groups and guide references. Selection and
  // `changed` are left to the caller.
  void remove_text_box(std::uint32_t text_box_id);

  // Replaces the content with a loaded design: duplicate object and
  // generator-entry ids are renumbered, the stored primary index is
  // selected, the editing state is reset and `changed` set.
  void apply_design(LoadedDesign design);
  // Records a generator: the first entry with this id takes the new source
  // and keeps its place; without one, a new entry goes at the end.
  void set_generator(std::uint32_t id, GeneratorSource source);
  // Raises next_id above every id of every kind, then gives each object,
  // generator entry, text box and branch group whose id came earlier in its
  // list a fresh id: from the counter, and once it reaches the largest id,
  // the lowest ids that no record bears. No id is handed out twice.
  void renumber_duplicate_ids();
};

// The indices of object i's text-box block in list order ([i] for an object
// without a text box). i must be a valid index.
std::vector<std::size_t> text_box_members(const std::vector<DesignObject>& objects, std::size_t i);

// Positions of the selected ids in selection order (the first object bearing
// each id); ids that no object bears are left out.
std::vector<std::size_t> selected_indices(const ObjectList& list);

// A new object (as add_new_object) that takes the list's current style for
// new objects; without one it keeps the default running stitch.
void apply_current_style(ObjectList& list);

// Clears references to deleted objects in fills (guide_id, cut_guide_ids)
// and marks every fill changed so stale.
void purge_deleted_refs(std::vector<DesignObject>& objects, std::span<const std::uint32_t> deleted);

// The object every creator starts from: id, name, and the new-object
// defaults (visible, Running with its defaults, black, seed 0x9E3779B9).
DesignObject new_object(std::uint32_t id, std::string name);

}  // namespace objects
