#pragma once
// The stitches module in the application: the arc-table cache resource and
// the system that re-stitches changed objects on the compute pool.

#include <cstddef>
#include <functional>

#include "algo/stitches/regen.h"
#include "app/document/stitches/restitch.h"
#include "engine/app.h"

namespace engine {
class ComputePool;
class LoopWake;
class World;
}

namespace pointer {
struct CanvasPointer;
}
namespace preferences {
struct EditorSettings;
}

namespace stitches {

// Slow objects wait while the left button is held on the canvas, unless the
// editor settings turn that off (missing settings count as on; without a
// pointer nothing waits).
bool defer_slow_objects(const pointer::CanvasPointer* pointer, const preferences::EditorSettings* settings);

// Runs regeneration chunks as tasks of the compute pool.
TaskRunner pool_runner(const engine::ComputePool& pool);

// Launches jobs on the pool; each one wakes the event loop when it ends.
LaunchFn pool_launcher(const engine::ComputePool& pool, const engine::LoopWake* wake);

// Regenerates stale objects and branch groups (registered by the preview
// plugin, after the fill meshes): takes the results of ended jobs, hands
// objects too slow for the frame to the pool (with a RestitchBudget
// resource) and stitches the rest at once.
void resample_stitches(engine::Ctx& ctx);

// Before the stitches are used for output (export, worksheet, simulation):
// waits for the pool's jobs and stitches whatever is stale, so the output
// never holds stale stitches. `progress` gets (jobs done, jobs).
void settle_stitches(engine::World& world, const std::function<void(std::size_t, std::size_t)>& progress = {});

// The jobs still stitching on the pool. Output that must not block the
// frame waits (with a progress row) until there are none, then calls
// settle_stitches, which is quick by then.
std::size_t stitching_jobs(engine::World& world);

// Makes the arc-table cache and the pending-job list exist (existing ones
// are kept) and the compute pool the regeneration runs on.
class StitchPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace stitches
