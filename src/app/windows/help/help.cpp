/*
 * Draws three help windows, handles F1 and opens web or file addresses. The open flags in
 * HelpUiState are the shared state: a render system names its flag, help_window draws the frame
 * around a body function, and the close button clears the flag again. The About body only reports
 * what was clicked, as AboutClicks, and render_about_window acts on it after the window has ended.
 * The F1 system is chained ahead of the windows, so a toggle shows in the same frame.
 */
#include "app/windows/help/help.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/resource/resource.h"
#include "app/shell/ui_widgets/cards.h"
#include "app/shell/ui_widgets/keys.h"
#include "app/shell/window_message/window_message.h"
#include "app/windows/update_check/update_check.h"
#include "base/version.h"
#include "engine/ctx.h"
#include "engine/input.h"
#include "engine/platform.h"

namespace help {

namespace {

// The About window and the machine guide are held at exactly their width; kShortcutsWidth is just
// the starting width of a window the user can resize.
constexpr float kAboutWidth = 320.0f;
constexpr float kToMachineWidth = 420.0f;
constexpr float kShortcutsWidth = 360.0f;
constexpr float kShortcutsMaxHeight = 480.0f;

constexpr char kSeparator[] = " + ";

using ui_widgets::kShortcutAlt;
using ui_widgets::kShortcutPlain;
using ui_widgets::kShortcutShift;

// Joins a modifier constant and a key name with kSeparator. Rows that need no such prefix, such as
// "Arrow keys" or "F1", are written as plain text instead.
std::string ctrl(std::uint8_t modifier, std::string_view key) {
  return ui_widgets::shortcut_text(modifier, key, kSeparator);
}

// Calls come straight after the widget they name, before another one is drawn. item_rect finds the
// rectangle again by the same title and label, so renaming a label here changes what callers must
// ask for.
void record(std::string_view window_title, std::string_view label) { gui::record_item(window_title, label); }

enum class Sizing { Fixed, Resizable };

// The frame shared by the help windows: nothing while the flag is down or
// without a GUI pass; otherwise the window with its close button, whose
// state goes back into the flag.
template <class Body>
void help_window(engine::Ctx& ctx, bool HelpUiState::*flag, std::string_view title, const char* imgui_name,
                 float width, Sizing sizing, Body body) {
  const auto* state = ctx.try_res<HelpUiState>();
  // A world without HelpUiState draws nothing, and without a ready GUI context the function leaves
  // before its first ImGui call.
  if (!state || !(state->*flag) || !gui::context_ready()) return;
  bool open = true;
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
  if (sizing == Sizing::Fixed) {
    flags |= ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize;
    // Equal minimum and maximum widths pin the width, while the height may run from 0 to FLT_MAX
    // and follows the content through AlwaysAutoResize.
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, FLT_MAX));
  } else {
    // A height of 0 makes ImGui fit that axis to the content. The size applies when the window
    // appears, so a width the user drags afterwards holds while it stays open.
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_Appearing);
  }
  // Begin returns false for a collapsed or fully clipped window and the body is skipped, but End
  // is due either way, so it stands outside the branch. Right after Begin, ImGui's last item is
  // the title bar, which the first record call names.
  if (ImGui::Begin(imgui_name, &open, flags)) {
    record(title, "title bar");
    body();
  }
  ImGui::End();
  // ImGui sets the local open to false when the close button is clicked. Mutable access to the
  // resource is taken in that case alone, and just this window's flag is cleared.
  if (!open) ctx.res_mut<HelpUiState>().get_mut().*flag = false;
}

