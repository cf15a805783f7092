// The meander designer modal: the body's rows, the node canvas, the swatch
// and the systems that open, draw and save it.

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "algo/stitches/fill/pantograph.h"
#include "app/gui/gui.h"
#include "app/gui/ui_set.h"
#include "app/gui/widgets.h"
#include "app/meander_authoring/meander_authoring.h"
#include "app/meander_preview/meander_preview.h"
#include "app/resource/resource.h"
#include "app/theme/fabric_color.h"
#include "app/ui_widgets/keys.h"
#include "app/ui_widgets/pinch.h"
#include "files/io/meander_file.h"
#include "model/objects/object_list.h"

namespace meander_authoring {

namespace {

using engine::KeyCode;
using objects::Vec2;

// The modal's identity for begin_modal and the first key under which the drawn items are recorded.
// Both uses have to agree, so they share this constant.
constexpr const char* kId = "meander_designer";
constexpr float kBodyWidth = 960.0f;
constexpr float kPreviewSide = 300.0f;
constexpr float kCanvasHeight = 300.0f;
// Zoom is screen pixels per millimetre of the tile. The lower bound keeps the divisions by zoom
// finite. A zoom of 0 lies outside the range on purpose of the view logic: it tells node_canvas to
// fit the view again.
constexpr float kMinZoom = 0.05f;
constexpr float kMaxZoom = 5000.0f;
constexpr ImU32 kWarningColour = IM_COL32(235, 120, 70, 255);

// What the body asks of the window in one frame.
struct Requests {
  // The rows only note what was asked; render_designer carries it out after the modal has ended. A
  // history key pressed in the same frame replaces the value set by a button.
  HistoryRequest history = HistoryRequest::None;
  bool save = false;
  bool cancel = false;
  bool remove = false;  // the delete confirmation answered yes
  // Set and read within repeat_row, where one reset serves all four buttons.
  bool repeat_changed = false;
};

std::string curly(std::string_view s) { return "\u201c" + std::string(s) + "\u201d"; }

// The point of segment i at t, with missing handles at a third of the chord.
Vec2 bezier_point(const std::vector<Node>& n, std::size_t i, float t) {
  // Needs i + 1 to be a valid index. Handles at the thirds make a segment without handles a
  // straight line walked at even speed: from x = 0 to x = 9 the control points are 3 and 6, and t
  // = 0.5 gives 4.5.
  const Vec2 p0 = n[i].p, p3 = n[i + 1].p;
  const Vec2 p1 = n[i].h_out.value_or(p0 + (p3 - p0) / 3.0f);
  const Vec2 p2 = n[i + 1].h_in.value_or(p0 + (p3 - p0) * (2.0f / 3.0f));
  const float u = 1.0f - t;
  return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

// Splits segment i at t into two, keeping the curve's shape; a straight
// segment (no handles) gets a plain corner node.
void split_segment(std::vector<Node>& n, std::size_t i, float t) {
  const Vec2 p0 = n[i].p, p3 = n[i + 1].p;
  // Giving a straight segment handles here would turn its corner nodes into curved ones, so it
  // gets a bare node on the chord.
  if (!n[i].h_out && !n[i + 1].h_in) {
    n.insert(n.begin() + static_cast<std::ptrdiff_t>(i + 1), Node{p0 + (p3 - p0) * t});
    return;
  }
  // A single missing handle gets the same default as in bezier_point, so the new node lies exactly
  // where the search on the curve found it.
  const Vec2 p1 = n[i].h_out.value_or(p0 + (p3 - p0) / 3.0f);
  const Vec2 p2 = n[i + 1].h_in.value_or(p0 + (p3 - p0) * (2.0f / 3.0f));
  auto lerp = [t](Vec2 a, Vec2 b) { return a + (b - a) * t; };
  // De Casteljau's construction. For x values 0, 2, 6, 8 and t = 0.5 the first round gives a = 1,
  // b = 4, c = 7, the second d = 2.5, e = 5.5, and the last m = 4, which is the point on the
  // curve.
  const Vec2 a = lerp(p0, p1), b = lerp(p1, p2), c = lerp(p2, p3);
  const Vec2 d = lerp(a, b), e = lerp(b, c), m = lerp(d, e);
  // The outer handles shrink to fit the two halves. A side that had no handle gets one now,
  // because its half of the curve is no longer described by the default third.
  n[i].h_out = a;
  n[i + 1].h_in = c;
  // The insertion comes last, since it shifts the indices used above and can move the nodes in
  // memory.
  n.insert(n.begin() + static_cast<std::ptrdiff_t>(i + 1), Node{m, d, e, false});
}

// Converts between tile millimetres, with y upwards, and screen pixels, with y downwards. With the
// centre at (300, 150), no pan and a zoom of 10, the tile point (2, 1) lands on (320, 140), and
// to_tile takes it back. The zoom must not be 0.
struct View {
  ImVec2 centre;
  Vec2 pan;
  float zoom;
  ImVec2 to_screen(Vec2 p) const { return ImVec2(centre.x + (p.x - pan.x) * zoom, centre.y - (p.y - pan.y) * zoom); }
  Vec2 to_tile(ImVec2 q) const { return Vec2{pan.x + (q.x - centre.x) / zoom, pan.y - (q.y - centre.y) / zoom}; }
};

float dist(ImVec2 a, ImVec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

void fit_view(MeanderDesignerState& s, float width, float height) {
  // The box starts one millimetre wide and one row pitch high, so a flat line still has a height
  // to fit. Handles count as well as nodes, since they have to be reachable with the mouse.
  float x0 = 0, x1 = 1, y0 = -0.5f * s.pattern.row_pitch_mm, y1 = 0.5f * s.pattern.row_pitch_mm;
  for (const Node& n : s.pattern.nodes)
    for (auto p : {std::optional<Vec2>(n.p), n.h_in, n.h_out})
      if (p) {
        x0 = std::min(x0, p->x), x1 = std::max(x1, p->x);
        y0 = std::min(y0, p->y), y1 = std::max(y1, p->y);
      }
  s.pan = Vec2{(x0 + x1) / 2.0f, (y0 + y1) / 2.0f};
  // Leaves 24 pixels free on each side and takes the smaller of the two scales, so that the whole
  // box fits. In a canvas of 648 by 300, a flat tile 10 mm wide with a pitch of 5 mm gives 60
  // across and 50.4 down, so the zoom is 50.4.
  s.zoom = std::clamp(std::min((width - 48.0f) / std::max(x1 - x0, 0.1f), (height - 48.0f) / std::max(y1 - y0, 0.1f)),
                      kMinZoom, kMaxZoom);
}

// The node canvas: select and drag nodes and handles, double-click on the
// path to add a node, right-click a node to remove it; scroll, pinch and a
// middle-button drag move the view.
void node_canvas(MeanderDesignerState& s, engine::Ctx& ctx, float width, ImU32 background) {
  const ImVec2 size(width, kCanvasHeight);
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  // One invisible item claims all three mouse buttons. It stays active while a button is held, so
  // a middle drag goes on when the pointer leaves the canvas.
  ImGui::InvisibleButton("##meander_canvas", size,
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                             ImGuiButtonFlags_MouseButtonMiddle);
  gui::record_item(kId, "Canvas");
  const bool hovered = ImGui::IsItemHovered();
  const bool active = ImGui::IsItemActive();
  const ImVec2 p1(p0.x + size.x, p0.y + size.y);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(p0, p1, true);
  dl->AddRectFilled(p0, p1, background, 4.0f);
  // The fit needs the canvas size, which is known only while drawing. Code that wants a new fit
  // therefore just sets the zoom to 0.
  if (s.zoom <= 0.0f) fit_view(s, size.x, size.y);

  const ImGuiIO& io = ImGui::GetIO();
  const ImVec2 centre((p0.x + p1.x) / 2.0f, (p0.y + p1.y) / 2.0f);
  if (hovered && ImGui::IsMousePosValid() && io.MouseWheel != 0.0f) {
    // The exponential makes each wheel step a constant factor, about 1.08, so a step in and a step
    // out cancel unless a limit is hit.
    const float z0 = s.zoom, z1 = std::clamp(z0 * std::exp(0.075f * io.MouseWheel), kMinZoom, kMaxZoom);
    const float dx = io.MousePos.x - centre.x, dy = io.MousePos.y - centre.y;
    // Keeps the tile point under the pointer in place. With the pointer 100 pixels right of the
    // centre and the zoom going from 10 to 20, that point was 10 mm from the centre and is now 5,
    // so the pan grows by 5.
    s.pan.x += dx / z0 - dx / z1;
    s.pan.y -= dy / z0 - dy / z1;
    s.zoom = z1;
  }
  if (active && ImGui::IsMouseDragging(ImGuiMouseButton_Middle, 0.0f)) {
    // The pan moves against the pointer so that the drawing follows it. Dividing by the zoom turns
    // pixels into millimetres, and y has the opposite sign because the screen's y runs downwards.
    s.pan.x -= io.MouseDelta.x / s.zoom;
    s.pan.y += io.MouseDelta.y / s.zoom;
  }
  if (const auto g = ui_widgets::canvas_pinch_gesture(ctx, gui::Rect{p0.x, p0.y, p1.x, p1.y})) {
    const float z0 = s.zoom, z1 = std::clamp(z0 * g->zoom, kMinZoom, kMaxZoom);
    // Applies the fingers' shift at the old zoom and then the same fixed-point correction as the
    // wheel, this time about the centre of the pinch.
    s.pan.x = s.pan.x - g->pan_delta.x / z0 + (g->centre.x - centre.x) / z0 - (g->centre.x - centre.x) / z1;
    s.pan.y = s.pan.y + g->pan_delta.y / z0 - (g->centre.y - centre.y) / z0 + (g->centre.y - centre.y) / z1;
    s.zoom = z1;
  }
  // Built after scroll, drag and pinch have changed the view, so picking and drawing below use the
  // same mapping within the frame.
  const View v{centre, s.pan, s.zoom};
  auto& nodes = s.pattern.nodes;
  const ImVec2 mouse = io.MousePos;

  // Picking: the selected node's handles first, then the nodes.
  const float radius = 8.0f;
  // Finds what lies within 8 screen pixels of q, whatever the zoom. Handles come first; otherwise
  // a short handle close to its node could not be grabbed.
  auto hit_at = [&](ImVec2 q) {
    CanvasHit hit;
    if (s.selected && *s.selected < nodes.size()) {
      const Node& n = nodes[*s.selected];
      // The first node's incoming handle and the last node's outgoing one belong to no segment of
      // the tile, so they can be neither picked here nor seen below.
      if (n.h_in && *s.selected > 0 && dist(v.to_screen(*n.h_in), q) <= radius)
        return CanvasHit{CanvasHit::Kind::HandleIn, *s.selected};
      if (n.h_out && *s.selected + 1 < nodes.size() && dist(v.to_screen(*n.h_out), q) <= radius)
        return CanvasHit{CanvasHit::Kind::HandleOut, *s.selected};
    }
    float best = radius;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const float d = dist(v.to_screen(nodes[i].p), q);
      // On equal distance the later node wins, which is also the one drawn on top.
      if (d <= best) best = d, hit = CanvasHit{CanvasHit::Kind::Node, i};
    }
    return hit;
  };
  if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && nodes.size() >= 2) {
    // Double-click on the path: a node there.
    float best = radius;
    std::optional<std::pair<std::size_t, float>> at;
    // Tries 63 points inside each segment. The ends are left out because a node already sits
    // there. The limit starts at the pick radius, so a click far from the path finds nothing.
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i)
      for (int k = 1; k < 64; ++k) {
        const float t = static_cast<float>(k) / 64.0f;
        const float d = dist(v.to_screen(bezier_point(nodes, i, t)), mouse);
        if (d < best) best = d, at = std::pair{i, t};
      }
    // A double-click on an existing node or handle adds nothing, as a second node at nearly the
    // same place would be hard to separate.
    if (at && hit_at(mouse).kind == CanvasHit::Kind::None) {
      split_segment(nodes, at->first, at->second);
      // The new node sits just after the start of the split segment. Selecting it shows its
      // handles at once.
      s.selected = at->first + 1;
      s.drag = {};
    }
  } else if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    // What is under the press decides the whole drag. Pressing a handle leaves the selection
    // alone, since a handle can be hit only on the selected node, and pressing empty canvas clears
    // it.
    s.drag = hit_at(mouse);
    if (s.drag.kind == CanvasHit::Kind::Node) s.selected = s.drag.index;
    if (s.drag.kind == CanvasHit::Kind::None) s.selected.reset();
  }
  if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
    const CanvasHit h = hit_at(mouse);
    if (h.kind == CanvasHit::Kind::Node) {
      // The removal works on the selection, so the node under the pointer is selected first.
      // Afterwards the index may lie past the end of the shorter list, which the next check
      // catches.
      s.selected = h.index;
      remove_selected_node(s);
      if (s.selected && *s.selected >= nodes.size()) s.selected.reset();
    }
  }
  // The press itself moves nothing: the pointer may have come onto the node
  // in the same frame.
  if (s.drag.kind != CanvasHit::Kind::None && ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
      !ImGui::IsMouseClicked(ImGuiMouseButton_Left) && s.drag.index < nodes.size() &&
      (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f)) {
    // The drag adds pointer movement instead of jumping to the pointer's position, so a node
    // grabbed off its centre keeps that offset.
    const Vec2 d{io.MouseDelta.x / s.zoom, -io.MouseDelta.y / s.zoom};
    Node& n = nodes[s.drag.index];
    const bool first = s.drag.index == 0, last = s.drag.index + 1 == nodes.size();
    switch (s.drag.kind) {
      case CanvasHit::Kind::Node: {
        // The first node stays on the origin; the last one stays on the
        // baseline and right of the first.
        if (first) break;
        Vec2 step = last ? Vec2{d.x, 0.0f} : d;
        // Shortens a step that would carry the last node past the origin: at x = 3 a step of -5
        // becomes -3, and the node stops at 0.
        if (last && n.p.x + step.x < 0.0f) step.x = -n.p.x;
        n.p += step;
        // Handles hold positions in the tile, not offsets from their node, so they must be moved
        // along for the curve to keep its shape there.
        if (n.h_in) *n.h_in += step;
        if (n.h_out) *n.h_out += step;
        break;
      }
      case CanvasHit::Kind::HandleIn:
      case CanvasHit::Kind::HandleOut: {
        // A Smooth node keeps its handles in line: the other one turns
        // with the dragged one and keeps its own length.
        const bool smooth = node_kind(n) == NodeKind::Smooth && s.free_node != s.drag.index;
        // References to the two optional handles, so one piece of code serves both drag
        // directions.
        auto& moved = s.drag.kind == CanvasHit::Kind::HandleIn ? n.h_in : n.h_out;
        auto& other = s.drag.kind == CanvasHit::Kind::HandleIn ? n.h_out : n.h_in;
        *moved += d;
        // Points from the dragged handle through the node, the direction in which the other handle
        // must lie. With the node at the origin, the dragged handle at (-3, 0) and the other one 2
        // long, the other ends at (2, 0).
        const Vec2 u = n.p - *moved;
        const float lu = std::hypot(u.x, u.y);
        // A handle lying on its node gives no direction and would lead to a division by almost
        // zero, so the other handle then stays where it is.
        if (smooth && other && lu > 1e-4f) {
          const Vec2 o = *other - n.p;
          *other = n.p + u * (std::hypot(o.x, o.y) / lu);
        }
        break;
      }
      default: break;
    }
  }
  // Runs whether or not the pointer is over the canvas, so a release outside it ends the drag too.
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) s.drag = {};

  // Grid: millimetres, every fifth stronger, when they are far enough apart.
  const Vec2 lo = v.to_tile(p0), hi = v.to_tile(p1);
  // The spacing changes so that lines stay at least 6 pixels apart down to a zoom of 0.24: 1 mm at
  // a zoom of 6 and 5 mm at 1.2 both make 6 pixels.
  const float step = s.zoom >= 6.0f ? 1.0f : s.zoom >= 1.2f ? 5.0f : 25.0f;
  for (float x = std::floor(lo.x / step) * step; x <= hi.x; x += step) {
    const bool major = std::fmod(std::fabs(x), step * 5.0f) < 0.001f;
    dl->AddLine(v.to_screen({x, lo.y}), v.to_screen({x, hi.y}), major ? IM_COL32(0, 0, 0, 40) : IM_COL32(0, 0, 0, 18));
  }
  // Tile y runs upwards, so the lower screen edge, hi.y, is the smaller value and the loop starts
  // there.
  for (float y = std::floor(hi.y / step) * step; y <= lo.y; y += step) {
    const bool major = std::fmod(std::fabs(y), step * 5.0f) < 0.001f;
    dl->AddLine(v.to_screen({lo.x, y}), v.to_screen({hi.x, y}), major ? IM_COL32(0, 0, 0, 40) : IM_COL32(0, 0, 0, 18));
  }
  // The baseline at y = 0, on which both ends of the tile lie.
  dl->AddLine(v.to_screen({lo.x, 0}), v.to_screen({hi.x, 0}), IM_COL32(0, 0, 0, 70));

  // The repeated rows around the tile, red when they cross.
  const PatternChecks& checks = check_pattern(s);
  const auto tile = stitches::flatten_nodes(nodes, 1.0f, 0.25f);
  const float w = meander_pattern::repeat_width(s.pattern);
  // A tile narrower than 1 mm is not repeated; the width is a divisor below, and tiny widths would
  // need a huge number of copies.
  if (tile.size() >= 2 && w >= 1.0f) {
    const ImU32 row_colour = checks.rows_cross ? IM_COL32(220, 40, 40, 150) : IM_COL32(90, 90, 90, 90);
    // Enough copies to cross the visible width, within limits that bound the drawing work. A view
    // of 25 mm and a tile of 10 mm give 2 + 2 = 4.
    const int copies = std::clamp(static_cast<int>((hi.x - lo.x) / w) + 2, 2, 60);
    for (int j = -2; j <= 2; ++j) {
      // The shift adds up from row to row and is wrapped into one tile width. With a shift of
      // 0.25, row 2 gets 0.5, and row -1 gets -0.25, which becomes 0.75.
      float frac = std::fmod(static_cast<float>(j) * s.pattern.row_shift, 1.0f);
      if (frac < 0) frac += 1.0f;
      // Tested against 0 and not 1, because -1 % 2 is -1 in C++ and the odd rows on the negative
      // side must turn over too.
      const bool over = s.pattern.flip_alternate && (j % 2 != 0);
      // Starts one tile before the left edge, since frac moves the row to the right by up to one
      // width and would leave a gap there.
      const int first = static_cast<int>(std::floor(lo.x / w)) - 1;
      for (int k = first; k <= first + copies; ++k) {
        // This copy is the edited tile itself, which is drawn stronger afterwards, on top of the
        // rows.
        if (j == 0 && k == 0) continue;
        dl->PathClear();
        for (const Vec2& q : tile)
          dl->PathLineTo(v.to_screen({q.x + (static_cast<float>(k) + frac) * w,
                                      static_cast<float>(j) * s.pattern.row_pitch_mm + (over ? -q.y : q.y)}));
        dl->PathStroke(row_colour, 0, 1.0f);
      }
    }
  }
  // The tile itself, its handles and nodes.
  dl->PathClear();
  for (const Vec2& q : tile) dl->PathLineTo(v.to_screen(q));
  dl->PathStroke(IM_COL32(30, 30, 30, 255), 0, 2.0f);
  if (s.selected && *s.selected < nodes.size()) {
    const Node& n = nodes[*s.selected];
    // Leaves out the same two outer handles as the picking does, so nothing is shown that cannot
    // be dragged.
    for (auto h : {*s.selected > 0 ? n.h_in : std::nullopt, *s.selected + 1 < nodes.size() ? n.h_out : std::nullopt})
      if (h) {
        dl->AddLine(v.to_screen(n.p), v.to_screen(*h), IM_COL32(0, 120, 220, 255), 1.0f);
        dl->AddCircleFilled(v.to_screen(*h), 4.0f, IM_COL32(0, 120, 220, 255));
      }
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const ImVec2 c = v.to_screen(nodes[i].p);
    const bool sel = s.selected == i;
    dl->AddRectFilled(ImVec2(c.x - 4, c.y - 4), ImVec2(c.x + 4, c.y + 4),
                      sel ? IM_COL32(0, 120, 220, 255) : IM_COL32(255, 255, 255, 255));
    dl->AddRect(ImVec2(c.x - 4, c.y - 4), ImVec2(c.x + 4, c.y + 4), IM_COL32(30, 30, 30, 255));
  }
  for (const Vec2& q : checks.problem_points) dl->AddCircle(v.to_screen(q), 6.0f, IM_COL32(220, 40, 40, 255), 0, 2.0f);
  dl->PopClipRect();
}

