#pragma once
// The stitch-style editor: the presets area, the kind tiles and one section
// per kind, over the primary selected object. Controls write straight into
// the object's style; whole-object requests (clear a marker, reseed,
// reverse, split an appliqué, turn manual points into a path) run after all
// controls are drawn. The side panel hosts it as its "Stitch style" section.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Ctx;
}
namespace objects {
struct ObjectList;
namespace style {
struct UnderlaySettings;
struct SatinUnderlaySettings;
}  // namespace style
}  // namespace objects
namespace stitch_presets {
struct StitchPresetLibrary;
}
namespace decorative {
struct DecoLibrary;
}
namespace decorative_preview {
struct DecoSwatchCache;
}
namespace satin_preview {
struct SatinSwatchCache;
}
namespace tatami {
struct TatamiLibrary;
}
namespace tatami_preview {
struct TatamiSwatchCache;
}
namespace meander_preview {
struct MeanderSwatchCache;
}
namespace meander_pattern {
struct MeanderLibrary;
}
namespace motif {
struct MotifLibrary;
}
namespace motif_preview {
struct MotifSwatchCache;
}
namespace swatch_picker {
struct PatternView;
}

namespace ui_side_panel {

// A property tab the editor asks the side panel to show.
enum class PropertyTabRequest : unsigned char { Underlay };

// A pattern designer the editor asks to open.
enum class DesignerRequest : unsigned char { None, EditMeander, NewMeander };

struct StitchStyleEditorResult {
  std::optional<PropertyTabRequest> tab;
  DesignerRequest designer = DesignerRequest::None;
  bool style_changed = false;  // the primary object (or the selection) changed
  bool list_changed = false;   // objects were added, removed or converted
};

// Keys that went down this frame (from the framework's keyboard).
struct EditorKeys {
  bool escape = false;
  bool enter = false;
};

// The swatch caches and the list/grid choice of the pattern pickers; a
// missing cache leaves its picker's swatches empty.
struct EditorServices {
  satin_preview::SatinSwatchCache* satin = nullptr;
  tatami_preview::TatamiSwatchCache* tatami = nullptr;
  const tatami::TatamiLibrary* tatami_library = nullptr;  // the patterns the tatami picker offers
  meander_preview::MeanderSwatchCache* meander = nullptr;
  motif_preview::MotifSwatchCache* motif = nullptr;
  swatch_picker::PatternView* view = nullptr;
  const meander_pattern::MeanderLibrary* meander_library = nullptr;  // the meander picker's tiles
  const decorative::DecoLibrary* deco_library = nullptr;  // the decorative stitches offered
  decorative_preview::DecoSwatchCache* deco = nullptr;
  const motif::MotifLibrary* motif_library = nullptr;                // the motif picker's motifs
};

// Draws the editor into the current GUI window for the primary object of
// `list`. Preset file writes go to `presets_file`; warnings are appended to
// `warnings`.
StitchStyleEditorResult stitch_style_editor(objects::ObjectList& list, stitch_presets::StitchPresetLibrary& presets,
                                            const std::filesystem::path& presets_file,
                                            std::vector<std::string>& warnings, const EditorKeys& keys = {},
                                            const EditorServices& services = {});

// The underlay kind rows of the Underlay tab: two check boxes side by side,
// each with its hover text; true when a switch changed. "Zigzag" and
// "Double zigzag" exclude each other.
bool fill_underlay_row(objects::style::UnderlaySettings& underlay);
bool satin_runs_row(objects::style::SatinUnderlaySettings& underlay);
bool satin_zigzags_row(objects::style::SatinUnderlaySettings& underlay);

struct SectionContext;
// The side panel's "Stitch style" section: the editor over the primary
// object; a change marks the section edited, so that the panel carries it
// to the other selected objects.
void stitch_style_section(SectionContext& c);

}  // namespace ui_side_panel
