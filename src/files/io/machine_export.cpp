/*
 * Turns a design's sewing runs into one machine file or one per used hoop. Preparation gathers the
 * runs, splits them between hoops, shifts them into each hoop's frame and applies pull
 * compensation; writing then works out only paths and labels and hands the finished runs on, so
 * one preparation can serve several formats. A run only views its stitches, so changed stitches go
 * into the storage of the file that uses them and the run is pointed there.
 */
#include "files/io/machine_export.h"

#include <algorithm>
#include <filesystem>

#include "embroidery/pattern.h"
#include "files/io/machine_pattern.h"
#include "files/io/sewing_runs.h"

namespace io {

namespace {

constexpr float kMarkInset = 8.0f;      // cross centres from the overlap's ends
constexpr float kMarkMinOverlap = 16.0f;  // narrower overlaps get no marks

// Traces the cross as one continuous path, back through the centre between arms, so seven stitches
// draw it without a break. Each arm reaches 3 mm, so a centre 8 mm from the overlap's end leaves 5
// mm clear. With jump_first, the move from the previous cross is a jump and not a sewn line.
void add_cross(std::vector<stitches::Stitch>& out, float cx, float cy, bool jump_first) {
  constexpr float offsets[7][2] = {{-3, 0}, {0, 0}, {3, 0}, {0, 0}, {0, 3}, {0, 0}, {0, -3}};
  for (int i = 0; i < 7; ++i) {
    stitches::Stitch s;
    s.x = cx + offsets[i][0];
    s.y = cy + offsets[i][1];
    s.jump = jump_first && i == 0;
    out.push_back(s);
  }
}

// Borrows the colour of a neighbouring run, so the marks ask for no thread of their own. The
// result only views the given stitches, which must stay alive until they are copied.
SewingRun mark_run(std::span<const stitches::Stitch> stitches, const SewingRun& color_from) {
  SewingRun r;
  r.thread_color_source = color_from.thread_color_source;
  r.thread_color = color_from.thread_color;
  r.stitches = stitches;
  r.name = "Alignment marks";
  r.object_id = kAlignmentMarkId;
  return r;
}

}  // namespace

std::optional<std::vector<stitches::Stitch>> alignment_marks(const hoop::HoopFrame& a,
                                                             const hoop::HoopFrame& b) {
  const auto [alo, ahi] = hoop::frame_rect(a);
  const auto [blo, bhi] = hoop::frame_rect(b);
  const float left = std::max(alo.x, blo.x), right = std::min(ahi.x, bhi.x);
  const float low = std::max(alo.y, blo.y), high = std::min(ahi.y, bhi.y);
  const float w = right - left, h = high - low;
  // Hoops that don't overlap give a negative width or height and are turned away here too.
  if (!(std::min(w, h) >= kMarkMinOverlap)) return std::nullopt;
  std::vector<stitches::Stitch> out;
  out.reserve(14);
  // The crosses lie on the midline along the longer side, as far apart as the inset allows: an
  // overlap of x 0 to 100 and y 0 to 40 puts them at (8, 20) and (92, 20).
  if (w >= h) {
    const float my = (low + high) / 2.0f;
    add_cross(out, left + kMarkInset, my, false);
    add_cross(out, right - kMarkInset, my, true);
  } else {
    const float mx = (left + right) / 2.0f;
    add_cross(out, mx, low + kMarkInset, false);
    add_cross(out, mx, high - kMarkInset, true);
  }
  return out;
}

std::string design_label(const std::optional<std::filesystem::path>& design_file) {
  if (!design_file || !design_file->has_filename()) return "Untitled";
  std::string stem = design_file->stem().string();
  return stem.empty() ? "Untitled" : stem;
}

std::string hoop_label(std::string_view label, std::size_t number) {
  const std::string suffix = "_hoop" + std::to_string(number);
  std::string text = embroidery::label_text(label);
  // The suffix is kept whole and the text gives way: "_hoop2" takes 6 of 16 places, leaving 10.
  // The inner minimum keeps the unsigned subtraction from wrapping if a suffix outgrows the field.
  text.resize(std::min(text.size(), embroidery::kLabelWidth - std::min(embroidery::kLabelWidth, suffix.size())));
  return text + suffix;
}

std::string hoop_file_path(const std::string& path, std::size_t number) {
  const std::filesystem::path p(path);
  const std::string name = p.filename().string();
  const std::size_t dot = name.rfind('.');
  std::string file;
  // Only the last dot starts the extension, and a leading dot starts none: "rose.v2.PES" with 3
  // becomes "rose.v2_hoop3.PES", while ".pes" becomes ".pes_hoop3".
  if (dot != std::string::npos && dot != 0)
    file = name.substr(0, dot) + "_hoop" + std::to_string(number) + "." + name.substr(dot + 1);
  else
    file = name + "_hoop" + std::to_string(number);
  return (p.parent_path() / file).string();
}

std::string hoop_split_error(const objects::ObjectList& design, std::span<const std::uint32_t> ids) {
  const std::size_t k = ids.size();
  std::string names;
  for (std::size_t i = 0; i < std::min<std::size_t>(k, 8); ++i) {
    if (i > 0) names += ", ";
    // An id the design no longer holds is still reported, by its number.
    if (const auto at = design.index_of(ids[i]))
      names += "\u201C" + design.objects[*at].name + "\u201D";
    else
      names += "object " + std::to_string(ids[i]);
  }
  if (k > 8) names += ", and " + std::to_string(k - 8) + " more";
  return std::to_string(k) + (k == 1 ? " object fits" : " objects fit") +
         " in no hoop, so the design can't be split into hoop files:\n\n" + names +
         "\n\nMove or resize a hoop so each object sits wholly inside one, or pick another hoop for it "
         "in the Object tab.";
}

base::Result<std::vector<HoopFile>> split_into_hoop_files(const std::string& path, std::string_view label,
                                                          const objects::ObjectList& design,
                                                          std::span<const SewingRun> runs,
                                                          std::span<const hoop::HoopFrame> hoops) {
  const multi_hoop::HoopAssignment assignment = multi_hoop::assign_to_hoops(runs, hoops);
  if (!assignment.unassigned.empty()) return base::error(hoop_split_error(design, assignment.unassigned));

  // Indices of hoops that received runs, in hoop order. With hoops 1 and 3 used, the two count as
  // consecutive for the marks, yet the files keep the numbers 1 and 3.
  std::vector<std::size_t> used;
  for (std::size_t h = 0; h < hoops.size(); ++h)
    if (!assignment.hoop_runs[h].empty()) used.push_back(h);
  // marks[p]: the crosses between used hoop p and used hoop p + 1.
  std::vector<std::optional<std::vector<stitches::Stitch>>> marks(used.size());
  if (design.settings.hoop_alignment_marks)
    for (std::size_t p = 0; p + 1 < used.size(); ++p) marks[p] = alignment_marks(hoops[used[p]], hoops[used[p + 1]]);

  std::vector<HoopFile> files;
  // Room for every file up front: growing the vector could copy a HoopFile, and the copy's runs
  // would still view the old file's storage.
  files.reserve(used.size());
  for (std::size_t p = 0; p < used.size(); ++p) {
    const hoop::HoopFrame& frame = hoops[used[p]];
    const auto& mine = assignment.hoop_runs[used[p]];
    HoopFile& file = files.emplace_back();
    file.number = used[p] + 1;
    file.path = hoop_file_path(path, used[p] + 1);
    file.label = hoop_label(label, used[p] + 1);
    // Owned stitch copies in the hoop's frame; the deque keeps them in place.
    auto add_run = [&](SewingRun run) {
      auto& copy = file.storage.emplace_back(run.stitches.begin(), run.stitches.end());
      // Both files of a pair get the same marks, each less its own centre: a cross at x 100 lands
      // at 40 for a centre at 60 and at -40 for a centre at 140.
      for (stitches::Stitch& s : copy) {
        s.x -= frame.center_mm.x;
        s.y -= frame.center_mm.y;
      }
      run.stitches = copy;
      file.runs.push_back(std::move(run));
    };
    // Marks shared with the previous hoop are sewn first and those shared with the next hoop last,
    // each in the colour of the adjacent run. A used hoop has at least one run, so front() and
    // back() are valid.
    if (p > 0 && marks[p - 1]) add_run(mark_run(*marks[p - 1], runs[mine.front()]));
    for (std::size_t r : mine) add_run(runs[r]);
    if (p + 1 < used.size() && marks[p]) add_run(mark_run(*marks[p], runs[mine.back()]));
  }
  return files;
}

base::Result<PreparedExport> prepare_export(const objects::ObjectList& design, std::span<const hoop::HoopFrame> hoops,
                                            const stitches::ties::ExportSettings& export_settings,
                                            const simulate_modal::SimSettings& sim,
                                            const std::function<bool(float)>& progress) {
  PreparedExport out;
  out.settings = design.settings;
  out.export_settings = export_settings;
  // Cleared only in the copy kept for writing, or the pull would be compensated twice. The test
  // below must read the caller's settings.
  out.export_settings.pull_compensation = false;
  std::vector<SewingRun> runs = collect_sewing_runs(design);
  if (hoops.size() <= 1) {
    // Number 0 tells the writer to use the path and label as given. These stitches stay in design
    // coordinates.
    out.files.emplace_back(0, std::move(runs), std::deque<std::vector<stitches::Stitch>>());
  } else {
    // The split's paths are worked out again per format; any path will do.
    auto files = split_into_hoop_files(std::string(), std::string_view(), design, runs, hoops);
    if (!files) return files.error();
    out.files.reserve(files->size());
    for (HoopFile& f : *files) out.files.emplace_back(f.number, std::move(f.runs), std::move(f.storage));
  }
  if (export_settings.pull_compensation) {
    const float count = static_cast<float>(out.files.size());
    for (std::size_t i = 0; i < out.files.size(); ++i) {
      PreparedExport::File& file = out.files[i];
      std::function<bool(float)> step;
      // Maps a file's own fraction onto the whole job: halfway through the second of two files
      // gives (1 + 0.5) / 2 = 0.75.
      if (progress)
        step = [&progress, i, count](float f) { return progress((static_cast<float>(i) + f) / count); };
      if (progress && !progress(static_cast<float>(i) / count)) return base::error(std::string(kExportCancelled));
      auto moved = pull_compensated_stitches(file.runs, sim, step);
      // A result count that differs from the run count is taken as a cancelled computation, so no
      // run is repointed.
      if (moved.size() != file.runs.size()) return base::error(std::string(kExportCancelled));
      // The earlier copies stay in storage beside the new ones; appending to a deque leaves
      // existing elements in place, so runs already repointed stay valid.
      for (std::size_t r = 0; r < file.runs.size(); ++r) file.runs[r].stitches = file.storage.emplace_back(std::move(moved[r]));
    }
  }
  // The answer is ignored here, since the work is already complete.
  if (progress) progress(1.0f);
  return out;
}

base::Result<std::vector<std::string>> write_prepared_export(const PreparedExport& prepared, const std::string& path,
                                                             std::string_view label) {
  std::vector<std::string> written;
  for (const PreparedExport::File& f : prepared.files) {
    const bool one = f.hoop_number == 0;
    const std::string file_path = one ? path : hoop_file_path(path, f.hoop_number);
    const std::string file_label = one ? std::string(label) : hoop_label(label, f.hoop_number);
    if (auto st = build_emb_pattern(file_path, file_label, f.runs, prepared.settings, prepared.export_settings); !st)
      return st.error();
    written.push_back(file_path);
  }
  return written;
}

base::Result<std::vector<std::string>> export_machine_files(
    const std::string& path, std::string_view label, const objects::ObjectList& design,
    std::span<const hoop::HoopFrame> hoops, const stitches::ties::ExportSettings& export_settings,
    const simulate_modal::SimSettings& sim) {
  const auto prepared = prepare_export(design, hoops, export_settings, sim);
  if (!prepared) return prepared.error();
  return write_prepared_export(*prepared, path, label);
}

}  // namespace io
