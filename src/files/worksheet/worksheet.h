#pragma once
// The printable worksheet of a design: its figures counted from the sewing
// runs, and the PDF with the overview page (figures, colour sequence, a
// picture of the whole design) and full-size tile pages to assemble.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "files/io/sewing_runs.h"
#include "model/hoop/hoops.h"

namespace worksheet {

// One block of consecutive runs of the same thread colour.
struct SequenceRow {
  std::string label;
  std::uint64_t stitches = 0;
  float length_mm = 0.0f;
  objects::Rgb color;
};

struct Bounds {
  float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
};

struct WorksheetSummary {
  std::vector<SequenceRow> rows;
  std::uint64_t total_stitches = 0;
  std::uint64_t color_changes = 0;
  std::optional<Bounds> bounds;  // of the counted stitches
  float thread_length_mm = 0.0f;
  float run_time_s = 0.0f;
};

// Rows of the colour table on the overview page, and on each page the
// table goes on to (baselines 265 mm down to 23 mm, 5.5 mm apart).
inline constexpr std::size_t kOverviewTableRows = 16;
inline constexpr std::size_t kContinuedTableRows = 45;

// A tile page covers this much of the design, at full size.
inline constexpr float kTileWidthMm = 180.0f;
inline constexpr float kTileHeightMm = 267.0f;
// More tile pages than this are refused: an absurd hoop or coordinate must
// not produce an endless document.
inline constexpr std::uint64_t kMaxTilePages = 100;

// The thread's description on the worksheet: "Palette 12 — Name", or
// "Custom #RRGGBB".
std::string thread_label(const io::SewingRun& run);

// Counts stitches (neither jump nor travel), thread length, colour blocks,
// the box and the run time (700 stitches a minute, 8 s per colour change).
WorksheetSummary summarize_runs(std::span<const io::SewingRun> runs);

// "{m} min {ss} s" for a time in seconds, rounded half away from zero.
std::string run_time_text(float seconds);

// The document's bytes: overview page, the pages the colour table goes on
// to past its 16 rows there, then the tile pages row by row from the top.
// Fails when the tiles would exceed kMaxTilePages.
base::Result<std::string> worksheet_pdf_bytes(const WorksheetSummary& summary, std::span<const io::SewingRun> runs,
                                              std::span<const hoop::HoopFrame> hoops);

// Builds the worksheet and writes it to `path` (temporary sibling, flush,
// rename; a failure leaves an existing file as it was).
base::Status build_worksheet_pdf(const std::filesystem::path& path, const WorksheetSummary& summary,
                                 std::span<const io::SewingRun> runs, std::span<const hoop::HoopFrame> hoops);

}  // namespace worksheet
