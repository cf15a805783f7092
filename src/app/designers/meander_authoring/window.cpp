// The meander designer modal: the body's rows, the node canvas, the swatch
// and the systems that open, draw and save it.

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "algo/stitches/fill/pantograph.h"
#include "app/shell/gui/fixed_modal.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/designers/meander_authoring/canvas.h"
#include "app/designers/meander_authoring/meander_authoring.h"
#include "app/pickers/meander_preview/meander_preview.h"
#include "app/shell/resource/resource.h"
#include "app/shell/theme/fabric_color.h"
#include "app/shell/ui_widgets/keys.h"
#include "app/shell/ui_widgets/node_canvas_area.h"
#include "app/shell/ui_widgets/node_kind_picker.h"
#include "app/shell/ui_widgets/pinch.h"
#include "app/shell/ui_mode/ui_mode.h"
#include "model/objects/pattern_path.h"
#include "files/io/meander_file.h"
#include "model/objects/object_list.h"

namespace meander_authoring {

namespace {

using engine::KeyCode;
using objects::Vec2;

// One id for the whole window: it opens the modal and is also passed to the canvas, the kind
// picker and gui::record_item, so all of these must keep using the same string.
constexpr const char* kId = "meander_designer";
// The modal does not resize to its content. The canvas gets what the swatch leaves: with an item
// spacing of 8 that is 960 - 300 - 8 = 652 points.
constexpr float kBodyWidth = 960.0f;
constexpr float kPreviewSide = 300.0f;
constexpr ImU32 kWarningColour = IM_COL32(235, 120, 70, 255);

// What the body asks of the window in one frame.
struct Requests {
  // The body just notes what was clicked. render_designer acts on it once the modal has ended, and
  // a request from the keyboard takes the place of this one.
  HistoryRequest history = HistoryRequest::None;
  bool save = false;
  bool cancel = false;
  bool remove = false;  // the delete confirmation answered yes
  // Set by the four tile-changing buttons of repeat_row and read at the end of that same row, to
  // drop node indices that no longer fit.
  bool repeat_changed = false;
};

std::string curly(std::string_view s) { return "\u201c" + std::string(s) + "\u201d"; }

ImU32 rgba(const ImVec4& c) { return ImGui::ColorConvertFloat4ToU32(c); }

// A colour given with its channels premultiplied by its alpha.
ImU32 premultiplied(int r, int g, int b, int a) {
  // Divides the alpha back out, since ImGui draw lists take straight alpha; adding a / 2 rounds to
  // the nearest value. For (36, 36, 36, 71) each channel becomes (9180 + 35) / 71 = 129. Alpha 0
  // gives 0 instead of a division by zero, and the clamp holds a channel larger than its alpha to
  // 255.
  auto ch = [a](int v) { return a == 0 ? 0 : std::clamp((v * 255 + a / 2) / a, 0, 255); };
  return IM_COL32(ch(r), ch(g), ch(b), a);
}

// a blended a fraction t of the way towards b, channel by channel.
ImU32 blend(ImU32 a, ImU32 b, float t) {
  // Works on the four packed bytes one by one, so the channel order does not matter and the alpha
  // is mixed as well. With t = 0.25 a byte going from 200 towards 40 becomes 150 + 10 = 160.
  ImU32 out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float x = static_cast<float>((a >> shift) & 0xFF), y = static_cast<float>((b >> shift) & 0xFF);
    out |= static_cast<ImU32>(std::clamp(std::lround(x * (1.0f - t) + y * t), 0L, 255L)) << shift;
  }
  return out;
}

// The colour at a fraction of its opacity.
ImU32 faded(ImU32 c, float f) {
  // Rewrites the alpha byte and leaves the colour channels alone: an opaque colour at 0.35 gets
  // alpha 89.
  const auto a = static_cast<ImU32>(std::clamp(std::lround(static_cast<float>(c >> IM_COL32_A_SHIFT) * f), 0L, 255L));
  return (c & ~IM_COL32_A_MASK) | (a << IM_COL32_A_SHIFT);
}

ImVec2 im(Vec2 v) { return ImVec2(v.x, v.y); }
Vec2 vec(ImVec2 v) { return Vec2{v.x, v.y}; }

// The row over the canvas: the grid switch and the fit button.
void canvas_toolbar(MeanderDesignerState& s) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("One repeat");
  ImGui::SameLine(0.0f, 12.0f);
  // The state stores the opposite of what the box shows, so the box edits an inverted copy that is
  // written back when it changes.
  bool grid = !s.hide_grid;
  if (gui::checkbox("Grid", &grid)) s.hide_grid = !grid;
  gui::record_item(kId, "Grid");
  ImGui::SameLine();
  // Zero is a marker, not a scale: node_canvas fits the view when it finds a zoom of zero or less.
  // The toolbar is drawn before the canvas, so the fit shows in the same frame.
  if (gui::button("Fit view")) s.zoom = 0.0f;
  gui::record_item(kId, "Fit view");
}

