#pragma once
// The shared frame of the pattern pickers: a titled card with the current
// choice's name and a list/grid toggle, over a scroll area (at most 220
// points high) of entries, each a swatch texture with its name; the hover
// text of an entry is its name and detail line. The pickers keep their
// swatches in caches of their own; this frame only draws them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/shell/gui/gui.h"
#include "model/swatch_picker/pattern_view.h"

namespace swatch_picker {

struct SwatchEntry {
  SwatchEntry() = default;
  SwatchEntry(const gui::Texture* swatch_, std::string name_, std::string detail_, bool selected_,
              std::string subtitle_ = {})
      : swatch(swatch_),
        name(std::move(name_)),
        detail(std::move(detail_)),
        selected(selected_),
        subtitle(std::move(subtitle_)) {}

  const gui::Texture* swatch = nullptr;  // none: an empty well
  std::string name;
  std::string detail;  // the hover text's second line(s)
  bool selected = false;
  std::string subtitle;  // a weak line under the name in the list view
};

struct PickerDescriptor {
  const char* title = "";
  const char* salt = "";  // the id of the frame and its scroll area
  std::string_view header;
  ImVec2 swatch_size{56.0f, 56.0f};  // points
};

// Draws the picker and returns the index of the entry clicked this frame.
// The toggle flips `view` (when given); the icons are optional. Each entry
// is recorded for tests under the salt and its name, the toggle's buttons
// as "view_list" and "view_grid".
std::optional<std::size_t> picker_frame(const PickerDescriptor& d, const std::vector<SwatchEntry>& entries,
                                        PatternView* view, const gui::Texture* list_icon,
                                        const gui::Texture* grid_icon);

// Columns of the grid view: max(1, floor((available + 5) / (swatch + 13))).
int grid_columns(float available_width, float swatch_width);

}  // namespace swatch_picker
