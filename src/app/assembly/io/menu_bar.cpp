/*
 * Draws the menu bar in ImGui's immediate style and turns clicks into request messages for the
 * rest of the program. Constant tables hold the fixed entries as a label and a function that
 * writes the request; entries that depend on the selection, history or settings are drawn by hand.
 * Their state is worked out from the engine's resources while the menu is drawn, and a missing
 * resource greys, hides or skips what needs it. A few controls change a resource directly instead
 * of writing a request, such as the export checkboxes, the Stop entry and the Panel button. The
 * helpers after the anonymous namespace hold the rules that need no drawing.
 */
#include "app/assembly/io/menu_bar.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>

#include "algo/stitches/ties.h"
#include "app/windows/bulk_export/bulk_export.h"
#include "app/document/canvas/canvas.h"
#include "app/document/clipboard/plugin.h"
#include "app/generators/convert_image/state.h"
#include "app/designers/decorative_authoring/decorative_authoring.h"
#include "app/windows/font_authoring/font_authoring.h"
#include "app/shell/gui/areas.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/windows/help/help.h"
#include "app/document/history/requests.h"
#include "app/document/io/export.h"
#include "app/document/io/file_commands.h"
#include "app/assembly/io/svg_import.h"
#include "app/designers/meander_authoring/designer.h"
#include "app/designers/motif_authoring/motif_authoring.h"
#include "app/generators/pixel_art/pixel_art.h"
#include "app/windows/preferences_modal/preferences_modal.h"
#include "app/document/project_settings/project_settings.h"
#include "app/generators/qr/qr.h"
#include "app/shell/recent/recent.h"
#include "app/drawing/selection_menu/selection_menu.h"
#include "app/windows/simulate_modal/simulate_modal.h"
#include "app/designers/tatami_authoring/tatami_authoring.h"
#include "app/drawing/tools/icons.h"
#include "app/shell/ui_mode/touch_layout.h"
#include "app/shell/ui_widgets/keys.h"
#include "app/document/worksheet/plugin.h"
#include "files/history/history.h"
#include "files/io/json.h"
#include "files/io/machine_export.h"
#include "model/branching/branching.h"
#include "model/clipboard/clipboard.h"
#include "model/objects/object_list.h"
#include "model/preferences/editor_settings.h"
#include "model/reference/reference.h"
#include "app/windows/update_check/update_check.h"
#include "model/update_check/update_settings.h"