// The node canvas: select and drag nodes and handles (in the tile or in any
// of its repeated copies), double-click the path to add a node, right-click
// a node to remove it; scroll, pinch and a middle-button drag move the view.
void node_canvas(MeanderDesignerState& s, engine::Ctx& ctx, float width, ImU32 background) {
  const ImVec2 size(width, kCanvasHeight);
  const auto area = ui_widgets::begin_node_canvas(
      "##meander_canvas", size,
      ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight | ImGuiButtonFlags_MouseButtonMiddle, kId,
      background);
  const ImVec2 p0 = area.p0, p1 = area.p1;
  const bool hovered = area.hovered;
  ImDrawList* dl = area.draw;
  // This has to come before the gestures and the view below, because the pinch code divides by the
  // zoom and the view is built from it.
  if (s.zoom <= 0.0f) fit_canvas_view(s, size.x, size.y);

  const ImGuiIO& io = ImGui::GetIO();
  const Vec2 centre{(p0.x + p1.x) / 2.0f, (p0.y + p1.y) / 2.0f};
  const bool pointer_known = ImGui::IsMousePosValid();
  const Vec2 mouse = vec(io.MousePos);
  // The exponential makes equal steps in and out cancel: one wheel step up multiplies the zoom by
  // exp(0.075), about 1.08, and one step down divides by the same amount. The point under the
  // mouse is passed as the one to zoom about.
  if (hovered && pointer_known && io.MouseWheel != 0.0f)
    zoom_canvas_about(s, centre, std::exp(0.0015f * io.MouseWheel * 50.0f), mouse);
  ui_widgets::pan_by_middle_drag(area, s.pan, s.zoom);
  if (const auto g = ui_widgets::canvas_pinch_gesture(ctx, gui::Rect{p0.x, p0.y, p1.x, p1.y})) {
    // The zoom from before the pinch turns the fingers' movement from screen points into pattern
    // units. At zoom 4, a move of 20 points to the right takes 5 off pan.x. The y sign is the
    // other way round because pattern y grows upwards and screen y downwards.
    const float z0 = s.zoom;
    zoom_canvas_about(s, centre, g->zoom, Vec2{g->centre.x, g->centre.y});
    s.pan.x -= g->pan_delta.x / z0;
    s.pan.y += g->pan_delta.y / z0;
  }
  // Built after the wheel, drag and pinch have had their say, so that drawing, hit tests and edits
  // in the rest of the frame share one mapping.
  const CanvasView v{centre, s.pan, s.zoom};
  auto& nodes = s.pattern.nodes;
  const ImU32 ink = rgba(ImGui::GetStyleColorVec4(ImGuiCol_Text));

  // Grid and the reference lines.
  const Vec2 lo = v.to_pattern(vec(p0)), hi = v.to_pattern(vec(p1));  // hi.y is the bottom edge
  const float w = layout_width(s.pattern);
  if (!s.hide_grid) {
    const GridSteps g = grid_steps(s.zoom);
    auto line_colour = [&](float at) {
      // A line is major when it lies within a hundredth of a minor step of a multiple of the major
      // step; the tolerance absorbs float rounding. With steps of 1 and 5, the line at 10 is 0
      // away and gets the stronger colour, while the line at 7 is 2 away from 5 and gets the
      // weaker one.
      return std::fabs(std::round(at / g.major) * g.major - at) < 0.01f * g.minor ? premultiplied(36, 36, 36, 71)
                                                                                : premultiplied(15, 15, 15, 31);
    };
    // Bounded: a zoom far out is held at 0.5 points per mm, so the canvas
    // spans a few thousand millimetres at most.
    for (double k = std::floor(lo.x / g.minor); k <= std::ceil(hi.x / g.minor); ++k) {
      // The position is computed from the step number and not by adding steps up, so rounding
      // errors do not build up across the canvas.
      const float x = static_cast<float>(k) * g.minor;
      const float sx = v.to_screen({x, 0}).x;
      dl->AddLine(ImVec2(sx, p0.y), ImVec2(sx, p1.y), line_colour(x), 1.0f);
    }
    // Runs from hi.y to lo.y because the bottom edge of the canvas has the smaller pattern y.
    for (double k = std::floor(hi.y / g.minor); k <= std::ceil(lo.y / g.minor); ++k) {
      const float y = static_cast<float>(k) * g.minor;
      const float sy = v.to_screen({0, y}).y;
      dl->AddLine(ImVec2(p0.x, sy), ImVec2(p1.x, sy), line_colour(y), 1.0f);
    }
  }
  const ImU32 reference = blend(background, ink, 0.25f);
  dl->AddLine(ImVec2(p0.x, v.to_screen({0, 0}).y), ImVec2(p1.x, v.to_screen({0, 0}).y), reference, 1.0f);
  // Two uprights mark the tile's start at x = 0 and its layout width, where the next repeat
  // begins.
  for (const float x : {0.0f, w}) dl->AddLine(ImVec2(v.to_screen({x, 0}).x, p0.y), ImVec2(v.to_screen({x, 0}).x, p1.y), reference, 1.0f);

  // The repeated copies, in the warning colour when rows cross.
  const PatternChecks& checks = check_pattern(s);
  const auto copies = repeat_copies(s.pattern);
  // The curve is flattened once, relative to the first node, and the same points are then placed
  // for every copy.
  std::vector<Vec2> tile = stitches::flatten_nodes(nodes, 1.0f, 0.25f);
  if (!nodes.empty())
    for (Vec2& q : tile) q -= nodes.front().p;
  const ImU32 copy_colour = blend(background, ink, 0.4f);
  const ImU32 crossing_colour = premultiplied(165, 84, 49, 179);
  for (const RepeatCopy& c : copies) {
    dl->PathClear();
    for (const Vec2& q : tile) dl->PathLineTo(im(v.to_screen(c.place(q))));
    // Copies in row 0 keep the plain colour even when rows cross; the warning falls on the rows
    // above and below the tile's own.
    dl->PathStroke(checks.rows_cross && c.row != 0 ? crossing_colour : copy_colour, 0, 1.2f);
  }

  const float reach = canvas_reach(ui_mode::large_controls_flag());
  const std::optional<Vec2> at = pointer_known ? std::optional<Vec2>(mouse) : std::nullopt;
  // While something is dragged it counts as hovered, so the highlight stays on it even when the
  // pointer passes close to another node.
  const CanvasHit hover = s.drag.kind != CanvasHit::Kind::None
                              ? s.drag
                              : canvas_hit_test(nodes, s.selected, s.free_node, v, reach, copies,
                                                hovered ? at : std::nullopt);
  // The selection is a bare index, and undo or a delete can shorten the list between frames, so it
  // is checked against the size before each use.
  const bool have_selection = s.selected && *s.selected < nodes.size();
  if (have_selection)
    for (const RepeatCopy& c : copies)
      dl->AddCircle(im(v.to_screen(c.place(nodes[*s.selected].p))), 4.0f, faded(ink, 0.35f), 0, 1.0f);
  if (hover.kind == CanvasHit::Kind::Node && !hover.on_tile() && hover.index < nodes.size()) {
    // A hit on a copy carries that copy's offset, row and flip. Rebuilding the copy from them puts
    // the ring on the node under the pointer and not on its counterpart in the tile.
    const RepeatCopy c{hover.offset, hover.row, hover.flipped};
    dl->AddCircle(im(v.to_screen(c.place(nodes[hover.index].p))), 9.0f, faded(ink, 0.6f), 0, 1.5f);
  }
  // The tile path, broken at jumps; a jump is a thin link.
  const auto samples = objects::flatten_pattern_nodes(nodes);
  std::vector<ImVec2> run;
  // Draws the run but does not clear it, so the jump code can still read its last point. A run of
  // a single point draws nothing.
  auto flush = [&] {
    if (run.size() >= 2) dl->AddPolyline(run.data(), static_cast<int>(run.size()), ink, 0, 1.5f);
  };
  for (const auto& q : samples) {
    // For samples A, B, C and D with a jump at C, this strokes A to B, draws the thin link from B
    // to C and clears the run; C then opens the next run. A jump on the very first sample has
    // nothing to link from and just starts a run.
    if (q.jump && !run.empty()) {
      flush();
      dl->AddLine(run.back(), im(v.to_screen(q.position)), IM_COL32(230, 170, 60, 255), 1.0f);
      run.clear();
    }
    run.push_back(im(v.to_screen(q.position)));
  }
  // The last run has no jump after it to draw it.
  flush();
  if (have_selection) {
    const Node& n = nodes[*s.selected];
    for (const bool incoming : {true, false}) {
      // Handles are stored as absolute positions, not as offsets from their node, so they go
      // through the view directly. Either one may be absent.
      const auto& h = incoming ? n.h_in : n.h_out;
      if (!h) continue;
      const bool lit = hover.kind == CanvasHit::Kind::Handle && hover.incoming == incoming;
      const ImVec2 hs = im(v.to_screen(*h));
      dl->AddLine(im(v.to_screen(n.p)), hs, IM_COL32(120, 180, 255, 255), 1.0f);
      dl->AddCircleFilled(hs, lit ? 7.0f : 5.0f, IM_COL32(120, 180, 255, 255));
      if (lit) dl->AddCircle(hs, 9.0f, ink, 0, 1.5f);
    }
  }
  if (hover.kind == CanvasHit::Kind::Node && hover.on_tile() && hover.index < nodes.size())
    dl->AddCircle(im(v.to_screen(nodes[hover.index].p)), 9.0f, faded(ink, 0.6f), 0, 1.5f);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Node& n = nodes[i];
    const ImVec2 c = im(v.to_screen(n.p));
    // The order of the tests sets the priority: the first node is green and the last red even if
    // they are jumps too, and a lone node counts as the first.
    const ImU32 colour = i == 0                 ? IM_COL32(80, 220, 100, 255)
                         : i + 1 == nodes.size() ? IM_COL32(230, 80, 80, 255)
                         : n.jump                ? IM_COL32(230, 170, 60, 255)
                                                 : IM_COL32(173, 216, 230, 255);
    // The marker shows the handles: none a diamond, two apart a square,
    // otherwise a dot.
    if (!n.h_in && !n.h_out) {
      dl->AddQuadFilled(ImVec2(c.x, c.y - 4.8f), ImVec2(c.x + 4.8f, c.y), ImVec2(c.x, c.y + 4.8f),
                        ImVec2(c.x - 4.8f, c.y), colour);
    } else if (objects::node_kind(n) == NodeKind::Free) {
      dl->AddRectFilled(ImVec2(c.x - 3.6f, c.y - 3.6f), ImVec2(c.x + 3.6f, c.y + 3.6f), colour);
    } else {
      dl->AddCircleFilled(c, 4.0f, colour);
    }
  }
  if (have_selection) dl->AddCircle(im(v.to_screen(nodes[*s.selected].p)), 8.0f, ink, 0, 2.0f);
  for (const Vec2& q : checks.problem_points) dl->AddCircle(im(v.to_screen(q)), 6.0f, IM_COL32(255, 0, 0, 255), 0, 1.5f);
  // Closes the clip rectangle left in force by begin_node_canvas. Canvas drawing added after this
  // line would no longer be cut off at the canvas edge.
  dl->PopClipRect();
  if (hover.kind != CanvasHit::Kind::None || s.drag.kind != CanvasHit::Kind::None)
    ImGui::SetMouseCursor(s.drag.kind != CanvasHit::Kind::None ? ImGuiMouseCursor_ResizeAll : ImGuiMouseCursor_Hand);

  // Clicks and drags.
  if (hovered && pointer_known && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
    // Tested before the single click because ImGui reports the second press of a double-click as a
    // click as well; otherwise that press would also run the hit test and change the selection.
    insert_node_at(s, v, mouse);
  } else if (hovered && pointer_known && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    // The press picks what a drag will hold and selects; a press on empty
    // canvas clears the selection.
    const CanvasHit hit = canvas_hit_test(nodes, s.selected, s.free_node, v, reach, copies, mouse);
    // The whole hit is kept, including which copy was pressed, so that the drag can follow the
    // pointer inside that copy. Pressing a handle leaves the selection as it is.
    s.drag = hit;
    if (hit.kind == CanvasHit::Kind::Node) s.selected = hit.index;
    if (hit.kind == CanvasHit::Kind::None) s.selected.reset();
  }
  if (hovered && pointer_known && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
    const CanvasHit h = canvas_hit_test(nodes, s.selected, s.free_node, v, reach, copies, mouse);
    if (h.kind == CanvasHit::Kind::Node) {
      // remove_selected_node works on the selection, so the node under the pointer is selected
      // first. A node in a repeated copy stands for the tile node with the same index.
      s.selected = h.index;
      remove_selected_node(s);
      // The list may now be shorter than the selected index.
      if (s.selected && *s.selected >= nodes.size()) s.selected.reset();
    }
  }
  // The press itself moves nothing: the pointer may have come onto the node
  // in the same frame.
  if (s.drag.kind != CanvasHit::Kind::None && pointer_known && ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
      !ImGui::IsMouseClicked(ImGuiMouseButton_Left) && (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f))
    drag_canvas(s, v, mouse, io.KeyShift, io.KeyAlt);
  // Does not ask whether the canvas is hovered, so letting go of the button outside it ends the
  // drag too.
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) s.drag = {};
}