// The swatch: a 40 mm square of the fill, drawn from the cache.
void preview_column(MeanderDesignerState& s, ImU32 background, std::optional<std::pair<Pattern, std::vector<std::vector<Vec2>>>>& cache) {
  // The group makes the heading and the swatch one item, which designer_body can set beside the
  // canvas.
  ImGui::BeginGroup();
  gui::text(gui::TextStyle::Body, "True size");
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(kPreviewSide, kPreviewSide));
  const ImVec2 p1(p0.x + kPreviewSide, p0.y + kPreviewSide);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(p0, p1, true);
  dl->AddRectFilled(p0, p1, background, 4.0f);
  // Stitching the swatch is the costly part, so it is done again only when the pattern differs
  // from the one stored with the runs.
  if (!cache || !meander_pattern::same_pattern(cache->first, s.pattern)) {
    std::vector<std::vector<Vec2>> runs;
    // An unusable pattern is stored with no runs. The swatch stays empty, and the work is not
    // tried again until the pattern changes.
    if (meander_pattern::usable(s.pattern)) {
      meander_preview::SwatchSource source{objects::Rgb{40, 40, 40}, 2.5f, 0.5f, 0, s.pattern};
      runs = meander_preview::stitch_runs(meander_preview::swatch_stitches(source, 40.0f));
    }
    cache = std::pair{s.pattern, std::move(runs)};
  }
  const ImVec2 c((p0.x + p1.x) / 2, (p0.y + p1.y) / 2);
  // Fits 40 mm into the square with 4 pixels free on each side: 292 / 40 = 7.3 pixels per
  // millimetre. The fill's origin goes to the middle of the square.
  const float k = (kPreviewSide - 8.0f) / 40.0f;
  for (const auto& run : cache->second) {
    dl->PathClear();
    for (const Vec2& q : run) dl->PathLineTo(ImVec2(c.x + q.x * k, c.y - q.y * k));
    dl->PathStroke(IM_COL32(70, 70, 70, 255), 0, 1.3f);
  }
  dl->PopClipRect();
  ImGui::EndGroup();
}