namespace io {

namespace {

constexpr Shortcut kNoShortcut{};

// A request an entry writes; none while its receiver is not built yet (the
// entry is then greyed).
using Writer = void (*)(engine::Ctx&);

// Gives each message type a plain function whose address fits in a table row. The message is
// default-constructed, so a request that must carry data cannot be written this way.
template <class M>
void write_request(engine::Ctx& ctx) {
  ctx.write(M{});
}

// One table row. The label is both the text drawn and the name passed to record_item, so changing
// it also changes the name under which the entry is recorded.
struct PlainEntry {
  const char* label;
  Shortcut shortcut;
  Writer write;
  const char* hover;
};

// File menu, top part (before the first separator; Open Recent is drawn
// after "Open…").
constexpr PlainEntry kFileOpen[] = {
    {"New", {0, "N"}, &write_request<NewRequest>, nullptr},
    {"Open\u2026", {0, "O"}, &write_request<LoadRequest>, nullptr},
};
// Rows are drawn in array order. Save and Save As stand here because this table covers the whole
// stretch from Open Recent to the first separator.
constexpr PlainEntry kFileImport[] = {
    {"Import design\u2026", kNoShortcut, &write_request<ImportDesignRequest>,
     "Copy the objects from another Tolvane design onto this canvas. The two files stay independent \u2014 the "
     "imported objects belong to this design once you save it."},
    {"Import SVG\u2026", kNoShortcut, &write_request<ImportSvgRequest>, nullptr},
    {"Import stitch file\u2026", kNoShortcut, &write_request<ImportStitchFileRequest>, nullptr},
    {"Convert image to stitches\u2026", kNoShortcut, &write_request<convert_image::ConvertImageRequest>, nullptr},
    {"Save", {0, "S"}, &write_request<SaveRequest>, nullptr},
    {"Save As\u2026", {1, "S"}, &write_request<SaveAsRequest>, nullptr},
};
constexpr PlainEntry kFileWorksheet[] = {
    {"Export Worksheet (PDF)\u2026", kNoShortcut, &write_request<worksheet::WorksheetExportRequest>, nullptr},
};
// The Export submenu's "Ties and trims…" entry writes the same request, so both lead to the
// project settings.
constexpr PlainEntry kFileSettings[] = {
    {"Project Settings\u2026", kNoShortcut, &write_request<project_settings::OpenProjectSettings>,
     "Settings for this design, saved inside the file"},
};

// The zoom kind is a template argument, not a parameter, so that each instance still has the
// Writer signature and can stand in a table.
template <canvas::ZoomRequest Z>
void write_zoom(engine::Ctx& ctx) {
  ctx.write(Z);
}
constexpr PlainEntry kViewZoom[] = {
    {"Zoom In", {0, "+"}, &write_zoom<canvas::ZoomRequest::In>, nullptr},
    {"Zoom Out", {0, "-"}, &write_zoom<canvas::ZoomRequest::Out>, nullptr},
    {"Reset Zoom (1:1)", {0, "0"}, &write_zoom<canvas::ZoomRequest::Reset>, nullptr},
};
constexpr PlainEntry kViewFit[] = {
    {"Zoom to Fit", {1, "F"}, &write_zoom<canvas::ZoomRequest::Fit>, nullptr},
};

// Tools: what enables each entry besides its receiver being built.
enum class ToolsRule : std::uint8_t { Always, Selection, Objects };
// One row of the Tools menu. The first hover text belongs to the enabled entry; disabled_hover is
// shown when the rule fails.
struct ToolsEntry {
  const char* label;
  ToolsRule rule;
  Writer write;
  const char* hover;
  const char* disabled_hover;
  bool separator_after;
};
// Always rows need no disabled_hover, since their rule cannot fail. The last row asks for no
// separator because the menu ends there.
constexpr ToolsEntry kTools[] = {
    {"Add to font\u2026", ToolsRule::Selection, &write_request<font_authoring::AddToFontRequest>, nullptr,
     "Select one or more objects first", false},
    {"Import glyph\u2026", ToolsRule::Always, &write_request<font_authoring::ImportGlyphRequest>, nullptr, nullptr,
     true},
    {"Create decorative stitch\u2026", ToolsRule::Always, &write_request<decorative_authoring::CreateDecorativeRequest>,
     nullptr, nullptr, false},
    {"Import decorative stitch\u2026", ToolsRule::Always, &write_request<decorative_authoring::ImportDecorativeRequest>,
     nullptr, nullptr, true},
    {"Create motif\u2026", ToolsRule::Selection, &write_request<motif_authoring::CreateMotifRequest>,
     "Save the selected objects as a motif to repeat along a satin column or a Motif stroke",
     "Select the objects that make the motif first", false},
    {"Import motif\u2026", ToolsRule::Always, &write_request<motif_authoring::ImportMotifRequest>, nullptr, nullptr,
     true},
    {"Design tatami pattern\u2026", ToolsRule::Always, &write_request<tatami_authoring::TatamiDesignerRequest>, nullptr,
     nullptr, false},
    {"Design meander pattern\u2026", ToolsRule::Always, &write_request<meander_authoring::MeanderDesignerRequest>,
     nullptr, nullptr, true},
    {"Generate QR code\u2026", ToolsRule::Always, &write_request<qr::GenerateQrRequest>, nullptr, nullptr, false},
    {"Generate pixel art\u2026", ToolsRule::Always, &write_request<pixel_art::GeneratePixelArtRequest>, nullptr, nullptr,
     true},
    {"Simulate stitch-out\u2026", ToolsRule::Objects, &write_request<simulate_modal::SimulateStitchOutRequest>, nullptr,
     "Add some stitching first", false},
};

// Help: the windows' entries raise their flags (an open window stays
// open); the documentation entry hands the site's address to the browser.
template <bool help::HelpUiState::*Flag>
void open_help_window(engine::Ctx& ctx) {
  // The flag is read first and get_mut() is called only while it is still false, so choosing the
  // entry of an open window changes nothing.
  if (auto state = ctx.try_res_mut<help::HelpUiState>(); state && !(state.get().*Flag)) state.get_mut().*Flag = true;
}
void request_update_check(engine::Ctx& ctx) {
  // The request is written only if its message type is registered in the world; without it a click
  // has no effect.
  if (ctx.world().has_message_type<update_check::CheckForUpdatesRequest>()) ctx.write(update_check::CheckForUpdatesRequest{});
}
void open_docs(engine::Ctx& ctx) { help::open_address(ctx, std::string(help::kDocsAddress)); }

struct HelpEntry {
  const char* label;
  Writer write;
  bool separator_after;
};
constexpr HelpEntry kHelpTop[] = {
    {"Getting Started (docs)\u2026", &open_docs, false},
    {"Keyboard Shortcuts\u2026", &open_help_window<&help::HelpUiState::shortcuts_open>, false},
    {"Getting Designs to Your Machine\u2026", &open_help_window<&help::HelpUiState::to_machine_open>, true},
    {"Check for Updates\u2026", &request_update_check, false},
};
// Kept apart from the table above because the launch checkbox and a separator are drawn between
// the two.
constexpr HelpEntry kHelpAbout[] = {
    {"About Tolvane\u2026", &open_help_window<&help::HelpUiState::about_open>, false},
};

// One entry by the menu entry rule: greyed when disabled, hover texts by
// state; true when clicked (the toolkit closes the menu).
bool entry(const char* label, const Shortcut& shortcut, bool enabled, const char* hover = nullptr,
           const char* disabled_hover = nullptr) {
  // The string must outlive the MenuItem call, which gets a pointer into it. An empty one is
  // passed as null so that no shortcut column text is drawn. ImGui only displays this text:
  // pressing the keys is not handled here.
  const std::string keys = shortcut_label(shortcut);
  const bool clicked = ImGui::MenuItem(label, keys.empty() ? nullptr : keys.c_str(), false, enabled);
  if (enabled && hover)
    gui::hover_text(hover);
  else if (!enabled && disabled_hover)
    gui::hover_text({}, disabled_hover);
  return clicked && enabled;
}

// Changes the vertical spacing to 6 and keeps the horizontal one. The push and pop must stay
// paired, or the spacing would leak into whatever is drawn next.
void separator() {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 6.0f));
  ImGui::Separator();
  ImGui::PopStyleVar();
}