// The swatch: a 40 mm square of the fill, drawn from the cache.
void preview_column(MeanderDesignerState& s, ImU32 background, std::optional<std::pair<Pattern, std::vector<std::vector<Vec2>>>>& cache) {
  ImGui::BeginGroup();
  gui::text(gui::TextStyle::Body, "True size");
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  // Drawing through the draw list takes up no layout space, so the square is reserved here.
  ImGui::Dummy(ImVec2(kPreviewSide, kPreviewSide));
  const ImVec2 p1(p0.x + kPreviewSide, p0.y + kPreviewSide);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(p0, p1, true);
  dl->AddRectFilled(p0, p1, background, 4.0f);
  // The stitches are computed again when the tile differs from the cached one. An unusable tile is
  // cached with no runs, which leaves the square blank and avoids a new attempt each frame. After
  // this block the cache holds a value, so it can be read below without a check.
  if (!cache || !meander_pattern::same_pattern(cache->first, s.pattern)) {
    std::vector<std::vector<Vec2>> runs;
    if (meander_pattern::usable(s.pattern)) {
      meander_preview::SwatchSource source{objects::Rgb{40, 40, 40}, 2.5f, 0.5f, 0, s.pattern};
      runs = meander_preview::stitch_runs(meander_preview::swatch_stitches(source, 40.0f, 1.5f));
    }
    cache = std::pair{s.pattern, std::move(runs)};
  }
  const ImVec2 c((p0.x + p1.x) / 2, (p0.y + p1.y) / 2);
  // Screen points per millimetre, with a margin of 4 points on each side: 292 / 40 = 7.3. The runs
  // are centred on zero, so a point at (20, 20) lands 146 points right of the centre and 146 above
  // it.
  const float k = (kPreviewSide - 8.0f) / 40.0f;
  for (const auto& run : cache->second) {
    dl->PathClear();
    for (const Vec2& q : run) dl->PathLineTo(ImVec2(c.x + q.x * k, c.y - q.y * k));
    dl->PathStroke(IM_COL32(70, 70, 70, 255), 0, 1.3f);
  }
  dl->PopClipRect();
  ImGui::EndGroup();
}

