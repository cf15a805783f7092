// The artwork of the side panel's icons: small line drawings in a 24-unit
// view box, stroked in currentColor (filled where a line would be too thin
// to read). Most declare a 24-unit size, which the rasteriser triples; the
// satin column, manual and text icons are drawn at 128 pixels, the branch
// icon declares 72 and the stop icon no size at all.

#include "app/panel/ui_side_panel/icon_raster.h"

namespace ui_side_panel {

namespace {

#define TV_SVG_HEAD(size)                                                                          \
  "<svg xmlns=\"http://www.w3.org/2000/svg\" " size " viewBox=\"0 0 24 24\" fill=\"none\" "         \
  "stroke=\"currentColor\" stroke-width=\"1.5\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
#define TV_ICON(body) TV_SVG_HEAD("width=\"24\" height=\"24\"") body "</svg>"
#define TV_ICON_SIZED(size, body) TV_SVG_HEAD(size) body "</svg>"
#define TV_DOT(cx, cy) "<circle cx=\"" cx "\" cy=\"" cy "\" r=\"1.3\" fill=\"currentColor\" stroke=\"none\"/>"

constexpr std::string_view kSources[kIconCount] = {
    // stitch_running: a dashed line of stitches
    TV_ICON("<path d=\"M3 15l4-2M9.5 11.8l4-2M16 8.6l4-2\"/>"),
    // stitch_bean: each stitch sewn three times
    TV_ICON("<path d=\"M3 14.2l5-2.4M3 16l5-2.4M10 10.8l5-2.4M10 12.6l5-2.4M17 7.4l4-2M17 9.2l4-2\"/>"),
    // stitch_redwork: a network of lines sewn in one pass
    TV_ICON("<path d=\"M4 19l8-14 8 14M8 12h8M12 5v14\"/>"),
    // stitch_wide_run: an open zigzag
    TV_ICON("<path d=\"M3 15l3-6 3 6 3-6 3 6 3-6 3 6\"/>"),
    // stitch_zigzag: a dense zigzag band
    TV_ICON("<path d=\"M3 16l1.5-8 1.5 8 1.5-8 1.5 8 1.5-8 1.5 8 1.5-8 1.5 8 1.5-8 1.5 8 1.5-8 1.5 8\" stroke-width=\"1.2\"/>"),
    // stitch_fill: a shape filled with rows
    TV_ICON("<rect x=\"4\" y=\"4\" width=\"16\" height=\"16\" rx=\"2.5\"/><path d=\"M4.5 9h15M4.5 13h15M4.5 17h15\" stroke-width=\"1.1\"/>"),
    // fill_parallel: straight parallel rows
    TV_ICON("<path d=\"M7 5h10M4.5 9h15M4 13h16M4.5 17h15M7 21h10\" stroke-width=\"1.3\"/>"),
    // fill_circular: rings around a centre
    TV_ICON("<circle cx=\"12\" cy=\"12\" r=\"2.5\"/><circle cx=\"12\" cy=\"12\" r=\"6\"/><circle cx=\"12\" cy=\"12\" r=\"9.5\"/>"),
    // fill_spiral: one line winding outwards
    TV_ICON("<path d=\"M12 12a1.5 1.5 0 0 1 3 0a3 3 0 0 1-6 0a4.5 4.5 0 0 1 9 0a6 6 0 0 1-12 0a7.5 7.5 0 0 1 15 0\"/>"),
    // fill_satin: satin stitches across a curved column
    TV_ICON("<path d=\"M5 4c3 5 3 11 0 16M19 4c-3 5-3 11 0 16\"/><path d=\"M6.2 7l11.6-1M6.8 11l10.4-1M6.8 15l10.4-1M6.2 19l11.6-1\" stroke-width=\"1.1\"/>"),
    // fill_meander: a wandering line
    TV_ICON("<path d=\"M4 19c0-4 3-5 4-3s3 2 3-2-4-4-3-7 5-2 5 1-3 5 0 6 4-2 5-4 0-5-2-5\"/>"),
    // type_satin_column: two rails and the rungs between them
    TV_ICON_SIZED("width=\"128\" height=\"128\"",
                  "<path d=\"M4 7c5-3 11-3 16 0M4 17c5 3 11 3 16 0\"/><path d=\"M6 5.6l0 12.8M10 4.8v14.4M14 4.8v14.4M18 5.6v12.8\" stroke-width=\"1\"/>"),
    // type_manual: single points joined by straight stitches
    TV_ICON_SIZED("width=\"128\" height=\"128\"",
                  "<path d=\"M4 18l5-9 5 6 6-10\" stroke-width=\"1.2\"/>" TV_DOT("4", "18") TV_DOT("9", "9") TV_DOT("14", "15")
                      TV_DOT("20", "5")),
    // stitch_applique: a fabric patch with a stitched edge
    TV_ICON("<rect x=\"4\" y=\"4\" width=\"16\" height=\"16\" rx=\"1\"/><rect x=\"7.5\" y=\"7.5\" width=\"9\" height=\"9\" rx=\"0.5\" stroke-width=\"1\"/><path d=\"M4 4l3.5 3.5M20 4l-3.5 3.5M4 20l3.5-3.5M20 20l-3.5-3.5\" stroke-width=\"1\"/>"),
    // stitch_decorative: a star of lines
    TV_ICON("<path d=\"M12 3l2.4 5.6 6.1.5-4.6 4 1.4 6-5.3-3.2-5.3 3.2 1.4-6-4.6-4 6.1-.5z\"/>"),
    // stitch_motif: a small figure repeated along a line
    TV_ICON("<path d=\"M2.5 12h19\" stroke-width=\"1\"/><path d=\"M3 12l2.5-3 2.5 3-2.5 3zM9.5 12l2.5-3 2.5 3-2.5 3zM16 12l2.5-3 2.5 3-2.5 3z\"/>"),
    // type_guide: a direction line with its arrow
    TV_ICON("<path d=\"M4 20L19 5\"/><path d=\"M12 5h7v7\"/>"),
    // type_stop: a filled octagon (no declared size)
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"currentColor\" "
    "d=\"M8.3 3h7.4L21 8.3v7.4L15.7 21H8.3L3 15.7V8.3z\"/></svg>",
    // type_text: a letter T
    TV_ICON_SIZED("width=\"128\" height=\"128\"", "<path d=\"M5 5h14M12 5v15M9 20h6\" stroke-width=\"1.8\"/>"),
    // op_combine: two shapes joined into one object
    TV_ICON("<rect x=\"3\" y=\"3\" width=\"10\" height=\"10\" rx=\"1\"/><rect x=\"11\" y=\"11\" width=\"10\" height=\"10\" rx=\"1\"/><path d=\"M13 8h3v3\" stroke-width=\"1.2\"/>"),
    // op_break_apart: one object split into pieces
    TV_ICON("<rect x=\"2.5\" y=\"2.5\" width=\"8\" height=\"8\" rx=\"1\"/><rect x=\"13.5\" y=\"13.5\" width=\"8\" height=\"8\" rx=\"1\"/><path d=\"M14 4l5 0M19 4v5M10 20H5v-5\" stroke-width=\"1.2\"/>"),
    // op_union: two circles merged into one outline
    TV_ICON("<path d=\"M12 7.39A5.5 5.5 0 1 0 12 16.61A5.5 5.5 0 1 0 12 7.39z\"/>"),
    // op_difference: a circle with a bite taken out
    TV_ICON("<path d=\"M12 7.39A5.5 5.5 0 1 0 12 16.61A5.5 5.5 0 0 1 12 7.39z\"/><path d=\"M12 7.39A5.5 5.5 0 0 1 12 16.61\" stroke-width=\"0.6\"/>"),
    // op_intersection: the lens two circles share
    TV_ICON("<circle cx=\"9\" cy=\"12\" r=\"5.5\" stroke-width=\"1\"/><circle cx=\"15\" cy=\"12\" r=\"5.5\" stroke-width=\"1\"/><path d=\"M12 7.4A5.5 5.5 0 0 1 12 16.6A5.5 5.5 0 0 1 12 7.4z\" fill=\"currentColor\"/>"),
    // op_branch: a stem with side branches (declares 72 pixels)
    TV_ICON_SIZED("width=\"72\" height=\"72\"", "<path d=\"M6 21V3M6 14c0-4 5-5 12-5M6 9c3 0 6-2 8-5\"/>" TV_DOT("18", "9") TV_DOT("14", "4")),
    // op_color_sort: colour bars in order, with an arrow
    TV_ICON("<path d=\"M4 6h9M4 12h6M4 18h3\" stroke-width=\"2.2\"/><path d=\"M18 4v16M15 17l3 3 3-3\"/>"),
    // op_move_up
    TV_ICON("<path d=\"M12 19V5M6 11l6-6 6 6\"/>"),
    // op_move_down
    TV_ICON("<path d=\"M12 5v14M6 13l6 6 6-6\"/>"),
    // op_mirror_h: left and right halves about a vertical axis
    TV_ICON("<path d=\"M12 3v2M12 8v2M12 13v2M12 18v3\" stroke-width=\"1\"/><path d=\"M9 6L3 18h6zM15 6l6 12h-6z\"/>"),
    // op_mirror_v: top and bottom halves about a horizontal axis
    TV_ICON("<path d=\"M3 12h2M8 12h2M13 12h2M18 12h3\" stroke-width=\"1\"/><path d=\"M6 9L18 3v6zM6 15l12 6v-6z\"/>"),
    // eye
    TV_ICON("<path d=\"M2 12s4-7 10-7 10 7 10 7-4 7-10 7S2 12 2 12z\"/><circle cx=\"12\" cy=\"12\" r=\"3\"/>"),
    // eye_closed
    TV_ICON("<path d=\"M2 10s4 6 10 6 10-6 10-6\"/><path d=\"M5 13.5L3.5 16M9 15.5L8.3 18.3M15 15.5l.7 2.8M19 13.5l1.5 2.5\"/>"),
    // cross
    TV_ICON("<path d=\"M6 6l12 12M18 6L6 18\"/>"),
    // tri_down (filled)
    TV_ICON("<path d=\"M5 8h14l-7 9z\" fill=\"currentColor\" stroke=\"none\"/>"),
    // tri_right (filled)
    TV_ICON("<path d=\"M8 5v14l9-7z\" fill=\"currentColor\" stroke=\"none\"/>"),
    // pencil
    TV_ICON("<path d=\"M4 20l1.2-4.8L16 4.4l3.6 3.6L8.8 18.8zM14 6.4l3.6 3.6\"/>"),
    // dice
    TV_ICON("<rect x=\"3.5\" y=\"3.5\" width=\"17\" height=\"17\" rx=\"3\"/>" TV_DOT("8", "8") TV_DOT("16", "8") TV_DOT("12", "12")
                TV_DOT("8", "16") TV_DOT("16", "16")),
    // prop_object: a shape in its selection box
    TV_ICON("<path d=\"M7 5h10M7 19h10M5 7v10M19 7v10\" stroke-width=\"1\"/><rect x=\"3\" y=\"3\" width=\"4\" height=\"4\"/><rect x=\"17\" y=\"3\" width=\"4\" height=\"4\"/><rect x=\"3\" y=\"17\" width=\"4\" height=\"4\"/><rect x=\"17\" y=\"17\" width=\"4\" height=\"4\"/>"),
    // prop_stitch: a needle with its thread
    TV_ICON("<path d=\"M5 19L19 5\"/><ellipse cx=\"17\" cy=\"7\" rx=\"1.2\" ry=\"0.6\" transform=\"rotate(-45 17 7)\"/><path d=\"M17 7c3 4-2 8-6 9s-6 3-7 5\" stroke-width=\"1\"/>"),
    // prop_underlay: layers under a top layer
    TV_ICON("<path d=\"M12 4l9 4.5-9 4.5-9-4.5z\"/><path d=\"M3 12.5l9 4.5 9-4.5M3 16.5l9 4.5 9-4.5\"/>"),
    // prop_ties: a knot between two thread ends
    TV_ICON("<path d=\"M3 14h6c2 0 3-1.5 3-3.5S10.5 7 9 8.5s0 5.5 3 5.5h9\"/><path d=\"M3 18h3M9 18h3M15 18h3\" stroke-width=\"1\"/>"),
    // prop_shape: a polygon and a circle
    TV_ICON("<path d=\"M3 20l5-10 5 10z\"/><circle cx=\"16\" cy=\"8\" r=\"5\"/>"),
    // prop_modify: two sliders
    TV_ICON("<path d=\"M4 7h10M18 7h2M4 17h2M10 17h10\"/><circle cx=\"16\" cy=\"7\" r=\"2\"/><circle cx=\"8\" cy=\"17\" r=\"2\"/>"),
    // prop_node: a curve through a node with its handles
    TV_ICON("<path d=\"M3 20C5 10 9 7 12 7s7 3 9 13\"/><path d=\"M5 7h14\" stroke-width=\"1\"/><rect x=\"10.5\" y=\"5.5\" width=\"3\" height=\"3\" fill=\"currentColor\"/>" TV_DOT("5", "7") TV_DOT("19", "7")),
    // tool_pencil: a pencil over the line it drew
    TV_ICON("<path d=\"M9 15l-1.5 4.5L12 18 21 9l-3-3zM16 8l3 3\"/><path d=\"M3 21c1-1 2-1 3 0\" stroke-width=\"1.2\"/>"),
    // tool_cut: scissors
    TV_ICON("<circle cx=\"6\" cy=\"18\" r=\"2.8\"/><circle cx=\"18\" cy=\"18\" r=\"2.8\"/><path d=\"M8 16L19 3M16 16L5 3\"/>"),
    // view_list: rows with a swatch and a name
    TV_ICON("<rect x=\"3\" y=\"4\" width=\"4\" height=\"4\" rx=\"0.5\"/><rect x=\"3\" y=\"10\" width=\"4\" height=\"4\" rx=\"0.5\"/><rect x=\"3\" y=\"16\" width=\"4\" height=\"4\" rx=\"0.5\"/><path d=\"M10 6h11M10 12h11M10 18h11\"/>"),
    // view_grid: a grid of swatches
    TV_ICON("<rect x=\"3.5\" y=\"3.5\" width=\"7\" height=\"7\" rx=\"1\"/><rect x=\"13.5\" y=\"3.5\" width=\"7\" height=\"7\" rx=\"1\"/><rect x=\"3.5\" y=\"13.5\" width=\"7\" height=\"7\" rx=\"1\"/><rect x=\"13.5\" y=\"13.5\" width=\"7\" height=\"7\" rx=\"1\"/>"),
};

#undef TV_DOT
#undef TV_ICON_SIZED
#undef TV_ICON
#undef TV_SVG_HEAD

}  // namespace

const std::array<std::string_view, kIconCount> kIconNames = {
    "stitch_running",  "stitch_bean",    "stitch_redwork",    "stitch_wide_run", "stitch_zigzag",
    "stitch_fill",     "fill_parallel",  "fill_circular",     "fill_spiral",     "fill_satin",
    "fill_meander",    "type_satin_column", "type_manual",    "stitch_applique", "stitch_decorative",
    "stitch_motif",    "type_guide",     "type_stop",         "type_text",       "op_combine",
    "op_break_apart",  "op_union",       "op_difference",     "op_intersection", "op_branch",
    "op_color_sort",   "op_move_up",     "op_move_down",      "op_mirror_h",     "op_mirror_v",
    "eye",             "eye_closed",     "cross",             "tri_down",        "tri_right",
    "pencil",          "dice",           "prop_object",       "prop_stitch",     "prop_underlay",
    "prop_ties",       "prop_shape",     "prop_modify",       "prop_node",       "tool_pencil",
    "tool_cut",        "view_list",      "view_grid",
};

std::string_view icon_source(std::size_t index) { return index < kIconCount ? kSources[index] : std::string_view(); }

}  // namespace ui_side_panel