// Draws table rows; clicked entries write their request at once.
void plain_entries(engine::Ctx& ctx, std::span<const PlainEntry> rows) {
  for (const PlainEntry& e : rows) {
    // The click is held in a variable so that the item is recorded right after it is drawn, before
    // its writer runs. A row with a null writer is drawn greyed.
    const bool clicked = entry(e.label, e.shortcut, e.write != nullptr, e.hover);
    gui::record_item(kMenuBarScope, e.label);
    if (clicked && e.write) e.write(ctx);
  }
}

void open_recent_menu(engine::Ctx& ctx) {
  const auto* recent = ctx.try_res<recent::RecentFiles>();
  const bool any = recent && !recent->paths.empty();
  // With no recent files the submenu is disabled and BeginMenu returns false. The code below may
  // therefore use the pointer without a further check.
  if (!ImGui::BeginMenu("Open Recent", any)) return;
  // Holds a copy of the chosen path, not a reference into the list, and the request is written
  // once the loop and the submenu are finished.
  std::optional<std::filesystem::path> chosen;
  for (std::size_t i = 0; i < recent->paths.size(); ++i) {
    const std::filesystem::path& p = recent->paths[i];
    const std::string whole = utf8_lossy(p.string());
    // A path without a file name is shown whole instead.
    const std::string label = file_name_text(p).value_or(whole);
    // Two files with the same name in different folders have the same label. The pushed index
    // keeps their ImGui ids apart, so a click reaches the right one.
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::MenuItem(label.c_str())) chosen = p;
    gui::hover_text(whole);
    ImGui::PopID();
  }
  ImGui::EndMenu();
  if (chosen) ctx.write(recent::OpenRecentRequest{*chosen});
}