// A start is loaded at once if the tile still equals its baseline. With unsaved changes it is
// parked in pending_replace instead, and from the next frame the row shows the question in place
// of the list until the user answers.
void start_row(MeanderDesignerState& s, const meander_pattern::MeanderLibrary& library,
               const objects::ObjectList& list) {
  if (s.pending_replace) {
    const std::string what = s.pending_replace->pattern.name.empty() ? std::string("a new line")
                                                                      : curly(s.pending_replace->pattern.name);
    ImGui::PushStyleColor(ImGuiCol_Text, kWarningColour);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(("Replace your changes with " + what + "?").c_str());
    ImGui::PopStyleColor();
    ImGui::SameLine();
    if (gui::button("Replace")) {
      // Moved into a local first, because the reset destroys the parked choice.
      StartChoice choice = std::move(*s.pending_replace);
      s.pending_replace.reset();
      load_pattern(s, std::move(choice.pattern), std::move(choice.loaded), std::move(choice.notice));
    }
    gui::record_item(kId, "Replace");
    ImGui::SameLine();
    if (gui::button("Keep editing")) s.pending_replace.reset();
    gui::record_item(kId, "Keep editing");
    return;
  }
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Start from");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(260.0f);
  // Picked inside the list but acted on after EndCombo, so the state is not replaced while the
  // list is still being drawn.
  std::optional<StartChoice> choice;
  ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, 400.0f));
  if (ImGui::BeginCombo("##start_from", "Choose\u2026", ImGuiComboFlags_HeightLargest)) {
    if (ImGui::Selectable("A straight line")) choice = StartChoice{straight_line(), std::nullopt, std::nullopt};
    gui::space(3.0f);
    ImGui::Separator();
    gui::space(3.0f);
    for (std::size_t i = 0; i < library.patterns.size(); ++i) {
      // Labels may repeat, so each entry gets its index as its ImGui id.
      ImGui::PushID(static_cast<int>(i));
      std::string label;
      StartChoice c = library_start(library, library.patterns[i], &label);
      if (ImGui::Selectable(label.c_str())) choice = std::move(c);
      ImGui::PopID();
    }
    // The design's open lines, made into tiles afresh while the list shows.
    auto lines = design_line_starts(list);
    if (!lines.empty()) {
      gui::space(3.0f);
      ImGui::Separator();
      gui::space(3.0f);
      gui::weak_text(gui::TextStyle::Body, "Lines in the design");
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // The large offset keeps these ids apart from the library's: the first line has 1000000,
        // the first pattern 0.
        ImGui::PushID(static_cast<int>(1000000 + i));
        if (ImGui::Selectable(lines[i].label.c_str())) choice = std::move(lines[i].choice);
        ImGui::PopID();
      }
    }
    ImGui::EndCombo();
  }
  gui::record_item(kId, "Start from");
  if (!choice) return;
  if (meander_pattern::same_pattern(s.pattern, s.baseline))
    load_pattern(s, std::move(choice->pattern), std::move(choice->loaded), std::move(choice->notice));
  else
    s.pending_replace = std::move(choice);
}

