#pragma once
// The row output shows while it waits for stitching still under way on the
// compute pool: a heading, an optional line under it, "Stitching… k of n"
// on a bar, and Cancel. Every output that must not use stale stitches
// (export, save, worksheet, simulation) waits through the same two calls:
// start_stitch_wait when it is asked for, step_stitch_wait in each frame
// after that until the wait ends.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class World;
}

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

// Where and how a wait's row is drawn. With `in_open_window` the row goes
// into the window being drawn (a dialog that stays open while it waits),
// without a heading of its own when `heading` is empty; otherwise it is its
// own modal `id`. Cancel is recorded under `id` either way.
struct WaitRow {
  std::string_view id;
  std::string_view heading;
  std::string_view detail = {};  // a line under the heading, when not empty
  bool in_open_window = false;
  float width = 340.0f;  // of the bar
};

// Draws the row (nothing without a GUI context) and returns whether Cancel
// (or, as its own modal, Escape or a click outside) asked to stop waiting.
bool stitching_wait_row(const WaitRow& row, StitchWait& wait, std::size_t left);

// Begins `wait` when jobs are still out on the pool and returns true: the
// caller keeps what it needs to go on and returns, and goes on once
// step_stitch_wait says Ready. False when none is out: the caller goes on
// at once.
bool start_stitch_wait(engine::World& world, StitchWait& wait);

// What a frame of waiting came to.
enum class WaitStep : std::uint8_t {
  Waiting,    // jobs still out: the row was drawn
  Ready,      // none out any more: the wait has ended, the output goes on
  Cancelled,  // the row's Cancel stopped it: the wait has ended, nothing is done
};

// One frame of a begun wait (nothing to do, Cancelled, when `wait` is not
// waiting): the row while jobs are out, the end of the wait otherwise
// (nothing drawn then).
WaitStep step_stitch_wait(engine::World& world, StitchWait& wait, const WaitRow& row);
WaitStep step_stitch_wait(engine::World& world, StitchWait& wait, std::string_view id, std::string_view heading,
                          std::string_view detail = {});

}  // namespace stitches
