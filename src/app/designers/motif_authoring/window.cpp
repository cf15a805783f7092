// The "Import motif" and "Create motif" windows, the frame canvas, and the
// systems and plugin that open and draw them.

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "algo/stitches/arc_table.h"
#include "app/shell/gui/fixed_modal.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/designers/motif_authoring/motif_authoring.h"
#include "app/pickers/motif_preview/motif_preview.h"
#include "app/pickers/object_preview/thumbnail.h"
#include "app/pickers/swatch_picker/picker.h"
#include "app/shell/theme/fabric_color.h"
#include "app/shell/ui_widgets/keys.h"
#include "app/shell/ui_widgets/pinch.h"
#include "model/objects/object_list.h"
#include "model/swatch_picker/pattern_view.h"

namespace motif_authoring {

namespace {

// Each window has a body function that draws and returns an answer, and a render system that acts
// on the answer once the modal has ended. A request message has a handler fill the window's state,
// and the render system draws for as long as its open flag holds. The canvas, the number fields
// and the Fit button edit the same four frame edges in CreateMotifState, from which both the
// preview and the saved motif are cut. Placing a motif stores a LastImportedMotif, which the next
// opening of the create window reads.
constexpr const char* kImportId = "import_motif";
constexpr const char* kCreateId = "create_motif";
constexpr float kImportWidth = 420.0f;
constexpr float kCreateWidth = 560.0f;
constexpr float kCanvasHeight = 260.0f;
constexpr objects::Rgb kSwatchThread{60, 60, 60};
constexpr ImU32 kLeftRight = IM_COL32(173, 216, 230, 255);
constexpr ImU32 kRails = IM_COL32(240, 170, 60, 255);
constexpr ImU32 kError = IM_COL32(255, 0, 0, 255);

// Has to trim as build_motif does, or the name check and the Save button would judge another name
// than the one written.
std::string trimmed_name(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

ImU32 thread_colour(objects::Rgb c) { return IM_COL32(c.r, c.g, c.b, 255); }

// Splitting at jumps can leave a run of one point or none, which has no line to draw.
void polyline(ImDrawList* dl, const std::vector<ImVec2>& points, ImU32 colour) {
  if (points.size() >= 2) dl->AddPolyline(points.data(), static_cast<int>(points.size()), colour, 0, 1.0f);
}

// The frame canvas: the copies in their threads, the frame's four edges
// over them (Left and Right light blue, the rails orange), scroll and pinch
// zoom, a middle-button drag pans, a primary drag moves the edge it starts
// on.
void frame_canvas(CreateMotifState& s, engine::Ctx& ctx, ImU32 background) {
  // The body is at least kCreateWidth wide; in the window's first frame,
  // before it has sized itself, the region reads narrower.
  const ImVec2 size(std::max(ImGui::GetContentRegionAvail().x, kCreateWidth), kCanvasHeight);
  // Read before the button is submitted, since that moves the cursor on.
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  // Without the middle flag a middle press would not make the item active, and the pan below
  // depends on that. The later IsItemActivated and IsItemDeactivated ask about the last item
  // submitted, so a widget added before them would answer in the canvas's place.
  ImGui::InvisibleButton("##motif_frame_canvas", size,
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle);
  gui::record_item(kCreateId, "Canvas");
  const bool hovered = ImGui::IsItemHovered();
  const bool active = ImGui::IsItemActive();
  const ImVec2 p1(p0.x + size.x, p0.y + size.y);
  const ImVec2 c((p0.x + p1.x) / 2.0f, (p0.y + p1.y) / 2.0f);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Paired with the pop at the end of the function; a return in between would leave the clip on
  // the window's draw list.
  dl->PushClipRect(p0, p1, true);
  dl->AddRectFilled(p0, p1, background, 4.0f);
  // Comes before the code that divides by the zoom.
  if (s.zoom <= 0.0f) fit_view(s, size.x, size.y);

  const ImGuiIO& io = ImGui::GetIO();
  const bool pointer = ImGui::IsMousePosValid();
  // The exponential lets notches cancel out: one up is exp(0.18), about 1.20, one down about 0.84,
  // and together they multiply to 1.
  if (hovered && pointer && io.MouseWheel != 0.0f) {
    // The wheel's notches as the toolkit reports them, as 120ths.
    zoom_about(s, std::exp(io.MouseWheel * 120.0f * 0.0015f), io.MousePos.x - c.x, io.MousePos.y - c.y);
  }
  if (active && ImGui::IsMouseDown(ImGuiMouseButton_Middle)) {
    // The centre moves against the pointer so that the drawing follows it: 30 pixels to the right
    // at zoom 10 shift the centre 3 mm left. For y the sign turns, as design y grows upwards.
    s.view_center.x -= io.MouseDelta.x / s.zoom;
    s.view_center.y += io.MouseDelta.y / s.zoom;
  }
  if (const auto g = ui_widgets::canvas_pinch_gesture(ctx, gui::Rect{p0.x, p0.y, p1.x, p1.y})) {
    // zoom_about changes s.zoom, so the scale from before the gesture is kept for the pan.
    const float z0 = s.zoom;
    zoom_about(s, g->zoom, g->centre.x - c.x, g->centre.y - c.y);
    s.view_center.x -= g->pan_delta.x / z0;
    s.view_center.y += g->pan_delta.y / z0;
  }
  // Reads the view by reference, so it belongs after this frame's zooming and panning. With the
  // centre at 12 and zoom 10, x = 14 lies 20 pixels right of the canvas middle.
  const auto to_screen = [&](float x, float y) {
    return ImVec2(c.x + (x - s.view_center.x) * s.zoom, c.y - (y - s.view_center.y) * s.zoom);
  };

  for (const objects::DesignObject& o : s.objects) {
    const ImU32 colour = thread_colour(o.thread_color);
    std::vector<ImVec2> line;
    // Stitches are drawn in preference to the outline; an object with fewer than two shows its
    // subpaths.
    if (o.stitches.size() >= 2) {
      for (const auto& st : o.stitches) {
        // A jump ends the run and its own point starts the next: with A, B, C as a jump and D, the
        // lines are A to B and C to D, and nothing joins B to C.
        if (st.jump) {
          polyline(dl, line, colour);
          line.clear();
        }
        line.push_back(to_screen(st.x, st.y));
      }
      polyline(dl, line, colour);
      continue;
    }
    for (const auto& sp : o.subpaths) {
      line.clear();
      for (const objects::Vec2& q : stitches::flatten_segments(sp.segments)) line.push_back(to_screen(q.x, q.y));
      polyline(dl, line, colour);
    }
  }

  const auto width = [&](Edge e) { return s.active_edge == e ? 2.5f : 1.5f; };
  // Left and Right use x alone and the rails y alone, so the 0 passed for the other coordinate has
  // no effect.
  const float xl = to_screen(s.left, 0).x, xr = to_screen(s.right, 0).x;
  const float yb = to_screen(0, s.bottom).y, yt = to_screen(0, s.top).y;
  dl->AddLine(ImVec2(xl, p0.y), ImVec2(xl, p1.y), kLeftRight, width(Edge::Left));
  dl->AddLine(ImVec2(xr, p0.y), ImVec2(xr, p1.y), kLeftRight, width(Edge::Right));
  dl->AddLine(ImVec2(p0.x, yb), ImVec2(p1.x, yb), kRails, width(Edge::Bottom));
  dl->AddLine(ImVec2(p0.x, yt), ImVec2(p1.x, yt), kRails, width(Edge::Top));
  ImFont* font = ImGui::GetFont();
  for (const auto& [y, label] : {std::pair{yb, "Rail 1"}, std::pair{yt, "Rail 2"}})
    dl->AddText(font, 11.0f, ImVec2(p0.x + 4.0f, y - 2.0f - 11.0f), kRails, label);

  // The edge is chosen at the press and kept for the whole drag, so passing over another edge does
  // not switch to it. A press out of reach of all four leaves None, and the drag moves nothing.
  if (pointer && ImGui::IsItemActivated() && ImGui::IsMouseDown(ImGuiMouseButton_Left))
    s.active_edge = pick_edge(s, io.MousePos.x - c.x, io.MousePos.y - c.y);
  if (active && pointer && ImGui::IsMouseDown(ImGuiMouseButton_Left) && s.active_edge != Edge::None) {
    // The inverse of to_screen. The edge goes to the pointer itself and may pass its opposite,
    // since build_motif sorts each pair. The lines are already drawn by now, so the move shows in
    // the next frame.
    const float x = s.view_center.x + (io.MousePos.x - c.x) / s.zoom;
    const float y = s.view_center.y - (io.MousePos.y - c.y) / s.zoom;
    switch (s.active_edge) {
      case Edge::Left: s.left = x; break;
      case Edge::Right: s.right = x; break;
      case Edge::Bottom: s.bottom = y; break;
      case Edge::Top: s.top = y; break;
      case Edge::None: break;
    }
  }
  // Also lets refresh_preview work again, which holds back while an edge is active.
  if (ImGui::IsItemDeactivated()) s.active_edge = Edge::None;
  dl->PopClipRect();
}

// The preview of the motif repeated on a column, made again when the frame
// changed and no edge is being dragged.
void refresh_preview(CreateMotifState& s) {
  // The four edges are enough as a key because the copies do not change while they are edited;
  // open_create drops the preview when it brings new copies.
  const FrameValues now{s.left, s.right, s.bottom, s.top};
  if (s.preview && s.preview->second == now) return;
  if (s.active_edge != Edge::None) return;
  // A frame too small to cut leaves the last picture standing.
  const auto motif = build_motif(s);
  if (!motif) return;
  // create_body shows the texture at this 520 by 150 ratio, so the two places have to change
  // together.
  const object_preview::ColorImage image =
      object_preview::object_swatch_image(motif_preview::motif_swatch_object(motif, kSwatchThread), 520, 150, 1.6f);
  gui::Texture t = gui::Texture::create("motif_authoring_preview", image.width, image.height,
                                        std::span<const std::uint8_t>(image.rgba));
  // The new frame values are not stored on failure, so the next frame tries again.
  if (!t) return;
  s.preview.emplace(std::move(t), now);
}

// Carries the button presses out of the drawing, so that render_create_modal writes files and
// closes the window after end_modal.
struct CreateAnswer {
  bool save = false;
  bool cancel = false;
};

CreateAnswer create_body(CreateMotifState& s, const motif::MotifLibrary& library, engine::Ctx& ctx,
                         ImU32 background) {
  CreateAnswer a;
  // An item without height that holds the body at the full width.
  ImGui::Dummy(ImVec2(kCreateWidth, 0.0f));
  gui::text(gui::TextStyle::Heading, "Create motif");
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kCreateWidth);
  ImGui::TextWrapped(
      "A motif repeats along a satin column, or along a line drawn with the Motif stitch style. Drag the frame: left "
      "to right is one repeat along its length, bottom to top spans its width from edge to edge. Middle-drag to pan, "
      "scroll to zoom.");
  ImGui::PopTextWrapPos();
  gui::space(6.0f);
  ImGui::Separator();
  gui::space(6.0f);
  frame_canvas(s, ctx, background);
  gui::space(6.0f);
  // The fields write through these pointers into the edges the canvas drags, so both show the same
  // frame.
  const struct {
    const char* label;
    float* value;
  } edges[] = {{"Left", &s.left}, {"Right", &s.right}, {"Bottom", &s.bottom}, {"Top", &s.top}};
  for (const auto& e : edges) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(e.label);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(80.0f);
    // Equal limits of 0 mean no limit to ImGui, so edges can go negative. The ## hides the label
    // and still gives each field its own id.
    ImGui::DragFloat((std::string("##") + e.label).c_str(), e.value, 0.1f, 0.0f, 0.0f, "%.2f mm");
    // Runs after the last field as well, which puts Fit on the same row.
    ImGui::SameLine();
  }
  if (gui::button("Fit")) {
    s.left = s.bounds.min_x, s.right = s.bounds.max_x;
    s.bottom = s.bounds.min_y, s.top = s.bounds.max_y;
  }
  gui::hover_text("Snap the frame to the objects' bounds");
  char size_line[128];
  // Absolute differences agree with build_motif when the edges have crossed.
  std::snprintf(size_line, sizeof size_line, "Repeat %.2f mm long \u00d7 %.2f mm across",
                static_cast<double>(std::fabs(s.right - s.left)), static_cast<double>(std::fabs(s.top - s.bottom)));
  ImGui::TextUnformatted(size_line);
  if (s.preview) {
    gui::space(6.0f);
    gui::weak_text(gui::TextStyle::Small, "On a column");
    const float w = ImGui::GetContentRegionAvail().x;
    ImGui::Image(s.preview->first.id(), ImVec2(w, w * 150.0f / 520.0f));
  }
  gui::space(6.0f);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Name");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(220.0f);
  ImGui::InputText("##motif_name", &s.name);
  gui::record_item(kCreateId, "Name");
  const std::string name = trimmed_name(s.name);
  const bool replaces = !name.empty() && std::any_of(library.motifs.begin(), library.motifs.end(),
                                                     [&](const auto& e) { return e.motif.name == name; });
  if (replaces) gui::weak_text(gui::TextStyle::Small, "Replaces the saved motif of this name.");
  gui::weak_text(gui::TextStyle::Small, contents_caption(s.objects));
  if (s.error) {
    ImGui::PushStyleColor(ImGuiCol_Text, kError);
    // Goes through %s so that a percent sign in the message prints as text.
    ImGui::TextWrapped("%s", s.error->c_str());
    ImGui::PopStyleColor();
    gui::record_item(kCreateId, "Error");
  }
  gui::space(6.0f);
  ImGui::Separator();
  gui::space(6.0f);
  // build_motif accepts an empty name, so that is checked here. The trial cut refuses the same
  // frames the save would.
  const bool can = !name.empty() && build_motif(s).has_value();
  ImGui::BeginDisabled(!can);
  a.save = gui::button("Save motif");
  ImGui::EndDisabled();
  gui::record_item(kCreateId, "Save motif");
  ImGui::SameLine();
  a.cancel = gui::button("Cancel");
  gui::record_item(kCreateId, "Cancel");
  return a;
}

// import_body takes the state as const, so a new choice travels in pick and render_import_modal
// stores it.
struct ImportAnswer {
  std::optional<std::size_t> pick;
  bool place = false;
  bool cancel = false;
};

ImportAnswer import_body(const ImportMotifState& s, const motif::MotifLibrary& library,
                         motif_preview::MotifSwatchCache* cache, swatch_picker::PatternView* view) {
  ImportAnswer a;
  ImGui::Dummy(ImVec2(kImportWidth, 0.0f));
  gui::text(gui::TextStyle::Heading, "Import motif");
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kImportWidth);
  ImGui::TextWrapped(
      "Puts the motif's objects on the canvas to edit. Select them and use Create motif\u2026 with the same name to "
      "save the changes.");
  ImGui::PopTextWrapPos();
  ImGui::Separator();
  if (library.motifs.empty()) {
    ImGui::TextUnformatted("No motifs saved yet.");
    gui::record_item(kImportId, "No motifs saved yet.");
  } else {
    std::vector<swatch_picker::SwatchEntry> entries;
    entries.reserve(library.motifs.size());
    // One entry per motif in library order, so a position returned by the picker is also a
    // position in library.motifs.
    for (std::size_t i = 0; i < library.motifs.size(); ++i) {
      const objects::SatinMotif& m = library.motifs[i].motif;
      const gui::Texture* texture =
          cache ? motif_preview::motif_swatch_texture(*cache, "library:" + m.name, m, kSwatchThread) : nullptr;
      const std::string summary = size_summary(m);
      entries.emplace_back(texture, m.name, summary, s.selected == i, summary);
    }
    // The selection is a bare position and the library can be reloaded under it, so the range is
    // checked before use.
    const std::string header =
        s.selected && *s.selected < library.motifs.size() ? library.motifs[*s.selected].motif.name : std::string();
    a.pick = swatch_picker::picker_frame({"Motifs", "import_motifs", header, ImVec2(100.0f, 44.0f)}, entries, view,
                                         nullptr, nullptr);
  }
  ImGui::Separator();
  ImGui::BeginDisabled(!s.selected);
  a.place = gui::button("Place on canvas");
  ImGui::EndDisabled();
  gui::record_item(kImportId, "Place on canvas");
  ImGui::SameLine();
  a.cancel = gui::button("Cancel");
  gui::record_item(kImportId, "Cancel");
  return a;
}

