/*
 * Turns sewing runs into a finished embroidery pattern and writes it to disk. Stitches are copied
 * out of the caller's runs, optionally moved against the fabric pull and filtered, and runs that
 * sew nothing fall away. Trims and then ties are worked out on what is left; only then are the
 * nodes emitted, rounded, centred, checked against the size limits and split. The order matters:
 * ties need the trims on both sides of a run, and the limits are tested on centred coordinates.
 */
#include "files/io/machine_pattern.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <optional>
#include <vector>

#include "algo/simulate/fabric.h"
#include "embroidery/records.h"
#include "files/io/machine_library.h"

namespace io {

namespace {

using stitches::Stitch;

float dist(const Stitch& a, const Stitch& b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::string without_nul(std::string s) { return s.find('\0') == std::string::npos ? s : std::string(); }

embroidery::Thread thread_of(const SewingRun& run) {
  ThreadTexts t = thread_texts(run);
  return {run.thread_color.r, run.thread_color.g, run.thread_color.b, std::move(t.description),
          std::move(t.catalog_number)};
}

// A run that sews something, with its own editable stitches. `run` points into the caller's span,
// so it is valid only as long as the caller's runs are. The list holds two stitches or more when
// stored, because sews_anything has passed it, so front() and back() in decide_trims are valid.
struct KeptRun {
  const SewingRun* run;
  std::vector<Stitch> stitches;
  bool trim_after = false;
  bool stop_after = false;  // the machine stops after the run
};

// Decides where the thread is cut after each kept run: after the last run, at
// every color change, where the object asks for it, and otherwise by the
// project's trim setting.
void decide_trims(std::vector<KeptRun>& kept, const project_settings::TrimSettings& trim) {
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // The last run has no successor to compare with. Its flag adds no TRIM node, since those are
    // added on reaching the next run; it tells apply_ties that the thread ends here.
    if (i + 1 == kept.size()) {
      kept[i].trim_after = true;
      continue;
    }
    const KeptRun& a = kept[i];
    const KeptRun& b = kept[i + 1];
    // Tested before the setting, so that TrimAfter::Never cannot suppress these cuts.
    if (!(a.run->thread_color == b.run->thread_color) || a.run->force_trim_after) {
      kept[i].trim_after = true;
      continue;
    }
    switch (trim.after) {
      case project_settings::TrimAfter::Auto:
        // The comparison is strict: with jump_mm at 3, a gap of exactly 3 mm keeps the thread and
        // one of 3.5 mm cuts it.
        kept[i].trim_after = dist(a.stitches.back(), b.stitches.front()) > trim.jump_mm;
        break;
      case project_settings::TrimAfter::Always: kept[i].trim_after = true; break;
      case project_settings::TrimAfter::Never: kept[i].trim_after = false; break;
    }
  }
}

double round_tenth(double v) { return std::round(v * 10.0) / 10.0; }

// A run sews something when a needle drop after its first is reached by a
// sewn stitch; one that only moves the needle would add a jump and a trim
// and no thread.
bool sews_anything(const std::vector<Stitch>& list) {
  // Starts at 1 because a run's first stitch is reached by travel, whatever its flag says. Empty
  // and one-stitch lists therefore sew nothing.
  for (std::size_t k = 1; k < list.size(); ++k) {
    if (!list[k].jump) return true;
  }
  return false;
}

}  // namespace

ThreadTexts thread_texts(const SewingRun& run) {
  if (run.thread_color_source) {
    const objects::ColorSource& s = *run.thread_color_source;
    return {without_nul(s.palette + " " + s.name), std::to_string(s.id)};
  }
  return {without_nul(std::string(run.name)), std::string()};
}

// Lays all runs end to end in one point list, has them moved together and deals the results back
// in the same order. `at` counts on across run borders, so both loops must visit the stitches
// alike.
std::vector<std::vector<Stitch>> pull_compensated_stitches(std::span<const SewingRun> runs,
                                                            const simulate_modal::SimSettings& sim,
                                                            const std::function<bool(float)>& progress) {
  std::vector<simulate::Vec2> points;
  std::vector<std::uint8_t> sewn;
  for (const SewingRun& r : runs) {
    for (std::size_t k = 0; k < r.stitches.size(); ++k) {
      points.push_back({r.stitches[k].x, r.stitches[k].y});
      // Marks whether the move arriving at the point is sewn. The first point of a run never is,
      // so two jump-free runs of 3 and 2 stitches give 0, 1, 1, 0, 1.
      sewn.push_back(k > 0 && !r.stitches[k].jump ? 1 : 0);
    }
  }
  const std::vector<simulate::Vec2> moved =
      points.empty() ? points : simulate::pull_compensate(points, sewn, sim, progress);
  if (moved.size() != points.size()) return {};  // stopped
  std::vector<std::vector<Stitch>> out;
  out.reserve(runs.size());
  std::size_t at = 0;
  for (const SewingRun& r : runs) {
    std::vector<Stitch>& list = out.emplace_back(r.stitches.begin(), r.stitches.end());
    for (Stitch& s : list) {
      s.x = moved[at].x;
      s.y = moved[at].y;
      ++at;
    }
  }
  return out;
}

base::Result<embroidery::Pattern> build_pattern(std::span<const SewingRun> runs,
                                                const project_settings::ProjectSettings& settings,
                                                const stitches::ties::ExportSettings& export_settings,
                                                const simulate_modal::SimSettings& sim) {
  std::vector<std::vector<Stitch>> compensated;
  if (export_settings.pull_compensation) compensated = pull_compensated_stitches(runs, sim);
  // Filter, dropping runs that end up sewing nothing.
  std::vector<KeptRun> kept;
  kept.reserve(runs.size());
  for (std::size_t ri = 0; ri < runs.size(); ++ri) {
    const SewingRun& r = runs[ri];
    std::vector<Stitch> list = compensated.empty() ? std::vector<Stitch>(r.stitches.begin(), r.stitches.end())
                                                   : std::move(compensated[ri]);
    if (export_settings.filter_tiny_stitches)
      list = stitches::ties::filter_short_stitches(list, export_settings.min_stitch_mm);
    // Worked out before the run can be dropped, so that its stop can pass to the run kept before
    // it. With nothing kept yet, the stop falls away.
    const bool stops = r.stop_after || std::any_of(list.begin(), list.end(), [](const Stitch& s) { return s.stop; });
    if (!sews_anything(list)) {
      // Its stop still comes, after what was sewn before it.
      if (stops && !kept.empty()) kept.back().stop_after = true;
      continue;
    }
    kept.push_back({&r, std::move(list), false, r.stop_after});
  }
  const float jump_mm = settings.trim.jump_mm;
  decide_trims(kept, settings.trim);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const auto& ties = kept[i].run->tie_override ? *kept[i].run->tie_override : settings.ties;
    if (!ties.tie_in && !ties.tie_off) continue;
    // The thread starts fresh at the first run and after a cut; otherwise it continues from the
    // run before.
    const bool before = i == 0 || kept[i - 1].trim_after;
    kept[i].stitches = stitches::ties::apply_ties(kept[i].stitches, ties, before, kept[i].trim_after, jump_mm);
  }

