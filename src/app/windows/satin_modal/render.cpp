// The conversion window's drawing: frame and layout, the side panel with
// its edit and step rows, the canvas with its view, gestures and painting,
// the keyboard, and the two systems.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "algo/satin_convert/scanline.h"
#include "algo/stitches/arc_table.h"
#include "app/shell/gui/controls.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/hdri/hdri.h"
#include "app/windows/satin_modal/satin_modal.h"
#include "app/shell/theme/fabric_color.h"
#include "app/shell/thread_preview/thread_preview.h"
#include "app/shell/ui_widgets/keys.h"
#include "app/shell/ui_widgets/long_touch.h"
#include "app/shell/ui_widgets/pinch.h"
#include "engine/tasks.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"

namespace satin_modal {

namespace {

using engine::KeyCode;

// One id for the modal itself and for the items recorded in it.
constexpr const char* kId = "satin_modal";
constexpr ImU32 kGreen = IM_COL32(46, 125, 79, 255);
constexpr ImU32 kAmber = IM_COL32(176, 111, 0, 255);

// Builds a label from a count. For n = 1 a text without a percent sign is returned as it stands,
// so "1 cut" needs no formatting. Every other count, zero included, goes through the plural: 3
// gives "3 cuts".
std::string count_text(std::size_t n, const char* one, const char* many) {
  if (n == 1 && std::string_view(one).find('%') == std::string_view::npos) return one;
  // A singular text that does hold a percent sign serves as the format itself.
  if (n == 1) many = one;
  char buf[128];
  // The format must take exactly one %llu, which is what the cast supplies. Text beyond the buffer
  // is cut off, not overrun.
  std::snprintf(buf, sizeof buf, many, static_cast<unsigned long long>(n));
  return buf;
}

void coloured_text(gui::TextStyle style, ImU32 colour, const std::string& s) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  // A wrap position of 0 wraps at the right edge of the window, which keeps long warnings inside
  // the side panel.
  ImGui::PushTextWrapPos(0.0f);
  // A style without a loaded font falls back to the current one, and no PopFont is due in that
  // case.
  if (ImFont* f = gui::font(style)) {
    ImGui::PushFont(f);
    ImGui::TextUnformatted(s.c_str());
    ImGui::PopFont();
  } else {
    ImGui::TextUnformatted(s.c_str());
  }
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// A button that may be greyed, recorded under its label.
bool step_button(const std::string& label, bool enabled, std::string_view hover = {}) {
  if (!enabled) ImGui::BeginDisabled();
  const bool clicked = gui::button(label.c_str());
  if (!enabled) ImGui::EndDisabled();
  gui::record_item(kId, label);
  // The hover text is set after EndDisabled, so it is not part of the greyed section.
  if (!hover.empty()) gui::hover_text(hover, hover);
  return clicked && enabled;
}

// Keeps the next button on the row when it fits in what is left of the
// panel, else starts a new row under it.
void next_button_beside(const std::string& label) {
  // Predicts the width the button will have: the visible label, without any part after "##", plus
  // both margins, but not less than the smallest size the style allows.
  const gui::Style& st = gui::metrics();
  const float width = std::max(ImGui::CalcTextSize(label.c_str(), nullptr, true).x + 2.0f * st.button_margin.x,
                               st.min_interactive.x);
  // What is left of the row can be measured only with the cursor already on it, so SameLine comes
  // first and NewLine takes it back when the button does not fit.
  ImGui::SameLine();
  if (ImGui::GetContentRegionAvail().x < width) ImGui::NewLine();
}

// The panel merely notes what was asked for. The renderer acts on it once the modal has ended, so
// the state is not torn down while it is still being drawn.
struct Flags {
  bool apply = false;
  bool close = false;
};

// Where the window's traces run: on the compute pool, whose end of a job
// wakes the loop; none without a pool (traced at once).
TraceLauncher trace_launcher(engine::Ctx& ctx) {
  const auto* pool = ctx.try_res<engine::ComputePool>();
  // An empty launcher makes start_trace do the whole trace before it returns.
  if (!pool) return {};
  std::optional<engine::LoopWake> wake;
  // The wake handle is copied into the job, which may end long after this frame's context is gone.
  if (const auto* w = ctx.try_res<engine::LoopWake>()) wake = *w;
  return [pool, wake](std::function<void()> work) {
    pool->launch([work = std::move(work), wake] {
      // The work sets its finished flag before the wake, so the frame that the wake brings finds
      // the result ready.
      work();
      if (wake) wake->wake();
    });
  };
}

// The second button depends on the step: Re-seed throws away the rungs and traces again, Clear all
// removes the cuts.
void edit_buttons(SatinConvertState& s, const TraceLauncher& launch) {
  const std::string keys = " (" + ui_widgets::shortcut_text(ui_widgets::kShortcutPlain, "Z", "+") + ")";
  const std::string hover = (s.rung_step ? "Takes back the last rung drawn" : "Takes back the last cut") + keys;
  if (step_button("Undo", can_undo(s), hover)) s.undo_last();
  ImGui::SameLine();
  if (s.rung_step) {
    // Greyed during a trace, when there is nothing to throw away yet.
    if (step_button("Re-seed", !s.columns.empty() && !s.tracing,
                    "Throws away every rung and traces each section again from scratch"))
      s.start_trace(launch);
  } else if (step_button("Clear all", !s.cuts.empty())) {
    s.cuts.clear();
    // Marks the sections as outdated; the next frame computes them from the uncut outline.
    s.sections_dirty = true;
  }
}

void step_buttons(SatinConvertState& s, Flags& f, const TraceLauncher& launch) {
  if (!s.rung_step) {
    const std::size_t n = s.sections.size();
    // With no section there is nothing to trace, and the button is grey.
    if (step_button(count_text(n, "Trace 1 section", "Trace %llu sections"), n != 0,
                    "Put a rung across each end of every section, to adjust"))
      begin_rung_step(s, launch);
  } else {
    // Going back empties the columns at once, so the Convert button is left out of this frame
    // instead of being drawn from the emptied state.
    if (step_button("Back", true, "Back to the knife. The cuts are kept; the rungs are not.")) {
      back_to_knife(s);
    } else {
      // Counts the columns that have rails, not the sections, because those are what will be
      // created. One gives "Convert", three give "Convert to 3 columns", and none greys the
      // button.
      const std::size_t n = s.ordered_rails.size();
      const std::string convert = count_text(n, "Convert", "Convert to %llu columns");
      next_button_beside(convert);
      if (step_button(convert, n != 0)) f.apply = true;
    }
  }
  next_button_beside("Cancel");
  if (step_button("Cancel", true)) f.close = true;
}

// Drawn after the canvas, so its counts already include this frame's gestures. Cuts are the
// exception: a cut made now changes the section count in the next frame, when the sections are
// computed.
void side_panel(SatinConvertState& s, Flags& f, const TraceLauncher& launch) {
  ImGui::PushItemWidth(kSidePanelWidth);
  if (!s.rung_step) {
    gui::weak_text(gui::TextStyle::Small,
                   "Drag a line across the shape to cut it into sections, each traced as a satin column of its own");
    gui::weak_text(gui::TextStyle::Small, "Shift snaps the angle \u00B7 right-click a cut to take it back");
  } else {
    gui::weak_text(gui::TextStyle::Small,
                   "Drag a rung's square handle to slide that end along the edge \u00B7 drag across a section to add "
                   "a rung");
    gui::weak_text(gui::TextStyle::Small,
                   "Right-click a rung to remove it \u2014 the two at the ends of a column move but never go");
  }
  gui::space(6.0f);
  edit_buttons(s, launch);
  gui::space(10.0f);
  ImGui::Separator();
  gui::space(6.0f);
  if (!s.rung_step) {
    const std::size_t n = s.sections.size();
    if (n == 0)
      coloured_text(gui::TextStyle::Body, kAmber, "Nothing to section");
    else
      coloured_text(gui::TextStyle::Body, kGreen, count_text(n, "1 section", "%llu sections"));
    gui::record_item(kId, "Section count");
    gui::weak_text(gui::TextStyle::Small,
                   s.cuts.empty() ? std::string("nothing marked") : count_text(s.cuts.size(), "1 cut", "%llu cuts"));
    // True from the moment the limit is reached, when end_cut starts dropping further strokes.
    if (s.cuts.size() > kMaxCuts - 1) {
      const std::string limit = std::to_string(kMaxCuts) + " cuts is the limit \u2014 clear one to add another";
      coloured_text(gui::TextStyle::Small, kAmber, limit);
      gui::record_item(kId, limit);
    }
    gui::space(4.0f);
    gui::weak_text(gui::TextStyle::Small,
                   "Each section becomes one satin column. Break the shape wherever the stitches should change "
                   "direction \u2014 at a leaf's vein, a ribbon's fold, or where a limb meets the body. A branching "
                   "section has no single pair of rails, so cut the branches apart.");
  } else {
    // The numbers below sort the columns into three kinds: with rails, with too few rungs, and
    // with enough rungs but no rails.
    const std::size_t pairs = s.ordered_rails.size();
    std::size_t rungs = 0, untraced = 0, widest = 0, stitches = 0;
    for (const SectionColumn& c : s.columns) {
      rungs += c.rungs.size();
      // Two rungs are the least that can describe a column, so one with fewer counts as not
      // traced.
      untraced += c.rungs.size() < 2 ? 1 : 0;
      widest = std::max(widest, c.rungs.size());
      stitches += c.preview.stitches.size();
    }
    if (s.tracing) {
      // The sections are traced off the frame: how far it got.
      const std::size_t total = std::max<std::size_t>(s.tracing->total, 1);
      // The job may be counting on another thread; the value is for display, so a slightly old one
      // does no harm.
      const std::size_t done = std::min(s.tracing->done.load(std::memory_order_relaxed), total);
      char label[64];
      std::snprintf(label, sizeof label, "Tracing\u2026 %zu of %zu", done, total);
      ImGui::ProgressBar(static_cast<float>(done) / static_cast<float>(total), ImVec2(kSidePanelWidth, 0.0f), label);
      gui::record_item(kId, "Tracing");
    } else if (pairs == 0)
      coloured_text(gui::TextStyle::Body, kAmber, "No column yet");
    else
      coloured_text(gui::TextStyle::Body, kGreen, count_text(pairs, "1 satin column", "%llu satin columns"));
    gui::weak_text(gui::TextStyle::Small, count_text(rungs, "1 rung", "%llu rungs"));
    if (untraced > 0 && !s.tracing) {
      coloured_text(gui::TextStyle::Small, kAmber,
                    count_text(untraced, "1 section could not be traced", "%llu sections could not be traced"));
      gui::weak_text(gui::TextStyle::Small,
                     "Nothing there has a spine to follow \u2014 too small, or too round to have a long axis at all. "
                     "Draw a rung across each end of it by hand, or go back and cut it differently.");
    }
    // What is neither sewable nor untraced has rungs that fail to pair: 5 columns with 3 pairs and
    // 1 untraced leave 1. The min keeps the unsigned subtraction from wrapping below zero.
    const std::size_t folded = s.columns.size() - std::min(s.columns.size(), pairs + untraced);
    if (folded > 0 && !s.tracing) {
      coloured_text(gui::TextStyle::Small, kAmber,
                    count_text(folded, "1 section's rungs do not describe a column",
                               "%llu sections' rungs do not describe a column"));
      gui::weak_text(gui::TextStyle::Small,
                     "A column's rungs run one way along the shape and never cross. Move back whichever one folded "
                     "over its neighbour.");
    }
    // The limit holds for each column by itself, so the fullest one decides whether the note
    // appears.
    if (widest >= kMaxRungs) {
      const std::string limit =
          std::to_string(kMaxRungs) + " rungs is the limit for one section \u2014 remove one to add another";
      coloured_text(gui::TextStyle::Small, kAmber, limit);
      gui::record_item(kId, limit);
    }
    if (!s.columns.empty() && stitches > 0)
      gui::weak_text(gui::TextStyle::Small, count_text(stitches, "%llu stitches", "%llu stitches"));
  }
  gui::space(10.0f);
  ImGui::Separator();
  gui::space(6.0f);
  // The previews carry their colour, so they have to be recoloured; the knife step's fill reads
  // the switch while drawing and needs nothing more.
  if (gui::checkbox("Colour the sections", &s.colour_sections)) recolour_previews(s);
  gui::hover_text("Off draws every section in the object's own thread colour");
  if (s.rung_step) {
    // The canvas reads this switch and the next one as it paints, so flipping them rebuilds
    // nothing.
    gui::checkbox("Show rails", &s.show_rails);
    gui::checkbox("Show sewing order", &s.show_sewing_order);
    gui::record_item(kId, "Show sewing order");
    gui::hover_text(
        "Sections are sewn nearest-first from the longest one, each entered at whichever end the needle is already "
        "closest to");
    // The value beside the grab; at least the style's slider width.
    if (gui::slider_float("Taper floor (mm)", &s.taper_floor_mm, 0.1f, 2.0f, "%.2f",
                          std::max(kSidePanelWidth * 0.5f, gui::metrics().slider_width)))
      s.start_trace(launch);
    gui::hover_text(
        "Where a seeded column ends: its end rungs are marched out to the last place the shape is still this wide. A "
        "stitch narrower than this puts both its ends in one needle hole. Nothing is sewn past an end rung, so "
        "changing this re-seeds \u2014 any rungs you have placed are replaced.");
  }
  gui::space(12.0f);
  ImGui::Separator();
  gui::space(6.0f);
  // The step buttons change the state or set a flag, so they come after the parts of the panel
  // that read the state.
  step_buttons(s, f, launch);
  if (!s.source_name.empty())
    gui::weak_text(gui::TextStyle::Small, "Replaces \u201C" + s.source_name + "\u201D");
  ImGui::PopItemWidth();
}

// What the canvas needs besides the state.
struct CanvasInputs {
  // The size of the canvas in pixels, worked out by the renderer from the screen and the panel.
  float width = 0.0f, height = 0.0f;
  ImU32 background = 0;
  std::array<std::uint8_t, 3> background_rgb{};
  // Used as it is when there are no display settings to read the width from.
  float thread_width_mm = 0.4f;
  // Without this or the environment below, the canvas leaves out the thread preview and still
  // draws everything else.
  const objects::LightingSettings* lighting = nullptr;
  const hdri::EnvironmentLighting* env = nullptr;
  bool env_changed = false;  // the environment map changed since the last frame
  // Needed for the touch gestures; without it the canvas answers to the mouse alone.
  engine::Ctx* ctx = nullptr;
};

ImU32 rgb(objects::Rgb c, std::uint8_t a = 255) { return IM_COL32(c.r, c.g, c.b, a); }

// Works in a fixed order: the view first (fit, wheel, pan, pinch), then the gestures, then the
// painting. Gestures and painting thus share one zoom and pan, and a point pressed is the point
// shown there.
void canvas(SatinConvertState& s, const CanvasInputs& in) {
  const ImVec2 size(in.width, in.height);
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton("##satin_canvas", size,
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                             ImGuiButtonFlags_MouseButtonMiddle);
  // These three calls ask about the item submitted last, so they have to come before any other
  // item.
  const bool hovered = ImGui::IsItemHovered();
  const bool active = ImGui::IsItemActive();
  const bool secondary = ImGui::IsItemClicked(ImGuiMouseButton_Right);
  gui::record_item(kId, "Canvas");
  const ImVec2 p1(p0.x + size.x, p0.y + size.y);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(p0, p1, true);
  dl->AddRectFilled(p0, p1, in.background, 4.0f);

  // The centre of the canvas on screen, where the design point s.pan is shown.
  const ImVec2 M((p0.x + p1.x) / 2.0f, (p0.y + p1.y) / 2.0f);
  // A zoom of zero comes from opening the window and asks for a fit; once set, it is left to the
  // user.
  if (s.zoom <= 0.0f) {
    if (s.bounds) {
      // The floor keeps a flat or single-point shape from dividing by zero.
      const float sx = std::max(s.bounds->max_x - s.bounds->min_x, 0.001f);
      const float sy = std::max(s.bounds->max_y - s.bounds->min_y, 0.001f);
      // Fits the tighter direction and leaves 28 pixels free on each side. On a 600 by 400 canvas
      // a shape of 100 by 50 gives 5.44 and 6.88, and the smaller is used, within the zoom limits.
      s.zoom = std::clamp(std::min((in.width - 56.0f) / sx, (in.height - 56.0f) / sy), kMinZoom, kMaxZoom);
    } else {
      s.zoom = 1.0f;
    }
  }
  const ImGuiIO& io = ImGui::GetIO();
  const bool pointer_known = ImGui::IsMousePosValid();
  if (hovered && pointer_known && io.MouseWheel != 0.0f) {
    const float z0 = s.zoom;
    // Exponential, so equal turns of the wheel scale by equal factors and turning back undoes
    // them: one step is exp(0.075), about 1.08.
    const float z1 = std::clamp(z0 * std::exp(0.0015f * io.MouseWheel * 50.0f), kMinZoom, kMaxZoom);
    const float dx = io.MousePos.x - M.x, dy = io.MousePos.y - M.y;
    // Keeps the design point under the pointer in place. With the pointer 100 pixels right of the
    // centre, going from zoom 10 to 20 moves the pan by 10 - 5 = 5: the point was 10 units from
    // the old pan and is 5 from the new one, which is again 100 pixels.
    s.pan.x += dx / z0 - dx / z1;
    // The sign is opposite because y points up in the design and down on the screen.
    s.pan.y -= dy / z0 - dy / z1;
    s.zoom = z1;
  }
  // The frame of the press itself does not pan: its pointer motion came
  // before the button went down.
  if (active && ImGui::IsMouseDown(ImGuiMouseButton_Middle) && !ImGui::IsMouseClicked(ImGuiMouseButton_Middle) &&
      ImGui::IsMouseDragging(ImGuiMouseButton_Middle, 0.0f)) {
    // The pan moves against the pointer, so the shape follows the hand; dividing by the zoom turns
    // pixels into design units.
    s.pan.x -= io.MouseDelta.x / s.zoom;
    s.pan.y += io.MouseDelta.y / s.zoom;
  }
  if (in.ctx) {
    if (const auto g = ui_widgets::canvas_pinch_gesture(*in.ctx, gui::Rect{p0.x, p0.y, p1.x, p1.y})) {
      const float z0 = s.zoom;
      const float z1 = std::clamp(z0 * g->zoom, kMinZoom, kMaxZoom);
      // Does both parts of a pinch in one step: the fingers' travel is taken at the old zoom, then
      // the zoom is applied around their centre. The design point that was between the fingers
      // stays between them.
      s.pan.x = s.pan.x - g->pan_delta.x / z0 + (g->centre.x - M.x) / z0 - (g->centre.x - M.x) / z1;
      s.pan.y = s.pan.y + g->pan_delta.y / z0 - (g->centre.y - M.y) / z0 + (g->centre.y - M.y) / z1;
      s.zoom = z1;
    }
  }
  // Read after every change of the view, since both conversions below use it.
  const float zoom = s.zoom;
  // The two conversions are inverses of each other, and both flip y.
  auto to_screen = [&](Vec2 p) { return ImVec2(M.x + (p.x - s.pan.x) * zoom, M.y - (p.y - s.pan.y) * zoom); };
  auto to_design = [&](ImVec2 q) { return Vec2{s.pan.x + (q.x - M.x) / zoom, s.pan.y - (q.y - M.y) / zoom}; };

  // Gestures of the step. A long touch is the secondary click of a finger;
  // its press then cuts nothing and draws no rung.
  const bool long_touch = in.ctx && ui_widgets::canvas_long_touch(*in.ctx, s.long_touch, active);
  // Tested after the long touch above has been brought up to date, so the frame in which a press
  // turns into a long touch already counts as not held.
  const bool primary_held = ImGui::IsMouseDown(ImGuiMouseButton_Left) && !ui_widgets::press_taken(s.long_touch);
  const bool shift = io.KeyShift;
  const bool in_progress = s.rung_step ? s.rung_drag.has_value() : s.knife_line.has_value();
  // The gesture starts where the button went down, not where the pointer is once ImGui's drag
  // threshold is passed; otherwise a handle pressed exactly could be missed.
  const ImVec2 press = io.MouseClickedPos[ImGuiMouseButton_Left];
  // A plain click does not reach the threshold and so starts neither a cut nor a rung.
  if (active && primary_held && !in_progress && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
    if (s.rung_step)
      begin_rung_gesture(s, to_design(press), 10.0f / std::max(zoom, 1e-6f));
    else
      begin_cut(s, to_design(press));
  }
  // The state is asked again rather than using in_progress, because the gesture may have begun
  // just above. It then follows the pointer in the same frame.
  if (active && primary_held && pointer_known && (s.rung_step ? s.rung_drag.has_value() : s.knife_line.has_value())) {
    if (s.rung_step)
      move_rung_gesture(s, to_design(io.MousePos), shift);
    else
      move_cut(s, to_design(io.MousePos), shift);
  }
  // Not tied to the pointer being over the canvas, so a stroke let go outside it is finished as
  // well.
  if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
    if (s.rung_step && s.rung_drag) end_rung_gesture(s);
    if (!s.rung_step && s.knife_line) end_cut(s);
  }
  if ((secondary || long_touch) && pointer_known) {
    // Eight pixels at any zoom: at 4 pixels per unit the reach is 2 units. Dividing by at least
    // 1e-6 keeps it finite.
    const float r = 8.0f / std::max(zoom, 1e-6f);
    if (s.rung_step)
      remove_rung_near(s, to_design(io.MousePos), r);
    else
      remove_cut_near(s, to_design(io.MousePos), r);
  }

