#pragma once
// Fabric-pull simulation: the fabric in the hoop as a lattice of nodes joined
// by springs, the stitch points sewn into it one after the other, each sewn
// stitch acting as a shortened thread between the fabric points it joins, the
// lattice relaxed as it goes: each batch of points relaxes the fabric round
// its own stitches (with the threads of the last few batches), and the whole
// lattice settles every few batches and at the end, so the work follows the
// stitches rather than the hoop's area, and a thread is relaxed a bounded
// number of times however often the needle comes back to its fabric.
// Also the pull compensation that moves stitch points against the predicted
// distortion. All arithmetic is 32-bit float.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "geom/vec2.h"
#include "model/simulate_modal/sim_settings.h"

namespace simulate {

using geom::Vec2;

// A point fixed to a triangle of fabric: three node indices and barycentric
// weights summing to 1.
struct LatticeEmbedding {
  std::array<std::size_t, 3> nodes{};
  std::array<float, 3> weights{};
  bool operator==(const LatticeEmbedding&) const = default;
};

// The node positions after a relaxation pass and how many points had been
// sewn by then.
struct LatticeSnapshot {
  std::vector<Vec2> positions;
  std::size_t points_sewn = 0;
};

struct FabricSim {
  std::vector<Vec2> rest;     // node rest positions, row by row
  std::vector<Vec2> current;  // node positions after the last relaxation
  std::vector<std::uint8_t> pinned;
  std::size_t nx = 0;  // nodes per row
  std::size_t ny = 0;  // rows
  Vec2 origin;
  float cell_mm = 0.0f;
  std::vector<LatticeEmbedding> bindings;  // one per input point
  std::vector<LatticeSnapshot> frames;     // empty unless asked for
};

struct Box {
  float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
};

// Lets another thread follow a long run and stop it. The run counts its
// relaxation passes into `passes_done` out of `passes_total`; when `cancel`
// is set it returns at the next pass with what it has (the caller drops it).
struct Progress {
  std::atomic<std::size_t> passes_done{0};
  std::atomic<std::size_t> passes_total{0};
  std::atomic<bool> cancel{false};
};

// Sews `points` (sewn[i] != 0 when point i is reached by a stitch from point
// i − 1) into a lattice laid over `box` and its margin. Pure.
FabricSim simulate_fabric(Box box, std::span<const Vec2> points, std::span<const std::uint8_t> sewn,
                          const simulate_modal::SimSettings& settings, bool record_frames,
                          Progress* progress = nullptr);

// The position of an embedded point among `nodes` (current or a snapshot).
Vec2 embedded_position(const LatticeEmbedding& e, std::span<const Vec2> nodes);

// Where point i ends up after the simulation.
inline Vec2 simulated_position(const FabricSim& sim, std::size_t i) {
  return embedded_position(sim.bindings[i], sim.current);
}

// The largest distance a compensated point may move from its design position.
inline constexpr float kMaxCompensationMm = 15.0f;

// One correction of a compensated point k of design point w whose simulated
// position is s: moved against the error by 0.7 of it, held within
// kMaxCompensationMm of w.
Vec2 compensation_step(Vec2 k, Vec2 w, Vec2 s);

// The points moved against the simulated pull (four rounds of simulation);
// a point that needed the full kMaxCompensationMm keeps its design position.
// `progress`, when given, is called after every relaxation pass with the
// fraction of the work done (0 to 1, from any one thread: the caller's) and
// stops the work by returning false; the result is then empty.
std::vector<Vec2> pull_compensate(std::span<const Vec2> points, std::span<const std::uint8_t> sewn,
                                  const simulate_modal::SimSettings& settings,
                                  const std::function<bool(float)>& progress = {});

}  // namespace simulate
