#pragma once
// The side panel's state and the pure side of its frame: the rows of the
// Stitches list, the sections offered for a selection, and the requests the
// rows and buttons record while the panel draws, applied afterwards to the
// design by the functions below (tested without a GUI).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/list_drag/list_drag.h"
#include "app/panel/ui_side_panel/layer_panel_tab.h"
#include "model/color_groups/color_groups.h"

namespace objects {
struct ObjectList;
class ListLookup;
}
namespace hoop {
struct Hoops;
}
namespace reference {
struct ReferenceImageList;
}

namespace ui_side_panel {

enum class PropertySection : std::uint8_t {
  Object = 0,
  StitchStyle = 1,
  Underlay = 2,
  TiesTrims = 3,
  Shape = 4,
  TextBox = 5,
  Modify = 6,
  MetaNode = 7,
};
inline constexpr std::size_t kSectionCount = 8;

struct SectionLook {
  PropertySection section;
  const char* heading;
  const char* icon;     // the icon slot's name
  const char* short_label;  // drawn while no icon is loaded
  const char* tooltip;
  std::array<std::uint8_t, 3> color;
};
const SectionLook& section_look(PropertySection s);

struct PanelUiState {
  list_drag::RowDrag row_drag;
  std::vector<std::uint32_t> last_selection;
  std::optional<std::uint32_t> last_text_box;
  std::optional<std::uint32_t> range_anchor;
  float list_height = 300.0f;
  float tab_scroll = 0.0f;
  bool text_box_was_selected = false;
  bool meta_was_selected = false;
  bool suppress_scroll = false;
  LayerPanelTab last_tab = LayerPanelTab::Stitches;
  PropertySection active_section = PropertySection::Object;
};

// One row of the Stitches list.
enum class RowKind : std::uint8_t { Object, TextBox, EmptyTextBox, BranchGroup, BranchMember };
struct StitchesRow {
  RowKind kind = RowKind::Object;
  std::size_t object = 0;           // object index (object, member rows)
  std::uint32_t text_box = 0;       // text-box rows
  std::size_t group = 0;            // branch-group rows
  std::optional<std::size_t> target;  // ObjectAt(index) for drops; none: Other
  std::vector<std::size_t> objects;   // the object indices the row stands for
  bool draggable = true;
  bool droppable = true;
};

// The rows as the Stitches list shows them: text boxes without objects
// first, then per object (guides left out) its object row, its text box's
// row at the text box's first member, or its branch group's header (with a
// member row per found member when the group is expanded).
std::vector<StitchesRow> stitches_rows(const objects::ObjectList& list);

// A text box's row label: its first line, trimmed, as rows show text (see
// gui::display_label); "Text" when empty.
std::string text_box_label(std::string_view text);

// "{name}  ({count})": the common palette name of the members, else "#RRGGBB".
std::string colour_group_label(const color_groups::ColorGroup& group, const objects::ObjectList& list);
// The same with the objects found through a lookup made once for all rows.
std::string colour_group_label(const color_groups::ColorGroup& group, const objects::ObjectList& list,
                               const objects::ListLookup& lookup);

// The ratio lock of two size fields, given their values before this frame's
// edit (a, b) and after it: when a was above 1e-6 and the first value moved,
// the second becomes b * first / a clamped to its range; otherwise, when b
// was above 1e-6 and the second moved, the first follows the same way.
struct SizeField {
  float value = 0.0f;
  float min = 0.0f, max = 0.0f;
};
void keep_ratio(float a, float b, SizeField& first, SizeField& second);

// Touch layout: a finger drag of a list scrolls it once the press has moved
// more than this many points.
inline constexpr float kFingerScrollStart = 6.0f;

// The list's scroll offset after the finger moved by `pointer_dy` points
// (down is positive): the content follows the finger, within 0 and `max`.
float finger_scroll_y(float scroll, float max, float pointer_dy);

// "1 object fits no hoop" / "{n} objects fit no hoop".
std::string fits_no_hoop_label(std::size_t n);

// The sections offered for the selection on a tab, in order.
std::vector<PropertySection> offered_sections(const objects::ObjectList& list, LayerPanelTab tab);

// The switch to the text-box or meta-node section when one becomes selected,
// then the section shown: the active one when offered, else the first.
PropertySection current_section(PanelUiState& state, const objects::ObjectList& list,
                                 const std::vector<PropertySection>& sections);

struct RowRequests {
  std::optional<std::size_t> select_object;
  std::optional<std::size_t> select_range_to;
  std::optional<std::uint32_t> select_text_box;
  std::optional<std::size_t> toggle_object;
  std::optional<std::uint32_t> toggle_text_box;
  std::optional<std::size_t> remove_object;
  std::optional<std::uint32_t> remove_text_box;
  std::optional<std::size_t> toggle_expanded;
  std::optional<std::size_t> unbranch_from_list;
  std::optional<std::vector<std::uint32_t>> select_ids;
  std::optional<std::vector<std::uint32_t>> toggle_ids;
  std::optional<std::pair<std::uint32_t, std::size_t>> move_group;
  std::optional<std::uint8_t> group_step;  // 0 up, 1 down
  std::optional<std::size_t> select_reference, toggle_reference, remove_reference;
  std::optional<std::size_t> select_hoop, toggle_hoop, remove_hoop;
  std::optional<std::vector<std::uint32_t>> select_unfitting;  // the hoop-fit warning's click
};

struct LayerMoveRequests {
  bool raise_layer = false;
  bool lower_layer = false;
  bool sort_by_colour = false;
  std::optional<list_drag::Drop> drop_rows;
};

struct ModifyRequests {
  std::optional<std::size_t> unbranch;
  bool combine = false, break_apart = false, union_ = false, difference = false, intersect = false;
  bool mirror_h = false, mirror_v = false, branch = false;
  bool convert_fill_to_satin = false, convert_zigzag_to_satin = false;
  bool bake_to_manual = false, bake_to_bezier = false;
};

// Carries out the list requests in the panel's order. `rows` is the Stitches
// list of this frame (for Shift-click ranges); `references` may be absent.
void apply_row_requests(const RowRequests& r, objects::ObjectList& list, hoop::Hoops& hoops,
                        reference::ReferenceImageList* references, PanelUiState& state,
                        const std::vector<StitchesRow>& rows, LayerPanelTab& tab);

// The Shift-click range from the anchor to row r (ids, anchor first); none
// when there is no usable anchor.
std::optional<std::vector<std::uint32_t>> range_selection(const objects::ObjectList& list,
                                                          const PanelUiState& state,
                                                          const std::vector<StitchesRow>& rows, std::size_t r);

// A drop of Stitches row f into gap s: the row's objects (with every selected
// non-guide object when one of them is selected) move in front of the first
// object row at or after s, or to the end.
void apply_stitches_drop(objects::ObjectList& list, const std::vector<StitchesRow>& rows, list_drag::Drop drop);

// Raise and lower the primary object (or the selected text box's first
// object) with its text-box block, then the drop.
void apply_layer_moves(objects::ObjectList& list, const LayerMoveRequests& moves,
                       const std::vector<StitchesRow>& rows);

// Guides tab drop: the f-th guide moves in front of the guide at row s, or
// after the last guide.
void apply_guide_drop(objects::ObjectList& list, list_drag::Drop drop);

// References tab drop: the image moves and the selection follows it.
void apply_reference_drop(reference::ReferenceImageList& refs, list_drag::Drop drop);

// Hoop tab drop: the hoop moves and the active hoop is found again by id.
void apply_hoop_drop(hoop::Hoops& hoops, list_drag::Drop drop);

// The selection widened to whole colour groups while the Colours tab shows;
// true when it changed.
bool normalize_colour_group_selection(objects::ObjectList& list, LayerPanelTab tab);

// "Used by {n} fills" and the other guide notes; none for a non-guide.
std::optional<std::string> guide_note(const objects::ObjectList& list, std::size_t guide_index);

// The label of the Object section's button that reopens the generator of
// object `id` ("Edit QR code…", "Edit pixel art…") with that generator's id;
// none when the object names no generator entry of the design.
struct GeneratorButton {
  std::string label;
  std::uint32_t generator = 0;
  bool operator==(const GeneratorButton&) const = default;
};
std::optional<GeneratorButton> generator_button(const objects::ObjectList& list, std::uint32_t id);

}  // namespace ui_side_panel