// While a motif window is open the editor behind it takes no key: a Delete
// typed in the name field would otherwise remove the selected objects.
void hold_editor_keys(engine::Ctx& ctx) {
  // A state that does not exist counts as closed.
  const auto* create = ctx.try_res<CreateMotifState>();
  const auto* import = ctx.try_res<ImportMotifState>();
  // Scheduled in PreUpdate after the input systems, so this frame's keys have arrived and are gone
  // before the Update systems run.
  if ((create && create->open) || (import && import->open)) ui_widgets::clear_frame_keys(ctx);
}

}  // namespace

void load_motif_library(engine::Ctx& ctx) {
  if (auto library = ctx.try_res_mut<motif::MotifLibrary>()) load_library(library.get_mut());
}

void handle_open_create(engine::Ctx& ctx) {
  auto requests = ctx.read<CreateMotifRequest>();
  if (requests.empty()) return;
  // Cleared before the list is looked up, so a request made without a design is dropped and not
  // answered later. Several requests in one frame open the window once.
  requests.clear();
  const auto* list = ctx.try_res<objects::ObjectList>();
  if (!list) return;
  // A record without ids makes open_create skip taking a name and frame back.
  const LastImportedMotif none;
  const auto* last = ctx.try_res<LastImportedMotif>();
  open_create(ctx.res_mut<CreateMotifState>().get_mut(), *list, last ? *last : none);
}