void export_menu(engine::Ctx& ctx) {
  if (!ImGui::BeginMenu("Export")) return;
  // Labels and MACHINE_FORMATS are matched by index: the label at position 2 exports the format at
  // position 2. Sorting or filtering the labels alone would export the wrong format.
  const std::vector<std::string> labels = export_entry_labels();
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (ImGui::MenuItem(labels[i].c_str()))
      ctx.write(ExportRequest{std::string(MACHINE_FORMATS[i].extension), std::string(MACHINE_FORMATS[i].label)});
  separator();
  if (entry("Several formats at once\u2026", kNoShortcut, true,
            "Write the same design to a folder in every format you tick, all in one go."))
    ctx.write(bulk_export::BulkExportRequest{});
  separator();
  if (entry("Ties and trims\u2026", kNoShortcut, true,
            "Tie-in, tie-off and the cut between objects are project settings, saved with the design"))
    ctx.write(project_settings::OpenProjectSettings{});
  separator();
  if (auto settings = ctx.try_res_mut<stitches::ties::ExportSettings>()) {
    // The widgets edit a local copy, and set_if_neq at the end hands back all the changes
    // together. A control added here must come before that call, or its edit is lost.
    stitches::ties::ExportSettings s = settings.get();
    gui::checkbox("Filter tiny stitches", &s.filter_tiny_stitches);
    gui::hover_text(
        "Merges sewn stitches shorter than the minimum below \u2014 across every stitch type \u2014 as a final "
        "export step. Sub-millimetre stitches cause thread breaks and needle strikes on the machine.");
    // Greys the length field while the filter is off but keeps its value. BeginDisabled and
    // EndDisabled run on both paths and must stay paired.
    ImGui::BeginDisabled(!s.filter_tiny_stitches);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Min stitch length");
    ImGui::SameLine();
    gui::drag_value("##min_stitch_mm", &s.min_stitch_mm, 0.05, 0.1f, 1.0f, " mm");
    ImGui::EndDisabled();
    separator();
    gui::checkbox("Pull compensation (experimental)", &s.pull_compensation);
    gui::hover_text(
        "Pre-distorts stitches so the sewn-out result lands closer to the design after the fabric pulls in. Uses "
        "the Simulate stitch-out settings. Approximate \u2014 verify on a test sew-out.");
    settings.set_if_neq(s);
  }
  ImGui::EndMenu();
}

void file_menu(engine::Ctx& ctx) {
  // The result is kept because the title has to be recorded whether or not the menu is open.
  // EndMenu may be called only after BeginMenu returned true, hence the early return.
  const bool open = ImGui::BeginMenu("File");
  gui::record_item(kMenuBarScope, "File");
  if (!open) return;
  plain_entries(ctx, kFileOpen);
  // Drawn between the two tables because its rows come from the recent list and cannot be
  // constant.
  open_recent_menu(ctx);
  plain_entries(ctx, kFileImport);
  separator();
  export_menu(ctx);
  plain_entries(ctx, kFileWorksheet);
  separator();
  plain_entries(ctx, kFileSettings);
  ImGui::EndMenu();
}

