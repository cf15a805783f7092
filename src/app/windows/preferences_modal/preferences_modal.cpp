/*
 * Shows the preferences dialog and writes its edits into the live editor and hoop settings.
 * handle_open turns an OpenPreferences message into the open flag; while that is set, render_modal
 * copies the settings into a PreferencesEdits, lets the section functions draw on the copy, and
 * passes the result to apply_edits. The sections therefore never touch the live resources. Edits
 * take effect in the frame they are made, so closing the dialog neither confirms nor cancels
 * anything.
 */
#include "app/windows/preferences_modal/preferences_modal.h"

#include <imgui.h>

#include <charconv>
#include <cmath>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/ui_widgets/cards.h"
#include "engine/ctx.h"
#include "engine/input.h"

namespace preferences_modal {

namespace {

constexpr char kModalId[] = "preferences_modal";
constexpr float kMinWidth = 440.0f;
constexpr float kMaxBodyHeight = 520.0f;

// The hover texts describe how other parts of the program treat these settings, so they need to
// change along with that behaviour.
constexpr char kHoverNewObject[] =
    "A path drawn away from every open end becomes its own object rather than another path inside the selected "
    "one.\n\nPen tool only. Affects clicked and freehand paths alike.";
constexpr char kHoverMatchStyle[] =
    "A new object starts with the stitch type and settings of the object you last selected, instead of a plain "
    "running stitch.\n\nPen tool only. Manual, satin column, guide and stop objects are skipped \xE2\x80\x94 they "
    "have their own create buttons.";
constexpr char kHoverFingers[] =
    "On a touchscreen: after a pen (such as Apple Pencil) touches the canvas, one finger moves the view instead of "
    "drawing. Two fingers always pan and pinch to zoom.";
constexpr char kHoverDefer[] =
    "While dragging a node, moving an object or using a slider, an object that takes too long to re-stitch keeps "
    "its old stitches until you let go. The outline still follows the pointer.\n\nTurn off to see stitches update "
    "live, however long a large fill takes.";
constexpr char kHoverVsync[] =
    "Wait for the screen to refresh before showing each frame. Stops tearing and caps the frame rate while you "
    "work, for slightly more input lag.";

void record(std::string_view label) { gui::record_item(kModalId, label); }

// The label is both the visible text and the key item_rect is asked with. Callers here ignore the
// result, because the checkbox writes the new value through v.
bool check(const char* label, bool* v, const char* hover) {
  const bool changed = gui::checkbox(label, v);
  record(label);
  gui::hover_text(hover);
  return changed;
}

// A section: bold title, 4 points, the indented controls, 14 points.
template <class F>
void section(const char* title, F controls) {
  ui_widgets::bold_text(title);
  gui::space(4.0f);
  // The title goes onto the ImGui id stack, so equal labels in two sections remain separate
  // controls. Indent and id are undone in reverse order after the controls.
  ImGui::PushID(title);
  ImGui::Indent();
  controls();
  ImGui::Unindent();
  ImGui::PopID();
  gui::space(14.0f);
}

void drawing_section(PreferencesEdits& e) {
  check("Start a new object for each path", &e.editor.pen_new_object_per_path, kHoverNewObject);
  check("Match the last selected object's stitch", &e.editor.pen_match_last_style, kHoverMatchStyle);
  check("Fingers pan once a pen is used", &e.editor.fingers_pan_with_pencil, kHoverFingers);
  check("Update slow stitches when you let go", &e.editor.defer_slow_restitch, kHoverDefer);
}

void layout_section(PreferencesEdits& e) {
  using preferences::UiMode;
  const std::pair<const char*, UiMode> modes[] = {
      {"Automatic (desktop)", UiMode::Auto}, {"Desktop", UiMode::Desktop}, {"Touch", UiMode::Touch}};
  // The current choice is read from the edited copy, so after a click the buttons drawn later in
  // the loop already see the new mode.
  for (std::size_t i = 0; i < std::size(modes); ++i) {
    if (i) ImGui::SameLine();
    if (ImGui::RadioButton(modes[i].first, e.editor.ui_mode == modes[i].second)) e.editor.ui_mode = modes[i].second;
    record(modes[i].first);
  }
  // A wrapping row: the label, then one selectable per size.
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Interface size");
  // Right edge of the content in screen coordinates, to match GetCursorScreenPos in the wrap test
  // below.
  const float right = ImGui::GetWindowPos().x + ImGui::GetContentRegionMax().x;
  for (float size : kInterfaceSizes) {
    const std::string label = interface_size_label(size);
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    const ImVec2 text = ImGui::CalcTextSize(label.c_str());
    const ImVec2 item(text.x + 2 * pad.x, text.y + 2 * pad.y);
    ImGui::SameLine();
    // SameLine first puts the cursor behind the previous item, and NewLine takes that back when
    // the next one would not fit. With the edge at 440, the cursor at 410 and an item 38 wide, 448
    // > 440 starts a new row.
    if (ImGui::GetCursorScreenPos().x + item.x > right) ImGui::NewLine();
    const bool selected = interface_size_selected(e.editor.ui_scale, size);
    // Framed when selected, otherwise only while hovered.
    if (selected) {
      // The border is drawn at the cursor before the Selectable moves it on, and with the item
      // size used for wrapping.
      const ImVec2 p = ImGui::GetCursorScreenPos();
      ImGui::GetWindowDrawList()->AddRect(p, ImVec2(p.x + item.x, p.y + item.y), ImGui::GetColorU32(ImGuiCol_Border),
                                          ImGui::GetStyle().FrameRounding);
    }
    // ImGui widens a Selectable by ItemSpacing.x, so that much is taken off the requested width.
    // With text 30, padding 4 and spacing 8 it asks for 30 and covers 38, the width of the border.
    if (ImGui::Selectable(label.c_str(), selected, 0, ImVec2(text.x + 2 * pad.x - ImGui::GetStyle().ItemSpacing.x, item.y)))
      e.editor.ui_scale = size;
    record(label);
  }
  hint("Touch makes buttons and text larger and adds a command bar over the canvas for undo, delete, finishing a "
       "path and the other actions that otherwise need a key or a right-click.");
}

void hoop_section(PreferencesEdits& e) {
  constexpr float kFieldWidth = 90.0f;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Width");
  ImGui::SameLine();
  gui::drag_value("width", &e.hoop.width_mm, 1.0, kHoopMinMm, kHoopMaxMm, " mm", -1, kFieldWidth);
  record("Width");
  ImGui::SameLine();
  ImGui::TextUnformatted("Height");
  ImGui::SameLine();
  gui::drag_value("height", &e.hoop.height_mm, 1.0, kHoopMinMm, kHoopMaxMm, " mm", -1, kFieldWidth);
  record("Height");
  ImGui::SameLine();
  // The click is kept as a flag because the fields above have already drawn this frame; they show
  // the reset size from the next frame on.
  e.reset_hoop = gui::button("Reset");
  record("Reset");
  hint("The size a hoop frame is added at.");
}


}  // namespace

std::string interface_size_label(float size) {
  // The product must be rounded to float: 1.15f is slightly below 1.15, and times 100 it rounds to
  // exactly 115 as a float, giving "115%". In double the shortest form would be a long
  // 114.99999... text.
  const float percent = size * 100.0f;
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, percent);
  // to_chars writes no terminating null, so the string is built from the range up to r.ptr.
  return std::string(buf, r.ptr) + "%";
}

