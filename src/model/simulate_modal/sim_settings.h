#pragma once
// The fabric-simulation settings: edited in the stitch-out simulation window,
// read by the simulation there and by the pull compensation of machine
// export. Never saved; every start begins with these defaults.

#include <cstdint>

namespace simulate_modal {

struct SimSettings {
  float stability = 0.5f;        // fabric stability; low values stretch more
  float pull_strength = 0.06f;   // how much each stitch shortens the fabric it spans
  float push_strength = 0.05f;   // how much back-and-forth stitching pushes apart
  float lattice_cell_mm = 1.7f;  // edge length of the simulation lattice
  std::uint64_t iterations = 50; // solver effort
  float hoop_margin_mm = 20.0f;  // free fabric around the design
  bool operator==(const SimSettings&) const = default;
};

}  // namespace simulate_modal
