/*
 * Runs a file and folder picker drawn with ImGui: requests may be posted from other threads, and
 * the main thread shows one at a time. A request goes from the locked shared state to run_chooser,
 * which opens it, reads the folder a slice at a time, filters the entries into rows and draws the
 * dialog. The pick ends in finish, which stores or cancels the result under the request's key and
 * resets the request. Code that calls something able to finish must therefore check the request
 * again before using it.
 */
#include "app/shell/file_dialog/chooser.h"

#include <imgui.h>
#include <imgui_stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "app/shell/file_dialog/results.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/ui_widgets/keys.h"
#include "engine/input.h"
#include "engine/tasks.h"

namespace file_dialog {

namespace {

namespace fs = std::filesystem;
using engine::KeyCode;

constexpr const char* kId = "file_dialog.chooser";
constexpr float kWidth = 660.0f;
constexpr float kListHeight = 330.0f;
constexpr float kSizeColumn = 400.0f;  // from the list's left edge
constexpr float kDateColumn = 490.0f;

// What other threads hand the chooser: requests, and the loop's wake-up.
struct Shared {
  // Guards the other fields except open, which is atomic and can be read without the lock.
  std::mutex mutex;
  std::vector<ChooserRequest> queued;
  std::optional<engine::LoopWake> wake;
  std::optional<fs::path> design_folder;
  // The folder of the last pick this session, made here or in a helper.
  std::optional<fs::path> last_folder;
  // Set as soon as a request is posted, so keys are held back from the editor even before the
  // request is opened.
  std::atomic<bool> open{false};
};

Shared& shared() {
  static Shared s;
  return s;
}

// The open chooser; main thread only.
struct Chooser {
  std::optional<ChooserRequest> request;
  fs::path folder;
  std::unique_ptr<FolderListing> listing;
  // Each element is an index into listing->entries(), and selected is an index into this vector:
  // with rows {2, 5}, selected 1 means entries()[5].
  std::vector<std::size_t> rows;  // the offered entries of the listing
  bool rows_stale = true;
  std::optional<std::size_t> selected;  // a position in rows
  std::string path_field;
  std::string name_field;
  // Neither a new folder nor a new request resets this, so the choice lasts for later picks.
  bool show_hidden = false;
  std::string message;  // what went wrong with the last action
  std::optional<fs::path> replace;  // the existing file the replace question is about
  TypeAhead typed;
  bool focus_name = false;
  bool focus_path = false;  // the path field takes the keyboard, its caret at the end
  bool caret_pending = false;  // the path field's caret goes to the end of its text
  bool scroll_to_selected = false;
  std::vector<KeyCode> keys;  // this frame's keys, taken from the editor
};

Chooser& chooser() {
  static Chooser c;
  return c;
}

fs::path home_folder() {
  const char* home = std::getenv("HOME");
  return home && *home ? fs::path(home) : fs::path("/");
}

// Returns a copy made under the lock, so the caller can use it without holding the mutex.
std::optional<fs::path> design_folder() {
  Shared& s = shared();
  std::lock_guard lock(s.mutex);
  return s.design_folder;
}

std::optional<fs::path> last_folder() {
  Shared& s = shared();
  std::lock_guard lock(s.mutex);
  return s.last_folder;
}

// stat follows symbolic links, so a link to a folder counts as one; a path that cannot be examined
// does not.
bool is_folder(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string shown(const fs::path& p) { return "\u201c" + p.string() + "\u201d"; }

// Replaces the listing, so references to the old entries are invalid after this call. The
// selection, message and replace question go with it, but name_field stays, so a typed save name
// survives browsing.
void enter_folder(Chooser& c, const fs::path& folder) {
  c.folder = folder;
  c.listing = std::make_unique<FolderListing>(folder, kListingSlice, [] { wake_frames(); });
  c.rows.clear();
  c.rows_stale = true;
  c.selected.reset();
  c.message.clear();
  c.replace.reset();
  c.typed = {};
  c.path_field = folder.string();
}

void open_request(Chooser& c, ChooserRequest request) {
  // The request's fields are read before it is moved into the chooser. enter_folder comes last and
  // clears whatever the previous pick left behind.
  const fs::path start = pick_start_folder(request.start);
  c.name_field = request.suggested;
  c.focus_name = request.mode == ChooserMode::Save;
  c.focus_path = false;
  c.request = std::move(request);
  enter_folder(c, start);
}

// Ends the pick with the chosen path, or as cancelled.
void finish(Chooser& c, std::optional<fs::path> chosen) {
  // Needs an open request. The result is stored or cancelled before the open flag drops, so a
  // thread that sees the chooser closed does not get ahead of that step.
  const std::string key = c.request->key;
  if (chosen) {
    // Must come before the move in the next statement, which empties the path.
    remember_pick(c.request->mode, *chosen);
    store_result(key, std::move(*chosen));
  } else {
    cancel_pick(key);
  }
  c.request.reset();
  c.listing.reset();
  c.rows.clear();
  c.keys.clear();
  shared().open.store(false);
}

// Opens a file the user named, or enters the folder it is.
void accept_open(Chooser& c, const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) {
    c.message = shown(p) + ": " + std::strerror(errno) + ".";
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    enter_folder(c, p);
    return;
  }
  // Pipes, devices and sockets stop here, with the dialog left open.
  if (!S_ISREG(st.st_mode)) {
    c.message = shown(p) + " is not a regular file.";
    return;
  }
  // Testing read access here lets the user pick another file while the reason is on show.
  if (::access(p.c_str(), R_OK) != 0) {
    c.message = shown(p) + ": " + std::strerror(errno) + ".";
    return;
  }
  finish(c, p);
}

// Saves to a path the user named: in an existing folder, after the
// replace question when a file is there.
void accept_save(Chooser& c, const fs::path& p) {
  // Missing folders are not created: the pick stays open with a message.
  if (!is_folder(p.parent_path())) {
    c.message = "The folder " + shown(p.parent_path()) + " does not exist.";
    return;
  }
  struct stat st {};
  if (::stat(p.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      enter_folder(c, p);
    } else if (S_ISREG(st.st_mode)) {
      // Only records the question. The pick ends later, through the Replace button or Enter, or
      // goes on if the question is cancelled.
      c.replace = p;
      c.message.clear();
    } else {
      c.message = shown(p) + " is not a regular file.";
    }
    return;
  }
  finish(c, p);
}

// The name field's text as a save target: a folder it names is entered;
// else the filter's extension is added where the name has none.
void submit_name(Chooser& c) {
  const auto p = resolve_typed_path(c.name_field, c.folder, home_folder());
  if (!p || !p->has_filename()) {
    c.message = "Type a name for the file.";
    return;
  }
  // Tested before the extension is added; otherwise "photos", naming a folder, would turn into a
  // file name such as "photos.png".
  if (is_folder(*p)) {
    enter_folder(c, *p);
    return;
  }
  accept_save(c, path_with_extension(*p, c.request->filter));
}

void submit_path(Chooser& c) {
  const auto p = resolve_typed_path(c.path_field, c.folder, home_folder());
  if (!p) {
    // Text that gives no path is replaced by the current folder's path.
    c.path_field = c.folder.string();
    return;
  }
  if (is_folder(*p)) {
    enter_folder(c, *p);
    return;
  }
  switch (c.request->mode) {
    case ChooserMode::Open: accept_open(c, *p); return;
    case ChooserMode::Save:
      accept_save(c, path_with_extension(*p, c.request->filter));
      return;
    case ChooserMode::Folder: c.message = shown(*p) + " is not a folder."; return;
  }
}

// Null when nothing is selected, when there is no listing or when the position lies past the rows.
// The pointer belongs to the listing, so do not keep it across enter_folder or finish.
const Entry* selected_entry(const Chooser& c) {
  if (!c.selected || !c.listing || *c.selected >= c.rows.size()) return nullptr;
  return &c.listing->entries()[c.rows[*c.selected]];
}

// A double click or Enter on a row.
void activate_row(Chooser& c, const Entry& e) {
  if (!e.unreadable.empty()) {
    c.message = shown(e.name) + ": " + e.unreadable + ".";
    return;
  }
  const fs::path p = c.folder / e.name;
  if (e.kind == EntryKind::Folder) {
    enter_folder(c, p);
    return;
  }
  if (c.request->mode == ChooserMode::Save) {
    // The field takes the name first, so it agrees with the file in the replace question. No
    // extension is added, because the row names an existing file exactly.
    c.name_field = e.name;
    accept_save(c, p);
  } else {
    accept_open(c, p);
  }
}

// The dialog's main button ("Open", "Save", "Choose").
void choose(Chooser& c) {
  const Entry* e = selected_entry(c);
  switch (c.request->mode) {
    case ChooserMode::Open:
      if (e)
        activate_row(c, *e);
      else
        c.message = "Pick a file in the list.";
      return;
    case ChooserMode::Save: submit_name(c); return;
    case ChooserMode::Folder:
      // The button returns a selected readable folder as the answer, whereas a double click or
      // Enter on the same row goes into it. With nothing selected the current folder is the
      // answer, unless reading it failed.
      if (e && e->kind == EntryKind::Folder && e->unreadable.empty()) {
        finish(c, c.folder / e->name);
      } else if (e) {
        activate_row(c, *e);
      } else if (const std::string why = c.listing ? c.listing->error() : std::string(); !why.empty()) {
        c.message = "This folder cannot be used: " + why + ".";
      } else {
        finish(c, c.folder);
      }
      return;
  }
}

void enter_key(Chooser& c) {
  // While the replace question is up, Enter outside the text fields answers it with yes.
  if (c.replace) {
    finish(c, *c.replace);
    return;
  }
  const Entry* e = selected_entry(c);
  // When saving, Enter submits the name field even if a file row is selected; only a selected
  // folder takes precedence and is entered.
  if (c.request->mode == ChooserMode::Save && !(e && e->kind == EntryKind::Folder)) {
    submit_name(c);
    return;
  }
  // With no row selected, Enter picks the current folder in Folder mode and does nothing in Open
  // mode.
  if (e)
    activate_row(c, *e);
  else if (c.request->mode == ChooserMode::Folder)
    choose(c);
}

void go_to_parent(Chooser& c) {
  const fs::path parent = c.folder.parent_path();
  // The parent of "/" is "/" itself, so the climb ends there instead of reloading the same folder.
  if (!parent.empty() && parent != c.folder) enter_folder(c, parent);
}

void select_row(Chooser& c, std::size_t pos) {
  // An empty list must leave here, since size() - 1 below would wrap around. Otherwise positions
  // are clamped: in a list of 8 rows, asking for 15 selects 7.
  if (c.rows.empty()) return;
  c.selected = std::min(pos, c.rows.size() - 1);
  c.scroll_to_selected = true;
  const Entry* e = selected_entry(c);
  // Selecting a folder leaves the typed name alone, so the user can move to another folder and
  // still save under it.
  if (c.request->mode == ChooserMode::Save && e && e->kind == EntryKind::File) c.name_field = e->name;
}

bool key(const Chooser& c, KeyCode k) { return std::find(c.keys.begin(), c.keys.end(), k) != c.keys.end(); }

// The keys of the list while no field has the keyboard.
void list_keys(Chooser& c) {
  // No selection counts as row 0, yet Down then selects row 0 and not row 1. The value is read
  // once, so when several keys arrive in one frame each moves from the same row and the last one
  // handled wins.
  const std::size_t at = c.selected.value_or(0);
  const std::size_t page = 10;
  if (key(c, KeyCode::ArrowDown)) select_row(c, c.selected ? at + 1 : 0);
  if (key(c, KeyCode::ArrowUp)) select_row(c, at > 0 ? at - 1 : 0);
  if (key(c, KeyCode::PageDown)) select_row(c, at + page);
  // The comparison avoids unsigned wrap-around: from row 14 the selection goes to 4, and from row
  // 4 it goes to 0.
  if (key(c, KeyCode::PageUp)) select_row(c, at > page ? at - page : 0);
  if (key(c, KeyCode::Home)) select_row(c, 0);
  if (key(c, KeyCode::End) && !c.rows.empty()) select_row(c, c.rows.size() - 1);
  if (key(c, KeyCode::Backspace)) go_to_parent(c);
}

// Letters typed while no field has the keyboard: a path begun with "/" or
// "~" goes to the path field, other text finds the entry it begins.
void typed_text(Chooser& c, std::string_view text) {
  if (text.empty()) return;
  // A slash or tilde starts a path only when no prefix is being typed. Once focus_path is set,
  // further letters are added to the path until the field itself becomes active.
  if (c.focus_path || ((text[0] == '/' || text[0] == '~') && c.typed.typed.empty())) {
    // The first letter replaces the folder path shown in the field; later ones are appended.
    if (!c.focus_path) c.path_field.clear();
    c.path_field += text;
    c.focus_path = true;
    // The field takes these letters from its text, not again as typed.
    ImGui::GetIO().InputQueueCharacters.resize(0);
    return;
  }
  const std::string& prefix = c.typed.add(text, ImGui::GetTime());
  // A new prefix starts from the selected row, so that typing on moves on.
  const std::size_t from = c.selected.value_or(0);
  // The result is a position in rows, not an index into the entries, so it can go straight to
  // select_row.
  if (const auto found = find_prefix(c.listing->entries(), c.rows, prefix, from)) select_row(c, *found);
}

std::string frame_text() {
  std::string text;
  const ImGuiIO& io = ImGui::GetIO();
  // Reads the queue without emptying it, so an active text field still receives the characters.
  // Control characters and DEL are left out.
  for (const ImWchar ch : io.InputQueueCharacters) {
    if (ch < 32 || ch == 127) continue;
    // UTF-8 of the character.
    const unsigned u = ch;
    // One, two or three bytes by size: U+00E9 takes the middle branch and becomes C3 A9.
    if (u < 0x80) {
      text += static_cast<char>(u);
    } else if (u < 0x800) {
      text += static_cast<char>(0xC0 | (u >> 6));
      text += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (u >> 12));
      text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return text;
}

// ImGui calls this on every frame in which the field is active, but the flag makes it act once.
// Collapsing the selection at the end makes the next letter append to the text instead of
// replacing it.
int caret_to_end(ImGuiInputTextCallbackData* data) {
  auto* pending = static_cast<bool*>(data->UserData);
  if (*pending) {
    data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
    *pending = false;
  }
  return 0;
}

const char* heading(ChooserMode mode) {
  switch (mode) {
    case ChooserMode::Open: return "Open";
    case ChooserMode::Save: return "Save As";
    case ChooserMode::Folder: return "Choose a Folder";
  }
  return "";
}

const char* main_label(ChooserMode mode) {
  switch (mode) {
    case ChooserMode::Open: return "Open";
    case ChooserMode::Save: return "Save";
    case ChooserMode::Folder: return "Choose";
  }
  return "";
}

// A filter named "Images" with png and jpg gives "Showing Images (*.png, *.jpg)"; one without
// extensions gives an empty line.
std::string filter_line(const Filter& f) {
  if (f.extensions.empty()) return {};
  std::string s = "Showing " + f.name + " (";
  for (std::size_t i = 0; i < f.extensions.size(); ++i) s += (i ? ", *." : "*.") + f.extensions[i];
  return s + ")";
}

// The list of entries: only the rows in view are drawn.
void draw_list(Chooser& c) {
  ImGui::BeginChild("##entries", ImVec2(kWidth, kListHeight), true);
  const float row_h = ImGui::GetTextLineHeightWithSpacing();
  // Scrolls only as far as needed to show the whole row. With rows 20 high and a view of 314, row
  // 20 has its top at 400, so a list at scroll 0 moves to 106.
  if (c.scroll_to_selected && c.selected) {
    const float top = static_cast<float>(*c.selected) * row_h;
    const float view = ImGui::GetWindowHeight() - 2.0f * ImGui::GetStyle().WindowPadding.y;
    if (top < ImGui::GetScrollY()) ImGui::SetScrollY(top);
    if (top + row_h > ImGui::GetScrollY() + view) ImGui::SetScrollY(top + row_h - view);
    c.scroll_to_selected = false;
  }
  const std::vector<Entry>& entries = c.listing->entries();
  // Activation waits until the loop is over: it can replace or drop the listing, which would leave
  // the entries reference dangling while rows are still being drawn.
  std::optional<std::size_t> activated;
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(c.rows.size()), row_h);
  while (clipper.Step()) {
    for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
      const auto pos = static_cast<std::size_t>(r);
      const Entry& e = entries[c.rows[pos]];
      ImGui::PushID(r);
      const float x = ImGui::GetCursorPosX();
      // An unreadable entry shows its reason in place of the size and has no date. The same flag
      // controls the colour push and its pop, which must stay paired.
      const bool dim = !e.unreadable.empty();
      if (dim) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
      const std::string label = e.kind == EntryKind::Folder ? e.name + "/" : e.name;
      if (ImGui::Selectable(label.c_str(), c.selected == pos, ImGuiSelectableFlags_AllowDoubleClick)) {
        c.selected = pos;
        c.message.clear();
        if (c.request->mode == ChooserMode::Save && e.kind == EntryKind::File) c.name_field = e.name;
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) activated = pos;
      }
      if (dim) gui::hover_text(e.unreadable);
      ImGui::SameLine(x + kSizeColumn);
      if (dim)
        ImGui::TextUnformatted(e.unreadable.c_str());
      else if (e.kind == EntryKind::File)
        ImGui::TextUnformatted(size_text(e.size).c_str());
      else
        ImGui::TextUnformatted("Folder");
      if (!dim) {
        ImGui::SameLine(x + kDateColumn);
        ImGui::TextUnformatted(date_text(e.modified).c_str());
      }
      if (dim) ImGui::PopStyleColor();
      ImGui::PopID();
    }
  }
  clipper.End();
  // An empty list can mean a failed read, a folder with nothing to offer, or a listing still under
  // way; each has its own text.
  if (c.rows.empty()) {
    if (c.listing->complete())
      gui::weak_text(gui::TextStyle::Body, c.listing->error().empty() ? "Nothing to show here."
                                                                      : "This folder cannot be read: " +
                                                                            c.listing->error() + ".");
    else
      gui::weak_text(gui::TextStyle::Body, "Reading the folder\u2026");
  }
  ImGui::EndChild();
  gui::record_item(kId, "List");
  if (activated && *activated < c.rows.size()) activate_row(c, entries[c.rows[*activated]]);
}