void edit_menu(engine::Ctx& ctx) {
  const bool open = ImGui::BeginMenu("Edit");
  gui::record_item(kMenuBarScope, "Edit");
  if (!open) return;
  const auto* history = ctx.try_res<history::History>();
  const auto* board = ctx.try_res<clipboard::Clipboard>();
  const auto* list = ctx.try_res<objects::ObjectList>();
  const auto* refs = ctx.try_res<reference::ReferenceImageList>();
  // Keeps its default values unless both the object list and the reference image list exist. A
  // missing history or clipboard is milder: it just counts as nothing to undo, redo or paste.
  EditMenuState state;
  if (list && refs)
    state = edit_menu_state(history && history->can_undo(), history && history->can_redo(), *list, *refs,
                            board && board->has_content());
  const bool undo = entry("Undo", {0, "Z"}, state.undo);
  gui::record_item(kMenuBarScope, "Undo");
  if (undo) ctx.write(history::UndoRequest{});
  const bool redo = entry("Redo", {0, "Y"}, state.redo);
  gui::record_item(kMenuBarScope, "Redo");
  if (redo) ctx.write(history::RedoRequest{});
  separator();
  if (entry("Copy", {0, "C"}, state.copy)) ctx.write(clipboard::CopyRequest{});
  // The flag in the request tells the two paste entries apart: false for a plain paste, true for
  // pasting in place. Both are enabled by the same clipboard state.
  if (entry("Paste", {0, "V"}, state.paste)) ctx.write(clipboard::PasteRequest{false});
  if (entry("Paste in Place", {2, "V"}, state.paste)) ctx.write(clipboard::PasteRequest{true});
  separator();
  if (entry("Preferences\u2026", {0, ","}, true, "How this copy of Tolvane behaves"))
    ctx.write(preferences_modal::OpenPreferences{});
  ImGui::EndMenu();
}

void insert_menu(engine::Ctx& ctx) {
  if (!ImGui::BeginMenu("Insert")) return;
  auto list = ctx.try_res_mut<objects::ObjectList>();
  // Being enabled implies that the list exists, and entry() reports a click only when enabled, so
  // the list can be dereferenced below.
  const bool enabled = list && !list.get().selected.empty();
  if (entry("Stop", kNoShortcut, enabled,
            "Pause the machine after the selected object, so you can change a thread by hand, place appliqu\u00e9 "
            "fabric or check the work. Sews nothing itself; move it in the layer list to change where the machine "
            "halts.",
            "Select the object you want the machine to pause after"))
    insert_stop(*list);
  ImGui::EndMenu();
}

void selection_menu_body(engine::Ctx& ctx) {
  if (!ImGui::BeginMenu("Selection")) return;
  const auto* list = ctx.try_res<objects::ObjectList>();
  // Without an object list the default facts are used, so the menu can still be drawn.
  const SelectionMenuFacts f = list ? selection_menu_facts(*list) : SelectionMenuFacts{};
  using A = selection_menu::SelectionAction;
  // A click only stores its action; the single message is written after EndMenu, once all rows are
  // drawn.
  std::optional<A> action;
  // The optional texts come in the opposite order to entry(): the reason for a disabled row first,
  // then the normal hover text. The rows that pass one text thus give the reason, and Unbranch
  // passes null to reach the second.
  auto row = [&](const char* label, Shortcut s, bool enabled, A a, const char* disabled_hover = nullptr,
                 const char* hover = nullptr) {
    if (entry(label, s, enabled, hover, disabled_hover)) action = a;
  };
  row("Select All", {0, "A"}, true, A::SelectAll);
  row("Deselect All", {0, nullptr, "Esc"}, f.count >= 1, A::DeselectAll);
  separator();
  row("Combine", {0, "K"}, f.count >= 2, A::Combine, "Select 2+ objects to combine");
  row("Break Apart", {1, "K"}, f.multi, A::BreakApart, "Select an object with multiple subpaths");
  separator();
  row("Union", {1, "="}, f.paths, A::Union, "Select 2+ objects with paths to union");
  row("Difference", kNoShortcut, f.paths, A::Difference, "Select 2+ objects with paths to difference");
  row("Intersect", kNoShortcut, f.paths, A::Intersect, "Select 2+ objects with paths to intersect");
  separator();
  row("Mirror Horizontal", kNoShortcut, f.count >= 1, A::MirrorHorizontal, "Select an object to mirror");
  row("Mirror Vertical", kNoShortcut, f.count >= 1, A::MirrorVertical, "Select an object to mirror");
  separator();
  // Branch and Unbranch share one place and one key. A selected branch group takes precedence, so
  // Unbranch is shown even if the selection could also be branched.
  if (f.group)
    row("Unbranch", {0, "B"}, true, A::Unbranch, nullptr, "Split branch group back into individual objects");
  else
    row("Branch", {0, "B"}, f.branchable, A::Branch, "Select 2+ same-color touching objects to branch");
  ImGui::EndMenu();
  if (action) ctx.write(*action);
}

