#pragma once
// Stitch, run and color-block records: what every stitch generator
// produces and what the preview, simulation and export read.

#include <cstdint>
#include <optional>
#include <vector>

#include "model/objects/path.h"

namespace stitches {

using objects::Vec2;

// One needle drop, in design millimetres.
struct Stitch {
  float x = 0.0f;
  float y = 0.0f;
  bool jump = false;    // reached without sewing; starts a new run
  bool travel = false;  // part of a travel run inside the shape
  bool stop = false;    // the machine stops after this stitch
  bool operator==(const Stitch&) const = default;
};

enum class RunKind : std::uint8_t {
  ContourUnderlay = 0,
  TatamiUnderlay = 1,
  CenterWalkUnderlay = 2,
  EdgeRunUnderlay = 3,
  ZigzagUnderlay = 4,
  Running = 5,
  Bean = 6,
  WideRun = 7,
  Zigzag = 8,
  Fill = 9,
  SatinColumn = 10,
  Manual = 11,
  Decorative = 12,
  Redwork = 13,
  AppliquePlacement = 14,
  AppliqueTackdown = 15,
  AppliqueBorder = 16,
  Travel = 17,
};

// Underlay kinds sew before the top stitching.
constexpr bool is_underlay(RunKind k) { return static_cast<std::uint8_t>(k) < 5; }
// Only these kinds may be sewn backwards by the start/end logic.
constexpr bool is_reversible(RunKind k) {
  auto v = static_cast<std::uint8_t>(k);
  return v <= 8 || v == 13 || v == 17;
}

// A stretch of needle points sewn one after the other without a jump.
struct Run {
  std::optional<std::uint64_t> color_slot;
  std::vector<Vec2> points;
  bool stop_after = false;
  bool connected = false;
  RunKind kind = RunKind::Running;
  bool operator==(const Run&) const = default;
};

struct ColorBlock {
  std::optional<objects::ColorSource> source;
  std::uint64_t first_stitch = 0;
  std::uint64_t stitch_count = 0;
  objects::Rgb color;
  bool operator==(const ColorBlock&) const = default;
};

// Flattens runs into needle drops (jump at the start of a run that follows an
// unconnected run, travel on travel runs, stop after a stop_after run).
std::vector<Stitch> runs_to_stitches(const std::vector<Run>& runs);

// Splits a stitch list into runs of one kind, opening a run at every jump.
std::vector<Run> stitches_to_runs(std::vector<Stitch> stitches, RunKind kind);

}  // namespace stitches