void place_button(Chooser& c, const char* label, const std::optional<fs::path>& place) {
  // Looked up on every draw, so the button goes grey when the folder disappears. A disabled button
  // cannot be pressed, which keeps the dereference below from meeting an absent place.
  const bool usable = place && is_folder(*place);
  ImGui::BeginDisabled(!usable);
  if (gui::button(label)) enter_folder(c, *place);
  ImGui::EndDisabled();
  gui::record_item(kId, label);
}

void draw(Chooser& c) {
  const ChooserMode mode = c.request->mode;
  const bool typing = gui::wants_keyboard();
  const bool escape = key(c, KeyCode::Escape);
  // Taken before the fields are drawn, because an active ImGui text field empties the character
  // queue.
  const std::string text = frame_text();
  // Keys first: they act on what the last frame showed.
  if (escape) {
    // Escape works in two steps, even while a field has the keyboard: it first withdraws the
    // replace question, and only without one cancels the pick.
    if (c.replace)
      c.replace.reset();
    else
      finish(c, std::nullopt);
  } else if (!typing) {
    // Enter can arrive before the path field has become active; the path collected so far is then
    // submitted from here.
    if (c.focus_path && (key(c, KeyCode::Enter) || key(c, KeyCode::NumpadEnter))) {
      c.focus_path = false;
      submit_path(c);
    } else {
      typed_text(c, text);
      if (key(c, KeyCode::Enter) || key(c, KeyCode::NumpadEnter)) enter_key(c);
      else if (!c.focus_path) list_keys(c);
    }
  }
  // The keys may have ended the pick, and everything below reads the request.
  if (!c.request) return;

  gui::ModalOptions options;
  options.min_width = kWidth;
  // The modal must not close by itself: Escape is handled above, and the pick has to end through
  // finish so that its key gets an answer.
  options.close_on_backdrop = false;
  options.close_on_escape = false;
  bool ignored = false;
  gui::begin_modal(kId, options, &ignored);
  gui::text(gui::TextStyle::Heading, heading(mode));
  gui::space(6.0f);

  if (gui::button("Up")) go_to_parent(c);
  gui::hover_text("Go to the parent folder (Backspace)");
  gui::record_item(kId, "Up");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(kWidth - (ImGui::GetCursorPosX() - ImGui::GetStyle().WindowPadding.x));
  // Focus is asked for on each frame until the field reports itself active, which clears the flag
  // below.
  if (c.focus_path) {
    ImGui::SetKeyboardFocusHere();
    c.caret_pending = true;
  }
  const bool path_entered = ImGui::InputText("##path", &c.path_field,
                                             ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackAlways,
                                             caret_to_end, &c.caret_pending);
  gui::record_item(kId, "Path");
  if (ImGui::IsItemActive()) c.focus_path = false;
  if (path_entered) submit_path(c);
  // Submitting the path can end the pick. end_modal is still needed before leaving, to match
  // begin_modal.
  if (!c.request) {
    gui::end_modal();
    return;
  }

  place_button(c, "Last folder", last_folder());
  ImGui::SameLine();
  place_button(c, "Design folder", design_folder());
  ImGui::SameLine();
  place_button(c, "Home", home_folder());
  ImGui::SameLine();
  if (gui::checkbox("Show hidden files", &c.show_hidden)) {
    // The rows are rebuilt on the next run. The selection is dropped here because its position may
    // mean another entry by then.
    c.rows_stale = true;
    c.selected.reset();
  }
  gui::record_item(kId, "Show hidden files");
  gui::space(4.0f);

  draw_list(c);
  // A double click in the list may have finished the pick.
  if (!c.request) {
    gui::end_modal();
    return;
  }
  gui::weak_text(gui::TextStyle::Body, filter_line(c.request->filter));

  if (mode == ChooserMode::Save) {
    ImGui::TextUnformatted("Name");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kWidth - (ImGui::GetCursorPosX() - ImGui::GetStyle().WindowPadding.x));
    // Asked for once per request, so the user can move to another field afterwards.
    if (c.focus_name) {
      ImGui::SetKeyboardFocusHere();
      c.focus_name = false;
    }
    const bool name_entered = ImGui::InputText("##name", &c.name_field,
                                               ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    gui::record_item(kId, "Name");
    if (name_entered) submit_name(c);
    if (!c.request) {
      gui::end_modal();
      return;
    }
  }
  if (!c.message.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(gui::theme::kError));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kWidth);
    ImGui::TextWrapped("%s", c.message.c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
  }
  gui::space(8.0f);
  // Clicks are only noted while the modal is being drawn and acted on after end_modal, so finish
  // may then reset the request freely.
  bool cancel = false;
  bool main = false;
  bool replace = false;
  if (c.replace) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kWidth);
    ImGui::TextWrapped("%s already exists. Replace it?", shown(c.replace->filename()).c_str());
    ImGui::PopTextWrapPos();
    replace = gui::button("Replace");
    gui::record_item(kId, "Replace");
    ImGui::SameLine();
    cancel = gui::button("Cancel");
    gui::record_item(kId, "Cancel");
  } else {
    main = gui::button(main_label(mode));
    gui::record_item(kId, main_label(mode));
    ImGui::SameLine();
    cancel = gui::button("Cancel");
    gui::record_item(kId, "Cancel");
  }
  gui::end_modal();
  // The Replace button exists only while a question is pending, so the path is present here.
  // Cancel withdraws a pending question and otherwise ends the pick.
  if (replace) {
    finish(c, *c.replace);
  } else if (cancel && c.replace) {
    c.replace.reset();
  } else if (cancel) {
    finish(c, std::nullopt);
  } else if (main) {
    choose(c);
  }
}