  // Outline.
  for (const Ring& ring : s.outline) {
    if (ring.empty()) continue;
    dl->PathClear();
    for (const Vec2 p : ring) dl->PathLineTo(to_screen(p));
    // The closed flag draws the last edge, from the final point back to the first.
    dl->PathStroke(IM_COL32(110, 110, 110, 255), ImDrawFlags_Closed, 1.0f);
  }
  // Step 1: the sections filled row by row.
  if (!s.rung_step) {
    for (std::size_t i = 0; i < s.sections.size(); ++i) {
      const ImU32 colour = rgb(s.colour_sections ? section_colour(i) : s.thread_colour);
      // The vertical extent on screen is found first, so just the rows that the section covers are
      // scanned.
      float top = INFINITY, bottom = -INFINITY;
      for (const Ring& ring : s.sections[i])
        for (const Vec2 p : ring) {
          const float y = to_screen(p).y;
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      // Limiting the rows to the canvas keeps the work bounded by its height, however far the view
      // is zoomed in.
      const int y0 = static_cast<int>(std::floor(std::max(top, p0.y)));
      const int y1 = static_cast<int>(std::ceil(std::min(bottom, p1.y)));
      for (int y = y0; y <= y1; ++y) {
        // The row is sampled at the middle of its pixels, half a pixel below its top edge, and
        // converted back to design units as to_design does.
        const float dy = s.pan.y - (static_cast<float>(y) + 0.5f - M.y) / zoom;
        for (const satin_convert::Span& span : satin_convert::scanline_spans(s.sections[i], dy, true)) {
          const float xa = std::max(to_screen({span.x_start, dy}).x, p0.x);
          const float xb = std::min(to_screen({span.x_end, dy}).x, p1.x);
          // A rectangle covering exactly pixel row y: a line there would be
          // moved half a pixel further by the toolkit and straddle two rows.
          if (xb > xa)
            dl->AddRectFilled(ImVec2(xa, static_cast<float>(y)), ImVec2(xb, static_cast<float>(y) + 1.0f), colour);
        }
      }
    }
  }
  // Step 2: the thread preview of every column in one mesh, shaded when
  // the columns or the light changed and placed on the view each frame.
  if (in.lighting && in.env) {
    // The mesh is built around the design origin, so panning moves just this point and leaves the
    // vertices alone.
    const ImVec2 origin = to_screen({0.0f, 0.0f});
    const auto& mesh = column_thread_mesh(s, in.thread_width_mm, *in.lighting, *in.env, in.env_changed);
    // The mesh was built at kCanvasPerMm pixels per unit, so the view's zoom is divided by that to
    // get the remaining scale.
    thread_preview::add_mesh_placed(mesh, origin.x, origin.y, zoom / thread_preview::kCanvasPerMm, dl);
  }
  // Rails.
  if (s.show_rails) {
    // A weighted brightness from 0 to 255 chooses dark lines on light fabric and light ones on
    // dark: a grey of 200 gives 200, above 140, so the lines are dark.
    const float lum = 0.299f * in.background_rgb[0] + 0.587f * in.background_rgb[1] + 0.114f * in.background_rgb[2];
    const ImU32 colour = lum > 140.0f ? IM_COL32(30, 30, 30, 191) : IM_COL32(240, 240, 240, 191);
    // Each run of joined segments on its own, flattened once when the
    // column was built: no line is drawn where a rail has none.
    for (const SectionColumn& c : s.columns)
      for (const std::vector<Vec2>& run : c.rail_lines) {
        dl->PathClear();
        for (const Vec2 p : run) dl->PathLineTo(to_screen(p));
        dl->PathStroke(colour, ImDrawFlags_None, 1.2f);
      }
  }
  // Sewing order.
  if (s.show_sewing_order && s.ordered_rails.size() >= 2) {
    // A rail without segments gives the origin instead of reading from an empty list.
    auto first = [](const objects::Subpath& r) { return r.segments.empty() ? Vec2{} : r.segments.front().p0; };
    auto last = [](const objects::Subpath& r) { return r.segments.empty() ? Vec2{} : r.segments.back().p3; };
    std::vector<Vec2> starts, ends;
    for (const RailPair& p : s.ordered_rails) {
      // A column is entered and left halfway between its two rails, so those midpoints stand for
      // its start and end.
      starts.push_back((first(p.rail_a) + first(p.rail_b)) * 0.5f);
      ends.push_back((last(p.rail_a) + last(p.rail_b)) * 0.5f);
    }
    // Joins the end of each column to the start of the next, which shows the way between them; n
    // columns give n - 1 lines.
    for (std::size_t k = 0; k + 1 < starts.size(); ++k)
      dl->AddLine(to_screen(ends[k]), to_screen(starts[k + 1]), IM_COL32(38, 96, 163, 230), 1.0f);
    ImFont* font = ImGui::GetFont();
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const ImVec2 c = to_screen(starts[k]);
      dl->AddCircleFilled(c, 8.0f, IM_COL32(0, 0, 0, 150));
      // Numbered from 1 in sewing order, which may differ from the order of the "Section" names.
      const std::string label = std::to_string(k + 1);
      const ImVec2 ext = font->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, label.c_str());
      dl->AddText(font, 11.0f, ImVec2(c.x - ext.x / 2.0f, c.y - ext.y / 2.0f), IM_COL32(255, 255, 255, 255),
                  label.c_str());
    }
  }
  // Cuts and the knife stroke.
  const ImU32 cut_colour = s.rung_step ? IM_COL32(192, 57, 43, 115) : IM_COL32(192, 57, 43, 255);
  for (const KnifeCut& c : s.cuts) dl->AddLine(to_screen(c.start), to_screen(c.end), cut_colour, 1.6f);
  if (s.knife_line)
    dl->AddLine(to_screen(s.knife_line->first), to_screen(s.knife_line->second), IM_COL32(192, 57, 43, 179), 1.6f);
  // Rungs and their handles.
  if (s.rung_step) {
    // Null while a new rung is being drawn or nothing is held, so no handle is enlarged then.
    const HandleDrag* held = s.rung_drag ? std::get_if<HandleDrag>(&*s.rung_drag) : nullptr;
    for (std::size_t c = 0; c < s.columns.size(); ++c) {
      const auto& rungs = s.columns[c].rungs;
      for (std::size_t r = 0; r < rungs.size(); ++r) {
        // The first and last rungs get a colour of their own because they can be moved but not
        // removed; remove_rung_near uses the same test.
        const bool end_rung = r == 0 || r + 1 == rungs.size();
        const ImU32 colour = end_rung ? IM_COL32(224, 133, 34, 255) : IM_COL32(47, 143, 212, 255);
        const ImVec2 a = to_screen(rungs[r].a), b = to_screen(rungs[r].b);
        dl->AddLine(a, b, colour, end_rung ? 2.0f : 1.4f);
        for (const RungEnd e : {RungEnd::A, RungEnd::B}) {
          // Column, rung and end must all match, so just the square being dragged grows.
          const bool big = held && held->column == c && held->rung == r && held->end == e;
          const float h = big ? 5.0f : 3.5f;
          const ImVec2 q = e == RungEnd::A ? a : b;
          dl->AddRectFilled(ImVec2(q.x - h, q.y - h), ImVec2(q.x + h, q.y + h), colour, 1.0f);
        }
      }
    }
    if (s.rung_drag)
      if (const auto* stroke = std::get_if<StrokeDrag>(&*s.rung_drag))
        dl->AddLine(to_screen(stroke->start), to_screen(stroke->end), IM_COL32(47, 143, 212, 179), 1.6f);
  }
  const char* hint = s.rung_step
                         ? "Drag a handle to slide a rung end \u00B7 drag across a section to add a rung \u00B7 "
                           "middle-drag to pan"
                         : "Drag to cut \u00B7 middle-drag to pan \u00B7 scroll to zoom";
  ImFont* font = ImGui::GetFont();
  // The hint is measured so that its lower edge can sit 6 pixels above the bottom. Being drawn
  // last, it stays readable over the shape.
  const ImVec2 extent = font->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, hint);
  dl->AddText(font, 11.0f, ImVec2(p0.x + 6.0f, p1.y - 6.0f - extent.y), IM_COL32(150, 150, 150, 255), hint);
  dl->PopClipRect();
}

}  // namespace

