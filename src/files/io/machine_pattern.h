#pragma once
// Turns the sewing runs of one machine file into an embroidery pattern:
// tiny-stitch filter, the trim rule, ties, thread changes and stops, rounding
// to 0.1 mm, centring on the needle's start and splitting of long moves; and
// writes it in the format the path's extension names.

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "algo/stitches/ties.h"
#include "base/result.h"
#include "embroidery/pattern.h"
#include "files/io/sewing_runs.h"
#include "model/simulate_modal/sim_settings.h"

namespace io {

// The longest stitch or jump a file receives, in millimetres; longer moves
// are split. After rounding a step stays within every format's record limit.
inline constexpr double kMaxMoveMm = 12.0;

struct ThreadTexts {
  std::string description;
  std::string catalog_number;
};

// The thread's description and catalogue number for a run: palette and name
// with the catalogue id when the color came from a palette, else the object's
// name and no number. A text holding a NUL becomes empty.
ThreadTexts thread_texts(const SewingRun& run);

// The runs' stitches moved against the simulated fabric pull, as one sewing:
// every run gets its own copy with new x and y and its flags unchanged.
// `progress`, when given, gets the fraction done and stops the work by
// returning false; the result is then empty.
std::vector<std::vector<stitches::Stitch>> pull_compensated_stitches(
    std::span<const SewingRun> runs, const simulate_modal::SimSettings& sim,
    const std::function<bool(float)>& progress = {});

// The most stitches a built pattern may hold once its long moves are split:
// what the machine-file readers accept, so every file written opens again.
inline constexpr std::size_t kMaxPatternStitches = embroidery::kMaxReadStitches;

// The pattern of one file, ready to write: the runs sewn in order with trims,
// stops, thread changes, ties and END; coordinates rounded to 0.1 mm and the
// stitches centred on 0, 0 (the home node stays at 0, 0); then every move
// longer than kMaxMoveMm, the one from home included, split. With pull
// compensation on, the stitches are first moved against the fabric pull that
// `sim` predicts. Before the split, a pattern with a stitch outside the design
// area (embroidery::kMaxAbsMm from the centre) or one that would split into
// more than kMaxPatternStitches stitches is refused, so that the work stays
// bounded whatever the coordinates; the error holds the reason alone.
base::Result<embroidery::Pattern> build_pattern(std::span<const SewingRun> runs,
                                                const project_settings::ProjectSettings& settings,
                                                const stitches::ties::ExportSettings& export_settings,
                                                const simulate_modal::SimSettings& sim = {});

// Builds the pattern and writes it to `path` (a tap also gets its .edr color
// file) under `label`, the name a machine lists it by. Fails with a readable
// message; the target is then left as it was.
base::Status build_emb_pattern(const std::string& path, std::string_view label, std::span<const SewingRun> runs,
                               const project_settings::ProjectSettings& settings,
                               const stitches::ties::ExportSettings& export_settings,
                               const simulate_modal::SimSettings& sim = {});

}  // namespace io