void render_create_modal(engine::Ctx& ctx) {
  auto state = ctx.res_mut<CreateMotifState>();
  if (!state.get().open || !gui::context_ready()) return;
  auto library = ctx.try_res_mut<motif::MotifLibrary>();
  if (!library) return;
  CreateMotifState& s = state.get_mut();
  // Comes before the body, so an edit made in this frame reaches the preview in the next.
  refresh_preview(s);
  const auto bg = theme::fabric_srgba(ctx.try_res<theme::FabricColor>());
  gui::begin_fixed_modal(kCreateId, kCreateWidth);
  const CreateAnswer a = create_body(s, library.get(), ctx, IM_COL32(bg[0], bg[1], bg[2], 255));
  gui::end_modal();
  if (a.save) {
    // A failed save keeps the window open with name and frame intact, and the body shows s.error
    // from the next frame on.
    if (save_created_motif(s, library.get(), user_motifs_dir())) {
      // Without the reload the check for a replaced name would miss the motif just written.
      load_library(library.get_mut());
      ui_widgets::release_held_keys(ctx);
      s.open = false;
    }
  } else if (a.cancel) {
    s.open = false;
  }
}

void handle_open_import(engine::Ctx& ctx) {
  auto requests = ctx.read<ImportMotifRequest>();
  if (requests.empty()) return;
  requests.clear();
  auto library = ctx.res_mut<motif::MotifLibrary>();
  // Read again at each opening, so motif files added or removed while the program runs are
  // noticed.
  load_library(library.get_mut());
  ImportMotifState& s = ctx.res_mut<ImportMotifState>().get_mut();
  // An old position may mean another motif after the reload, so the choice starts again at the
  // first, or at none in an empty library.
  s.selected = library.get().motifs.empty() ? std::nullopt : std::optional<std::size_t>(0);
  s.open = true;
}