// PreUpdate: while the chooser is open, this frame's keys are its own.
void take_editor_keys(engine::Ctx& ctx) {
  Chooser& c = chooser();
  // Cleared on every frame, so a key press is not acted on twice.
  c.keys.clear();
  if (!c.request && !shared().open.load()) return;
  // The copy is made before clear_frame_keys runs, so the chooser keeps this frame's presses.
  if (const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>()) c.keys = keys->get_just_pressed();
  ui_widgets::clear_frame_keys(ctx);
}

// Update: takes requests, moves the listing on and draws the chooser.
void run_chooser(engine::Ctx& ctx) {
  std::vector<ChooserRequest> queued;
  {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    // Kept from the first run that finds it, so wake_frames can work on threads that have no Ctx.
    if (!s.wake)
      if (const auto* wake = ctx.try_res<engine::LoopWake>()) s.wake = *wake;
    // The queue is taken out under the lock and handled after it is released. open_request locks
    // the same non-recursive mutex through pick_start_folder, so calling it in this block would
    // deadlock.
    queued = std::exchange(s.queued, {});
  }
  Chooser& c = chooser();
  for (ChooserRequest& r : queued) {
    // Requests do not wait behind an open one: of two that arrive together, the first opens and
    // the second is cancelled.
    if (c.request)
      cancel_pick(r.key);
    else
      open_request(c, std::move(r));
  }
  if (!c.request) return;
  if (c.listing && !c.listing->complete()) {
    if (c.listing->take(kListingPerFrame)) c.rows_stale = true;
    // More may wait than one frame takes: the next frame comes at once.
    ctx.write(engine::RequestRedraw{});
  }
  if (c.rows_stale && c.listing) {
    // The selection is carried over by name, since positions change when rows are rebuilt. If the
    // entry is no longer offered, nothing is selected.
    const std::string keep = selected_entry(c) ? selected_entry(c)->name : std::string();
    c.rows = offered_rows(c.listing->entries(), c.request->filter, c.request->mode, c.show_hidden);
    c.rows_stale = false;
    c.selected.reset();
    if (!keep.empty())
      for (std::size_t i = 0; i < c.rows.size(); ++i)
        if (c.listing->entries()[c.rows[i]].name == keep) c.selected = i;
  }
  // Until the gui is ready the listing still moves on, but nothing is drawn.
  if (!gui::context_ready()) return;
  draw(c);
}

}  // namespace