void start_row(MeanderDesignerState& s, const meander_pattern::MeanderLibrary& library) {
  // While a replacement waits for an answer, the question takes the place of the picker, so no
  // second choice can be made on top of it.
  if (s.pending_replace) {
    const std::string what = s.pending_replace->pattern.name.empty() ? std::string("a new line")
                                                                      : curly(s.pending_replace->pattern.name);
    ImGui::PushStyleColor(ImGuiCol_Text, kWarningColour);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(("Replace your changes with " + what + "?").c_str());
    ImGui::PopStyleColor();
    ImGui::SameLine();
    if (gui::button("Replace")) {
      // The choice is moved out first, because the reset destroys what the optional holds.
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
  // Filled inside the open list and acted on after EndCombo, so the state is not replaced halfway
  // through drawing the list.
  std::optional<StartChoice> choice;
  if (ImGui::BeginCombo("##start_from", "Choose a pattern\u2026")) {
    for (std::size_t i = 0; i < library.patterns.size(); ++i) {
      // The index serves as the id, so two patterns with equal names remain separate entries.
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(library.patterns[i].name.c_str())) {
        StartChoice c{library.patterns[i], std::nullopt, std::nullopt};
        // Only a pattern with a file of the user's own gets loaded filled in, and that is what
        // later makes the delete button appear in name_row.
        if (const auto* own = library.user_file(library.patterns[i].name)) c.loaded = *own;
        choice = std::move(c);
      }
      ImGui::PopID();
    }
    if (ImGui::Selectable("Straight line")) choice = StartChoice{straight_line(), std::nullopt, std::nullopt};
    ImGui::EndCombo();
  }
  gui::record_item(kId, "Start from");
  if (!choice) return;
  // With no changes since the baseline there is nothing to lose and the choice is loaded at once;
  // otherwise it waits for the question at the top of this row.
  if (meander_pattern::same_pattern(s.pattern, s.baseline))
    load_pattern(s, std::move(choice->pattern), std::move(choice->loaded), std::move(choice->notice));
  else
    s.pending_replace = std::move(choice);
}

void node_row(MeanderDesignerState& s, Requests& r) {
  // The kind picker: the selected node's kind drawn selected.
  if (s.free_node != s.selected) s.free_node.reset();
  // Empty without a usable selection, which disables all three buttons and marks none as current.
  const std::optional<NodeKind> kind = selected_kind(s);
  struct KindButton {
    NodeKind kind;
    const char* label;
    const char* hover;
  };
  static constexpr KindButton kKinds[] = {
      {NodeKind::Corner, "Corner", "No handles: the line turns sharply here"},
      {NodeKind::Smooth, "Smooth", "Handles in line: the curve passes smoothly through"},
      {NodeKind::Free, "Free", "Handles move on their own, for a curved corner"},
  };
  for (const auto& k : kKinds) {
    ImGui::BeginDisabled(!kind);
    // Stored once, since the click in between can change the node's kind while the style push and
    // pop must still match.
    const bool current = kind == k.kind;
    if (current) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    if (gui::button(k.label)) set_selected_kind(s, k.kind);
    if (current) ImGui::PopStyleColor();
    ImGui::EndDisabled();
    gui::record_item(kId, k.label);
    gui::hover_text(k.hover, "Select a node");
    ImGui::SameLine();
  }
  // The two ends define the tile's origin and width, so only nodes between them can be deleted
  // here.
  const bool inner = s.selected && *s.selected > 0 && *s.selected + 1 < s.pattern.nodes.size();
  ImGui::BeginDisabled(!inner);
  if (gui::button("Delete node")) remove_selected_node(s);
  ImGui::EndDisabled();
  gui::record_item(kId, "Delete node");
  gui::hover_text("Delete or Backspace does the same", "Select a node between the two ends");
  // The selected node's place: the first node is the tile's origin, the
  // last one only sets the width.
  auto& nodes = s.pattern.nodes;
  // Checked afresh, because the delete button just above may have changed both the selection and
  // the number of nodes.
  if (s.selected && *s.selected > 0 && *s.selected < nodes.size()) {
    Node& node = nodes[*s.selected];
    // Moves the handles by the same amount as the node. Writing the new coordinate straight into
    // the node would leave them behind and bend the curve.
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
    if (*s.selected + 1 == nodes.size()) {
      // The field edits a copy and the node is shifted by the difference: a width changed from 10
      // to 12 moves the last node and its handles by 2. The lower limit of 1 mm matches the
      // smallest tile that node_canvas repeats.
      float w = node.p.x;
      if (field("Width", "##node_width", &w, 1.0f, 1000.0f)) shift(Vec2{w - node.p.x, 0.0f});
    } else {
      float x = node.p.x, y = node.p.y;
      if (field("X", "##node_x", &x, -100000.0f, 100000.0f)) shift(Vec2{x - node.p.x, 0.0f});
      if (field("Y", "##node_y", &y, -100000.0f, 100000.0f)) shift(Vec2{0.0f, y - node.p.y});
    }
  }
  ImGui::SameLine(0.0f, 12.0f);
  // An edit still waiting in pending_undo can be undone as well, even though the stack is empty.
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
  if (gui::button("Flip up/down")) flip_up_down(nodes), r.repeat_changed = true;
  gui::record_item(kId, "Flip up/down");
  ImGui::SameLine();
  if (gui::button("Reverse")) mirror_tile(nodes), r.repeat_changed = true;
  gui::record_item(kId, "Reverse");
  ImGui::SameLine();
  if (gui::button("Add mirrored copy")) {
    // The copy is taken before it is turned, so the original tile stays as it is and only the
    // appended half is mirrored.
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
  // Selection and drag hold indices that now mean other nodes. A zoom of 0 has the canvas fit the
  // changed tile the next time it is drawn.
  if (r.repeat_changed) {
    s.selected.reset();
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
  // Shown as a percentage but stored as a fraction from 0 up to, not including, 1. An entry of 25%
  // is stored as 0.25, and 100% wraps to 0, which gives the same rows.
  float percent = p.row_shift * 100.0f;
  ImGui::SetNextItemWidth(80.0f);
  if (gui::drag_value("##row_shift", &percent, 0.5, 0.0f, 100.0f, "%")) {
    float f = std::fmod(percent / 100.0f, 1.0f);
    if (f < 0.0f) f += 1.0f;
    // Adding 1 to a tiny negative number can round to exactly 1 in a float, and this keeps that
    // value out of the range.
    p.row_shift = f >= 1.0f ? 0.0f : f;
  }
  ImGui::SameLine(0.0f, 8.0f);
  gui::checkbox("Turn every other row over", &p.flip_alternate);
  ImGui::SameLine(0.0f, 16.0f);
  // Uses the gap as it stood before this frame's edit, since its field is drawn after the button.
  if (gui::button("Fit rows")) p.row_pitch_mm = fit_row_pitch(p, s.fit_gap);
  gui::record_item(kId, "Fit rows");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(80.0f);
  gui::drag_value("##fit_gap", &s.fit_gap, 0.05, 0.1f, 20.0f, " mm");
  ImGui::SameLine();
  ImGui::TextUnformatted("apart");
}

void name_row(MeanderDesignerState& s, Requests& r) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Name");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(200.0f);
  // The field shows at most 255 bytes of the name. The pattern's own name is written back only
  // when the text is edited, so a longer one survives being displayed.
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s", s.pattern.name.c_str());
  // A click in the field selects the whole name, so typing replaces it.
  if (ImGui::InputText("##name", buffer, sizeof buffer, ImGuiInputTextFlags_AutoSelectAll)) s.pattern.name = buffer;
  gui::record_item(kId, "Name");
  // Deleting is offered only for a pattern that came from one of the user's own files.
  if (!s.loaded) return;
  ImGui::SameLine(0.0f, 16.0f);
  // The first click only brings up the question. The deletion itself is left to render_designer,
  // after the window has been drawn.
  if (!s.confirm_delete) {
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
  // The comparisons use the trimmed name, so spaces around it do not make it count as a new one.
  const std::string n = trim_name(s.pattern.name);
  // After a rename the old file would remain beside the new one, so its removal is offered. A
  // change of case alone does not count as a rename.
  if (s.loaded && !n.empty() && !meander_pattern::same_name_ignoring_case(n, s.loaded->name))
    gui::checkbox(("Remove " + curly(s.loaded->name)).c_str(), &s.remove_old);
  const char* label = "Save";
  bool replaces_builtin = false;
  // A file of the user's own takes precedence: if one has this name, the button says so and the
  // built-in patterns are not looked at.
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

// Draws the rows from top to bottom on one shared state, so an edit made in an upper row is
// already seen by the rows below it. The name comes before the notes and the save button, which
// both depend on it.
void designer_body(MeanderDesignerState& s, const meander_pattern::MeanderLibrary& library, engine::Ctx& ctx,
                   ImU32 background, const std::vector<std::string>& targets, Requests& r,
                   std::optional<std::pair<Pattern, std::vector<std::vector<Vec2>>>>& preview) {
  ImGui::Dummy(ImVec2(kBodyWidth, 0.0f));
  gui::text(gui::TextStyle::Heading, "Design meander pattern");
  gui::space(4.0f);
  start_row(s, library);
  gui::space(6.0f);
  ImGui::Separator();
  gui::space(6.0f);
  // The canvas takes what the swatch and the gap between them leave over, and at least 320 pixels.
  // With a spacing of 8 that is 960 - 300 - 8 = 652.
  const float canvas_width = std::max(kBodyWidth - kPreviewSide - ImGui::GetStyle().ItemSpacing.x, 320.0f);
  ImGui::BeginGroup();
  ImGui::TextUnformatted("Tile");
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
  if (auto line = checks_line(check_pattern(s))) {
    ImGui::PushStyleColor(ImGuiCol_Text, kWarningColour);
    ImGui::TextUnformatted(line->c_str());
    ImGui::PopStyleColor();
  }
  gui::space(6.0f);
  name_row(s, r);
  const char* save_label = save_notes(s, library, targets);
  if (s.notice) gui::weak_text(gui::TextStyle::Body, *s.notice);
  if (s.error) {
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 0, 0, 255));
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
  // Recorded under the label shown, so the item is found as "Save" or as "Replace" depending on
  // the name.
  gui::record_item(kId, save_label);
  if (!can) gui::hover_text("Give the pattern a name", "Give the pattern a name");
  ImGui::SameLine();
  if (gui::button("Cancel")) r.cancel = true;
  gui::record_item(kId, "Cancel");
}

// The swatch runs of the last drawn tile (kept between frames).
struct PreviewCache {
  // Holds the pattern together with its runs so that preview_column can tell when they are out of
  // date. Empty until the first drawing and again after each opening.
  std::optional<std::pair<Pattern, std::vector<std::vector<Vec2>>>> runs;
};

}  // namespace

std::filesystem::path user_meanders_dir() { return resource::app_data_dir() / "meanders"; }

// Reads the bundled patterns and the user's folder anew and replaces the whole library, so
// pointers into the old one must not be kept across this call.
void reload_library(meander_pattern::MeanderLibrary& library) {
  const auto user = user_meanders_dir();
  auto files = resource::list_files_with_extension({resource::resource_path("assets/meanders"), user},
                                                   io::kMeanderExtension);
  library = io::load_meander_library(files, user);
}

void load_meander_library(engine::Ctx& ctx) {
  if (auto library = ctx.try_res_mut<meander_pattern::MeanderLibrary>()) reload_library(library.get_mut());
}

// Turns key presses into MeanderWindowKeys before the update systems run. It is separate from the
// drawing because the editor's own systems could otherwise react to the same keys first.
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
    // Only notes the wish. The flag stays set until render_designer has acted on it in the update
    // and cleared it.
    if (k.any_just_pressed({KeyCode::Delete, KeyCode::Backspace})) t.delete_node = true;
    const bool ctrl = k.pressed(KeyCode::ControlLeft) || k.pressed(KeyCode::ControlRight);
    const bool shift = k.pressed(KeyCode::ShiftLeft) || k.pressed(KeyCode::ShiftRight);
    // The letters come from the logical keys, so the shortcuts follow the keyboard layout. Without
    // that resource the node deletion still works and only the shortcuts are missing.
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
  MeanderDesignerRequest last;
  // Several requests in one frame are answered by the last one; the earlier ones are dropped.
  for (const auto& r : requests) last = r;
  requests.clear();
  // Empty objects let answer_request take plain references even when the resources are absent.
  // They must live until the call is over.
  const objects::ObjectList empty_list;
  const auto* list = ctx.try_res<objects::ObjectList>();
  const meander_pattern::MeanderLibrary empty_library;
  const auto* library = ctx.try_res<meander_pattern::MeanderLibrary>();
  auto state = ctx.res_mut<MeanderDesignerState>();
  answer_request(state.get_mut(), last.mode, list ? *list : empty_list, library ? *library : empty_library);
  // Drops the runs of the previous session, so the first frame stitches the swatch from the
  // pattern just opened.
  if (auto cache = ctx.try_res_mut<PreviewCache>()) cache.get_mut().runs.reset();
}

void render_designer(engine::Ctx& ctx) {
  auto state = ctx.res_mut<MeanderDesignerState>();
  if (!state.get().open || !gui::context_ready()) return;
  MeanderDesignerState& s = state.get_mut();
  auto library_res = ctx.try_res_mut<meander_pattern::MeanderLibrary>();
  auto list_res = ctx.try_res_mut<objects::ObjectList>();
  auto preview = ctx.try_res_mut<PreviewCache>();
  // The object list may be absent: there are then no target names, and a save changes no fills.
  if (!library_res || !preview) return;
  meander_pattern::MeanderLibrary& library = library_res.get_mut();
  const auto bg = theme::fabric_srgba(ctx.try_res<theme::FabricColor>());
  const ImU32 background = IM_COL32(bg[0], bg[1], bg[2], 255);
  const std::vector<std::string> names =
      list_res ? target_names(s, list_res.get()) : std::vector<std::string>{};

  // Copied before any row can edit the pattern, since the undo step is found by comparing the two.
  const Pattern before = s.pattern;
  Requests r;
  gui::ModalOptions options;
  // A click outside or Escape does not close the window, so edits are not lost by accident. That
  // leaves the close flag below without use.
  options.close_on_backdrop = false;
  options.close_on_escape = false;
  options.min_width = kBodyWidth;
  bool ignored = false;
  gui::begin_modal(kId, options, &ignored);
  designer_body(s, library, ctx, background, names, r, preview.get_mut().runs);
  gui::end_modal();

  if (auto keys = ctx.try_res_mut<MeanderWindowKeys>()) {
    MeanderWindowKeys& k = keys.get_mut();
    // Runs after the body, so the key removes the node that is selected at the end of this frame's
    // mouse input.
    if (k.delete_node) remove_selected_node(s);
    if (k.history != HistoryRequest::None) r.history = k.history;
    // Clears the noted keys so that one press acts once.
    k = MeanderWindowKeys{};
  }
  // Comes before the undo step is recorded, so the recorded change includes whatever this does to
  // the ends.
  join_ends(s.pattern.nodes);
  const bool held = ImGui::IsAnyMouseDown();
  // The last argument is true only with no mouse button down and no text field holding the
  // keyboard, so a drag or a typed name is not treated as finished while it is still going on. It
  // precedes apply_history so that this frame's edit is known before a step is undone.
  push_designer_undo(s, before, !held && !gui::wants_keyboard());
  if (r.history != HistoryRequest::None) apply_history(s, r.history);
  if (r.remove) {
    if (delete_loaded_pattern(s, user_meanders_dir())) reload_library(library);
  }
  if (r.save) {
    // An empty result means nothing was saved; the window then stays open with the pattern as it
    // was. Save is tested before Cancel and wins if both are asked for.
    if (auto saved = save_designer_pattern(s, library, user_meanders_dir())) {
      if (s.use_on_selection && list_res) apply_to_targets(s, *saved, list_res.get_mut());
      // Resets the key state before the editor gets the keyboard back, so that no press meant for
      // this window carries over.
      if (auto keys = ctx.try_res_mut<engine::ButtonInput<KeyCode>>()) keys.get_mut().reset_all();
      s.open = false;
      // Done after the targets have received the pattern, so that other users of the library see
      // the new file from now on.
      reload_library(library);
    }
  } else if (r.cancel) {
    s.open = false;
  }
}

void MeanderAuthoringPlugin::build(engine::App& app) {
  ui_widgets::add_touch_gestures(app);
  // Inserting only when absent keeps a state or library put in place before this plugin is built.
  // The chain in Update answers an open request before drawing, so the window appears in the same
  // frame. The key system waits for the input update, as it would otherwise read the previous
  // frame's presses.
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
