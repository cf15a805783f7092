// The artwork of the toolbar's pictures. Outline pictures are stroked 1.5
// units wide with round caps and joins; a dot is a tiny stroked circle,
// which the stroke fills. The meta arrow's dashes are written out as short
// subpaths: with round caps each dash shows 1.5 units longer than its path.

#include "app/drawing/tools/icon_art.h"

#include <string>
#include <utility>

#include "base/fatal.h"
#include "files/io/json.h"

namespace tools {

namespace {

#define TV_OUTLINE(size, body)                                                                          \
  "<svg xmlns=\"http://www.w3.org/2000/svg\" " size " viewBox=\"0 0 24 24\" fill=\"none\" "            \
  "stroke=\"currentColor\" stroke-width=\"1.5\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" body \
  "</svg>"
#define TV_TOOL(body) TV_OUTLINE("width=\"128\" height=\"128\"", body)
#define TV_FILLED(body) \
  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"currentColor\">" body "</svg>"
// A dot of radius 1.6 to 1.8: a stroked circle whose stroke covers its middle.
#define TV_DOT(cx, cy, r) "<circle cx=\"" cx "\" cy=\"" cy "\" r=\"" r "\"/>"

constexpr std::string_view kSources[kIconCount] = {
    // select: an arrow pointer
    TV_TOOL("<path d=\"M6 3v16l4-4 3 6 2.5-1-3-6H18z\"/>"),
    // pan: an open hand, three fingers and a thumb
    TV_TOOL("<path d=\"M8 13V6l1.5-1L11 6v6M11 11V4l1.5-1L14 4v8M14 11V5l1.5-1L17 5v8\"/>"
            "<path d=\"M8 13l-2-2-1.5.5L5 13l3.5 6L11 21h4l2-3v-5\"/>"),
    // pen: a nib with its slit and its hole
    TV_TOOL("<path d=\"M12 3l6 9-4 9h-4l-4-9zM12 3v9\"/>" TV_DOT("12", "13", "0.85")),
    // edit: a line between two end nodes, a dot in the middle
    TV_TOOL("<path d=\"M6 18L18 6\"/><circle cx=\"5\" cy=\"19\" r=\"2.2\"/><circle cx=\"19\" cy=\"5\" r=\"2.2\"/>" TV_DOT(
        "12", "12", "1.05")),
    // meta: the arrow pointer in dashes
    TV_TOOL("<path d=\"M6 3L6 4.5M6 7.5L6 9M6 12L6 13.5M6 16.5L6 18M7.41 17.59L8.47 16.53M10.38 15.75L11.05 17.1"
            "M12.39 19.78L13 21L13.13 20.95M15.3 19.6L14.63 18.26M13.29 15.58L12.62 14.24M15.23 14L16.73 14"
            "M16.72 12.83L15.62 11.81M13.4 9.79L12.3 8.77M10.09 6.75L8.98 5.73M6.77 3.71L6 3\"/>"),
    // satin column: two rails and the filled column between them
    TV_TOOL("<path d=\"M5 20L8 4M16 20L19 4\"/>"
            "<path d=\"M6 19L8.5 5h10L16 19z\" fill=\"currentColor\" stroke=\"none\"/>"),
    // ruler: a slanted bar with long and short ticks
    TV_TOOL("<path d=\"M2 15L15 2l7 7L9 22z\"/>"
            "<path d=\"M4.6 12.4l1.77 1.77M7.2 9.8l2.83 2.83M9.8 7.2l1.77 1.77M12.4 4.6l2.83 2.83\"/>"),
    // text: the letter A
    TV_TOOL("<path d=\"M5 20l7-16 7 16M8 14h8\"/>"),
    // manual: straight stitches between needle points
    TV_TOOL("<path d=\"M4 18l5-12 5 12 6-12\"/>" TV_DOT("4", "18", "1.05") TV_DOT("9", "6", "1.05")
                TV_DOT("14", "18", "1.05") TV_DOT("20", "6", "1.05")),
    // shape add: a square overlapping a circle
    TV_TOOL("<rect x=\"3\" y=\"3\" width=\"12\" height=\"12\" rx=\"1\"/><circle cx=\"15\" cy=\"15\" r=\"6.5\"/>"),
    // rectangle: rounded, 18 x 11
    TV_TOOL("<rect x=\"3\" y=\"6.5\" width=\"18\" height=\"11\" rx=\"2\"/>"),
    // ellipse: radii 9 and 6
    TV_TOOL("<ellipse cx=\"12\" cy=\"12\" rx=\"9\" ry=\"6\"/>"),
    // star: five points
    TV_TOOL("<polygon points=\"12,3 14.35,9.26 21.04,9.56 15.8,13.74 17.58,20.19 12,16.5 6.42,20.19 8.2,13.74 "
            "2.96,9.56 9.65,9.26\"/>"),
    // polygon: a regular hexagon
    TV_TOOL("<polygon points=\"21,12 16.5,19.79 7.5,19.79 3,12 7.5,4.21 16.5,4.21\"/>"),
    // heart: two lobes of radius 4.5 meeting at the top, a point below
    TV_TOOL("<path d=\"M12 20L4.36 11.65A4.5 4.5 0 1 1 12 6.94A4.5 4.5 0 1 1 19.64 11.65z\"/>"),
    // step back: a bar and a left-pointing triangle
    TV_FILLED("<rect x=\"5\" y=\"5\" width=\"3\" height=\"14\"/><path d=\"M19 5v14L9 12z\"/>"),
    // step forward: a right-pointing triangle and a bar
    TV_FILLED("<path d=\"M5 5l10 7-10 7z\"/><rect x=\"16\" y=\"5\" width=\"3\" height=\"14\"/>"),
    // side panel: a window frame with a strip on the right
    TV_OUTLINE("width=\"24\" height=\"24\"", "<rect x=\"3\" y=\"4\" width=\"18\" height=\"16\" rx=\"2\"/><path d=\"M15 4v16\"/>"),
    // play: a right-pointing triangle
    TV_FILLED("<path d=\"M7 4l13 8-13 8z\"/>"),
    // pause: two bars
    TV_FILLED("<rect x=\"6\" y=\"5\" width=\"4\" height=\"14\"/><rect x=\"14\" y=\"5\" width=\"4\" height=\"14\"/>"),
};

#undef TV_OUTLINE
#undef TV_TOOL
#undef TV_FILLED
#undef TV_DOT

}  // namespace

const char* icon_name(std::size_t index) {
  static constexpr const char* kNames[kIconCount] = {
      "icon_select",      "icon_pan",           "icon_pen",        "icon_edit",          "icon_meta",
      "icon_satin_column", "icon_ruler",        "icon_text",       "icon_manual",        "icon_shape_add",
      "icon_shape_rect",  "icon_shape_ellipse", "icon_shape_star", "icon_shape_polygon", "icon_shape_heart",
      "icon_step_back",   "icon_step_forward",  "icon_side_panel", "icon_play",          "icon_pause",
  };
  return index < kIconCount ? kNames[index] : "";
}

std::string_view icon_source(std::size_t index) {
  if (index >= kIconCount) base::fatal("icon_source: no picture with this index");
  return kSources[index];
}

std::string rewrite_icon_text(std::string_view svg) { return icons::replace_all(svg, "currentColor", "white"); }

icons::RgbaImage rasterise_icon(std::size_t index) {
  const std::string_view source = icon_source(index);
  if (!io::is_utf8(source)) base::fatal(std::string("tool icon ") + icon_name(index) + " is not UTF-8");
  auto image = icons::rasterise_svg(rewrite_icon_text(source));
  if (!image) base::fatal(std::string("tool icon ") + icon_name(index) + ": " + image.error().message);
  return std::move(image).value();
}

}  // namespace tools