void node_row(MeanderDesignerState& s, Requests& r) {
  // The kind picker: the selected node's kind drawn selected.
  if (s.free_node != s.selected) s.free_node.reset();
  if (const auto kind = ui_widgets::node_kind_picker(selected_kind(s), kId)) set_selected_kind(s, *kind);
  // Both ends must stay. With five nodes, indices 1 to 3 can be deleted; adding 1 on the left
  // avoids subtracting from the size of an empty list.
  const bool inner = s.selected && *s.selected > 0 && *s.selected + 1 < s.pattern.nodes.size();
  ImGui::BeginDisabled(!inner);
  if (gui::button("Delete node")) remove_selected_node(s);
  ImGui::EndDisabled();
  gui::record_item(kId, "Delete node");
  gui::hover_text("Delete or Backspace does the same", "Select a node between the two ends");
  // The selected node's place: the first node is the tile's origin, the
  // last one only sets the width.
  auto& nodes = s.pattern.nodes;
  if (s.selected && *s.selected > 0 && *s.selected < nodes.size()) {
    Node& node = nodes[*s.selected];
    // Since handles hold absolute positions, they must move by the same amount as the node, or the
    // curve around it would change shape.
    auto shift = [&node](Vec2 d) {
      node.p += d;
      if (node.h_in) *node.h_in += d;
      if (node.h_out) *node.h_out += d;
    };
    const auto field = [](const char* label, const char* id, float* v, float lo, float hi) {
      ImGui::SameLine(0.0f, 12.0f);
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(label);
      ImGui::SameLine();
      ImGui::SetNextItemWidth(80.0f);
      return gui::drag_value(id, v, 0.05, lo, hi, " mm");
    };
    // The last node offers x alone, as the width, with a minimum of 1 mm. Going from 20 to 25
    // shifts the node and its handles by 5.
    if (*s.selected + 1 == nodes.size()) {
      float w = node.p.x;
      if (field("Width", "##node_width", &w, 1.0f, 1000.0f)) shift(Vec2{w - node.p.x, 0.0f});
    } else {
      float x = node.p.x, y = node.p.y;
      if (field("X", "##node_x", &x, -100000.0f, 100000.0f)) shift(Vec2{x - node.p.x, 0.0f});
      if (field("Y", "##node_y", &y, -100000.0f, 100000.0f)) shift(Vec2{0.0f, y - node.p.y});
    }
  }
  ImGui::SameLine(0.0f, 12.0f);
  // An edit still waiting in pending_undo is not on the stack yet, but it can be undone, so it
  // enables the button as well.
  ImGui::BeginDisabled(s.undo_stack.empty() && !s.pending_undo);
  if (gui::button("Undo")) r.history = HistoryRequest::Undo;
  gui::record_item(kId, "Undo");
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::BeginDisabled(s.redo_stack.empty());
  if (gui::button("Redo")) r.history = HistoryRequest::Redo;
  gui::record_item(kId, "Redo");
  ImGui::EndDisabled();
  gui::hover_text("Redo (" + ui_widgets::shortcut_text(ui_widgets::kShortcutPlain, "Y", "+") + ")");
  if (!s.selected) {
    ImGui::SameLine(0.0f, 12.0f);
    ImGui::AlignTextToFramePadding();
    gui::weak_text(gui::TextStyle::Body, "Double-click the line to add a node");
  }
}

void repeat_row(MeanderDesignerState& s, Requests& r) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Repeat");
  ImGui::SameLine();
  auto& nodes = s.pattern.nodes;
  // The comma puts both actions under the if, so the flag is set only on a click.
  if (gui::button("Flip up/down")) flip_up_down(nodes), r.repeat_changed = true;
  gui::record_item(kId, "Flip up/down");
  ImGui::SameLine();
  if (gui::button("Reverse")) mirror_tile(nodes), r.repeat_changed = true;
  gui::record_item(kId, "Reverse");
  ImGui::SameLine();
  if (gui::button("Add mirrored copy")) {
    // A separate copy is needed because nodes refers to the very list that append_tile_copy
    // extends.
    auto copy = nodes;
    mirror_tile(copy);
    append_tile_copy(s.pattern, std::move(copy));
    r.repeat_changed = true;
  }
  gui::record_item(kId, "Add mirrored copy");
  ImGui::SameLine();
  if (gui::button("Add flipped copy")) {
    auto copy = nodes;
    flip_up_down(copy);
    append_tile_copy(s.pattern, std::move(copy));
    r.repeat_changed = true;
  }
  gui::record_item(kId, "Add flipped copy");
  // The old indices may now mean other nodes, so the selection, free node and drag are all
  // dropped. The canvas has already been drawn this frame; the zero zoom makes the next frame fit
  // the changed tile.
  if (r.repeat_changed) {
    s.selected.reset();
    s.free_node.reset();
    s.drag = {};
    s.zoom = 0.0f;
  }
}