// Answers false when the editor settings are missing, so the Panel button and the display options
// entry then stay out of the bar.
bool touch_layout(engine::Ctx& ctx) {
  const auto* settings = ctx.try_res<preferences::EditorSettings>();
  return settings && settings->ui_mode == preferences::UiMode::Touch;
}

// Records a menu title or entry under the menu bar's scope, so that tests
// find it where it was drawn.
void record(const char* label) { gui::record_item(kMenuBarScope, label); }

void view_menu(engine::Ctx& ctx) {
  const bool open = ImGui::BeginMenu("View");
  record("View");
  if (!open) return;
  plain_entries(ctx, kViewZoom);
  separator();
  plain_entries(ctx, kViewFit);
  // In the touch layout the display options are a dialog opened from here;
  // elsewhere the viewport overlay shows them itself.
  if (touch_layout(ctx)) {
    separator();
    // Drawn first, recorded next and acted on last, in the same order as the table rows.
    const bool clicked = entry(kDisplayOptionsLabel, kNoShortcut, true);
    record(kDisplayOptionsLabel);
    if (clicked)
      if (auto layout = ctx.try_res_mut<ui_mode::TouchLayout>()) open_display_options(*layout);
  }
  ImGui::EndMenu();
}

// The touch layout's Panel button at the right end of the bar: shows or
// hides the side panel.
void panel_toggle(engine::Ctx& ctx) {
  constexpr float kRightSpace = 2.0f;
  constexpr float kIconSide = 18.0f;
  const ImVec2 kMargin{10.0f, 3.0f};
  if (!touch_layout(ctx)) return;
  const auto* layout = ctx.try_res<ui_mode::TouchLayout>();
  if (!layout) return;
  // The icon is optional: without the icon set or this one texture, the button shrinks to its
  // text.
  const auto* icons = ctx.try_res<tools::ActiveToolIcons>();
  const gui::Texture* icon = icons && icons->icons[tools::kIconSidePanel] ? &icons->icons[tools::kIconSidePanel]
                                                                          : nullptr;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 text = ImGui::CalcTextSize(kPanelLabel);
  // For text 40 wide and 14 high, the button is 60 by 20 without an icon. With the icon and an
  // inner spacing of 4 it is 82 by 24.
  const float content_w = (icon ? kIconSide + style.ItemInnerSpacing.x : 0.0f) + text.x;
  const float content_h = std::max(text.y, icon ? kIconSide : 0.0f);
  const ImVec2 size{content_w + 2 * kMargin.x, content_h + 2 * kMargin.y};
  // Laid out from the right: the bar's right edge, less the space kept free.
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowWidth() - kRightSpace;
  // Only x is set from the window's right edge; y stays where the bar's cursor is. The size must
  // be known by now, as the left edge is found by subtracting it.
  ImGui::SetCursorScreenPos(ImVec2(right - size.x, ImGui::GetCursorScreenPos().y));
  const bool shown = layout->panel_visible;
  // The button takes the pressed colour while the panel is visible, which makes it read as a
  // toggle. The colour is popped right after the button so that nothing else picks it up.
  ImGui::PushStyleColor(ImGuiCol_Button, style.Colors[shown ? ImGuiCol_ButtonActive : ImGuiCol_Button]);
  // The "##" prefix gives ImGui an id without visible text. The icon and label are painted over
  // the button afterwards, through the draw list.
  const bool clicked = ImGui::Button("##menu_bar.panel", size);
  ImGui::PopStyleColor();
  record(kPanelLabel);
  gui::hover_text("Show or hide the properties panel");
  // Taken from the button just drawn, so it must be read before another item is added.
  const ImVec2 mn = ImGui::GetItemRectMin();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
  float x = mn.x + kMargin.x;
  // Icon and text are both centred on this height, so they line up although their heights differ.
  const float cy = mn.y + size.y / 2;
  if (icon) {
    dl->AddImage(icon->id(), ImVec2(x, cy - kIconSide / 2), ImVec2(x + kIconSide, cy + kIconSide / 2), ImVec2(0, 0),
                 ImVec2(1, 1), ink);
    x += kIconSide + style.ItemInnerSpacing.x;
  }
  dl->AddText(ImVec2(x, cy - text.y / 2), ink, kPanelLabel);
  if (clicked) {
    // The resource was fetched read-only, so the change is made on a copy and stored through the
    // context.
    ui_mode::TouchLayout next = *layout;
    toggle_panel(next);
    ctx.set_if_neq(next);
  }
}