void shortcuts_body() {
  // The table scrolls inside at most 480 points and shrinks to a shorter
  // content (its height known one frame late).
  const ImGuiID height_key = gui::id("help.shortcuts.content_height");
  // Before the first drawing no height is stored, so the child starts at 480 points. With 300
  // points of content the next frame uses min(480, 300) = 300; with 700 it stays at 480 and
  // scrolls.
  const float* stored = gui::memory().get<float>(height_key);
  const float height = stored ? std::min(kShortcutsMaxHeight, *stored) : kShortcutsMaxHeight;
  ImGui::BeginChild("##help_shortcuts_scroll", ImVec2(0.0f, height), false, 0);
  for (const ShortcutSection& section : shortcut_sections()) {
    gui::space(4.0f);
    ui_widgets::bold_text(section.title);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(12.0f, 2.0f));
    // The title doubles as the table's ImGui id, so section titles must differ from one another.
    // It is copied into a std::string because a string_view need not end in a null character.
    if (ImGui::BeginTable(std::string(section.title).c_str(), 2,
                          ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg)) {
      for (const ShortcutRow& row : section.rows) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::TextUnformatted(row.action.data(), row.action.data() + row.action.size());
        ImGui::TableSetColumnIndex(1);
        gui::text(gui::TextStyle::Monospace, row.keys);
      }
      ImGui::EndTable();
    }
    ImGui::PopStyleVar();
  }
  // Measured before EndChild, while the cursor still belongs to the scrolling child. GetCursorPosY
  // includes the scroll offset, so scrolling does not alter the measured height.
  const float content = ImGui::GetCursorPosY();
  ImGui::EndChild();
  // A new height takes effect when the child is next begun, hence the repaint request. Once the
  // measured value repeats, nothing is stored and no further repaint is asked for.
  if (!stored || *stored != content) {
    gui::memory().insert(height_key, content);
    gui::request_repaint();
  }
}

void to_machine_body() {
  for (const MachineStep& step : machine_steps()) {
    ui_widgets::bold_text(step.heading);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(step.paragraph.data(), step.paragraph.data() + step.paragraph.size());
    ImGui::PopTextWrapPos();
    gui::space(6.0f);
  }
}

// What the About window's clicks ask for.
struct AboutClicks {
  bool docs = false;
  bool licenses = false;
  bool check = false;
};

// A null status leaves out the update line and its button; the rest is drawn regardless. Nothing
// is opened or sent from here, so the caller can act once the ImGui window is closed off.
AboutClicks about_body(const update_check::UpdateStatus* status) {
  AboutClicks clicks;
  gui::text(gui::TextStyle::Heading, "Tolvane");
  const std::string version = version_line();
  ImGui::TextUnformatted(version.c_str());
  record(kAboutTitle, "version");
  gui::space(4.0f);
  if (status) {
    using Tone = update_check::AboutLine::Tone;
    const update_check::AboutLine line = update_check::about_line(*status);
    // Kept in a constant so that the push and the pop of the text colour agree.
    const bool coloured = line.tone != Tone::Normal;
    if (coloured)
      ImGui::PushStyleColor(ImGuiCol_Text, line.tone == Tone::Good ? IM_COL32(46, 139, 46, 255) : IM_COL32(176, 96, 0, 255));
    // The window's width is fixed: a long failure message wraps inside it.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(line.text.c_str());
    ImGui::PopTextWrapPos();
    if (coloured) ImGui::PopStyleColor();
    record(kAboutTitle, "update status");
    const bool checking = std::holds_alternative<update_check::StatusChecking>(*status);
    ImGui::BeginDisabled(checking);
    // The button call stands left of && so that it is drawn during a check too; with the operands
    // swapped it would vanish while checking is true.
    clicks.check = gui::button("Check for updates") && !checking;
    ImGui::EndDisabled();
    record(kAboutTitle, "Check for updates");
  }
  gui::space(8.0f);
  clicks.docs = gui::link("Getting Started (docs)");
  record(kAboutTitle, "Getting Started (docs)");
  gui::space(4.0f);
  ImGui::TextUnformatted("Support:");
  ImGui::SameLine();
  gui::selectable_text("##support_email", std::string(kSupportEmail));
  record(kAboutTitle, "support address");
  gui::space(8.0f);
  ImGui::Separator();
  gui::space(4.0f);
  clicks.licenses = gui::link("Open-Source Licenses\u2026");
  record(kAboutTitle, "Open-Source Licenses\u2026");
  return clicks;
}

}  // namespace

std::string version_line() { return "Version " + std::string(base::kProgramVersion); }

std::string file_address(std::string_view path_text) {
  std::string text(path_text);
  for (char& c : text)
    if (c == '\\') c = '/';
  if (!text.empty() && text.front() == '/') text.erase(0, 1);
  return "file:///" + text;
}