void rows_row(MeanderDesignerState& s) {
  Pattern& p = s.pattern;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Row pitch");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(90.0f);
  gui::drag_value("##row_pitch", &p.row_pitch_mm, 0.05, 0.5f, 50.0f, " mm");
  ImGui::SameLine(0.0f, 8.0f);
  ImGui::TextUnformatted("Row shift");
  ImGui::SameLine();
  // Stored as a fraction of one repeat but edited as a percentage.
  float percent = p.row_shift * 100.0f;
  ImGui::SetNextItemWidth(80.0f);
  if (gui::drag_value("##row_shift", &percent, 0.5, 0.0f, 100.0f, "%")) {
    // Keeps the shift at 0 or more and below 1. A full 100% is the same as no shift and wraps to
    // 0, while 35% gives 0.35. Adding 1 to a tiny negative remainder can round to exactly 1, which
    // the last line turns into 0.
    float f = std::fmod(percent / 100.0f, 1.0f);
    if (f < 0.0f) f += 1.0f;
    p.row_shift = f >= 1.0f ? 0.0f : f;
  }
  ImGui::SameLine(0.0f, 8.0f);
  gui::checkbox("Turn every other row over", &p.flip_alternate);
  ImGui::SameLine(0.0f, 8.0f);
  {
    // A thin upright line between the row settings and the fit.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float h = ImGui::GetFrameHeight();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x + 0.5f, at.y), ImVec2(at.x + 0.5f, at.y + h),
                                        ImGui::GetColorU32(ImGuiCol_Separator));
    ImGui::Dummy(ImVec2(1.0f, h));
  }
  ImGui::SameLine(0.0f, 6.0f);
  // Sets the pitch once, at the click. Changing the gap field or the tile afterwards does not fit
  // the rows again.
  if (gui::button("Fit rows")) p.row_pitch_mm = fit_row_pitch(p, s.fit_gap);
  gui::record_item(kId, "Fit rows");
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("apart");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(80.0f);
  gui::drag_value("##fit_gap", &s.fit_gap, 0.05, 0.1f, 20.0f, " mm");
}

void name_row(MeanderDesignerState& s, Requests& r) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Name");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(200.0f);
  // A click in the field selects the whole name, so typing replaces it.
  ImGui::InputText("##name", &s.pattern.name, ImGuiInputTextFlags_AutoSelectAll);
  gui::record_item(kId, "Name");
  if (!s.loaded) return;
  ImGui::SameLine(0.0f, 16.0f);
  if (!s.confirm_delete) {
    // Shows the name the pattern was loaded under, not the one being typed, because the saved
    // pattern is the one to be deleted. This click just brings up the question; the Delete button
    // below makes the request.
    if (gui::button(("Delete " + curly(s.loaded->name) + "\u2026").c_str())) s.confirm_delete = true;
    return;
  }
  ImGui::PushStyleColor(ImGuiCol_Text, kWarningColour);
  ImGui::TextUnformatted(("Delete your saved pattern " + curly(s.loaded->name) + "?").c_str());
  ImGui::PopStyleColor();
  ImGui::SameLine();
  if (gui::button("Delete")) r.remove = true;
  ImGui::SameLine();
  if (gui::button("Keep it")) s.confirm_delete = false;
}

// Says what Save will do; gives the save button's text.
const char* save_notes(MeanderDesignerState& s, const meander_pattern::MeanderLibrary& library,
                       const std::vector<std::string>& targets) {
  const std::string n = trim_name(s.pattern.name);
  // Offered when saving would leave two patterns behind. With "Wave" loaded, typing "Wave 2" shows
  // the box, while "wave" does not, as a change of case is not treated as a new name.
  if (s.loaded && !n.empty() && !meander_pattern::same_name_ignoring_case(n, s.loaded->name))
    gui::checkbox(("Remove " + curly(s.loaded->name)).c_str(), &s.remove_old);
  const char* label = "Save";
  bool replaces_builtin = false;
  // A user pattern of this name is checked first, so the button says "Replace" and the note about
  // a built-in is left out even if one shares the name.
  if (!n.empty() && library.user_file(n)) {
    label = "Replace";
  } else {
    // Only the exact name takes a built-in's place in the library.
    for (const auto& b : meander_pattern::builtin_patterns()) replaces_builtin |= b.name == n;
  }
  // The line stays reserved while typing, so the window does not jump.
  if (replaces_builtin) {
    ImGui::PushStyleColor(ImGuiCol_Text, kWarningColour);
    ImGui::TextUnformatted("Replaces the built-in pattern");
    ImGui::PopStyleColor();
  } else {
    ImGui::Dummy(ImVec2(0.0f, ImGui::GetTextLineHeight()));
  }
  if (targets.size() == 1)
    gui::checkbox(("Use it on " + curly(targets.front()) + " when saved").c_str(), &s.use_on_selection);
  else if (targets.size() > 1)
    gui::checkbox(("Use it on the " + std::to_string(targets.size()) + " selected fills when saved").c_str(),
                  &s.use_on_selection);
  return label;
}

