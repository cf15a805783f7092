// The wizard's state transitions and its per-frame pipeline.
#include "app/generators/convert_image/state.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>
#include <span>

#include "algo/convert_image/colours.h"
#include "app/generators/convert_image/brush.h"
#include "app/document/reference/plugin.h"
#include "base/regular_file.h"
#include "engine/platform_image.h"
#include "files/io/svg_import.h"
#include "model/objects/object_list.h"

namespace convert_image {

// The generation is posted even when resampling throws, with an empty output. run_pipeline needs
// that entry to clear regrid_pending, which otherwise would hold back the trace and Create for
// good. The lock is taken after the work, so the frame does not wait for the resampling.
void run_regrid_job(RegridJob job) {
  std::optional<RegridOutput> out;
  try {
    const RgbaImage& src = *job.source;
    out = RegridOutput{resample_crop(src.pixels, src.width, src.height, job.crop, job.long_side), job.crop};
  } catch (...) {
    out.reset();
  }
  std::lock_guard lock(job.inbox->mutex);
  job.inbox->regrid.emplace_back(job.generation, std::move(out));
}

// The palette travels back with the labels because the labels index exactly this palette, while
// the one in the state may have gained colours since the job started.
void run_assign_job(AssignJob job) {
  std::optional<AssignOutput> out;
  try {
    // Braced initialisers are evaluated left to right, so assign_nearest has read the palette
    // before it is moved into the output.
    out = AssignOutput{assign_nearest(job.pixels, job.palette), std::move(job.palette), job.work_version};
  } catch (...) {
    out.reset();
  }
  std::lock_guard lock(job.inbox->mutex);
  job.inbox->assign.emplace_back(job.generation, std::move(out));
}

void run_satin_job(SatinJob job) {
  SatinCheckResult out;
  try {
    out = satin_check(job.check);
  } catch (...) {
    // Nothing to preview; Create converts on its own.
    out = SatinCheckResult{};
    // run_pipeline accepts a satin result by its key, so a failure must carry the key too or
    // satin_pending would never clear.
    out.key = job.check.key;
    out.mismatch = true;
  }
  std::lock_guard lock(job.inbox->mutex);
  job.inbox->results.push_back(std::move(out));
}

// labels_version is handed back unchanged, so that run_pipeline can tell whether the labels were
// altered while the job ran.
void run_cleanup_job(CleanupJob job) {
  std::optional<CleanupOutput> out;
  try {
    out = CleanupOutput{clean_speckles(job.labels, job.width, job.height, job.area), job.labels_version};
  } catch (...) {
    out.reset();
  }
  std::lock_guard lock(job.inbox->mutex);
  job.inbox->cleanup.emplace_back(job.generation, std::move(out));
}

ConvertImageState reset_state() { return ConvertImageState{}; }

namespace {

// Keeps the job lane across a replacement of the state; a job waiting for
// the old state is dropped.
void replace_state(ConvertImageState& state, ConvertImageState fresh) {
  // The lanes are moved out before the assignment below overwrites the state and put back after
  // it. Everything else, the inboxes included, comes from the fresh state.
  std::shared_ptr<TraceLane> lane = std::move(state.trace_lane);
  if (!lane) lane = std::make_shared<TraceLane>();
  lane->drop_waiting();
  std::shared_ptr<StageLanes> stages = std::move(state.stage_lanes);
  if (!stages) stages = std::make_shared<StageLanes>();
  stages->drop_waiting();
  state = std::move(fresh);
  state.trace_lane = std::move(lane);
  state.stage_lanes = std::move(stages);
}

// Setters overwrite the due time with their own now, so edits that keep coming restart the wait
// and the work starts only after a pause of kDebounce. An empty due time never fires.
bool fired(const std::optional<Instant>& due, Instant now) { return due && now >= *due + kDebounce; }

// No grid, colour or clean-up work is due or under way: the labels a trace
// would read are final. Until then a due trace waits, since the clean-up's
// end arms it again.
bool stages_settled(const ConvertImageState& s) {
  return !s.regrid_due && !s.assign_due && !s.cleanup_due && !s.regrid_pending && !s.assign_pending &&
         !s.cleanup_pending;
}

// After a regrid lands, the labels keep the old grid's size until the new assignment arrives; this
// test stops them from being read with the new width. The width test rules out an empty grid,
// where 0 labels would match 0 pixels.
bool labels_match_grid(const ConvertImageState& s) {
  return !s.colours.empty() && s.labels.size() == std::size_t(s.work.width) * s.work.height &&
         s.work.width > 0;
}

void clear_derived(ConvertImageState& s) {
  s.colours.clear();
  s.palette.clear();
  s.base_labels.clear();
  s.labels.clear();
  s.clean_labels.clear();
  s.undo_strokes.clear();
  s.redo_strokes.clear();
  s.edits_to_carry.reset();
  s.stroke_changes.clear();
  s.stroke_mask.clear();
  s.brush_last.reset();
  s.dirty_rect.reset();
  s.colour_roles.clear();
  s.colour_angles.clear();
  s.layer_roles.clear();
  s.clean_valid = false;
  s.selected_layer.reset();
  s.selected_colour = 0;
  s.trace.reset();
  // A clean-up still running for the emptied labels now fails the version test when it lands.
  ++s.labels_version;
}

// Lays labels assigned off the frame onto the state: the colours are rebuilt
// from the palette the labels index. After a change of resolution the
// brushed edits are carried onto the new grid; any other new assignment
// starts the brush layer afresh.
void apply_assignment(ConvertImageState& s, AssignOutput out) {
  // The new base labels must be in place before carry_edits runs, as it lays the old edits over
  // them.
  s.base_labels = std::move(out.labels);
  if (s.edits_to_carry) {
    const EditsToCarry& old = *s.edits_to_carry;
    s.labels = carry_edits(old.labels, old.base_labels, old.width, old.height, s.base_labels, s.work.width,
                           s.work.height);
    s.edits_to_carry.reset();
  } else {
    s.labels = s.base_labels;
  }
  s.stroke_changes.clear();
  s.stroke_mask.clear();
  s.brush_last.reset();
  // The old colours, roles and angles are passed in while they are still whole; only afterwards
  // are they replaced by the rebuilt ones.
  RebuiltColours rebuilt = rebuild_colours(out.palette, s.colours, s.colour_roles, s.colour_angles);
  s.colours = std::move(rebuilt.colours);
  s.colour_roles = std::move(rebuilt.roles);
  s.colour_angles = std::move(rebuilt.angles);
  // Roles set on single layers and the selection name layers of a trace made from the old labels,
  // and those numbers mean nothing in the next trace.
  s.layer_roles.clear();
  s.selected_layer.reset();
  // Keeps the selected colour in range: index 5 becomes 3 when four colours are left, and 0 when
  // there are none.
  s.selected_colour = s.colours.empty() ? 0 : std::min<std::uint32_t>(s.selected_colour, std::uint32_t(s.colours.size() - 1));
  s.undo_strokes.clear();
  s.redo_strokes.clear();
  s.clean_valid = false;
  ++s.labels_version;
}

// Raising the generation makes run_pipeline ignore any earlier assignment still running.
// work_version lets it drop this one as well if the grid is replaced before the job ends.
void start_assign(ConvertImageState& s) {
  AssignJob job;
  job.pixels = s.work.pixels;
  job.palette = s.palette;
  job.work_version = s.work_version;
  job.generation = ++s.assign_generation;
  job.inbox = s.stage_inbox;
  s.assign_pending = true;
  s.stage_lanes->assign.submit(std::move(job));
}

void start_regrid(ConvertImageState& s) {
  // The finished size matters here only through the long side it leads to. A new width that gives
  // the same long side, with the same crop, needs no new grid.
  const std::uint32_t n = working_long_side(s.crop, s.width_mm, s.height_mm);
  const bool have_grid = s.work.width > 0 && s.work.height > 0;
  // With a job under way the grid shown is not the one last asked for.
  if (!s.regrid_pending && have_grid && s.crop == s.grid_crop && std::max(s.work.width, s.work.height) == n) return;
  if (!s.has_source) return;
  RegridJob job;
  // The job shares ownership of the picture, so the pixels outlive a close of the wizard or the
  // opening of another picture while the job runs.
  job.source = s.source;
  job.crop = s.crop;
  job.long_side = n;
  job.generation = ++s.regrid_generation;
  job.inbox = s.stage_inbox;
  s.regrid_pending = true;
  s.stage_lanes->regrid.submit(std::move(job));
}

// A new working grid lands: with the same crop the colours stay and are laid
// onto the new grid again (the old trace no longer fits); a new crop empties
// everything derived from the colours.
void land_regrid(ConvertImageState& s, RegridOutput out) {
  // The crop test and the old size must be read before the new grid is stored, since both describe
  // the grid that the present labels were laid on.
  const bool same_crop = s.work.width > 0 && s.work.height > 0 && out.crop == s.grid_crop;
  const std::uint32_t old_width = s.work.width, old_height = s.work.height;
  const std::size_t old_pixels = std::size_t(old_width) * old_height;
  s.work = std::move(out.work);
  s.grid_crop = out.crop;
  // An assignment computed from the old pixels no longer matches this version and is dropped when
  // it lands.
  ++s.work_version;
  // The edits are taken from the grid the labels were brushed on; another
  // regrid landing before the new assignment keeps them.
  if (same_crop && !s.colours.empty() && !s.edits_to_carry && s.labels.size() == old_pixels &&
      s.base_labels.size() == s.labels.size())
    s.edits_to_carry = EditsToCarry{s.labels, s.base_labels, old_width, old_height};
  // For example, labels brushed at 200 x 100 are put aside when a 400 x 200 grid lands. If a 300 x
  // 150 grid lands before the assignment, the edits put aside are still the 200 x 100 ones, and
  // they are carried straight to 300 x 150.
  if (same_crop && !s.colours.empty() && s.edits_to_carry) {
    // The labels left are the old grid's until the new assignment lands.
    s.trace.reset();
    s.clean_valid = false;
    ++s.labels_version;
    start_assign(s);
    return;
  }
  // The first grid of a picture ends here too, as does a grid that lands before there are any
  // colours.
  clear_derived(s);
}

}  // namespace

// The trace generation is read before the reset and moved one further, so the number of a trace
// still running at the close does not match the state left behind.
void close_wizard(ConvertImageState& state) {
  const std::uint64_t generation = state.trace_generation + 1;
  replace_state(state, reset_state());
  state.trace_generation = generation;
}

// Without a placement the longer side becomes 100 mm: 2000 x 1000 pixels give 100 x 50 mm. With
// one, a pixel counts as one design unit times the scale, and the scale's sign is dropped so that
// a mirrored picture still has a positive size. Neither side goes below 1 mm, so 5000 x 10 pixels
// give 100 x 1 mm, and an empty picture gets 100 x 100 mm.
std::pair<float, float> finished_size(std::uint32_t w, std::uint32_t h, const std::optional<Placement>& placement) {
  if (w == 0 || h == 0) return {100.0f, 100.0f};
  if (placement)
    return {std::max(float(std::abs(placement->scale_x) * w / kUnitsPerMm), 1.0f),
            std::max(float(std::abs(placement->scale_y) * h / kUnitsPerMm), 1.0f)};
  const double longer = std::max(w, h);
  return {std::max(float(100.0 * w / longer), 1.0f), std::max(float(100.0 * h / longer), 1.0f)};
}

void open_picture(ConvertImageState& state, base::Result<RgbaImage> decoded, std::optional<Placement> placement,
                  Instant now) {
  // A failed decode does not replace the state; it only sets the message and gives up the picture.
  // The source becomes an empty picture, not null, and has_source = false keeps start_regrid from
  // resampling it.
  if (!decoded) {
    state.open = true;
    state.error = "Could not open that image: " + decoded.error().message;
    state.has_source = false;
    state.source = std::make_shared<const RgbaImage>();
    return;
  }
  RgbaImage picture = std::move(decoded).value();
  // Both sizes are read now because the picture is moved into the shared source further down,
  // while the crop and the finished size still need them.
  const std::uint32_t w = picture.width, h = picture.height;
  ConvertImageState fresh = reset_state();
  // The smaller of the picture's long side and the limit is used, so a small picture is not
  // enlarged for the preview.
  fresh.preview_size = resampled_size(w, h, CropRect{0, 0, float(w), float(h)}, std::min(std::max(w, h), kPreviewLongSide));
  // Counts on from the old state, so the new preview cannot have the same version as the one it
  // replaces.
  fresh.preview_version = state.preview_version + 1;
  fresh.source = std::make_shared<const RgbaImage>(std::move(picture));
  fresh.has_source = true;
  fresh.crop = {0.0f, 0.0f, float(w), float(h)};
  std::tie(fresh.width_mm, fresh.height_mm) = finished_size(w, h, placement);
  fresh.placement = placement;
  fresh.regrid_due = now;
  fresh.open = true;
  replace_state(state, std::move(fresh));
}

base::Result<RgbaImage> load_picture(const std::string& path) {
  auto bytes = base::read_regular_file(path, reference::kMaxPictureFileBytes);
  if (!bytes) {
    switch (bytes.error().kind) {
      // The size is spelled out in the text, so it has to change together with
      // kMaxPictureFileBytes.
      case base::ReadFailure::TooLarge: return base::error("the file is larger than 256 MB");
      case base::ReadFailure::NotRegular: return base::error(bytes.error().message);
      case base::ReadFailure::Unreadable: break;
    }
    return base::error("the file cannot be read");
  }
  auto decoded = engine::decode_picture(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  if (!decoded) return decoded.error();
  RgbaImage out;
  out.width = decoded->width;
  out.height = decoded->height;
  out.pixels = std::move(decoded->pixels);
  return out;
}

// A role set on the layer itself wins, then its colour's role, then TatamiFill if the colour has
// none. The satin check, its key, the status line and creation all ask here, so they agree on
// which layers are sewn.
ConvertRole layer_role(const ConvertImageState& s, std::uint32_t layer, std::uint8_t colour) {
  if (auto it = s.layer_roles.find(layer); it != s.layer_roles.end()) return it->second;
  return colour < s.colour_roles.size() ? s.colour_roles[colour] : ConvertRole::TatamiFill;
}

// Only a difference from the colour's role is stored. Setting SatinFill on a layer whose colour is
// SatinFill erases the entry, and the layer follows its colour again when that changes. For a
// layer that is not in the trace the colour index is put out of range on purpose, so the
// comparison falls back to TatamiFill.
void set_layer_role(ConvertImageState& s, std::uint32_t layer, ConvertRole role) {
  const bool traced = s.trace && layer < s.trace->layers.size();
  const std::size_t colour = traced ? s.trace->layers[layer].colour : s.colour_roles.size();
  const ConvertRole colour_role = colour < s.colour_roles.size() ? s.colour_roles[colour] : ConvertRole::TatamiFill;
  if (role == colour_role)
    s.layer_roles.erase(layer);
  else
    s.layer_roles[layer] = role;
}

// The negated comparisons also catch NaN, which must not reach the casts to an index. On a grid
// 100 wide, the point (12.7, 3.2) reads entry 3 * 100 + 12 = 312. A point outside the grid leaves
// the selection alone, while a pixel without a layer clears it.
void pick_region(ConvertImageState& s, float x, float y) {
  if (!s.trace || !(x >= 0.0f) || !(y >= 0.0f) || x >= float(s.work.width) || y >= float(s.work.height)) return;
  const std::size_t i = std::size_t(y) * s.work.width + std::size_t(x);
  if (i < s.trace->layer_map.size() && s.trace->layer_map[i] >= 0)
    s.selected_layer = std::uint32_t(s.trace->layer_map[i]);
  else
    s.selected_layer.reset();
}

// Stays empty unless the check's result fits the present settings. A layer the check did not
// classify, such as a skipped, outlined or fully hidden one, has no entry and gets no text either.
std::string_view region_satin_text(const ConvertImageState& s) {
  if (!s.narrow_to_satin || !s.selected_layer || !satin_current(s)) return {};
  const auto found = s.satin->classes.find(*s.selected_layer);
  if (found == s.satin->classes.end()) return {};
  switch (found->second) {
    case SatinClass::Converts:
      return "Becomes a satin column.";
    case SatinClass::StaysNarrow:
      return "Narrow, but stays as it is: it branches, loops round a hole, or the automatic rungs leave it bare. "
             "Convert it by hand afterwards with Convert to satin column.";
    case SatinClass::OutsideWidth:
      return "Not converted to satin: outside the width range.";
  }
  return {};
}

// The angle is clamped, not wrapped: 200 becomes 179, not 20. A colour index past the end is
// ignored.
void set_colour_angle(ConvertImageState& s, std::size_t colour, float angle_deg) {
  if (colour < s.colour_angles.size()) s.colour_angles[colour] = std::clamp(angle_deg, 0.0f, 179.0f);
}

// Finished results are taken in first, then due work is started in the order regrid, suggestion,
// assignment, clean-up, trace, satin check, so each step sees the newest grid and labels. A stage
// that lands arms the next one: an assignment arms the clean-up, and the clean-up arms the trace.
// While the wizard is closed nothing is taken in or started.
void run_pipeline(ConvertImageState& s, Instant now) {
  if (!s.open) return;

  // Trace results: only the newest run counts.
  for (auto& [generation, result] : s.trace_inbox->take()) {
    // An outdated run is skipped without touching trace_pending, because the newer run it gave way
    // to is still awaited.
    if (generation != s.trace_generation) continue;
    s.trace = std::move(result);
    s.outline_view = OutlineView{};
    s.trace_pending = false;
    s.selected_layer.reset();
  }

  // Results of the stage jobs: only the newest job of a kind counts, and
  // only while what it was computed from is still current.
  std::vector<std::pair<std::uint64_t, std::optional<RegridOutput>>> regrids;
  std::vector<std::pair<std::uint64_t, std::optional<AssignOutput>>> assigns;
  std::vector<std::pair<std::uint64_t, std::optional<CleanupOutput>>> cleanups;
  {
    // The lists are swapped out so that the lock is held only for the exchange, and jobs can post
    // while the results are being applied.
    std::lock_guard lock(s.stage_inbox->mutex);
    regrids.swap(s.stage_inbox->regrid);
    assigns.swap(s.stage_inbox->assign);
    cleanups.swap(s.stage_inbox->cleanup);
  }
  for (auto& [generation, out] : regrids) {
    if (generation != s.regrid_generation) continue;
    // Cleared for an empty output too: after a failed regrid the old grid stays and the later
    // stages may go on.
    s.regrid_pending = false;
    if (out) land_regrid(s, std::move(*out));
  }
  for (auto& [generation, out] : assigns) {
    if (generation != s.assign_generation) continue;
    s.assign_pending = false;
    // Regrids have been handled just above, so a grid landing in this same frame has already
    // raised work_version and labels made from the older pixels are refused.
    if (out && out->work_version == s.work_version) {
      apply_assignment(s, std::move(*out));
      s.cleanup_due = now;
    }
  }
  for (auto& [generation, out] : cleanups) {
    if (generation != s.cleanup_generation) continue;
    s.cleanup_pending = false;
    // Labels changed during the clean-up have a newer version, and the cleaned copy would undo
    // that change, so it is dropped. The version is raised only after this comparison.
    if (out && out->labels_version == s.labels_version && labels_match_grid(s) &&
        out->labels.size() == s.labels.size()) {
      s.clean_labels = std::move(out->labels);
      s.clean_valid = true;
      ++s.labels_version;
      s.trace_due = now;
    }
  }

  if (fired(s.regrid_due, now)) {
    s.regrid_due.reset();
    start_regrid(s);
  }

  // The suggestion is computed within the frame, not as a job, and only its assignment goes
  // through the debounce. A request made before there is a grid is dropped.
  if (s.suggest_requested) {
    s.suggest_requested = false;
    if (s.work.width > 0 && s.work.height > 0) {
      s.palette = suggest_palette(s.work.pixels, s.work.width, s.work.height, s.suggest_count);
      s.assign_due = now;
    }
  }

  if (fired(s.assign_due, now)) {
    s.assign_due.reset();
    if (s.work.width > 0 && s.work.height > 0) start_assign(s);
  }

  if (fired(s.cleanup_due, now)) {
    s.cleanup_due.reset();
    // If the labels do not fit the grid, the clean-up is dropped instead of put off, since the
    // assignment that brings fitting labels arms it again.
    if (labels_match_grid(s)) {
      const double ppm = px_per_mm(s.work.width, s.width_mm);
      CleanupJob job;
      job.labels = s.labels;
      job.width = s.work.width;
      job.height = s.work.height;
      job.area = speckle_area(s.smallest_feature_mm, ppm);
      job.labels_version = s.labels_version;
      job.generation = ++s.cleanup_generation;
      job.inbox = s.stage_inbox;
      s.cleanup_pending = true;
      s.stage_lanes->cleanup.submit(std::move(job));
    }
  }

  // The due time stays set while any of these tests fails, and create_enabled takes a set due time
  // as a sign that the trace shown is out of date.
  if (s.step == WizardStep::Stitching && fired(s.trace_due, now) && stages_settled(s) && labels_match_grid(s)) {
    s.trace_due.reset();
    ++s.trace_generation;
    s.trace_pending = true;
    const double ppm = px_per_mm(s.work.width, s.width_mm);
    TraceJob job;
    // Cleaned labels are used only while they are valid and as many as the current ones; otherwise
    // the trace reads the labels as they stand.
    job.labels = s.clean_valid && s.clean_labels.size() == s.labels.size() ? s.clean_labels : s.labels;
    job.colours = s.colours;
    job.width = s.work.width;
    job.height = s.work.height;
    job.speckle_area = speckle_area(s.smallest_feature_mm, ppm);
    job.settings = trace_settings(s.smoothing, s.overlap_mm, ppm);
    job.generation = s.trace_generation;
    job.inbox = s.trace_inbox;
    s.trace_lane->submit(std::move(job));
  }
  // Satin check: results only for the key last asked for.
  {
    std::vector<SatinCheckResult> results;
    {
      std::lock_guard lock(s.satin_inbox->mutex);
      results.swap(s.satin_inbox->results);
    }
    for (SatinCheckResult& r : results)
      if (s.satin_key && *s.satin_key == r.key) {
        // A result for earlier settings is thrown away and leaves satin_pending set, as the check
        // asked for last is still to come.
        s.satin = std::move(r);
        s.satin_pending = false;
      }
  }
  // The check waits for a running trace: the generation mixed into the key is raised when a trace
  // starts, while the old trace stays in place until the new one lands.
  if (s.step == WizardStep::Stitching && s.narrow_to_satin && !s.trace_pending) {
    if (s.trace) {
      const std::uint64_t k = satin_key(s);
      // The key is compared on each frame that gets here, so a changed role, size or limit arms
      // the check without its setter doing anything. An empty key differs from any value, which
      // arms the first check, and each further change restarts the debounce.
      if (s.satin_key != k) {
        s.satin_key = k;
        s.satin_due = now;
        s.satin_pending = true;
      }
    }
    if (fired(s.satin_due, now) && s.trace && s.satin_key) {
      s.satin_due.reset();
      SatinJob job;
      SatinCheckJob& c = job.check;
      c.svg = s.trace->svg;
      // Roles are worked out per layer here because the worker sees only the job, not the
      // overrides and colour roles in the state.
      for (std::uint32_t i = 0; i < s.trace->layers.size(); ++i) {
        c.roles.push_back(layer_role(s, i, s.trace->layers[i].colour));
        c.layer_colours.push_back(s.trace->layers[i].colour);
      }
      for (const ColourEntry& e : s.colours) c.thread_colours.push_back(e.thread);
      c.layer_map = s.trace->layer_map;
      c.key = *s.satin_key;
      c.width = s.work.width;
      c.height = s.work.height;
      c.width_mm = s.width_mm;
      c.height_mm = s.height_mm;
      c.satin_max_width_mm = s.satin_max_width_mm;
      c.remove_overlaps = s.remove_overlaps;
      job.inbox = s.satin_inbox;
      s.stage_lanes->satin.submit(std::move(job));
    }
  } else if (s.satin_due) {
    // The check was armed but not yet started when the step, the option or a new trace put a stop
    // to it. Forgetting the key makes the next frame that qualifies ask again. A check already
    // handed over has no due time, so it keeps its key and its result is still taken.
    s.satin_due.reset();
    s.satin_key.reset();
    s.satin_pending = false;
  }

  // Pumped after all the submits above, so a job handed over in this frame is seen by the same
  // frame's pump.
  s.stage_lanes->satin.pump();
  s.stage_lanes->regrid.pump();
  s.stage_lanes->assign.pump();
  s.stage_lanes->cleanup.pump();
  s.trace_lane->pump();
}

// The trace generation stands in for the SVG and the layer map, which are not hashed themselves.
// An input added to the check that can change its verdicts while the trace stays must be mixed in
// here too, or the preview would keep the old result.
std::uint64_t satin_key(const ConvertImageState& s) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  const auto mix = [&h](std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0x100000001b3ull;
  };
  mix(s.trace_generation);
  if (s.trace)
    for (std::uint32_t i = 0; i < s.trace->layers.size(); ++i)
      mix(std::uint64_t(layer_role(s, i, s.trace->layers[i].colour)));
  mix(s.remove_overlaps ? 1 : 0);
  // The bits of the floats are mixed in, with no tolerance, so a change from 5.0 to 5.001 already
  // asks for a new check.
  for (float f : {s.satin_max_width_mm, s.width_mm, s.height_mm}) mix(std::bit_cast<std::uint32_t>(f));
  return h;
}

// Between asking and landing, the key already names the new settings while the result is still the
// old one, and then this is false.
bool satin_current(const ConvertImageState& s) {
  return s.satin && s.satin_key && *s.satin_key == s.satin->key && !s.satin_pending;
}

std::string satin_status(const ConvertImageState& s) {
  if (!s.narrow_to_satin) return {};
  // Asked before the result is looked at, because the previous result stays in the state while a
  // new trace or check runs.
  if (s.trace_pending || s.satin_pending) return "Checking which shapes convert\u2026";
  if (!satin_current(s)) return {};
  if (s.satin->mismatch) return "Cannot preview this trace; Create will still convert.";
  if (s.satin->kept > 0)
    return fmt::format(
        "{} region(s) become satin columns (rungs shown). {} narrow region(s), in orange, branch or loop and stay as "
        "they are.",
        s.satin->converted, s.satin->kept);
  return fmt::format("{} region(s) become satin columns (rungs shown).", s.satin->converted);
}

bool wants_redraw(const ConvertImageState& s) {
  // A trace falls due on every step but starts only on the last one, once
  // the stage jobs before it ended: until then it must not keep the frames
  // coming (the end of a job wakes the loop).
  const bool trace_starts = s.trace_due && s.step == WizardStep::Stitching && stages_settled(s);
  const bool satin_starts = s.satin_due && s.trace && !s.trace_pending;
  // The outline overlay of a new view is built a share a frame.
  const bool overlay_builds =
      s.step == WizardStep::Stitching && s.trace && (!s.outline_view.complete() || s.overlay_cut);
  // Frames must keep coming while a due time is set, because the debounce is tested only in
  // run_pipeline and nothing else would start the work after the last edit.
  return s.open && (s.suggest_requested || s.regrid_due || s.assign_due || s.cleanup_due || trace_starts ||
                    satin_starts || overlay_builds);
}

// The crop gives the proportions: 400 x 300 at 80 mm wide makes 60 mm high. With an empty crop the
// present size does, so the ratio has to be taken before the width is overwritten; the small floor
// avoids dividing by zero.
void set_finished_width(ConvertImageState& s, float width_mm, Instant now) {
  const float ratio = s.crop.width > 0.0f ? s.crop.height / s.crop.width : s.height_mm / std::max(s.width_mm, 1e-4f);
  s.width_mm = width_mm;
  if (s.keep_proportions) s.height_mm = width_mm * ratio;
  s.regrid_due = now;
  // Armed even if the grid turns out to stay the same, since the speckle area is computed from
  // pixels per millimetre and so depends on the width.
  s.cleanup_due = now;
}

// The finished width is kept and the height follows: a crop of 200 x 50 at 80 mm wide becomes 20
// mm high. Without keep_proportions the finished size stays, and the cropped part is stretched to
// it.
void set_crop(ConvertImageState& s, const CropRect& crop, Instant now) {
  s.crop = crop;
  if (crop.width > 0.0f && s.keep_proportions) s.height_mm = s.width_mm * crop.height / crop.width;
  s.regrid_due = now;
}

// At the limit, or for a colour already there, nothing changes and no assignment is armed. The
// list of colours follows only when the assignment lands.
void add_palette_colour(ConvertImageState& s, Rgb colour, Instant now) {
  if (s.palette.size() >= kPaletteLimit) return;
  if (std::find(s.palette.begin(), s.palette.end(), colour) != s.palette.end()) return;
  s.palette.push_back(colour);
  s.assign_due = now;
}

// The labels themselves stay as they are, but the raised version discards a clean-up still
// running, and both the clean-up and the trace are made again.
void set_colour_skip(ConvertImageState& s, std::size_t index, bool skip, Instant now) {
  if (index >= s.colours.size()) return;
  s.colours[index].skip = skip ? 1 : 0;
  ++s.labels_version;
  s.cleanup_due = now;
  s.trace_due = now;
}

// The trace is armed only on entering the last step, so calling this again while on it does not
// trace anew.
void go_to_step(ConvertImageState& s, WizardStep step, Instant now) {
  if (step == WizardStep::Stitching && s.step != WizardStep::Stitching) s.trace_due = now;
  s.step = step;
}

bool next_enabled(const ConvertImageState& s, WizardStep step) {
  // Comparing the sizes also holds the later steps back while labels of an old grid size wait for
  // their new assignment.
  const bool grid_labels = !s.colours.empty() && s.labels.size() == std::size_t(s.work.width) * s.work.height;
  switch (step) {
    case WizardStep::Prepare: return s.work.width > 0 && s.work.height > 0 && s.width_mm > 0.1f;
    case WizardStep::Colours:
      return grid_labels && std::any_of(s.colours.begin(), s.colours.end(), [](const ColourEntry& c) { return c.skip == 0; });
    case WizardStep::Refine: return grid_labels;
    case WizardStep::Stitching: return create_enabled(s);
  }
  return false;
}

// Any stage due or under way means the trace may not match the settings, so Create waits. The
// satin check is left out because creation runs the conversion itself. With all layers on Skip
// there would be nothing to add.
bool create_enabled(const ConvertImageState& s) {
  if (!s.trace || s.trace_pending || s.trace_due || s.cleanup_due || s.assign_due || s.regrid_due ||
      s.cleanup_pending || s.assign_pending || s.regrid_pending)
    return false;
  for (std::uint32_t i = 0; i < s.trace->layers.size(); ++i)
    if (layer_role(s, i, s.trace->layers[i].colour) != ConvertRole::Skip) return true;
  return false;
}

// Gives, for example, "100 × 50 mm · 3 colours · 12 regions", with sizes rounded to whole
// millimetres. Skipped colours and regions are not counted, and the regions appear only once a
// trace is there.
std::string status_line(const ConvertImageState& s) {
  const auto sewn = std::count_if(s.colours.begin(), s.colours.end(), [](const ColourEntry& c) { return c.skip == 0; });
  std::string text = fmt::format("{:.0f} \u00d7 {:.0f} mm \u00b7 {} colour{}", s.width_mm, s.height_mm, sewn,
                                 sewn == 1 ? "" : "s");
  if (s.trace_pending) {
    text += " \u00b7 tracing\u2026";
  } else if (s.trace) {
    std::size_t regions = 0;
    for (std::uint32_t i = 0; i < s.trace->layers.size(); ++i)
      if (layer_role(s, i, s.trace->layers[i].colour) != ConvertRole::Skip) ++regions;
    text += fmt::format(" \u00b7 {} region{}", regions, regions == 1 ? "" : "s");
  }
  return text;
}

// Outline replaces whatever style the object has, while the other roles change only an object that
// is already a fill. Skip has no branch of its own and would be treated as a parallel fill, so
// callers must filter it out first.
void apply_role(objects::DesignObject& o, ConvertRole role, float angle_deg) {
  using objects::StitchStyle;
  if (role == ConvertRole::Outline) {
    StitchStyle::Running running;
    running.spacing_mm = 2.0f;
    o.stitch_style = StitchStyle{running};
  } else if (auto* fill = o.stitch_style.get_if<StitchStyle::Fill>()) {
    if (role == ConvertRole::SatinFill) {
      objects::style::Satin satin;
      satin.angle_deg = angle_deg;
      fill->algorithm = objects::FillAlgorithm{satin};
    } else {
      objects::style::Parallel parallel;
      // An existing parallel fill keeps its other settings and only the angle changes; any other
      // algorithm is replaced by a default one.
      if (auto* p = fill->algorithm.get_if<objects::style::Parallel>()) parallel = *p;
      parallel.angle_deg = angle_deg;
      fill->algorithm = objects::FillAlgorithm{parallel};
    }
  }
  o.stale = true;
}

// Returns how many objects were added, or 0 without touching the list if there is no trace or
// grid. The order matters: roles are applied and skipped objects removed before the overlap
// trimming, so a skipped region hides nothing, and the satin conversion comes last, on the trimmed
// shapes.
std::size_t create_objects(const ConvertImageState& s, objects::ObjectList& list, std::pair<float, float> centre_mm) {
  if (!s.trace || s.work.width == 0 || s.work.height == 0) return 0;
  const double w = s.work.width, h = s.work.height;
  double cx = centre_mm.first, cy = centre_mm.second, rotation = 0.0;
  if (s.placement) {
    const Placement& p = *s.placement;
    const double iw = s.has_source ? s.source->width : 1.0, ih = s.has_source ? s.source->height : 1.0;
    // Distance from the picture's centre to the crop's centre, so that a cropped part lands where
    // it lay in the placed picture. In a picture 1000 wide, a crop from 500 to 1000 has its centre
    // at 750, which is 250 pixels to the right. The y distance changes sign because rows count
    // down, and both are then turned by the placement's rotation.
    const double dx = (s.crop.x + s.crop.width / 2.0 - iw / 2.0) / kUnitsPerMm * p.scale_x;
    const double dy = (s.crop.y + s.crop.height / 2.0 - ih / 2.0) / -kUnitsPerMm * p.scale_y;
    rotation = p.rotation;
    cx = p.centre_x + dx * std::cos(rotation) - dy * std::sin(rotation);
    cy = p.centre_y + dx * std::sin(rotation) + dy * std::cos(rotation);
  }
  io::SvgTransform transform;
  transform.origin = {float(w / (2.0 * kUnitsPerMm)), float(-h / (2.0 * kUnitsPerMm))};
  transform.scale = {float(s.width_mm * kUnitsPerMm / w), float(s.height_mm * kUnitsPerMm / h)};
  transform.angle_rad = float(rotation);
  transform.offset = {float(cx), float(cy)};
  // The ids present before the import are the only mark that tells old objects from new ones, both
  // when roles are given and when the selection is set.
  std::set<std::uint32_t> before;
  for (const auto& o : list.objects) before.insert(o.id);
  const std::size_t first = list.objects.size();
  const auto imported = io::import_svg(s.trace->svg, list, transform, io::SvgImportOptions{});
  if (!imported) return 0;

  // With one new object per traced region they map to the regions one to
  // one; otherwise they are matched by thread colour.
  std::vector<std::size_t> fresh;
  for (std::size_t i = 0; i < list.objects.size(); ++i)
    if (!before.contains(list.objects[i].id)) fresh.push_back(i);
  const std::size_t layers = s.trace->layers.size();
  std::vector<std::size_t> doomed;
  for (std::size_t k = 0; k < fresh.size(); ++k) {
    objects::DesignObject& o = list.objects[fresh[k]];
    ConvertRole role = ConvertRole::TatamiFill;
    float angle = 0.0f;
    std::optional<std::size_t> colour;
    if (fresh.size() == layers) {
      // The import lists the drawing's paths last to first.
      const std::size_t layer = layers - 1 - k;
      // With three layers, the first new object is layer 2 and the last is layer 0.
      colour = s.trace->layers[layer].colour;
      role = layer_role(s, std::uint32_t(layer), s.trace->layers[layer].colour);
    } else {
      for (std::size_t c = 0; c < s.colours.size(); ++c) {
        const Rgb t = s.colours[c].thread;
        // The first colour with this thread wins, so colours sharing a thread also share the first
        // one's role and angle here. An object that matches none stays a tatami fill at angle 0.
        if (o.thread_color.r == t[0] && o.thread_color.g == t[1] && o.thread_color.b == t[2]) {
          colour = c;
          role = c < s.colour_roles.size() ? s.colour_roles[c] : ConvertRole::TatamiFill;
          break;
        }
      }
    }
    if (colour && *colour < s.colour_angles.size()) angle = s.colour_angles[*colour];
    if (role == ConvertRole::Skip) {
      doomed.push_back(fresh[k]);
      continue;
    }
    apply_role(o, role, angle);
  }
  // Largest index first, so that each erase leaves the remaining indices valid.
  std::sort(doomed.rbegin(), doomed.rend());
  for (std::size_t i : doomed) list.objects.erase(list.objects.begin() + std::ptrdiff_t(i));
  std::size_t added = fresh.size() - doomed.size();
  // The import appends its objects, so what is left of them is the tail.
  if (s.remove_overlaps && added > 0) {
    const std::vector<std::size_t> hidden =
        io::remove_overlapped_areas(std::span<objects::DesignObject>(list.objects.data() + first, added));
    // These indices count from the start of the tail, not of the list, hence the added first.
    // Going backwards keeps the earlier ones valid.
    for (auto it = hidden.rbegin(); it != hidden.rend(); ++it)
      list.objects.erase(list.objects.begin() + std::ptrdiff_t(first + *it));
    added -= hidden.size();
  }
  io::auto_satin_new_objects(s.satin_max_width_mm, s.narrow_to_satin, list, first);
  // Counted again from the list, so the result holds whatever the conversion did to the number of
  // objects.
  added = list.objects.size() - first;
  if (added > 0) {
    for (const auto& o : list.objects)
      if (!before.contains(o.id)) {
        list.reset_selection_to(o.id);
        break;
      }
  }
  list.changed = true;
  return added;
}

}  // namespace convert_image