// Builds the shaded thread of all columns once and hands out the stored mesh while nothing it
// depends on has changed. The reference points into the state and holds until the next rebuild or
// until the window closes.
const thread_preview::RibbonMesh& column_thread_mesh(SatinConvertState& s, float thread_width_mm,
                                                     const objects::LightingSettings& lighting,
                                                     const hdri::EnvironmentLighting& env, bool env_changed) {
  ThreadMeshCache& cache = s.thread_mesh;
  // Every input that shapes the mesh is compared. The environment is not stored for comparison, so
  // its change arrives as a flag. Zoom and pan are absent because they are applied when the mesh
  // is placed.
  if (cache.valid && !env_changed && cache.revision == s.preview_revision && cache.columns == s.columns.size() &&
      cache.thread_width_mm == thread_width_mm && cache.lighting == lighting)
    return cache.mesh;
  // Canvas pixels with y turned down: placing the mesh at an origin and a
  // scale gives the same vertices as painting it there.
  thread_preview::RibbonMeshBuilder builder;
  const float px = thread_preview::kCanvasPerMm;
  for (const SectionColumn& c : s.columns) {
    const objects::Rgb t = c.preview.thread_color;
    const engine::Color full = engine::Color::srgb_u8(t.r, t.g, t.b);
    // The darker shade is 62 percent of the thread colour: a channel of 200 becomes 124, or 0.486
    // on the 0 to 1 scale that this call takes.
    const engine::Color dim = engine::Color::srgba(t.r * 0.62f / 255.0f, t.g * 0.62f / 255.0f, t.b * 0.62f / 255.0f);
    const auto& st = c.preview.stitches;
    // A stitch is drawn from the point before it, so the loop starts at the second; a preview with
    // fewer than two points draws nothing.
    for (std::size_t k = 1; k < st.size(); ++k) {
      // No thread is drawn up to a jump, but the next stitch still starts from the point where the
      // jump ended.
      if (st[k].jump) continue;
      thread_preview::paint_stitch_thread(builder, st[k - 1].x * px, st[k - 1].y * px, st[k].x * px, st[k].y * px,
                                          dim, full, thread_width_mm * px, lighting, env);
    }
  }
  cache.mesh = std::move(builder.mesh);
  // The key is stored along with the mesh, so the next call compares against exactly what was
  // built.
  cache.revision = s.preview_revision;
  cache.columns = s.columns.size();
  cache.thread_width_mm = thread_width_mm;
  cache.lighting = lighting;
  cache.valid = true;
  ++cache.builds;
  return cache.mesh;
}