void designer_body(MeanderDesignerState& s, const meander_pattern::MeanderLibrary& library,
                   const objects::ObjectList& list, engine::Ctx& ctx,
                   ImU32 background, const std::vector<std::string>& targets, Requests& r,
                   std::optional<std::pair<Pattern, std::vector<std::vector<Vec2>>>>& preview) {
  // An item of no height that holds the content at full width, even when the rows are narrower.
  ImGui::Dummy(ImVec2(kBodyWidth, 0.0f));
  gui::text(gui::TextStyle::Heading, "Design meander pattern");
  gui::space(4.0f);
  start_row(s, library, list);
  gui::space(6.0f);
  ImGui::Separator();
  gui::space(6.0f);
  const float canvas_width = std::max(kBodyWidth - kPreviewSide - ImGui::GetStyle().ItemSpacing.x, 320.0f);
  ImGui::BeginGroup();
  canvas_toolbar(s);
  node_canvas(s, ctx, canvas_width, background);
  ImGui::EndGroup();
  ImGui::SameLine();
  preview_column(s, background, preview);
  gui::space(6.0f);
  node_row(s, r);
  gui::space(2.0f);
  repeat_row(s, r);
  gui::space(6.0f);
  rows_row(s);
  // Asked again here because the rows above may have edited the tile since the canvas drew its
  // warnings.
  if (auto line = checks_line(check_pattern(s))) {
    ImGui::PushStyleColor(ImGuiCol_Text, kWarningColour);
    ImGui::TextUnformatted(line->c_str());
    ImGui::PopStyleColor();
  }
  gui::space(6.0f);
  name_row(s, r);
  // Besides returning the label, this draws the notes and checkboxes, so it has to be called at
  // the place where they should appear, ahead of the button that uses the label.
  const char* save_label = save_notes(s, library, targets);
  if (s.notice) gui::weak_text(gui::TextStyle::Body, *s.notice);
  if (s.error) {
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 0, 0, 255));
    // The message is passed as an argument and not as the format, so a percent sign in it prints
    // as it is.
    ImGui::TextWrapped("%s", s.error->c_str());
    ImGui::PopStyleColor();
  }
  gui::space(6.0f);
  ImGui::Separator();
  gui::space(6.0f);
  const bool can = can_save(s.pattern);
  ImGui::BeginDisabled(!can);
  if (gui::button(save_label)) r.save = true;
  ImGui::EndDisabled();
  gui::record_item(kId, save_label);
  if (!can) gui::hover_text("Give the pattern a name", "Give the pattern a name");
  ImGui::SameLine();
  if (gui::button("Cancel")) r.cancel = true;
  gui::record_item(kId, "Cancel");
}

// The swatch runs of the last drawn tile (kept between frames).
struct PreviewCache {
  // The tile is kept beside its runs so that preview_column can tell when they are out of date.
  // Empty means nothing has been computed since the window was opened.
  std::optional<std::pair<Pattern, std::vector<std::vector<Vec2>>>> runs;
};

}  // namespace

std::filesystem::path user_meanders_dir() { return resource::app_data_dir() / "meanders"; }

void reload_library(meander_pattern::MeanderLibrary& library) {
  const auto user = user_meanders_dir();
  auto files = resource::list_files_with_extension({resource::resource_path("assets/meanders"), user},
                                                   io::kMeanderExtension);
  // The user's folder is listed among the files and also passed by itself. The library's contents
  // are replaced as a whole, so references to single patterns do not survive a reload, while a
  // reference to the library itself does.
  library = io::load_meander_library(files, user);
}

void load_meander_library(engine::Ctx& ctx) {
  if (auto library = ctx.try_res_mut<meander_pattern::MeanderLibrary>()) reload_library(library.get_mut());
}

// Copies the presses the window cares about into MeanderWindowKeys, then clears the input so that
// systems running later in the frame do not act on them. With the window closed the input is left
// untouched.
void take_window_keys(engine::Ctx& ctx) {
  const auto* state = ctx.try_res<MeanderDesignerState>();
  if (!state || !state->open) return;
  auto keys = ctx.try_res_mut<engine::ButtonInput<KeyCode>>();
  auto logical = ctx.try_res_mut<engine::ButtonInput<engine::LogicalKey>>();
  auto taken = ctx.try_res_mut<MeanderWindowKeys>();
  if (!keys || !taken) return;
  // While a text field has the keyboard the keys are its own.
  if (!(gui::context_ready() && gui::wants_keyboard())) {
    const auto& k = keys.get();
    MeanderWindowKeys& t = taken.get_mut();
    // Flags are set here but not cleared; render_designer resets them after using them.
    if (k.any_just_pressed({KeyCode::Delete, KeyCode::Backspace})) t.delete_node = true;
    const bool ctrl = k.pressed(KeyCode::ControlLeft) || k.pressed(KeyCode::ControlRight);
    const bool shift = k.pressed(KeyCode::ShiftLeft) || k.pressed(KeyCode::ShiftRight);
    // The letters come from the logical keys, so the shortcuts follow the keyboard layout. Ctrl+Z
    // undoes; Ctrl+Shift+Z and Ctrl+Y redo.
    if (ctrl && logical) {
      const auto pressed = logical.get().get_just_pressed();
      if (ui_widgets::letter_key_pressed(pressed, 'z'))
        t.history = shift ? HistoryRequest::Redo : HistoryRequest::Undo;
      else if (ui_widgets::letter_key_pressed(pressed, 'y'))
        t.history = HistoryRequest::Redo;
    }
  }
  // The editor behind the window takes no key while it is open.
  keys.get_mut().clear();
  if (logical) logical.get_mut().clear();
}

