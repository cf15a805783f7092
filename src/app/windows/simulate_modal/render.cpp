// The window's drawing and its two systems.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/shell/gui/controls.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/windows/simulate_modal/simulate_modal.h"
#include "app/shell/theme/fabric_color.h"
#include "app/drawing/tools/icons.h"
#include "app/shell/ui_widgets/pinch.h"
#include "engine/time.h"
#include "model/objects/object_list.h"
#include "app/document/stitches/plugin.h"

namespace simulate_modal {

namespace {

constexpr const char* kId = "simulate_modal";
constexpr float kContentWidth = 840.0f;
constexpr float kSettingsWidth = 250.0f;

// The words stand in for the number on the stability slider, which takes them as its format. Each
// limit belongs to the band above it: 0.35 reads "medium" and 0.7 reads "stable woven".
const char* stability_words(float s) {
  if (s < 0.35f) return "loose knit";
  if (s < 0.7f) return "medium";
  return "stable woven";
}

ImU32 colour_of(const std::array<std::uint8_t, 4>& c) { return IM_COL32(c[0], c[1], c[2], c[3]); }

// The 560 × 480 canvas: fabric, ghost, the simulated stitches, the hint;
// wheel zoom, middle-button pan and the two-finger gesture.
void draw_canvas(engine::Ctx* ctx, SimulateModalState& s, ImU32 fabric) {
  const ImVec2 size(kCanvasWidth, kCanvasHeight);
  // Read before the button is placed, because placing an item moves the cursor on.
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  // One invisible item claims all three mouse buttons over the canvas, so a drag that begins here
  // stays with it even when the pointer leaves the area.
  ImGui::InvisibleButton("##simulate_canvas", size,
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                             ImGuiButtonFlags_MouseButtonMiddle);
  const bool hovered = ImGui::IsItemHovered();
  const bool active = ImGui::IsItemActive();
  gui::record_item(kId, "Canvas");
  const ImVec2 p1(p0.x + size.x, p0.y + size.y);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(p0, p1, true);
  dl->AddRectFilled(p0, p1, fabric, 4.0f);

  // A zoom of 0 or less asks for a fit. The view then centres on the middle of the bounds (10 to
  // 30 in x gives 20); without bounds the centre stays as it was.
  if (s.zoom <= 0.0f) {
    s.zoom = fit_zoom(s.bounds, size.x, size.y);
    if (s.bounds)
      s.view_centre = {(s.bounds->min_x + s.bounds->max_x) / 2.0f, (s.bounds->min_y + s.bounds->max_y) / 2.0f};
  }
  // The zoom and centre are copied before the input below changes them, so the whole frame is
  // drawn with one view and a wheel, pan or pinch shows from the next frame.
  const float zoom = s.zoom;
  const geom::Vec2 vc = s.view_centre;
  const ImVec2 c((p0.x + p1.x) / 2.0f, (p0.y + p1.y) / 2.0f);
  // Design y points up and screen y down, hence the minus. At zoom 4 with the view centred on (10,
  // 10), the point (12, 11) lands 8 pixels right of the canvas middle and 4 above it.
  auto to_screen = [&](geom::Vec2 p) { return ImVec2(c.x + (p.x - vc.x) * zoom, c.y - (p.y - vc.y) * zoom); };

  const ImGuiIO& io = ImGui::GetIO();
  if (hovered && ImGui::IsMousePosValid() && io.MouseWheel != 0.0f)
    wheel_zoom(s, {io.MousePos.x - c.x, io.MousePos.y - c.y}, io.MouseWheel * 50.0f);
  // Tests active rather than hovered, so the pan goes on outside the canvas. Dividing by the zoom
  // turns pixels into design units: at zoom 5, dragging 10 pixels right moves the centre 2 units
  // left, and the design follows the pointer. The y sign is opposite because of the flipped axis.
  if (active && ImGui::IsMouseDown(ImGuiMouseButton_Middle)) {
    s.view_centre.x -= io.MouseDelta.x / s.zoom;
    s.view_centre.y += io.MouseDelta.y / s.zoom;
  }
  if (ctx) {
    if (const auto g = ui_widgets::canvas_pinch_gesture(*ctx, gui::Rect{p0.x, p0.y, p1.x, p1.y}))
      pinch_zoom(s, {g->centre.x - c.x, g->centre.y - c.y}, {g->pan_delta.x, g->pan_delta.y}, g->zoom);
  }

  // Drawn first so that the coloured stitches lie over it. It uses the segments' own ends, not the
  // simulated ones, and leaves out special segments.
  if (s.show_ghost) {
    for (const SimSegment& seg : s.segments)
      if (seg.special == 0) dl->AddLine(to_screen(seg.from), to_screen(seg.to), IM_COL32(90, 90, 90, 255), 1.0f);
  }
  // Until there is a result the whole undistorted design is shown, whatever the playback position.
  if (!s.result) {
    for (const SimSegment& seg : s.segments)
      if (seg.special == 0) dl->AddLine(to_screen(seg.from), to_screen(seg.to), colour_of(seg.colour), 1.4f);
  } else {
    const std::span<const geom::Vec2> nodes = lattice_at(*s.result, s.position);
    // Segment i of the design and segment i of the result are the same stitch, so both lists must
    // keep one order. The smallest of the three counts keeps the index inside both: position 120
    // with 100 segments draws 100.
    const std::size_t n = std::min({s.position, s.segments.size(), s.result->segments.size()});
    for (std::size_t i = 0; i < n; ++i) {
      // Special segments are not drawn but still use up an index, so they count towards the
      // position.
      if (s.segments[i].special != 0) continue;
      const auto& [a, b] = s.result->segments[i];
      // The result holds each end relative to the lattice, so its place on the canvas comes from
      // the nodes chosen for the current position.
      dl->AddLine(to_screen(simulate::embedded_position(a, nodes)), to_screen(simulate::embedded_position(b, nodes)),
                  colour_of(s.segments[i].colour), 1.4f);
    }
  }
  const char* hint = "Middle-drag to pan \u00B7 scroll to zoom";
  ImFont* font = ImGui::GetFont();
  const float hint_size = 11.0f;
  const ImVec2 extent = font->CalcTextSizeA(hint_size, FLT_MAX, 0.0f, hint);
  dl->AddText(font, hint_size, ImVec2(p0.x + 6.0f, p1.y - 6.0f - extent.y), IM_COL32(150, 150, 150, 255), hint);
  dl->PopClipRect();
}

// What the dialog reports back; render_simulate_modal acts on it after drawing, so the dialog
// itself neither starts nor stops a simulation.
struct FrameResult {
  bool close = false;
  bool changed = false;  // a slider moved
};

// A playback button: the icon (13 x 13, tinted like the label) in front of
// the label, or the label alone while the icon is not loaded. `id` keeps the
// button the same item whatever it reads.
bool icon_text_button(const gui::Texture* icon, const char* label, const char* id) {
  // Text after "###" alone makes the item's identity, so a label that changes from "Play" to
  // "Pause" does not make a new button.
  if (!icon || !*icon) return gui::button((std::string(label) + "###" + id).c_str());
  constexpr float kSide = 13.0f;
  const ImGuiStyle& st = ImGui::GetStyle();
  const gui::Style& m = gui::metrics();
  // The width is both margins, the icon, the gap and the text, but never under the smallest
  // touchable size. With a margin of 8, a gap of 4 and text 30 wide that is 16 + 13 + 4 + 30 = 63.
  const ImVec2 text = ImGui::CalcTextSize(label);
  const ImVec2 size(std::max(2 * m.button_margin.x + kSide + st.ItemInnerSpacing.x + text.x, m.min_interactive.x),
                    std::max(text.y + 2 * m.button_margin.y, m.min_interactive.y));
  // The button shows no label of its own; the icon and text are painted over it, placed from its
  // rectangle, which has to be read before another item is submitted.
  const bool clicked = ImGui::Button((std::string("###") + id).c_str(), size);
  const ImVec2 a = ImGui::GetItemRectMin();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
  const float x = a.x + (size.x - (kSide + st.ItemInnerSpacing.x + text.x)) * 0.5f, cy = a.y + size.y * 0.5f;
  dl->AddImage(icon->id(), ImVec2(x, cy - kSide * 0.5f), ImVec2(x + kSide, cy + kSide * 0.5f), ImVec2(0, 0),
               ImVec2(1, 1), ink);
  dl->AddText(ImVec2(x + kSide + st.ItemInnerSpacing.x, cy - text.y * 0.5f), ink, label);
  return clicked;
}

FrameResult draw_dialog(engine::Ctx* ctx, SimulateModalState& s, ImU32 fabric, const tools::ActiveToolIcons* icons) {
  FrameResult r;
  gui::ModalOptions options;
  options.close_on_backdrop = false;
  options.close_on_escape = false;
  options.min_width = kContentWidth;
  // Closing by backdrop and by Escape are both off, so this flag is not read and the Close buttons
  // decide.
  bool ignored = false;
  gui::begin_modal(kId, options, &ignored);
  gui::text(gui::TextStyle::Heading, "Simulate stitch-out");
  ImGui::TextUnformatted("Approximate \u2014 actual pull depends on fabric, stabiliser and tension. Use as a guide.");
  gui::space(6.0f);
  ImGui::Separator();
  gui::space(6.0f);
  // An empty design gets a message and a Close button only. This early return has to end the modal
  // itself.
  if (s.segments.empty()) {
    ImGui::TextUnformatted("No stitches to simulate. Add some stitching first.");
    gui::space(6.0f);
    ImGui::Separator();
    gui::space(6.0f);
    r.close = gui::button("Close");
    gui::record_item(kId, "Close");
    gui::end_modal();
    return r;
  }

  ImGui::BeginGroup();
  draw_canvas(ctx, s, fabric);
  ImGui::EndGroup();
  // The gap takes up the width left over: 840 - 560 - 250 = 30.
  ImGui::SameLine(0.0f, kContentWidth - kCanvasWidth - kSettingsWidth);
  ImGui::BeginGroup();
  ImGui::PushItemWidth(kSettingsWidth);
  ImGui::TextUnformatted("Fabric stability");
  // Results are gathered with |= so that a later slider that did not move cannot wipe out an
  // earlier change.
  r.changed |= gui::slider_float("##stability", &s.settings.stability, 0.05f, 1.0f,
                                 stability_words(s.settings.stability), kSettingsWidth);
  gui::record_item(kId, "Fabric stability");
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kSettingsWidth);
  gui::weak_text(gui::TextStyle::Small, "Lower = more distortion (loose fabric); higher = stabilised woven.");
  ImGui::PopTextWrapPos();
  gui::space(8.0f);
  gui::checkbox("Show undistorted ghost", &s.show_ghost);
  gui::space(8.0f);
  ImGui::SetNextItemOpen(false, ImGuiCond_Once);
  const bool advanced = ImGui::TreeNodeEx("Advanced", ImGuiTreeNodeFlags_SpanAvailWidth);
  gui::record_item(kId, "Advanced");
  // TreePop belongs inside this branch, since a closed node pushes nothing.
  if (advanced) {
    // Slider and value together; at least the style's slider width (wider
    // in the touch layout).
    const float w = std::max(kSettingsWidth * 0.55f, gui::metrics().slider_width);
    r.changed |= gui::slider_float("Pull strength", &s.settings.pull_strength, 0.0f, 0.5f, "%.3f", w);
    gui::record_item(kId, "Pull strength");
    r.changed |= gui::slider_float("Push strength", &s.settings.push_strength, 0.0f, 0.5f, "%.3f", w);
    gui::record_item(kId, "Push strength");
    r.changed |= gui::slider_float("Lattice cell (mm)", &s.settings.lattice_cell_mm, 0.75f, 4.0f, "%.2f", w);
    gui::record_item(kId, "Lattice cell (mm)");
    r.changed |= gui::slider_u64("Iterations", &s.settings.iterations, 4, 60, "%llu", w);
    gui::record_item(kId, "Iterations");
    r.changed |= gui::slider_float("Hoop margin (mm)", &s.settings.hoop_margin_mm, 2.0f, 40.0f, "%.1f", w);
    gui::record_item(kId, "Hoop margin (mm)");
    ImGui::TreePop();
  }
  gui::space(12.0f);
  if (s.job) {
    // The simulation runs on a worker thread: its progress, while the
    // previous result (or the undistorted design) stays on the canvas.
    const float f = s.job->fraction();
    // The percentage is cut, not rounded: 0.999 shows as 99%.
    char label[48];
    std::snprintf(label, sizeof label, "Simulating\u2026 %d%%", static_cast<int>(f * 100.0f));
    ImGui::ProgressBar(f, ImVec2(kSettingsWidth, 0.0f), label);
    gui::record_item(kId, "Progress");
  }
  ImGui::Separator();
  gui::space(6.0f);
  r.close |= gui::button("Close");
  gui::record_item(kId, "Close");
  ImGui::PopItemWidth();
  ImGui::EndGroup();

