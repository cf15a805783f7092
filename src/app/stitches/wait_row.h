#pragma once
// The row output shows while it waits for stitching still under way on the
// compute pool: a heading, "Stitching… k of n" on a bar, and Cancel.

#include <cstddef>
#include <string>
#include <string_view>

namespace stitches {

// What one wait has seen: the most jobs out at once since it began, so the
// bar fills as they end.
struct StitchWait {
  bool waiting = false;
  std::size_t most = 0;

  void begin(std::size_t jobs) {
    waiting = true;
    most = jobs;
  }
  // The fraction done with `left` jobs still out (the count only grows).
  float fraction(std::size_t left);
};

// "Stitching… {done} of {most}".
std::string stitching_caption(const StitchWait& wait, std::size_t left);

// Draws the row as modal `id` (nothing without a GUI context) and returns
// whether Cancel, Escape or a click outside asked to stop waiting.
bool stitching_wait_row(std::string_view id, std::string_view heading, StitchWait& wait, std::size_t left);

}  // namespace stitches
