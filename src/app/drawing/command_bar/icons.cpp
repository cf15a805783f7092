/*
 * Builds the command bar's button textures from SVG strings that macros assemble at compile time
 * into one constant table. ensure_bar_icons goes through the slots of the CommandBarIcons resource
 * and hands the table's text and name to rasterize_icon, which recolours and enlarges the text,
 * rasterises it and makes a texture of the pixels. The filled first slot doubles as the mark that
 * the work is done, so the call can be repeated cheaply. A picture that fails at one of the steps
 * leaves its slot empty and does not stop the others.
 */
#include "app/drawing/command_bar/icons.h"

#include <string>

#include "app/pickers/icons/svg_raster.h"
#include "engine/ctx.h"
#include "files/io/json.h"

namespace command_bar {

namespace {

// The size and "currentColor" passages are what bar_icon_text searches for, so their spelling has
// to match there, down to the single space between width and height. The body must be made of
// string literals, because the pieces join as adjacent literals. Shapes inside inherit the stroke
// and the empty fill from the root element.
#define TOLVANE_BAR_SVG(body)                                                                                   \
  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"24\" height=\"24\" fill=\"none\" " \
  "stroke=\"currentColor\" stroke-width=\"1.5\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" body "</svg>"

#define TOLVANE_BAR_PATH(d) "<path d=\"" d "\"/>"

// The two rounded squares of Duplicate and Copy.
#define TOLVANE_BAR_SQUARES                                                        \
  "<rect x=\"8.5\" y=\"8.5\" width=\"12\" height=\"12\" rx=\"2\"/>" TOLVANE_BAR_PATH( \
      "M15.5 8.5 V5.5 A2 2 0 0 0 13.5 3.5 H5.5 A2 2 0 0 0 3.5 5.5 V13.5 A2 2 0 0 0 5.5 15.5 H8.5")

// The dashed frame of Select all and Deselect.
#define TOLVANE_BAR_FRAME                                                                            \
  TOLVANE_BAR_PATH("M4 7 V5 A1 1 0 0 1 5 4 H7")                                                       \
  TOLVANE_BAR_PATH("M10.5 4 H13.5") TOLVANE_BAR_PATH("M17 4 H19 A1 1 0 0 1 20 5 V7")                  \
      TOLVANE_BAR_PATH("M20 10.5 V13.5") TOLVANE_BAR_PATH("M20 17 V19 A1 1 0 0 1 19 20 H17")         \
          TOLVANE_BAR_PATH("M13.5 20 H10.5") TOLVANE_BAR_PATH("M7 20 H5 A1 1 0 0 1 4 19 V17")        \
              TOLVANE_BAR_PATH("M4 13.5 V10.5")

struct Art {
  const char* name;
  const char* svg;
};

// Rows follow the order of BarIcon, whose values are used as indexes, so a row moved here needs
// the same move in the enum. Too many rows fail to compile, but a missing one would leave null
// pointers in the last entry.
constexpr Art kArt[kBarIconCount] = {
    {"command_bar_undo",
     TOLVANE_BAR_SVG(TOLVANE_BAR_PATH("M9 14 L4 9 L9 4") TOLVANE_BAR_PATH("M4 9 H14.5 A5.5 5.5 0 0 1 14.5 20 H11"))},
    {"command_bar_redo",
     TOLVANE_BAR_SVG(TOLVANE_BAR_PATH("M15 14 L20 9 L15 4") TOLVANE_BAR_PATH("M20 9 H9.5 A5.5 5.5 0 0 0 9.5 20 H13"))},
    {"command_bar_finish", TOLVANE_BAR_SVG(TOLVANE_BAR_PATH("M4.5 12.5 L9.5 17.5 L19.5 6.5"))},
    {"command_bar_delete",
     TOLVANE_BAR_SVG(TOLVANE_BAR_PATH("M4 6.5 H20") TOLVANE_BAR_PATH("M9.5 6.5 V4.5 H14.5 V6.5")
                         TOLVANE_BAR_PATH("M6 6.5 L7 20 H17 L18 6.5") TOLVANE_BAR_PATH("M10 10.5 V16")
                             TOLVANE_BAR_PATH("M14 10.5 V16"))},
    {"command_bar_duplicate",
     TOLVANE_BAR_SVG(TOLVANE_BAR_SQUARES TOLVANE_BAR_PATH("M14.5 11.5 V17.5") TOLVANE_BAR_PATH("M11.5 14.5 H17.5"))},
    {"command_bar_copy", TOLVANE_BAR_SVG(TOLVANE_BAR_SQUARES)},
    {"command_bar_paste",
     TOLVANE_BAR_SVG(TOLVANE_BAR_PATH("M8.5 5 H6.5 A1.5 1.5 0 0 0 5 6.5 V19.5 A1.5 1.5 0 0 0 6.5 21 H17.5 A1.5 1.5 0 "
                                      "0 0 19 19.5 V6.5 A1.5 1.5 0 0 0 17.5 5 H15.5")
                         "<rect x=\"8.5\" y=\"3\" width=\"7\" height=\"4\" rx=\"1\"/>" TOLVANE_BAR_PATH("M9 12 H15")
                             TOLVANE_BAR_PATH("M9 16 H13"))},
    {"command_bar_select-all",
     TOLVANE_BAR_SVG(TOLVANE_BAR_FRAME "<rect x=\"8\" y=\"8\" width=\"8\" height=\"8\" rx=\"1\"/>")},
    {"command_bar_deselect",
     TOLVANE_BAR_SVG(TOLVANE_BAR_FRAME TOLVANE_BAR_PATH("M9 9 L15 15") TOLVANE_BAR_PATH("M15 9 L9 15"))},
    {"command_bar_keep-ratio",
     TOLVANE_BAR_SVG("<rect x=\"3.5\" y=\"10.5\" width=\"10\" height=\"10\" rx=\"1.5\"/>"
                     "<path d=\"M3.5 7.5 V5 A1.5 1.5 0 0 1 5 3.5 H19 A1.5 1.5 0 0 1 20.5 5 V19 A1.5 1.5 0 0 1 19 20.5 "
                     "H16.5\" stroke-dasharray=\"2 2.5\"/>" TOLVANE_BAR_PATH("M11 13 L18 6")
                         TOLVANE_BAR_PATH("M13.5 6 H18 V10.5"))},
    {"command_bar_fit",
     TOLVANE_BAR_SVG(TOLVANE_BAR_PATH("M4 9 V4 H9") TOLVANE_BAR_PATH("M4 4 L9.5 9.5") TOLVANE_BAR_PATH("M15 4 H20 V9")
                         TOLVANE_BAR_PATH("M20 4 L14.5 9.5") TOLVANE_BAR_PATH("M20 15 V20 H15")
                             TOLVANE_BAR_PATH("M20 20 L14.5 14.5") TOLVANE_BAR_PATH("M9 20 H4 V15")
                                 TOLVANE_BAR_PATH("M4 20 L9.5 14.5"))},
};

#undef TOLVANE_BAR_FRAME
#undef TOLVANE_BAR_SQUARES
#undef TOLVANE_BAR_PATH
#undef TOLVANE_BAR_SVG

}  // namespace

// The view points into static storage, so it stays valid for the whole run. An index of 11 or more
// gives an empty text.
std::string_view bar_icon_source(std::size_t index) { return index < kBarIconCount ? kArt[index].svg : ""; }

const char* bar_icon_name(std::size_t index) { return index < kBarIconCount ? kArt[index].name : ""; }

// The view box stays at 24 units while the size becomes 72 pixels, so the drawing grows threefold:
// a stroke of 1.5 units comes out 4.5 pixels wide. Sizes of inner shapes, such as 12 by 12, do not
// match the searched text and keep their values.
std::string bar_icon_text(std::string_view svg) {
  return icons::replace_all(icons::replace_all(svg, "width=\"24\" height=\"24\"", "width=\"72\" height=\"72\""),
                            "currentColor", "white");
}

// The encoding is checked before the text reaches the rasteriser. A texture that tests as empty
// also counts as failure, so a returned value holds a usable texture.
std::optional<gui::Texture> rasterize_icon(std::string_view svg, const char* name) {
  if (!io::is_utf8(svg)) return std::nullopt;
  auto image = icons::rasterise_svg(bar_icon_text(svg));
  if (!image) return std::nullopt;
  gui::Texture t = gui::Texture::create(name, image.value().width, image.value().height, image.value().rgba);
  if (!t) return std::nullopt;
  return t;
}

void ensure_bar_icons(engine::Ctx& ctx) {
  const auto* have = ctx.try_res<CommandBarIcons>();
  // Only slot 0 is tested: once it is filled, a later slot that failed stays empty, and while it
  // is empty each call makes the whole set again. Mutable access is taken after these tests, when
  // there is work to do.
  if (!have || have->slots[kBarUndo] || !gui::context_ready()) return;
  auto out = ctx.try_res_mut<CommandBarIcons>();
  for (std::size_t i = 0; i < kBarIconCount; ++i) {
    // Emptied first, so that a failed picture does not leave a texture from an earlier pass in the
    // slot.
    out->slots[i] = gui::Texture{};
    if (auto t = rasterize_icon(bar_icon_source(i), bar_icon_name(i))) out->slots[i] = std::move(*t);
  }
}

}  // namespace command_bar