  gui::space(6.0f);
  ImGui::Separator();
  gui::space(6.0f);
  auto icon = [&](std::size_t i) -> const gui::Texture* {
    return icons && icons->icons[i] ? &icons->icons[i] : nullptr;
  };
  if (icon_text_button(icon(s.playing ? tools::kIconPause : tools::kIconPlay), s.playing ? "Pause" : "Play",
                       "simulate_play"))
    toggle_play(s);
  gui::record_item(kId, "Play");
  ImGui::SameLine();
  if (icon_text_button(icon(tools::kIconStepBack), "Reset", "simulate_reset")) {
    // Only the playback goes back to the start; the result stays, so with one present the canvas
    // shows no simulated stitches until the position moves on.
    s.position = 0;
    s.playing = false;
  }
  gui::record_item(kId, "Reset");
  ImGui::SameLine();
  std::uint64_t position = s.position;
  const std::uint64_t count = s.segments.size();
  // The position and the count, beside the grab.
  char shown[96];
  // The doubled percent sign survives as the slider's own placeholder while the count is filled in
  // here: 1200 segments give "%llu of 1200 stitches".
  std::snprintf(shown, sizeof shown, "%%llu of %llu stitches", static_cast<unsigned long long>(count));
  if (gui::slider_u64("##simulate_position", &position, 0, count, shown, ImGui::GetContentRegionAvail().x)) {
    s.position = static_cast<std::size_t>(position);
    // Moving the slider by hand pauses playback, which would otherwise carry the position on from
    // under the grab.
    s.playing = false;
  }
  gui::record_item(kId, "Position");
  gui::end_modal();
  return r;
}

// Opens the window with the design's stitches as they are now.
void open_with_design(engine::Ctx& ctx) {
  // Comes before the list is looked up, so that the runs are collected from the stitches it
  // leaves.
  stitches::settle_stitches(ctx.world());
  const auto* design = ctx.try_res<objects::ObjectList>();
  const objects::ObjectList empty;
  const auto runs = io::collect_sewing_runs(design ? *design : empty);
  const auto* settings = ctx.try_res<SimSettings>();
  auto state = ctx.res_mut<SimulateModalState>();
  open_simulation(state.get_mut(), segments_from_runs(runs), settings ? *settings : SimSettings{});
}

}  // namespace

