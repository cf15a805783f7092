/*
 * Runs a modal dialog that writes the current design to one folder in several machine formats at
 * once. A request message opens it, and from then on the open flag in BulkExportState decides,
 * frame by frame, whether it is drawn. Drawing only collects wishes in an Actions value;
 * render_modal carries them out after the popup has ended. An export may first wait for stitching,
 * then prepares the design once and writes a file set per ticked format, on the compute pool if
 * there is one. The pool job and the dialog share a BulkExportJob, whose progress, cancel and done
 * fields link the two threads.
 */
#include "app/windows/bulk_export/bulk_export.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "app/shell/file_dialog/native.h"
#include "app/shell/file_dialog/results.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/document/io/current_file.h"
#include "app/document/io/export.h"
#include "files/io/machine_export.h"
#include "app/document/stitches/plugin.h"
#include "engine/input.h"
#include "engine/tasks.h"

namespace bulk_export {

namespace {

// The formats flags in BulkExportState run parallel to MACHINE_FORMATS by index. Loops over them
// check both lengths, since the vector gets its full size only in open_dialog.
constexpr std::size_t kFormatCount = io::MACHINE_FORMATS.size();

// Channels are written on the 0 to 255 scale and divided down to the 0 to 1 range that ImVec4
// colours use.
const ImVec4 kMuted{110 / 255.0f, 103 / 255.0f, 96 / 255.0f, 1.0f};
const ImVec4 kWarning{176 / 255.0f, 111 / 255.0f, 0.0f, 1.0f};
const ImVec4 kError{192 / 255.0f, 57 / 255.0f, 43 / 255.0f, 1.0f};
const ImVec4 kSuccess{46 / 255.0f, 125 / 255.0f, 79 / 255.0f, 1.0f};

// The text after ## is part of the popup's identity but is not displayed. Opening, querying and
// beginning the popup must all use this same string.
constexpr char kModalId[] = "Export several formats##bulk_export";
constexpr float kRowWidth = 420.0f;

// What the user asked for in one frame of the dialog.
struct Actions {
  // Also set by Escape and by a click outside. While an export waits or runs, render_modal reads
  // it as a wish to stop that export, not to close the dialog.
  bool close = false;
  bool export_files = false;
  bool choose_folder = false;
  // Set by the Cancel button of the running view, which stops the job but leaves the dialog open.
  bool cancel_export = false;
};

// The prefix keeps these labels apart from other keys in the shared GUI memory.
ImGuiID item_key(std::string_view label) { return gui::id(std::string("bulk_export/") + std::string(label)); }

// Must directly follow the widget it records, because ImGui reports the rectangle of the last
// submitted item. Views that reuse a label, such as Cancel, share one entry and the latest one
// drawn wins.
void record_item(std::string_view label) {
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  gui::memory().insert(item_key(label), std::pair{geom::Vec2{lo.x, lo.y}, geom::Vec2{hi.x, hi.y}});
}

bool button(const char* label) {
  const bool clicked = ImGui::Button(label);
  record_item(label);
  return clicked;
}

// Spelled out rather than taken from the C library, so the result does not depend on the locale
// and negative char values, as in UTF-8 text, are harmless.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Returns a view into the argument, so the caller's text must outlive the result. Text made up of
// blanks alone gives an empty view.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Changes A to Z and passes every other byte through, so multi-byte UTF-8 characters stay intact.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Zero takes the plural as well: "0 files", "1 file", "2 files".
std::string plural(std::size_t n) { return n == 1 ? "" : "s"; }

// The file names of the ticked formats: stem, a dot, the extension.
std::vector<std::string> target_names(const BulkExportState& state) {
  // Both the form's preview and write_formats take their names from here, which keeps them in
  // step. A file name of "rose" with pes and dst ticked gives "rose.pes" and "rose.dst", in the
  // order of the format table rather than of ticking.
  const std::string stem = export_stem(state.file_name);
  std::vector<std::string> names;
  for (const std::string& ext : ticked_extensions(state.formats)) names.push_back(stem + "." + ext);
  return names;
}

// ImGui calls this when the text outgrows the buffer. Resizing the string may move its storage, so
// Buf has to be pointed at the new data or ImGui would go on writing to freed memory.
int text_resize(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* s = static_cast<std::string*>(data->UserData);
    s->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = s->data();
  }
  return 0;
}

// A single-line text field bound to a std::string.
void text_field(const char* id, const char* hint, std::string& value) {
  // The size passed is capacity plus one because the string's storage also holds the terminating
  // zero, which ImGui counts as part of the buffer.
  ImGui::InputTextWithHint(id, hint, value.data(), value.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
                           &text_resize, &value);
}

void heading() {
  ImFont* f = gui::font(gui::TextStyle::Heading);
  // The push and the pop test the same pointer, so the font stack stays balanced when no heading
  // font is available.
  if (f) ImGui::PushFont(f);
  ImGui::TextUnformatted("Export several formats");
  if (f) ImGui::PopFont();
  ImGui::Separator();
}

void draw_form(BulkExportState& s, Actions& a) {
  ImGui::Dummy({420.0f, 0.0f});
  heading();
  ImGui::TextUnformatted("Formats");
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {12.0f, 2.0f});
  if (ImGui::BeginTable("bulk_export_formats", 2, ImGuiTableFlags_SizingFixedFit)) {
    for (std::size_t i = 0; i < kFormatCount && i < s.formats.size(); ++i) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      std::string caption(io::MACHINE_FORMATS[i].extension);
      std::transform(caption.begin(), caption.end(), caption.begin(),
                     [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
      // A vector of bool packs its flags and cannot hand out a pointer to one, so the checkbox
      // edits a local copy that is stored back on a change.
      bool ticked = s.formats[i];
      if (gui::checkbox(caption.c_str(), &ticked)) s.formats[i] = ticked;
      record_item(caption);
      ImGui::TableNextColumn();
      // The label is passed with an explicit length because a string view need not end in a zero
      // byte.
      ImGui::TextColored(kMuted, "%.*s", static_cast<int>(io::MACHINE_FORMATS[i].label.size()),
                         io::MACHINE_FORMATS[i].label.data());
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  if (button("Select all")) std::fill(s.formats.begin(), s.formats.end(), true);
  ImGui::SameLine();
  if (button("Select none")) std::fill(s.formats.begin(), s.formats.end(), false);

  ImGui::Dummy({0.0f, 8.0f});
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("File name");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(220.0f);
  text_field("##bulk_export_name", "design", s.file_name);
  record_item("File name");
  ImGui::SameLine();
  ImGui::TextColored(kMuted, "+ .pes, .dst, \u2026");

  ImGui::Dummy({0.0f, 4.0f});
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Folder");
  ImGui::SameLine();
  if (button("Choose\u2026")) a.choose_folder = true;
  if (!s.folder)
    ImGui::TextColored(kWarning, "No folder chosen yet");
  else
    ImGui::TextColored(kMuted, "%s", s.folder->string().c_str());

  ImGui::Dummy({0.0f, 8.0f});
  // Worked out after the fields above were drawn, so it reflects this frame's edits. It also looks
  // at the disk on each frame, which keeps the overwrite count current while the form is showing.
  const FormStatus st = form_status(s);
  if (st.error) ImGui::TextColored(kError, "%s", st.error->c_str());
  if (st.warning) ImGui::TextColored(kWarning, "%s", st.warning->c_str());
  if (st.writes) ImGui::TextColored(kMuted, "%s", st.writes->c_str());
  if (st.overwrite) ImGui::TextColored(kWarning, "%s", st.overwrite->c_str());

  ImGui::Separator();
  ImGui::BeginDisabled(!st.can_export);
  if (button("Export") && st.can_export) a.export_files = true;
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (button("Cancel")) a.close = true;
}

// Needs s.results to hold a value; render_modal picks this view only then.
void draw_results(const BulkExportState& s, Actions& a) {
  heading();
  ImGui::TextUnformatted(summary(*s.results).c_str());
  if (s.folder) ImGui::TextColored(kMuted, "%s", s.folder->string().c_str());
  ImGui::Dummy({0.0f, 6.0f});
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {8.0f, 2.0f});
  if (ImGui::BeginTable("bulk_export_results", 2, ImGuiTableFlags_SizingFixedFit)) {
    for (const ExportRow& row : *s.results) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(row.label.c_str());
      ImGui::TableNextColumn();
      if (!row.error)
        ImGui::TextColored(kSuccess, "written");
      else
        ImGui::TextColored(kError, "failed \u2014 %s", row.error->c_str());
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  ImGui::Separator();
  if (button("Done")) a.close = true;
  ImGui::SameLine();
  if (button("Export again")) a.export_files = true;
}

// The running export's row: how far it is, and Cancel.
void draw_running(float fraction, const char* caption, Actions& a) {
  ImGui::ProgressBar(fraction, {kRowWidth, 0.0f}, caption);
  ImGui::Dummy({0.0f, 6.0f});
  ImGui::Separator();
  if (button("Cancel")) a.cancel_export = true;
}

// Depends on the setting stored when the job was launched, so the caption stays the same for the
// whole run.
const char* running_caption(const BulkExportRun& run) {
  return run.compensating ? "Compensating for fabric pull\u2026" : "Writing files\u2026";
}

// Opens the dialog's frame; false when it is not shown this frame. Escape
// (`escape`: it went down this frame and reached the editor) or a click on
// the dimmed backdrop ask to close it.
bool begin_dialog(Actions& a, bool escape) {
  // The popup follows the state's open flag: whenever ImGui has it closed while the flag is still
  // set, as after a folder pick, it is opened again here.
  if (!ImGui::IsPopupOpen(kModalId)) ImGui::OpenPopup(kModalId);
  const ImVec2 center = ImGui::GetMainViewport()->GetCenter();
  ImGui::SetNextWindowPos(center, ImGuiCond_Appearing, {0.5f, 0.5f});
  if (!ImGui::BeginPopupModal(kModalId, nullptr,
                              ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                  ImGuiWindowFlags_NoSavedSettings))
    return false;
  if (escape) a.close = true;
  // The flag for active items matters while the file name is being edited: without it, a click
  // elsewhere inside the dialog would count as one outside and close it.
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
      !ImGui::IsWindowHovered(ImGuiHoveredFlags_RootAndChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
    a.close = true;
  return true;
}

// Ends the dialog's frame. A folder pick takes the frame; otherwise an
// export keeps the dialog open.
void end_dialog(const Actions& a) {
  // Uses the same precedence as the end of render_modal, where a folder pick or an export wins
  // over closing. Otherwise the popup could close while the state still says open.
  if (a.close && !a.choose_folder && !a.export_files) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

}  // namespace

std::optional<std::pair<geom::Vec2, geom::Vec2>> item_rect(std::string_view label) {
  // The type asked for must match the pair that record_item stores. A label with no entry gives
  // nullopt.
  if (const auto* r = gui::memory().get<std::pair<geom::Vec2, geom::Vec2>>(item_key(label))) return *r;
  return std::nullopt;
}

std::string export_stem(std::string_view file_name) {
  const std::string_view t = trim(file_name);
  const std::size_t dot = t.rfind('.');
  // Only a known three-letter extension is cut, and only one. If pes is in the table, "rose.PES"
  // has its dot at 4 and 8 - 4 - 1 = 3 letters after it, so "rose" remains. "rose.v2" is kept
  // whole, and so is ".pes", whose dot comes first.
  if (dot != std::string_view::npos && dot != 0 && t.size() - dot - 1 == 3) {
    std::string ext(t.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(), ascii_lower);
    for (const io::MachineFormat& f : io::MACHINE_FORMATS)
      if (f.extension == ext) return std::string(t.substr(0, dot));
  }
  return std::string(t);
}

std::vector<std::string> ticked_extensions(const std::vector<bool>& formats) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < kFormatCount && i < formats.size(); ++i)
    if (formats[i]) out.emplace_back(io::MACHINE_FORMATS[i].extension);
  return out;
}

// Expects the result of export_stem, not the raw field, so a name of blanks arrives here empty.
// Slashes are refused too, which keeps the name from reaching into another folder.
std::optional<std::string> stem_error(std::string_view stem) {
  if (stem.empty()) return "Enter a file name";
  if (stem.find_first_of("\\/:*?\"<>|") != std::string_view::npos)
    return "A file name can't contain \\ / : * ? \" < > |";
  if (stem.back() == '.') return "A file name can't end in a dot";
  return std::nullopt;
}

std::string default_file_name(const std::optional<std::filesystem::path>& current) {
  if (!current || !current->has_filename()) return "design";
  // Drops just the last extension, so "my.rose.xyz" gives "my.rose".
  const std::string stem = current->stem().string();
  return stem.empty() ? "design" : stem;
}

void open_dialog(BulkExportState& state, const std::optional<std::filesystem::path>& current) {
  // Ticks from an earlier opening survive, as resize fills only new slots with false. The file
  // name and folder are likewise kept once set; the current document supplies them only when they
  // are missing.
  state.formats.resize(kFormatCount, false);
  if (trim(state.file_name).empty()) state.file_name = default_file_name(current);
  if (!state.folder && current && current->has_parent_path()) state.folder = current->parent_path();
  state.results.reset();
  state.open = true;
}

FormStatus form_status(const BulkExportState& state) {
  FormStatus st;
  const std::string stem = export_stem(state.file_name);
  // The assignment is intended: an error is stored and ends the check, leaving can_export false.
  // The tests run from name to formats to folder, so the user sees one problem at a time.
  if ((st.error = stem_error(stem))) return st;
  if (ticked_extensions(state.formats).empty()) {
    st.warning = "Tick at least one format";
    return st;
  }
  if (!state.folder) return st;
  st.can_export = true;
  const std::vector<std::string> names = target_names(state);
  std::string writes = "Writes ";
  std::size_t existing = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    writes += (i ? ", " : "") + names[i];
    std::error_code ec;
    // Looks at the entry itself without following links, so a symbolic link counts as existing
    // even if its target is gone. A query that fails is not counted.
    if (std::filesystem::symlink_status(*state.folder / names[i], ec).type() != std::filesystem::file_type::not_found &&
        !ec)
      ++existing;
  }
  st.writes = writes;
  if (existing > 0)
    st.overwrite = std::to_string(existing) + " existing file" + plural(existing) + " will be overwritten";
  return st;
}

std::string summary(const std::vector<ExportRow>& rows) {
  // A row without an error counts as written, so two successes out of three give "Wrote 2 of 3
  // files."
  const std::size_t ok = static_cast<std::size_t>(
      std::count_if(rows.begin(), rows.end(), [](const ExportRow& r) { return !r.error; }));
  return "Wrote " + std::to_string(ok) + " of " + std::to_string(rows.size()) + " file" + plural(rows.size()) + ".";
}

std::vector<ExportRow> write_formats(const BulkExportState& state, std::string_view label,
                                     const base::Result<io::PreparedExport>& prepared) {
  std::vector<ExportRow> rows;
  if (!state.folder) return rows;
  for (const std::string& name : target_names(state)) {
    // A failed preparation still yields a row for each ticked format, all with the same message,
    // so the results table accounts for every file. A failed write likewise affects its own row
    // and the loop goes on.
    if (!prepared) {
      std::fprintf(stderr, "Bulk export failed for %s: %s\n", name.c_str(), prepared.error().message.c_str());
      rows.push_back({name, prepared.error().message});
      continue;
    }
    const std::string path = (*state.folder / name).string();
    const auto written = io::write_prepared_export(*prepared, path, label);
    if (!written) {
      std::fprintf(stderr, "Bulk export failed for %s: %s\n", name.c_str(), written.error().message.c_str());
      rows.push_back({name, written.error().message});
      continue;
    }
    std::string label = name;
    // One format can produce several files. The row then lists their names, joined by commas, in
    // place of the single target name.
    if (written->size() > 1) {
      label.clear();
      for (const std::string& p : *written) {
        const std::string file = std::filesystem::path(p).filename().string();
        if (file.empty()) continue;
        label += (label.empty() ? "" : ", ") + file;
      }
    }
    rows.push_back({label, std::nullopt});
  }
  return rows;
}

std::vector<ExportRow> run_export(const BulkExportState& state, std::string_view label,
                                  const objects::ObjectList& design,
                                  std::span<const hoop::HoopFrame> hoops,
                                  const stitches::ties::ExportSettings& settings,
                                  const simulate_modal::SimSettings& sim) {
  // Checked before the preparation, which would be wasted work without a folder to write to.
  if (!state.folder) return {};
  // The design's files (and their pull compensation) once, whatever the
  // number of formats.
  return write_formats(state, label, io::prepare_export(design, hoops, settings, sim));
}

void handle_open(engine::Ctx& ctx) {
  auto requests = ctx.read<BulkExportRequest>();
  if (requests.empty()) return;
  // Several requests in one frame are used up together and open the dialog once.
  requests.clear();
  const auto* current = ctx.try_res<io::CurrentFile>();
  auto state = ctx.res_mut<BulkExportState>();
  open_dialog(*state, current ? current->path : std::nullopt);
}

namespace {

// Starts the export of the design as it is now: on the pool from a copy
// when there is one (the run keeps the job), else at once.
void start_export(engine::Ctx& ctx, BulkExportState& s) {
  // Comes before the design is looked up, so the copy handed to the job is taken after the
  // stitches have been settled.
  stitches::settle_stitches(ctx.world());
  const auto* design = ctx.try_res<objects::ObjectList>();
  const auto* hoops = ctx.try_res<hoop::Hoops>();
  const auto* settings = ctx.try_res<stitches::ties::ExportSettings>();
  const auto* sim = ctx.try_res<simulate_modal::SimSettings>();
  const auto* current = ctx.try_res<io::CurrentFile>();
  const std::string label = io::design_label(current ? current->path : std::nullopt);
  const auto export_settings = settings ? *settings : stitches::ties::ExportSettings{};
  const auto sim_settings = sim ? *sim : simulate_modal::SimSettings{};
  const objects::ObjectList empty;
  const auto* pool = ctx.try_res<engine::ComputePool>();
  // Without a pool the export blocks this frame and its results are in the state on return. No job
  // is set, which is how the caller tells the two cases apart.
  if (!pool) {
    s.results = run_export(s, label, design ? *design : empty,
                           hoops ? std::span(hoops->hoops) : std::span<const hoop::HoopFrame>(), export_settings,
                           sim_settings);
    return;
  }
  auto job = std::make_shared<BulkExportJob>();
  std::vector<hoop::HoopFrame> frames;
  if (hoops) frames = hoops->hoops;
  std::optional<engine::LoopWake> wake;
  if (const auto* w = ctx.try_res<engine::LoopWake>()) wake = *w;
  // The job works on its own copies of the design, frames, settings and dialog state, so edits
  // made while it runs cannot reach it. Only the BulkExportJob is shared, kept alive by a pointer
  // on each side.
  pool->launch([job, state = s, label, copy = design ? *design : empty, frames = std::move(frames), export_settings,
                sim_settings, wake] {
    engine::PoolProgress progress(job->progress, job->cancel, wake);
    try {
      const auto prepared = io::prepare_export(copy, frames, export_settings, sim_settings, progress);
      // Cancelling is checked here, between preparing and writing. A cancel that arrives later no
      // longer stops the files, and their rows are shown as usual.
      if (job->cancel.load()) {
        job->cancelled = true;  // nothing is written
      } else {
        job->rows = write_formats(state, label, prepared);
      }
    } catch (const std::exception& e) {
      // The exception becomes a failed row for each ticked format, and the job still goes on to
      // report itself done.
      for (const std::string& ext : ticked_extensions(state.formats))
        job->rows.push_back({export_stem(state.file_name) + "." + ext, std::string(e.what())});
    }
    // Must come after cancelled and rows are filled in, because the dialog reads those once it
    // sees done. The wake follows it, so the woken loop finds the job finished.
    job->done = true;
    if (wake) wake->wake();
  });
  auto run = ctx.res_mut<BulkExportRun>();
  run->job = std::move(job);
  run->compensating = export_settings.pull_compensation;
}

}  // namespace

void render_modal(engine::Ctx& ctx) {
  auto state = ctx.res_mut<BulkExportState>();
  if (!state.get().open || !gui::context_ready()) return;
  BulkExportState& s = state.get_mut();
  if (!ctx.try_res<BulkExportRun>()) return;
  BulkExportRun& run = ctx.res_mut<BulkExportRun>().bypass_change_detection();

  // The export's end shows the results (or, cancelled, the form again).
  if (run.job && run.job->done.load()) {
    // Moving the pointer out leaves run.job null, so the result is taken over once and the running
    // view below is no longer chosen.
    const std::shared_ptr<BulkExportJob> job = std::move(run.job);
    if (job->cancelled)
      s.results.reset();
    else
      s.results = std::move(job->rows);
  }

  // While the folder pick is up the dialog steps aside (a modal of the
  // toolkit would take the chooser's clicks and keys) and comes back with
  // the pick's answer.
  if (file_dialog::pick_pending(kFolderKey)) {
    if (ImGui::IsPopupOpen(kModalId) &&
        ImGui::BeginPopupModal(kModalId, nullptr,
                               ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                   ImGuiWindowFlags_NoSavedSettings)) {
      // ImGui closes the popup that is currently begun, hence the begin and end around this call.
      // The open flag stays set, which lets begin_dialog bring the dialog back.
      ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
    return;
  }
  // The editor's keys, not the toolkit's: an Escape that a file chooser
  // took (and closed with) this frame is not the dialog's.
  const auto* keys = ctx.try_res<engine::ButtonInput<engine::KeyCode>>();
  Actions a;
  if (!begin_dialog(a, keys && keys->just_pressed(engine::KeyCode::Escape))) return;
  if (run.stitching.waiting || run.job) {
    // The dialog stays open while the export waits or runs: Escape, a click
    // outside and Cancel stop it, and the form comes back.
    const bool stop = a.close;
    // Wiping the actions keeps end_dialog from closing the popup; the wish to close lives on in
    // stop alone.
    a = Actions{};
    ImGui::Dummy({kRowWidth, 0.0f});
    heading();
    if (run.stitching.waiting) {
      // Stitching still under way on the pool: the shared row, in the dialog.
      const stitches::WaitRow row{kStitchWaitId, {}, {}, true, kRowWidth};
      switch (stitches::step_stitch_wait(ctx.world(), run.stitching, row)) {
        case stitches::WaitStep::Waiting:
          // Clearing the flag ends the wait before start_export has been reached.
          if (stop) run.stitching.waiting = false;
          break;
        case stitches::WaitStep::Cancelled: break;  // nothing is written
        case stitches::WaitStep::Ready:
          start_export(ctx, s);
          // Without a pool, start_export has already finished and there is no job to draw; the
          // results appear in the next frame.
          if (run.job) draw_running(0.0f, running_caption(run), a);
          break;
      }
    } else {
      draw_running(run.job->progress.load(std::memory_order_relaxed), running_caption(run), a);
      if (a.cancel_export || stop) run.job->cancel = true;  // the job ends without writing; its end shows the form
    }
    end_dialog(a);
    return;
  }
  if (s.results)
    draw_results(s, a);
  else
    draw_form(s, a);
  end_dialog(a);

  if (a.choose_folder) {
    const auto* d = ctx.try_res<file_dialog::Dialogs>();
    // A chooser supplied through the Dialogs resource takes precedence over the desktop's own.
    const auto native = d && d->native ? d->native : file_dialog::desktop_dialogs();
    std::optional<std::filesystem::path> start;
    if (s.folder && !s.folder->empty()) start = s.folder;
    native->request_folder(kFolderKey, start);
    io::release_held_keys(ctx);
  }
  // Read before the export branch, so an export begun in this frame already uses the newly picked
  // folder. With no answer, the folder stays as it was.
  if (auto picked = file_dialog::take_result(kFolderKey)) s.folder = *picked;
  if (a.choose_folder) return;
  if (a.export_files) {
    // Stitching still under way on the pool: the export waits for it with
    // the shared row rather than holding up the frame.
    if (stitches::start_stitch_wait(ctx.world(), run.stitching)) return;
    start_export(ctx, s);
  } else if (a.close) {
    // Ticks, file name and folder remain for the next opening; only the results are dropped.
    s.open = false;
    s.results.reset();
  }
}

void BulkExportPlugin::build(engine::App& app) {
  // Resources that are already present are left alone. The chain runs handle_open first, so a
  // request it reads opens the dialog in the same frame, and the drawing system is tied to the
  // main thread.
  app.insert_resource_if_absent(BulkExportState{})
      .insert_resource_if_absent(BulkExportRun{})
      .add_message<BulkExportRequest>()
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("bulk_export::handle_open", &handle_open),
                                 engine::system("bulk_export::render_modal", &render_modal).on_main_thread())
                       .in_set(UiSet::Menu));
}

}  // namespace bulk_export