void render_import_modal(engine::Ctx& ctx) {
  auto state = ctx.res_mut<ImportMotifState>();
  if (!state.get().open || !gui::context_ready()) return;
  const auto* library = ctx.try_res<motif::MotifLibrary>();
  if (!library) return;
  ImportMotifState& s = state.get_mut();
  auto cache = ctx.try_res_mut<motif_preview::MotifSwatchCache>();
  auto view = ctx.try_res_mut<swatch_picker::PatternView>();
  // The body edits the view past change detection; this copy tells afterwards whether anything
  // moved.
  const std::optional<swatch_picker::PatternView> view_before =
      view ? std::optional<swatch_picker::PatternView>(view.get()) : std::nullopt;
  gui::begin_fixed_modal(kImportId, kImportWidth);
  const ImportAnswer a =
      import_body(s, *library, cache ? &cache.bypass_change_detection() : nullptr,
                  view ? &view.bypass_change_detection() : nullptr);
  gui::end_modal();
  // The list/grid choice is a stored preference: marked only when it moved.
  if (view && view.get() != *view_before) view.set_changed();
  // Stored before place is handled, so a pick and a press in the same frame place the new pick.
  if (a.pick) s.selected = a.pick;
  if (a.place) {
    // With a position out of range or no object list nothing is placed, and the window closes all
    // the same.
    if (s.selected && *s.selected < library->motifs.size()) {
      if (auto list = ctx.try_res_mut<objects::ObjectList>()) {
        // The record replaces the one before, so open_create can match the selection against the
        // latest placement alone.
        LastImportedMotif record = place_motif(list.get_mut(), library->motifs[*s.selected].motif);
        ctx.res_mut<LastImportedMotif>().get_mut() = std::move(record);
      }
    }
    ui_widgets::release_held_keys(ctx);
    s.open = false;
  } else if (a.cancel) {
    s.open = false;
  }
}