void post_chooser_request(ChooserRequest request) {
  {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    s.queued.push_back(std::move(request));
    s.open.store(true);
  }
  // Called after the block has released the lock, because wake_frames takes the same mutex.
  wake_frames();
}

void wake_frames() {
  std::optional<engine::LoopWake> wake;
  {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    wake = s.wake;
  }
  // Woken through a copy, outside the lock. Before run_chooser has stored a handle this does
  // nothing, and a posted request stays queued until the next run.
  if (wake) wake->wake();
}

void set_design_folder(std::optional<fs::path> folder) {
  Shared& s = shared();
  std::lock_guard lock(s.mutex);
  s.design_folder = std::move(folder);
}

fs::path pick_start_folder(const std::optional<fs::path>& asked) {
  StartPlaces places{asked, {}, {}, home_folder()};
  {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    places.last = s.last_folder;
    places.design = s.design_folder;
  }
  // The folder checks reach the disk, so they run after the lock is released and a slow disk does
  // not hold up other threads.
  return starting_folder(places, is_folder);
}

void remember_pick(ChooserMode mode, const fs::path& chosen) {
  // Picking the file "/a/b.png" remembers "/a", while picking the folder "/a/b" remembers "/a/b".
  // A bare file name has an empty parent and leaves the last folder as it was.
  fs::path folder = mode == ChooserMode::Folder ? chosen : chosen.parent_path();
  if (folder.empty()) return;
  Shared& s = shared();
  std::lock_guard lock(s.mutex);
  s.last_folder = std::move(folder);
}

bool chooser_open() { return shared().open.load(); }

ChooserProgress chooser_progress() {
  // Reads the chooser without a lock, so it belongs on the main thread. With no pick open the
  // result is a default one.
  const Chooser& c = chooser();
  if (!c.request || !c.listing) return {};
  return {c.listing->entries().size(), c.rows.size(), c.listing->complete()};
}

void FileChooserPlugin::build(engine::App& app) {
  // Runs after the input update so that it sees this frame's presses, and before the Update
  // systems read them. Both systems stay on the main thread because the Chooser state has no lock.
  app.add_systems(engine::Schedule::PreUpdate, engine::system("file_dialog::take_editor_keys", &take_editor_keys)
                                                   .on_main_thread()
                                                   .after(engine::InputSystems::Update));
  app.add_systems(engine::Schedule::Update,
                  engine::system("file_dialog::run_chooser", &run_chooser).on_main_thread().in_set(UiSet::Menu));
}

}  // namespace file_dialog