void tools_menu(engine::Ctx& ctx) {
  const bool open = ImGui::BeginMenu("Tools");
  gui::record_item(kMenuBarScope, "Tools");
  if (!open) return;
  const auto* list = ctx.try_res<objects::ObjectList>();
  // Without an object list both facts are false, which leaves only the Always rows enabled.
  const bool selection = list && !list->selected.empty();
  const bool has_objects = list && !list->objects.empty();
  for (const ToolsEntry& e : kTools) {
    // Tests Always first, then picks the selection for Selection rows and the presence of objects
    // for the remaining Objects rows. A new rule would fall into that last case unless it is
    // handled here.
    const bool rule = e.rule == ToolsRule::Always || (e.rule == ToolsRule::Selection ? selection : has_objects);
    // A rule that fails shows its own reason; a receiver not built yet only greys.
    const char* reason = rule ? nullptr : e.disabled_hover;
    // Enabled needs both the rule and a writer.
    const bool clicked = entry(e.label, kNoShortcut, rule && e.write, e.hover, reason);
    gui::record_item(kMenuBarScope, e.label);
    if (clicked && e.write) e.write(ctx);
    if (e.separator_after) separator();
  }
  ImGui::EndMenu();
}

void help_menu(engine::Ctx& ctx) {
  const bool open = ImGui::BeginMenu("Help");
  gui::record_item(kMenuBarScope, "Help");
  if (!open) return;
  for (const HelpEntry& e : kHelpTop) {
    const bool clicked = entry(e.label, kNoShortcut, e.write != nullptr);
    gui::record_item(kMenuBarScope, e.label);
    if (clicked && e.write) e.write(ctx);
    if (e.separator_after) separator();
  }
  // The checkbox is left out altogether when the update settings are missing; the separator and
  // the About entry follow either way.
  if (auto updates = ctx.try_res_mut<update_check::UpdateSettings>()) {
    // The checkbox works on a copy, and the setting is written only when the checkbox returns
    // true, not each time the menu is drawn.
    bool on = updates.get().check_on_launch;
    if (gui::checkbox("Check for updates on launch", &on)) updates->check_on_launch = on;
  }
  separator();
  for (const HelpEntry& e : kHelpAbout) {
    const bool clicked = entry(e.label, kNoShortcut, e.write != nullptr);
    gui::record_item(kMenuBarScope, e.label);
    if (clicked && e.write) e.write(ctx);
  }
  ImGui::EndMenu();
}

}  // namespace

void open_display_options(ui_mode::TouchLayout& layout) { layout.display_options_open = true; }

void toggle_panel(ui_mode::TouchLayout& layout) { layout.panel_visible = !layout.panel_visible; }