// Runs before the frame's other key handling, records what the window needs in SatinWindowKeys and
// empties the key lists. The renderer acts on the record later in the frame.
void take_window_keys(engine::Ctx& ctx) {
  const auto* state = ctx.try_res<SatinConvertState>();
  // With the window closed the keys are left alone for the editor.
  if (!state || !state->open) return;
  auto keys = ctx.try_res_mut<engine::ButtonInput<KeyCode>>();
  auto logical = ctx.try_res_mut<engine::ButtonInput<engine::LogicalKey>>();
  auto taken = ctx.try_res_mut<SatinWindowKeys>();
  if (!keys || !taken) return;
  // While a text field has the keyboard (the taper floor being typed) the
  // keys are its own: nothing is taken for the window.
  if (!(gui::context_ready() && gui::wants_keyboard())) {
    const auto& k = keys.get();
    SatinWindowKeys& t = taken.get_mut();
    // Presses are counted, not just flagged, so undos that gather before the renderer runs are
    // each carried out.
    if (k.any_just_pressed({KeyCode::Delete, KeyCode::Backspace})) ++t.undo;
    const bool ctrl = k.pressed(KeyCode::ControlLeft) || k.pressed(KeyCode::ControlRight);
    const bool shift = k.pressed(KeyCode::ShiftLeft) || k.pressed(KeyCode::ShiftRight);
    // Uses the letter the key produces rather than its place on the keyboard, so the shortcut
    // follows the layout. With Shift held it is not an undo.
    if (ctrl && !shift && logical && ui_widgets::letter_key_pressed(logical.get().get_just_pressed(), 'z')) ++t.undo;
    // Added to what is already there, so an Escape not yet handled is not lost.
    t.escape |= k.just_pressed(KeyCode::Escape);
  }
  // The editor behind the window takes no key this frame.
  keys.get_mut().clear();
  if (logical) logical.get_mut().clear();
}