std::string licenses_address() {
  const std::filesystem::path path = resource::resource_path(kLicensesFile);
  std::error_code ec;
  // The error_code overload reports failure without a filesystem exception; the path as found is
  // then used instead. lexically_normal removes "." and ".." by text alone, without looking at the
  // disk.
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return file_address((ec ? path : absolute).lexically_normal().string());
}

// The rows are display text and bind no key, so a changed shortcut has to be changed here as well.
// Titles and actions are views of string literals and stay valid after the return; keys are owned
// strings because many are put together at run time.
std::vector<ShortcutSection> shortcut_sections() {
  return {
      {"File",
       {{"New", ctrl(kShortcutPlain, "N")},
        {"Open", ctrl(kShortcutPlain, "O")},
        {"Save", ctrl(kShortcutPlain, "S")},
        {"Save As", ctrl(kShortcutShift, "S")}}},
      {"Edit",
       {{"Undo", ctrl(kShortcutPlain, "Z")},
        {"Redo", ctrl(kShortcutPlain, "Y") + "  or  " + ctrl(kShortcutShift, "Z")},
        {"Copy", ctrl(kShortcutPlain, "C")},
        {"Paste", ctrl(kShortcutPlain, "V")},
        {"Paste in place", ctrl(kShortcutAlt, "V")},
        {"Select all", ctrl(kShortcutPlain, "A")},
        {"Delete selection", "Delete  or  Backspace"},
        {"Cancel / deselect", "Escape"},
        {"Combine paths", ctrl(kShortcutPlain, "K")},
        {"Break apart", ctrl(kShortcutShift, "K")},
        {"Preferences", ctrl(kShortcutPlain, ",")}}},
      {"Move & arrange",
       {{"Nudge selection (1 mm)", "Arrow keys"},
        {"Nudge fine (0.1 mm)", "Shift + Arrow keys"},
        {"Move layer up / down", "Page Up / Page Down"},
        {"Move layer to top / bottom", "Home / End"}}},
      {"View",
       {{"Zoom in", ctrl(kShortcutPlain, "=")},
        {"Zoom out", ctrl(kShortcutPlain, "-")},
        {"Reset zoom (1:1)", ctrl(kShortcutPlain, "0")},
        {"Zoom to fit", ctrl(kShortcutShift, "F")},
        {"Pan", "Middle-drag"},
        {"Zoom", "Scroll wheel"}}},
      {"Tools",
       {{"Select", "V"},
        {"Pen", "B"},
        {"Edit nodes", "N"},
        {"Meta nodes", "M"},
        {"Satin column", "C"},
        {"Ruler (drag to measure)", "R"},
        {"Clear rulers", "Esc"}}},
      {"Help", {{"Keyboard shortcuts", "F1"}}},
  };
}

// Works on plain values, without a context. With F1 down and no text field active, a closed
// shortcuts window becomes open and an open one closed; in the other cases state is left as it
// was.
bool apply_f1(bool f1_went_down, bool text_field_has_keyboard, HelpUiState& state) {
  if (text_field_has_keyboard || !f1_went_down) return false;
  state.shortcuts_open = !state.shortcuts_open;
  return true;
}

// to_machine_body wraps the paragraphs to the window, so they carry no line breaks of their own.
// Adjacent literals are joined as they stand: the space between two words must be inside one of
// them.
std::vector<MachineStep> machine_steps() {
  return {
      {"1. Export in your machine's format",
       "Use File \u2192 Export and pick the format your machine reads: PES for Brother and Baby Lock, JEF for "
       "Janome, DST for Tajima and most commercial machines, VP3 for Husqvarna Viking / Pfaff. \"Several formats "
       "at once\" in the Export menu writes more than one format in one go."},
      {"2. Copy it to a USB stick",
       "Save the export straight onto a USB stick, or copy it there afterwards, then plug the stick into the "
       "machine. Most machines only look in the stick's top folder, so keep the file out of sub-folders."},
      {"3. Or send it another way",
       "Machines with Wi-Fi usually come with their maker's own app or transfer tool, which can send the exported "
       "file to the machine."},
  };
}