  embroidery::Pattern p;
  double lx = 0.0, ly = 0.0;  // last position added
  auto add = [&](double x, double y, int flags) {
    p.add_stitch_abs(x, y, flags, true);
    lx = x;
    ly = y;
  };
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const SewingRun& run = *kept[i].run;
    if (i == 0) {
      p.add_thread(thread_of(run));
    } else {
      const KeptRun& prev = kept[i - 1];
      if (prev.trim_after) add(lx, ly, embroidery::TRIM);
      // Each STOP is followed by a thread, even when the color stays the same, so a pattern that
      // sews has one thread more than it has STOP nodes.
      if (!(prev.run->thread_color == run.thread_color) || prev.stop_after) {
        add(lx, ly, embroidery::STOP);
        p.add_thread(thread_of(run));
      }
    }
    const std::vector<Stitch>& list = kept[i].stitches;
    add(list.front().x, list.front().y, embroidery::JUMP);
    for (std::size_t k = 1; k < list.size(); ++k) {
      const Stitch& s = list[k];
      const Stitch& before = list[k - 1];
      // The first stitch was emitted as a jump regardless of its flag, so it counts as one here. A
      // cut is added only where a long jump follows a sewn stitch; further jumps in the same chain
      // add none.
      const bool before_jump = k == 1 || before.jump;
      if (s.jump && !before_jump && dist(before, s) > jump_mm) add(before.x, before.y, embroidery::TRIM);
      add(s.x, s.y, s.jump ? embroidery::JUMP : embroidery::NORMAL);
      if (s.stop) {
        add(s.x, s.y, embroidery::STOP);
        p.add_thread(thread_of(run));
      }
    }
  }
  add(lx, ly, embroidery::END);

  // Round every node to 0.1 mm, then centre the design's own nodes (the
  // home node takes no part) on 0, 0.
  for (embroidery::Stitch& s : p.stitches) {
    s.x = round_tenth(s.x);
    s.y = round_tenth(s.y);
  }
  if (p.stitches.size() > 1) {
    double x0 = p.stitches[1].x, x1 = x0, y0 = p.stitches[1].y, y1 = y0;
    for (std::size_t i = 2; i < p.stitches.size(); ++i) {
      x0 = std::fmin(x0, p.stitches[i].x);
      x1 = std::fmax(x1, p.stitches[i].x);
      y0 = std::fmin(y0, p.stitches[i].y);
      y1 = std::fmax(y1, p.stitches[i].y);
    }
    // The midpoint on the 0.1 mm grid, as half the sum times 10 is the sum times 5. With x0 = 1.0
    // and x1 = 4.5 that is 27.5, rounded to 28, so cx is 2.8 and the ends land on -1.8 and 1.7.
    const double cx = std::round((x0 + x1) * 5.0) / 10.0;
    const double cy = std::round((y0 + y1) * 5.0) / 10.0;
    for (std::size_t i = 1; i < p.stitches.size(); ++i) {
      p.stitches[i].x = round_tenth(p.stitches[i].x - cx);
      p.stitches[i].y = round_tenth(p.stitches[i].y - cy);
    }
  }
  // A stitch far outside the design area is refused here, before the
  // split: its move would otherwise be cut into pieces by the million.
  for (const embroidery::Stitch& s : p.stitches) {
    if (!embroidery::in_design_area(s)) return base::error(std::string(embroidery::kOutsideDesignArea));
  }
  if (p.count_after_split(kMaxMoveMm, kMaxMoveMm) > kMaxPatternStitches) {
    return base::error("the design would need more than " + std::to_string(kMaxPatternStitches) +
                       " stitches once its long moves are split");
  }
  // Split after centring, so that no move, the first one from home
  // included, is longer than a record can carry.
  p.correct_for_max_stitch_length(kMaxMoveMm, kMaxMoveMm);
  return p;
}

base::Status build_emb_pattern(const std::string& path, std::string_view label, std::span<const SewingRun> runs,
                               const project_settings::ProjectSettings& settings,
                               const stitches::ties::ExportSettings& export_settings,
                               const simulate_modal::SimSettings& sim) {
  if (const auto nul = path.find('\0'); nul != std::string::npos)
    return base::error("Invalid export path: nul byte found in provided data at position: " +
                       std::to_string(nul));
  auto built = build_pattern(runs, settings, export_settings, sim);
  if (!built) {
    // Worded as the format library words its own refusals.
    const std::string ext = std::filesystem::path(path).extension().string();
    // extension() keeps its dot, so ".dst" becomes "dst". An empty extension is passed on as it
    // is, because substr(1) would throw on it.
    const std::string format = ext.empty() ? ext : ext.substr(1);
    return base::error("libembroidery could not write " + path + ". " +
                       embroidery::write_error(format, built.error().message).message);
  }
  // build_pattern leaves the label to its caller, so it has to be set before the write.
  built->label = std::string(label);
  return write_machine_file(*built, path);
}

}  // namespace io
