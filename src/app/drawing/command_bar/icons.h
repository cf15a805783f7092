#pragma once
// The command bar's pictures: eleven compiled-in SVG documents (24-unit
// view box, stroked in "currentColor"), rasterised white at 72 x 72 pixels
// so that the bar tints them as it draws them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/gui/gui.h"

namespace engine {
class Ctx;
}

namespace command_bar {

inline constexpr std::size_t kBarIconCount = 11;

// Slots in the bar's button order.
enum BarIcon : std::uint8_t {
  kBarUndo = 0,
  kBarRedo,
  kBarFinish,
  kBarDelete,
  kBarDuplicate,
  kBarCopy,
  kBarPaste,
  kBarSelectAll,
  kBarDeselect,
  kBarKeepRatio,
  kBarFit,
};

// One texture per slot; empty until the bar is first drawn, or when a
// picture could not be made (the button then shows its label alone).
struct CommandBarIcons {
  std::array<gui::Texture, kBarIconCount> slots;
  bool operator==(const CommandBarIcons&) const = default;
};

// The SVG text and texture name of slot `index` (below kBarIconCount).
std::string_view bar_icon_source(std::size_t index);
const char* bar_icon_name(std::size_t index);

// The icon's text made white at 72 x 72 pixels: `width="24" height="24"`
// becomes `width="72" height="72"` and "currentColor" "white".
std::string bar_icon_text(std::string_view svg);

// The texture of an icon, or nothing when the text is not UTF-8 or does not
// rasterise.
std::optional<gui::Texture> rasterize_icon(std::string_view svg, const char* name);

// Rasterises every slot again while slot 0 is empty (needs the GUI).
void ensure_bar_icons(engine::Ctx& ctx);

}  // namespace command_bar
