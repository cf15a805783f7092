#pragma once
// The stitch-out simulation window: the design's stitches sewn into a
// simulated fabric lattice, drawn where the distorted fabric carries them,
// with playback, scrubbing, an undistorted ghost and the fabric settings.
// The simulation runs on a worker thread with its progress shown, so a
// large design never freezes the window.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "app/document/stitches/wait_row.h"
#include "algo/simulate/fabric.h"
#include "engine/app.h"
#include "engine/tasks.h"
#include "files/io/sewing_runs.h"
#include "geom/vec2.h"
#include "model/simulate_modal/sim_settings.h"

namespace simulate_modal {

// Opens the window; any number in one frame count as one.
struct SimulateStitchOutRequest {};

// One sewn stitch.
struct SimSegment {
  geom::Vec2 from;
  geom::Vec2 to;
  std::array<std::uint8_t, 4> colour{0, 0, 0, 255};
  std::uint8_t special = 0;  // nonzero: simulated and counted, never drawn
};

// A simulation as the window uses it: the lattice at rest, the snapshots
// with the number of segments sewn when each was taken, and where each
// segment's two ends are fixed in the lattice.
struct SimResult {
  std::vector<geom::Vec2> rest;
  std::vector<simulate::LatticeSnapshot> snapshots;  // points_sewn counts segments
  std::vector<std::pair<simulate::LatticeEmbedding, simulate::LatticeEmbedding>> segments;
};

// A simulation running on a worker thread. Dropping it asks the worker to
// stop and waits for it.
struct SimJob {
  simulate::Progress progress;
  std::optional<SimResult> result;  // written by the worker before it finishes
  engine::BackgroundTask task;
  ~SimJob();
  // 0 … 1.
  float fraction() const;
};

struct SimulateModalState {
  bool open = false;
  bool dirty = false;
  double changed_at = 0.0;
  std::vector<SimSegment> segments;
  std::optional<SimResult> result;
  SimSettings settings;
  std::size_t position = 0;
  geom::Vec2 view_centre;
  std::optional<simulate::Box> bounds;
  float zoom = 0.0f;
  bool playing = false;
  bool show_ghost = false;
  std::shared_ptr<SimJob> job;                  // the simulation being run
  std::vector<std::shared_ptr<SimJob>> retired;  // stopped, still ending
};

inline constexpr float kCanvasWidth = 560.0f;
inline constexpr float kCanvasHeight = 480.0f;
inline constexpr double kQuietSeconds = 0.12;

// The sewn stitches of the runs in order: every pair of consecutive stitches
// of a run whose second is not a jump, in the run's colour.
std::vector<SimSegment> segments_from_runs(std::span<const io::SewingRun> runs);
std::optional<simulate::Box> segment_bounds(std::span<const SimSegment> segments);

// What a request does: the segments taken, the whole design sewn, the view
// to be fitted, a simulation to be run, the window open.
void open_simulation(SimulateModalState& state, std::vector<SimSegment> segments, const SimSettings& settings);

// Segments a frame of `seconds` advances playback by: 400 a second, rounded
// up, at least 1.
std::size_t playback_step(double seconds);
// One frame of playback; stops at the end.
void advance_playback(SimulateModalState& state, double seconds);
// The Play/Pause button: pauses, resumes, or starts over at the end.
void toggle_play(SimulateModalState& state);

// The simulation's input: chained points (a segment's start merges with the
// previous end closer than 0.00001 mm), a sewn flag per point and each
// segment's (start, end) point indices.
struct SimInput {
  std::vector<geom::Vec2> points;
  std::vector<std::uint8_t> sewn;
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
};
SimInput simulation_input(std::span<const SimSegment> segments);

// Simulates the segments (all of them, special ones too) with snapshots.
SimResult run_simulation(std::span<const SimSegment> segments, simulate::Box bounds, const SimSettings& settings,
                         simulate::Progress* progress = nullptr);

// The lattice positions for a playback position: at rest for 0 or without
// snapshots, else the last snapshot taken by then (or the first).
std::span<const geom::Vec2> lattice_at(const SimResult& result, std::size_t position);

// The zoom that fits the box into the canvas with 32 points free on every
// side; 1 without a box.
float fit_zoom(const std::optional<simulate::Box>& bounds, float canvas_width, float canvas_height);

// Wheel zoom by `delta` points about a pointer `offset` from the canvas
// centre, keeping the design point under it.
void wheel_zoom(SimulateModalState& state, geom::Vec2 offset, float delta);

// One frame of a two-finger gesture: the view follows the fingers' centre
// (`pan` points this frame) and scales by `factor` about the centre, which
// lies `offset` points from the canvas centre, keeping the design point
// between the fingers under them.
void pinch_zoom(SimulateModalState& state, geom::Vec2 offset, geom::Vec2 pan, float factor);

// Starts a simulation of the state's segments on a worker thread, stopping
// the one running; without bounds nothing runs.
void start_simulation(SimulateModalState& state);
// Takes a finished simulation's result and drops ended workers.
void poll_simulation(SimulateModalState& state);
// Stops the running simulation (the window closes).
void stop_simulation(SimulateModalState& state);

// Resource: an opening of the window waiting for the stitching still under
// way on the pool (shown with a progress row and Cancel).
struct SimulateWait {
  stitches::StitchWait wait;
};

// Opens the window on a request, with the design's stitches as they are
// once the stitching under way on the pool has ended (waited for over
// frames).
void handle_open_simulate(engine::Ctx& ctx);
void render_simulate_modal(engine::Ctx& ctx);

class SimulateModalPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace simulate_modal