void handle_open_satin_convert(engine::Ctx& ctx) {
  auto requests = ctx.read<SatinConvertRequest>();
  if (requests.empty()) return;
  // All waiting requests are used up at once, so several in a frame open the window once, and one
  // that is refused does not come back.
  requests.clear();
  const auto* list = ctx.try_res<objects::ObjectList>();
  if (!list) return;
  auto state = ctx.res_mut<SatinConvertState>();
  // The opening is tried on a copy, so the shared state is written to only when it succeeds.
  SatinConvertState next = state.get();
  if (open_for_primary(next, *list)) state.get_mut() = std::move(next);
}

// The order within a frame matters: a finished trace lands, outdated sections are recomputed, the
// window is drawn, the keys are applied, and conversion and closing come last, when nothing draws
// from the state any more.
void render_satin_convert_modal(engine::Ctx& ctx) {
  auto state = ctx.res_mut<SatinConvertState>();
  // The state is fetched for writing only after this test, so a closed window does not touch it.
  if (!state.get().open || !gui::context_ready()) return;
  SatinConvertState& s = state.get_mut();
  const TraceLauncher launch = trace_launcher(ctx);
  // A finished trace lands; one still running keeps frames coming for its
  // progress.
  if (s.take_trace(launch)) ctx.write(engine::RequestRedraw{});
  // Checked after take_trace, which may itself have launched a new trace.
  if (s.tracing) ctx.write(engine::RequestRedraw{});
  // Edits just set the flag, so any number of them within a frame costs one recomputation. A cut
  // made in this frame's canvas shows in the next.
  if (s.sections_dirty) {
    s.sections = compute_sections(s.outline, s.cuts);
    // In the knife step columns from before would no longer match the sections, so they go. In the
    // rung step they are what is being edited and stay.
    if (!s.rung_step) {
      s.columns.clear();
      ++s.preview_revision;
      s.ordered_rails.clear();
    }
    s.sections_dirty = false;
  }
  const auto bg = theme::fabric_srgba(ctx.try_res<theme::FabricColor>());
  CanvasInputs in;
  in.background = IM_COL32(bg[0], bg[1], bg[2], 255);
  in.background_rgb = {bg[0], bg[1], bg[2]};
  if (const auto* display = ctx.try_res<objects::DisplaySettings>()) in.thread_width_mm = display->thread_thickness_mm;
  const hdri::PreviewLighting lighting = hdri::preview_lighting(ctx);
  // Both may be null, in which case the canvas shows no thread.
  in.lighting = lighting.lighting;
  in.env = lighting.env;
  // Handed on as a flag because the mesh cache has no stored environment to compare with.
  in.env_changed = ctx.is_changed<hdri::EnvironmentLighting>();
  in.ctx = &ctx;

  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  // The window leaves 68 pixels of the screen free but does not shrink below 420, so on a very
  // small screen it is wider than the screen.
  const float window_width = std::max(screen.x - 68.0f, 420.0f);
  in.width = std::max(window_width - kSidePanelWidth - 12.0f, 240.0f);
  // Uses the header height measured in the previous frame. On a screen 900 high with the opening
  // value of 96, the canvas gets 832 - 96 = 736.
  in.height = std::max(std::max(screen.y - 68.0f, 420.0f) - s.header_height, 240.0f);

  Flags f;
  gui::ModalOptions options;
  // A stray click beside the window must not throw away the work. Escape is handled further down
  // from SatinWindowKeys, so the modal must not react to it a second time.
  options.close_on_backdrop = false;
  options.close_on_escape = false;
  options.min_width = window_width;
  bool ignored = false;
  gui::begin_modal(kId, options, &ignored);
  // An invisible item of full width holds the window at its size whatever the header's texts need.
  ImGui::Dummy(ImVec2(window_width, 0.0f));
  const float top = ImGui::GetCursorPosY();
  gui::text(gui::TextStyle::Heading, s.rung_step ? "Convert to satin column \u2014 2. Rungs"
                                                 : "Convert to satin column \u2014 1. Section");
  gui::weak_text(gui::TextStyle::Small,
                 s.rung_step ? "Each section starts with a rung across each end, and is sewn as it will be stitched. "
                               "Drag a rung's ends along the edge to set which way the stitches run there; draw more "
                               "across the column wherever it needs one."
                             : "Chop the shape into sections with the knife. Each one becomes a satin column of its "
                               "own, so break it wherever the stitches should change direction. Left uncut, the shape "
                               "converts whole.");
  gui::space(6.0f);
  ImGui::Separator();
  gui::space(6.0f);
  // Measured now for the next frame's layout; a header whose text wraps differently after a change
  // of step is thus one frame behind.
  s.header_height = std::max(ImGui::GetCursorPosY() - top + 26.0f, 0.0f);
  ImGui::BeginGroup();
  canvas(s, in);
  ImGui::EndGroup();
  ImGui::SameLine(0.0f, std::round(ImGui::GetStyle().ItemSpacing.x * 32.0f) / 32.0f);
  ImGui::BeginChild("satin_modal.side", ImVec2(kSidePanelWidth, in.height), false);
  // Drawn inside the child so that the panel has the canvas's height and scrolls by itself when
  // its texts are longer.
  side_panel(s, f, launch);
  ImGui::EndChild();
  gui::end_modal();

  // Keyboard (taken before the editor saw it).
  if (auto keys = ctx.try_res_mut<SatinWindowKeys>()) {
    SatinWindowKeys& k = keys.get_mut();
    // undo_last checks its own limits, so surplus presses do nothing.
    for (; k.undo > 0; --k.undo) s.undo_last();
    if (k.escape) f.close = true;
    // Emptied after use, or an old Escape would close the window again at its next opening.
    k = SatinWindowKeys{};
  }
  // Applied before closing, because close_window empties the rails. The window closes whatever the
  // conversion returns.
  if (f.apply) {
    if (auto list = ctx.try_res_mut<objects::ObjectList>()) (void)apply_conversion(s, list.get_mut());
    f.close = true;
  }
  if (f.close) {
    // The key state is reset as the window goes, so that the Escape or another key meant for the
    // window is not acted on by the editor.
    if (auto keys = ctx.try_res_mut<engine::ButtonInput<KeyCode>>()) keys.get_mut().reset_all();
    close_window(s);
  }
}

// The key system runs right after the input update, ahead of whatever reads keys later in the
// frame. Opening and drawing are chained, so a request shows its window in the same frame. The two
// systems that touch the GUI stay on the main thread.
void SatinConvertPlugin::build(engine::App& app) {
  ui_widgets::add_touch_gestures(app);
  // An existing resource is kept, so a state put in place before the plugin is not overwritten.
  app.insert_resource_if_absent(SatinConvertState{})
      .insert_resource_if_absent(SatinWindowKeys{})
      .add_message<SatinConvertRequest>()
      .add_systems(engine::Schedule::PreUpdate, engine::system("satin_modal::take_window_keys", &take_window_keys).on_main_thread()
                                                    .after(engine::InputSystems::Update))
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("satin_modal::handle_open_satin_convert", &handle_open_satin_convert),
                                 engine::system("satin_modal::render_satin_convert_modal", &render_satin_convert_modal)
                                     .on_main_thread())
                       .in_set(UiSet::Menu));
}

}  // namespace satin_modal