void handle_open_designer(engine::Ctx& ctx) {
  auto requests = ctx.read<MeanderDesignerRequest>();
  if (requests.empty()) return;
  // When several requests arrive in one frame, the last one wins and the others are dropped.
  MeanderDesignerRequest last;
  for (const auto& r : requests) last = r;
  requests.clear();
  const objects::ObjectList empty_list;
  const auto* list = ctx.try_res<objects::ObjectList>();
  const meander_pattern::MeanderLibrary empty_library;
  const auto* library = ctx.try_res<meander_pattern::MeanderLibrary>();
  auto state = ctx.res_mut<MeanderDesignerState>();
  answer_request(state.get_mut(), last.mode, list ? *list : empty_list, library ? *library : empty_library);
  // A newly opened window computes its swatch afresh.
  if (auto cache = ctx.try_res_mut<PreviewCache>()) cache.get_mut().runs.reset();
}

void render_designer(engine::Ctx& ctx) {
  auto state = ctx.res_mut<MeanderDesignerState>();
  if (!state.get().open || !gui::context_ready()) return;
  MeanderDesignerState& s = state.get_mut();
  auto library_res = ctx.try_res_mut<meander_pattern::MeanderLibrary>();
  auto list_res = ctx.try_res_mut<objects::ObjectList>();
  auto preview = ctx.try_res_mut<PreviewCache>();
  if (!library_res || !preview) return;
  meander_pattern::MeanderLibrary& library = library_res.get_mut();
  const auto bg = theme::fabric_srgba(ctx.try_res<theme::FabricColor>());
  const ImU32 background = IM_COL32(bg[0], bg[1], bg[2], 255);
  const std::vector<std::string> names =
      list_res ? target_names(s, list_res.get()) : std::vector<std::string>{};

  // Taken before any widget can edit the tile, so that the undo step can compare the tile before
  // and after this frame.
  const Pattern before = s.pattern;
  Requests r;
  gui::begin_fixed_modal(kId, kBodyWidth);
  // Static, so the empty list is built once and not on each frame.
  static const objects::ObjectList kNoDesign;
  designer_body(s, library, list_res ? list_res.get() : kNoDesign, ctx, background, names, r, preview.get_mut().runs);
  gui::end_modal();

  if (auto keys = ctx.try_res_mut<MeanderWindowKeys>()) {
    MeanderWindowKeys& k = keys.get_mut();
    // Done before push_designer_undo, so a deletion by key is recorded like any other edit of this
    // frame.
    if (k.delete_node) remove_selected_node(s);
    if (k.history != HistoryRequest::None) r.history = k.history;
    // Cleared after use; otherwise one press would act again on every frame.
    k = MeanderWindowKeys{};
  }
  // Comes before the undo push, so the state that gets recorded already has matching ends.
  objects::join_tile_ends(s.pattern.nodes);
  const bool held = ImGui::IsAnyMouseDown();
  // The last argument says whether the edit has settled: no mouse button is down and no text field
  // has the keyboard. This lets a long drag or a typed name become one undo step instead of one
  // per frame.
  push_designer_undo(s, before, !held && !gui::wants_keyboard());
  // Must follow the push, so that an edit made in this same frame is on record before stepping
  // back or forward.
  if (r.history != HistoryRequest::None) apply_history(s, r.history);
  if (r.remove) {
    // The library is read again only if the delete succeeded.
    if (delete_loaded_pattern(s, user_meanders_dir())) reload_library(library);
  }
  if (r.save) {
    // A save that gives no result leaves the window open with the tile intact. On success the
    // pattern goes to the selected fills if asked, the window closes and the library is read again
    // to pick up the new file.
    if (auto saved = save_designer_pattern(s, library, user_meanders_dir())) {
      if (s.use_on_selection && list_res) apply_to_targets(s, *saved, list_res.get_mut());
      // Wipes the key state so that keys used in the window do not carry over to the editor once
      // it closes.
      if (auto keys = ctx.try_res_mut<engine::ButtonInput<KeyCode>>()) keys.get_mut().reset_all();
      s.open = false;
      reload_library(library);
    }
  } else if (r.cancel) {
    // Cancel just hides the window; the tile is not saved and the library is not reloaded.
    s.open = false;
  }
}

void MeanderAuthoringPlugin::build(engine::App& app) {
  ui_widgets::add_touch_gestures(app);
  // Resources that already exist are kept. Key taking runs after the input update, so it sees this
  // frame's presses, and before the Update systems that would react to them. The chain answers an
  // open request before drawing, so the window appears in the frame that handles the request.
  app.insert_resource_if_absent(MeanderDesignerState{})
      .insert_resource_if_absent(meander_pattern::MeanderLibrary{})
      .insert_resource_if_absent(MeanderWindowKeys{})
      .insert_resource_if_absent(PreviewCache{})
      .add_message<MeanderDesignerRequest>()
      .add_systems(engine::Schedule::Startup, engine::system("meander_authoring::load_meander_library",
                                                             &load_meander_library))
      .add_systems(engine::Schedule::PreUpdate,
                   engine::system("meander_authoring::take_window_keys", &take_window_keys)
                       .on_main_thread()
                       .after(engine::InputSystems::Update))
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("meander_authoring::handle_open_designer", &handle_open_designer),
                                 engine::system("meander_authoring::render_designer", &render_designer)
                                     .on_main_thread())
                       .in_set(UiSet::Menu));
}

}  // namespace meander_authoring
