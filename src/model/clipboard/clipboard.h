#pragma once
// The in-application clipboard: deep copies of the selected objects, text
// box and reference image, or a fragment cut from one object's path or
// manual stitch points, and the paste that places copies of them in the
// design. The operating system's clipboard is not used.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "model/objects/object.h"
#include "model/objects/object_list.h"
#include "model/reference/reference.h"
#include "model/text_box/text_box.h"
#include "model/tools/active_tool.h"

namespace clipboard {

using FragmentSubpaths = std::vector<objects::Subpath>;
using FragmentPoints = std::vector<objects::ManualPoint>;
// Never empty: whole subpaths of at least one segment, or stitch points.
using FragmentItems = std::variant<FragmentSubpaths, FragmentPoints>;

// Part of one object: the pieces and what a new object made of them takes
// from the object they were cut from.
struct PathFragment {
  FragmentItems items;
  std::string name;
  objects::StitchStyle stitch_style;
  objects::Rgb thread_color;
  std::optional<objects::ColorSource> thread_color_source;
  bool operator==(const PathFragment&) const = default;
};

struct Clipboard {
  std::optional<PathFragment> fragment;
  std::vector<objects::DesignObject> objects;  // selection order
  std::vector<text_box::TextBox> text_boxes;   // at most one
  std::vector<reference::ReferenceImage> references;  // at most one
  objects::Vec2 center;  // middle of the box of everything copied

  bool has_content() const {
    return fragment.has_value() || !objects.empty() || !text_boxes.empty() || !references.empty();
  }
  bool operator==(const Clipboard&) const = default;
};

// How far pasted content moves without a pointer position, on both axes.
inline constexpr float kPasteStepMm = 5.0f;

// The selected nodes of the subpaths cut into open pieces: per subpath,
// each run of consecutive node indices from a to b gives segments a..b-1
// with their node modes, anchor entries and meta nodes; a run over every
// node of a closed subpath gives the whole closed subpath; single nodes and
// indices out of range give nothing.
FragmentSubpaths extract_node_runs(const std::vector<objects::Subpath>& subpaths,
                                   std::span<const objects::NodeRef> nodes);

// The fragment the Edit tool's node or manual-point selection cuts out of
// the object; none when nothing usable is selected.
std::optional<PathFragment> copy_fragment(const objects::DesignObject& object,
                                          std::span<const objects::NodeRef> nodes,
                                          std::span<const std::uint64_t> manual_points);

// Replaces the clipboard's content with the selection: a fragment when the
// Edit tool is active and one can be cut from the primary object, otherwise
// copies of the selected objects (not those a text box laid out), the
// selected text box and the selected reference image.
void copy(Clipboard& clipboard, const objects::ObjectList& list, const reference::ReferenceImageList& refs,
          tools::ActiveTool tool);

// The move a paste applies: none in place, the content's centre onto the
// pointer when there is one, else kPasteStepMm on both axes.
objects::Vec2 paste_offset(const Clipboard& clipboard, bool in_place, std::optional<objects::Vec2> pointer);

// Adds the fragment's pieces to the primary object when it can take them,
// else to a new object at the front named "{name} copy"; selects what was
// added.
void paste_fragment(const PathFragment& fragment, objects::Vec2 offset, objects::ObjectList& list);

// Pastes the content. Returns whether the reference list was changed.
// Copied objects go to the front of the list in reverse clipboard order,
// with new ids, " copy" names, no text-box or generator link and their
// stitches to be made again; guide ids of pasted fills and text boxes name
// the pasted copy of a guide copied along, stay when they name a guide of
// this design and are cleared otherwise.
bool paste(const Clipboard& clipboard, objects::ObjectList& list, reference::ReferenceImageList& refs,
           bool in_place, std::optional<objects::Vec2> pointer);

}  // namespace clipboard
