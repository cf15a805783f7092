#pragma once
// The stitches module in the application: the arc-table cache resource and
// the system that re-stitches changed objects on the compute pool.

#include "algo/stitches/regen.h"
#include "engine/app.h"

namespace engine {
class ComputePool;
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

// Regenerates stale objects and branch groups (registered by the preview
// plugin, after the fill meshes).
void resample_stitches(engine::Ctx& ctx);

// Makes the arc-table cache exist (an existing one is kept) and the compute
// pool the regeneration runs on.
class StitchPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace stitches