// Inserting the library here gives the startup system a resource to fill; resources that already
// exist are kept. The Update chain runs each request handler ahead of its window, so a request can
// open and draw within one frame. Both render systems stay on the main thread, where the ImGui
// calls are made.
void MotifAuthoringPlugin::build(engine::App& app) {
  ui_widgets::add_touch_gestures(app);
  app.insert_resource_if_absent(CreateMotifState{})
      .insert_resource_if_absent(ImportMotifState{})
      .insert_resource_if_absent(LastImportedMotif{})
      .insert_resource_if_absent(motif::MotifLibrary{})
      .insert_resource_if_absent(motif_preview::MotifSwatchCache{})
      .add_message<CreateMotifRequest>()
      .add_message<ImportMotifRequest>()
      .add_systems(engine::Schedule::Startup,
                   engine::system("motif_authoring::load_motif_library", &load_motif_library))
      .add_systems(engine::Schedule::PreUpdate, engine::system("motif_authoring::hold_editor_keys", &hold_editor_keys)
                                                    .on_main_thread()
                                                    .after(engine::InputSystems::Update))
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("motif_authoring::handle_open_create", &handle_open_create),
                                 engine::system("motif_authoring::render_create_modal", &render_create_modal)
                                     .on_main_thread(),
                                 engine::system("motif_authoring::handle_open_import", &handle_open_import),
                                 engine::system("motif_authoring::render_import_modal", &render_import_modal)
                                     .on_main_thread())
                       .in_set(UiSet::Menu));
}

}  // namespace motif_authoring
