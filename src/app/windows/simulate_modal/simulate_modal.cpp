/*
 * Turns sewing runs into drawable segments, has them sewn into a simulated fabric lattice on a
 * worker thread, and keeps the window's playback position and view. Segments go through
 * simulation_input to become chained points, and run_simulation converts the simulator's answer
 * back into segment terms for lattice_at. The UI thread and the worker share only a SimJob: the
 * worker fills its result, and poll_simulation moves that into the state once the task has
 * finished. Stopped jobs wait in the retired list, so replacing a simulation does not block a
 * frame.
 */
#include "app/windows/simulate_modal/simulate_modal.h"

#include <algorithm>
#include <cmath>

#include "model/objects/playback.h"

namespace simulate_modal {

namespace {

constexpr double kSegmentsPerSecond = 400.0;
constexpr float kJoinDistance = 0.00001f;
constexpr float kFitMargin = 64.0f;  // 32 points on every side
constexpr float kMinZoom = 0.02f;
constexpr float kMaxZoom = 5000.0f;

}  // namespace

// The task is declared last in SimJob and so is destroyed first, which keeps progress and result
// alive until the worker has ended.
SimJob::~SimJob() {
  // Asks the worker to stop at its next pass; the task's destructor joins.
  progress.cancel.store(true);
}

float SimJob::fraction() const {
  // A total of 0 means no passes are known yet and would divide by zero. The two counters are read
  // separately, so the quotient is capped at 1.
  const std::size_t total = progress.passes_total.load();
  if (total == 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(progress.passes_done.load()) / static_cast<float>(total));
}

std::vector<SimSegment> segments_from_runs(std::span<const io::SewingRun> runs) {
  std::vector<SimSegment> out;
  for (const io::SewingRun& run : runs) {
    // Starting at 1 lets empty and one-stitch runs fall through without a segment. Runs are never
    // linked to each other.
    for (std::size_t k = 1; k < run.stitches.size(); ++k) {
      const stitches::Stitch& a = run.stitches[k - 1];
      const stitches::Stitch& b = run.stitches[k];
      if (b.jump) continue;
      out.push_back({{a.x, a.y},
                     {b.x, b.y},
                     {run.thread_color.r, run.thread_color.g, run.thread_color.b, 255},
                     // Travel runs (a branch group's moves between members)
                     // are simulated but not drawn.
                     static_cast<std::uint8_t>(b.travel ? 1 : 0)});
    }
  }
  return out;
}

std::optional<simulate::Box> segment_bounds(std::span<const SimSegment> segments) {
  if (segments.empty()) return std::nullopt;
  // Starts from a real point rather than zero, so a design away from the origin does not get a box
  // stretched to it.
  simulate::Box b{segments[0].from.x, segments[0].from.y, segments[0].from.x, segments[0].from.y};
  for (const SimSegment& s : segments) {
    for (const geom::Vec2 p : {s.from, s.to}) {
      b.min_x = std::min(b.min_x, p.x);
      b.min_y = std::min(b.min_y, p.y);
      b.max_x = std::max(b.max_x, p.x);
      b.max_y = std::max(b.max_y, p.y);
    }
  }
  return b;
}

void open_simulation(SimulateModalState& state, std::vector<SimSegment> segments, const SimSettings& settings) {
  // Must come first: a job left in place would later hand its result, computed for the old
  // segments, to poll_simulation.
  stop_simulation(state);
  state.segments = std::move(segments);
  state.bounds = segment_bounds(state.segments);
  state.position = state.segments.size();
  state.settings = settings;
  state.result.reset();
  state.playing = false;
  state.show_ghost = true;
  state.zoom = 0.0f;
  state.view_centre = state.bounds ? geom::Vec2{(state.bounds->min_x + state.bounds->max_x) / 2.0f,
                                                (state.bounds->min_y + state.bounds->max_y) / 2.0f}
                                   : geom::Vec2{};
  state.open = true;
  state.dirty = true;
  state.changed_at = 0.0;
}

std::size_t playback_step(double seconds) {
  const double raw = std::ceil(seconds * kSegmentsPerSecond);
  // The cap keeps the conversion to an integer in range. A frame of 1/60 s gives 6.67, rounded up
  // to 7; zero or negative time gives 0, which the next line lifts to 1.
  const std::size_t step = raw > 0.0 ? (raw > 1e15 ? static_cast<std::size_t>(1e15) : static_cast<std::size_t>(raw)) : 0;
  return std::max<std::size_t>(step, 1);
}

void advance_playback(SimulateModalState& state, double seconds) {
  if (!state.playing || !state.result) return;
  const std::size_t step = playback_step(seconds);
  const std::size_t count = state.segments.size();
  // Compares what is left instead of adding first, so the sum cannot overflow. At 995 of 1000 with
  // a step of 7, the 5 left end playback exactly at 1000.
  if (state.position >= count || count - state.position <= step) {
    state.position = count;
    state.playing = false;
  } else {
    state.position += step;
  }
}

void toggle_play(SimulateModalState& state) {
  const objects::PlayPress press = objects::press_play(state.playing, state.position, state.segments.size());
  state.playing = press.playing;
  state.position = static_cast<std::size_t>(press.position);
}

SimInput simulation_input(std::span<const SimSegment> segments) {
  SimInput in;
  in.points.reserve(segments.size() * 2);
  for (const SimSegment& s : segments) {
    // A start that meets the previous end reuses that point; any other start becomes a new unsewn
    // point. Segments 0-1, 1-2 and 5-6 along a line give five points, sewn flags 0 1 1 0 1 and
    // pairs (0,1), (1,2), (3,4).
    if (in.points.empty() || geom::distance(s.from, in.points.back()) >= kJoinDistance) {
      in.points.push_back(s.from);
      in.sewn.push_back(0);
    }
    const std::size_t start = in.points.size() - 1;
    in.points.push_back(s.to);
    in.sewn.push_back(1);
    in.pairs.emplace_back(start, in.points.size() - 1);
  }
  return in;
}

SimResult run_simulation(std::span<const SimSegment> segments, simulate::Box bounds, const SimSettings& settings,
                         simulate::Progress* progress) {
  const SimInput in = simulation_input(segments);
  simulate::FabricSim sim = simulate::simulate_fabric(bounds, in.points, in.sewn, settings, true, progress);
  SimResult out;
  out.rest = std::move(sim.rest);
  // Bindings are indexed by point, so a short list cannot be paired up. The result then holds only
  // the rest lattice, and lattice_at falls back to it.
  if (sim.bindings.size() < in.points.size()) return out;  // stopped early
  out.segments.reserve(in.pairs.size());
  for (const auto& [a, b] : in.pairs) out.segments.emplace_back(sim.bindings[a], sim.bindings[b]);
  out.snapshots = std::move(sim.frames);
  for (simulate::LatticeSnapshot& snap : out.snapshots) {
    // Segments sewn by then: those whose end point index is below the count.
    const auto it = std::lower_bound(in.pairs.begin(), in.pairs.end(), snap.points_sewn,
                                     [](const std::pair<std::size_t, std::size_t>& p, std::size_t n) {
                                       return p.second < n;
                                     });
    snap.points_sewn = static_cast<std::size_t>(it - in.pairs.begin());
  }
  return out;
}

// The span points into the result and is valid only while that result is kept. With snapshots at
// 10 and 20 segments, position 5 gives the first, 15 also the first, and 25 the second.
std::span<const geom::Vec2> lattice_at(const SimResult& result, std::size_t position) {
  if (position == 0 || result.snapshots.empty()) return result.rest;
  const simulate::LatticeSnapshot* chosen = &result.snapshots.front();
  for (const simulate::LatticeSnapshot& s : result.snapshots)
    if (s.points_sewn <= position) chosen = &s;
  return chosen->positions;
}

float fit_zoom(const std::optional<simulate::Box>& bounds, float canvas_width, float canvas_height) {
  if (!bounds) return 1.0f;
  // The floor avoids dividing by zero for a design that is a single point or a straight line.
  const float w = std::max(bounds->max_x - bounds->min_x, 0.001f);
  const float h = std::max(bounds->max_y - bounds->min_y, 0.001f);
  return std::max(std::min((canvas_width - kFitMargin) / w, (canvas_height - kFitMargin) / h), 0.001f);
}

void wheel_zoom(SimulateModalState& state, geom::Vec2 offset, float delta) {
  const float old_zoom = state.zoom;
  const float new_zoom = std::clamp(old_zoom * std::exp(0.0015f * delta), kMinZoom, kMaxZoom);
  // Moves the centre by the change in the pointer's design distance: at offset 100, going from
  // zoom 2 to 4 shifts it by 50 - 25 = 25. The y sign is reversed because screen y runs against
  // design y. The old zoom must not be 0, the value open_simulation leaves until the view is
  // fitted.
  state.view_centre.x += offset.x / old_zoom - offset.x / new_zoom;
  state.view_centre.y -= offset.y / old_zoom - offset.y / new_zoom;
  state.zoom = new_zoom;
}

void pinch_zoom(SimulateModalState& state, geom::Vec2 offset, geom::Vec2 pan, float factor) {
  // Panning comes before scaling, as the finger movement is measured in points at the old zoom.
  state.view_centre.x -= pan.x / state.zoom;
  state.view_centre.y += pan.y / state.zoom;
  const float old_zoom = state.zoom;
  const float new_zoom = std::clamp(old_zoom * factor, kMinZoom, kMaxZoom);
  state.view_centre.x += offset.x / old_zoom - offset.x / new_zoom;
  state.view_centre.y -= offset.y / old_zoom - offset.y / new_zoom;
  state.zoom = new_zoom;
}

void start_simulation(SimulateModalState& state) {
  stop_simulation(state);
  if (!state.bounds) return;
  auto job = std::make_shared<SimJob>();
  // The worker gets its own copies, so the state may change while it runs.
  std::vector<SimSegment> segments = state.segments;
  const simulate::Box bounds = *state.bounds;
  const SimSettings settings = state.settings;
  // A raw pointer, because a shared one held by the job's own task would keep the job alive
  // forever. It stays valid since the job's destructor waits for the task.
  SimJob* raw = job.get();
  job->task = engine::BackgroundTask("simulate", [raw, segments = std::move(segments), bounds, settings] {
    SimResult r = run_simulation(segments, bounds, settings, &raw->progress);
    if (!raw->progress.cancel.load()) raw->result = std::move(r);
  });
  state.job = std::move(job);
}

void poll_simulation(SimulateModalState& state) {
  std::erase_if(state.retired, [](const std::shared_ptr<SimJob>& j) { return j->task.finished(); });
  // The result may be read only after the task has finished, as the worker writes it without a
  // lock. A job that ended without one is dropped and the previous result stays.
  if (!state.job || !state.job->task.finished()) return;
  if (state.job->result) {
    state.result = std::move(state.job->result);
    state.position = std::min(state.position, state.segments.size());
  }
  state.job.reset();
}

void stop_simulation(SimulateModalState& state) {
  if (!state.job) return;
  state.job->progress.cancel.store(true);
  // Parked rather than released, because destroying the job here would wait for the worker.
  // poll_simulation frees it once it has ended.
  state.retired.push_back(std::move(state.job));
  state.job.reset();
}

}  // namespace simulate_modal