std::string shortcut_label(const Shortcut& s) {
  // Fixed text wins over a key. Deselect All relies on this: it passes a null key and the text
  // "Esc".
  if (s.fixed) return s.fixed;
  // Without a key the result is empty, which entry() turns into no shortcut text at all.
  if (!s.key) return {};
  return ui_widgets::shortcut_text(s.modifier, s.key, "+");
}

// Gives exactly one label for each format, in table order, because the Export submenu uses a
// label's position to find its format. An extension "abc" becomes "ABC…".
std::vector<std::string> export_entry_labels() {
  std::vector<std::string> out;
  for (const MachineFormat& f : MACHINE_FORMATS) {
    std::string label(f.extension);
    // The character goes through unsigned char because toupper is undefined for negative values
    // other than EOF.
    std::transform(label.begin(), label.end(), label.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    out.push_back(label + "\u2026");
  }
  return out;
}

EditMenuState edit_menu_state(bool can_undo, bool can_redo, const objects::ObjectList& list,
                              const reference::ReferenceImageList& refs, bool clipboard_filled) {
  EditMenuState s;
  s.undo = can_undo;
  s.redo = can_redo;
  // Any one of three things can be copied: selected objects, the text box being edited, or a
  // selected reference image. Copy therefore stays available while typing, even with no object
  // selected.
  s.copy = !list.selected.empty() || list.editing_text_box.has_value() || refs.selected.has_value();
  s.paste = clipboard_filled;
  return s;
}

// Adds a stop object to the list, selects it and returns its id. It also works with an empty
// selection, although the Insert menu offers the entry only when something is selected.
std::uint32_t insert_stop(objects::ObjectList& list) {
  // The stop takes the index of the first selected id, and the objects from there on move up by
  // one: if that object is at 2, the stop gets 2 and the object 3. With no selection, or an id
  // that is not in the list, the index is 0.
  std::size_t at = 0;
  if (!list.selected.empty())
    if (const auto i = list.index_of(list.selected.front())) at = *i;
  const std::uint32_t id = list.take_id();
  objects::DesignObject stop = objects::new_object(id, "STOP");
  stop.stitch_style = objects::StitchStyle::Stop{};
  stop.thread_color = objects::Rgb{200, 60, 60};
  list.objects.insert(list.objects.begin() + static_cast<std::ptrdiff_t>(at), std::move(stop));
  // Replaces the old selection with the new stop, so the next selection command acts on the stop
  // and not on the object selected before.
  list.reset_selection_to(id);
  list.changed = true;
  return id;
}

SelectionMenuFacts selection_menu_facts(const objects::ObjectList& list) {
  SelectionMenuFacts f;
  f.count = list.selected.size();
  if (f.count > 0)
    if (const objects::DesignObject* p = list.primary()) f.multi = p->subpaths.size() >= 2;
  f.group = branching::find_selected_branch_group(list).has_value();
  // The boolean operations and branching need at least two objects. Below that, both facts keep
  // their defaults and neither check runs.
  if (f.count >= 2) {
    for (std::size_t i : objects::selected_indices(list))
      for (const objects::Subpath& sp : list.objects[i].subpaths)
        if (!sp.segments.empty()) f.paths = true;
    // The blocker is an optional result; its absence means that the selection can be branched.
    f.branchable = !branching::branch_blocker(list).has_value();
  }
  return f;
}

void render_menu_bar(engine::Ctx& ctx) {
  // Returns before any drawing when the GUI context is not ready. end_menu_bar() is reached only
  // after begin_menu_bar() succeeded, so the two stay paired.
  if (!gui::context_ready()) return;
  if (!gui::begin_menu_bar()) return;
  file_menu(ctx);
  edit_menu(ctx);
  insert_menu(ctx);
  selection_menu_body(ctx);
  view_menu(ctx);
  tools_menu(ctx);
  help_menu(ctx);
  // Comes after the menus because it moves the cursor to the right end of the bar; a menu drawn
  // later would start from there.
  panel_toggle(ctx);
  gui::end_menu_bar();
}

}  // namespace io