bool interface_size_selected(float ui_scale, float size) { return std::fabs(ui_scale - size) < 0.001f; }

void apply_edits(const PreferencesEdits& edits, preferences::EditorSettings& editor, hoop::HoopDefaults& hoop,
                 PreferencesModalState& state) {
  editor = edits.editor;
  // Reset wins over a field edited in the same frame.
  hoop = edits.reset_hoop ? kResetHoop : edits.hoop;
  // The flag is only ever lowered here; opening is left to handle_open.
  if (edits.close) state.open = false;
}

void hint(std::string_view text) { gui::weak_text(gui::TextStyle::Small, text); }

std::optional<ItemRect> item_rect(std::string_view label) {
  const auto r = gui::item_rect(kModalId, label);
  if (!r) return std::nullopt;
  return ItemRect{r->min_x, r->min_y, r->max_x, r->max_y};
}

void handle_open(engine::Ctx& ctx) {
  auto requests = ctx.read<OpenPreferences>();
  // Several requests in one frame open the dialog once, and a request while it is open changes
  // nothing.
  if (requests.empty()) return;
  requests.clear();
  ctx.res_mut<PreferencesModalState>()->open = true;
}

void render_modal(engine::Ctx& ctx) {
  const auto* state = ctx.try_res<PreferencesModalState>();
  if (!state || !state->open || !gui::context_ready()) return;
  auto editor = ctx.res_mut<preferences::EditorSettings>();
  auto hoop_defaults = ctx.res_mut<hoop::HoopDefaults>();
  PreferencesEdits e;
  e.editor = editor.get();
  e.hoop = hoop_defaults.get();

  const auto* keys = ctx.try_res<engine::ButtonInput<engine::KeyCode>>();
  // Without a keyboard resource Escape counts as not pressed, and the dialog can still be closed
  // by its other means.
  const bool escape = keys && keys->just_pressed(engine::KeyCode::Escape);
  // The sections scroll inside at most 520 points; the heading and the
  // Close row stay in place.
  e.close = gui::settings_dialog(kModalId, kMinWidth, escape, "Preferences",
                                 "Saved for this computer, not inside the design.", kMaxBodyHeight, [&] {
                                   section("Drawing", [&] { drawing_section(e); });
                                   section("Layout", [&] { layout_section(e); });
                                   section("Display", [&] { check("Vsync", &e.editor.vsync, kHoverVsync); });
                                   section("New hoop frames", [&] { hoop_section(e); });
                                 });
  // apply_edits works on a copy of the state, so the state resource is written only when the
  // dialog really closes. The two settings are written on each frame that gets this far, edited or
  // not.
  PreferencesModalState closed = *state;
  apply_edits(e, editor.get_mut(), hoop_defaults.get_mut(), closed);
  if (closed.open != state->open) ctx.res_mut<PreferencesModalState>()->open = closed.open;
}

void PreferencesModalPlugin::build(engine::App& app) {
  // Settings inserted before this plugin is built are kept; the defaults fill in what is absent.
  // render_modal and handle_open take mutable access to these resources and rely on them being
  // there.
  app.insert_resource_if_absent(PreferencesModalState{});
  app.insert_resource_if_absent(hoop::HoopDefaults{});
  app.insert_resource_if_absent(preferences::EditorSettings{});
  app.add_message<OpenPreferences>();
  // Opening runs before drawing, so a request handled in a frame shows the dialog in that same
  // frame.
  app.add_systems(engine::Schedule::Update,
                  engine::chain(engine::system("preferences_modal::handle_open", &handle_open),
                                engine::system("preferences_modal::render_modal", &render_modal))
                      .in_set(UiSet::Menu));
}

}  // namespace preferences_modal