void handle_open_simulate(engine::Ctx& ctx) {
  auto requests = ctx.read<SimulateStitchOutRequest>();
  if (requests.empty()) return;
  // Several requests in one frame open the window once.
  requests.clear();
  // Stitching still under way on the pool: the window opens once it ended
  // (render_simulate_modal steps the wait).
  if (ctx.try_res<SimulateWait>()) {
    SimulateWait& wait = ctx.res_mut<SimulateWait>().bypass_change_detection();
    // A request made during a wait is dropped, as that wait already ends in opening the window.
    // When no wait is needed, control falls through and the window opens at once.
    if (wait.wait.waiting || stitches::start_stitch_wait(ctx.world(), wait.wait)) return;
  }
  open_with_design(ctx);
}

void render_simulate_modal(engine::Ctx& ctx) {
  if (const auto* w = ctx.try_res<SimulateWait>(); w && w->wait.waiting) {
    SimulateWait& wait = ctx.res_mut<SimulateWait>().bypass_change_detection();
    switch (stitches::step_stitch_wait(ctx.world(), wait.wait, "simulate_modal.stitching_wait", "Simulate stitch-out")) {
      case stitches::WaitStep::Waiting: return;
      case stitches::WaitStep::Cancelled: return;  // the window stays closed
      // Goes on below, so the window is drawn in the same frame in which the wait ends.
      case stitches::WaitStep::Ready: open_with_design(ctx); break;
    }
  }
  auto state = ctx.res_mut<SimulateModalState>();
  if (!state.get().open || !gui::context_ready()) return;
  SimulateModalState& s = state.get_mut();
  const auto* time = ctx.try_res<engine::Time>();
  const double dt = time ? time->delta_secs_f64() : 0.0;
  const double now = time ? time->elapsed_secs_f64() : 0.0;
  const auto rgba = theme::fabric_srgba(ctx.try_res<theme::FabricColor>());
  const ImU32 fabric = IM_COL32(rgba[0], rgba[1], rgba[2], 255);

  // Runs before playback and drawing, so what it changes in the state shows in this frame.
  poll_simulation(s);
  if (s.playing && s.result) {
    advance_playback(s, dt);
    gui::request_repaint();
  }
  const FrameResult r = draw_dialog(&ctx, s, fabric, ctx.try_res<tools::ActiveToolIcons>());
  // Each slider change restarts the quiet period, so a drag starts one simulation after it rests,
  // not one per frame. Changes at 10.0 and 10.1 seconds are counted from 10.1.
  if (r.changed) {
    s.dirty = true;
    s.changed_at = now;
  }
  if (s.dirty && now - s.changed_at >= kQuietSeconds) {
    s.dirty = false;
    start_simulation(s);
  }
  // Frames must keep coming without user input here, or the quiet period would not be seen to end
  // and the worker's progress would not be polled.
  if (s.dirty || s.job || !s.retired.empty()) gui::request_repaint();
  // Copied back on every drawn frame, so the next opening starts from the settings last used.
  if (auto settings = ctx.try_res_mut<SimSettings>()) settings.get_mut() = s.settings;
  if (r.close) {
    stop_simulation(s);
    s.open = false;
  }
}

void SimulateModalPlugin::build(engine::App& app) {
  ui_widgets::add_touch_gestures(app);
  // Resources already in the app are kept. The two systems are chained so that a request is
  // handled before drawing and the window can appear in the same frame.
  app.insert_resource_if_absent(SimulateModalState{})
      .insert_resource_if_absent(SimulateWait{})
      .insert_resource_if_absent(SimSettings{})
      .add_message<SimulateStitchOutRequest>()
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("simulate_modal::handle_open_simulate", &handle_open_simulate),
                                 engine::system("simulate_modal::render_simulate_modal", &render_simulate_modal)
                                     .on_main_thread())
                       .in_set(UiSet::Menu));
}

}  // namespace simulate_modal