std::optional<ItemRect> item_rect(std::string_view window_title, std::string_view label) {
  const auto r = gui::item_rect(window_title, label);
  if (!r) return std::nullopt;
  return ItemRect{r->min_x, r->min_y, r->max_x, r->max_y};
}

std::string address_shown(std::string_view address) {
  constexpr std::string_view kFile = "file://";
  if (address.rfind(kFile, 0) == 0) return std::string(address.substr(kFile.size()));
  return std::string(address);
}

void open_address(engine::Ctx& ctx, const std::string& address) {
  const auto* opener = ctx.try_res<OpenAddress>();
  // An OpenAddress resource with a function set takes the platform's place. It returns no result,
  // so the copy-it-yourself window below belongs to the platform route alone.
  if (opener && opener->open) {
    opener->open(address);
  } else {
    // The callback holds its own copy of the address, so it does not depend on the caller's string
    // still existing when the outcome is known.
    engine::platform::open_address(address, [address](bool opened) {
      if (opened) return;
      // Nothing opened it: the window shows it for the user to copy.
      std::fprintf(stderr, "[help] could not open %s\n", address.c_str());
      const std::string shown = address_shown(address);
      window_message::post("Open it yourself",
                           "No program on this computer opened it. Copy it into your web browser or file manager:",
                           shown);
    });
  }
}

void handle_help_shortcuts(engine::Ctx& ctx) {
  const auto* keys = ctx.try_res<engine::ButtonInput<engine::KeyCode>>();
  const auto* state = ctx.try_res<HelpUiState>();
  if (!keys || !state) return;
  // Without a GUI context nobody can be typing, so F1 still toggles the flag; the order of the
  // test also avoids asking for keyboard focus then.
  const bool typing = gui::context_ready() && gui::wants_keyboard();
  // The toggle is tried on a copy, and the resource is written only when apply_f1 reports a
  // change.
  HelpUiState next = *state;
  if (apply_f1(keys->just_pressed(engine::KeyCode::F1), typing, next)) ctx.res_mut<HelpUiState>().get_mut() = next;
}

void render_shortcuts_window(engine::Ctx& ctx) {
  help_window(ctx, &HelpUiState::shortcuts_open, kShortcutsTitle, "Keyboard Shortcuts###help.shortcuts",
              kShortcutsWidth, Sizing::Resizable, [] { shortcuts_body(); });
}

void render_to_machine_window(engine::Ctx& ctx) {
  help_window(ctx, &HelpUiState::to_machine_open, kToMachineTitle,
              "Getting designs to your machine###help.to_machine", kToMachineWidth, Sizing::Fixed,
              [] { to_machine_body(); });
}

void render_about_window(engine::Ctx& ctx) {
  // The clicks start out false and stay so when help_window does not run the body, so a closed
  // window triggers nothing below.
  AboutClicks clicks;
  const auto* updates = ctx.try_res<update_check::UpdateState>();
  const update_check::UpdateStatus* status = updates ? &updates->status : nullptr;
  help_window(ctx, &HelpUiState::about_open, kAboutTitle, "About Tolvane###help.about", kAboutWidth, Sizing::Fixed,
              [&] { clicks = about_body(status); });
  // The request is written only if its message type is registered; otherwise the click has no
  // effect.
  if (clicks.check && ctx.world().has_message_type<update_check::CheckForUpdatesRequest>())
    ctx.write(update_check::CheckForUpdatesRequest{});
  if (clicks.docs) open_address(ctx, std::string(kDocsAddress));
  if (clicks.licenses) open_address(ctx, licenses_address());
}

void HelpPlugin::build(engine::App& app) {
  // A HelpUiState inserted earlier is kept, flags included.
  app.insert_resource_if_absent(HelpUiState{});
  app.add_systems(engine::Schedule::Update,
                  engine::chain(engine::system("help::handle_help_shortcuts", &handle_help_shortcuts),
                                engine::system("help::render_shortcuts_window", &render_shortcuts_window),
                                engine::system("help::render_to_machine_window", &render_to_machine_window),
                                engine::system("help::render_about_window", &render_about_window))
                      .in_set(UiSet::Menu));
}

}  // namespace help
