/*
 * Connects the regeneration of stitches to the application. The system looks for stale objects or
 * branch groups, decides whether slow ones should wait, and hands the design to resample_design
 * with a runner that spreads the work over the compute pool. The plugin makes sure the cache and
 * the pool exist beforehand.
 */
#include "app/stitches/plugin.h"

#include <algorithm>

#include "algo/stitches/regen.h"
#include "app/pointer/pointer.h"
#include "engine/tasks.h"
#include "model/objects/object_list.h"
#include "model/preferences/editor_settings.h"

namespace stitches {

TaskRunner pool_runner(const engine::ComputePool& pool) {
  TaskRunner runner;
  runner.threads = pool.thread_count();
  // Holds the pool by reference, so the runner must not outlive it.
  runner.run = [&pool](std::size_t tasks, const std::function<std::vector<RegenCost>(std::size_t)>& body) {
    return pool.scope<std::vector<RegenCost>>([&](engine::Scope<std::vector<RegenCost>>& scope) {
      // `t` is copied because the loop may have moved on when the task runs; `body` can stay a
      // reference since the scope returns only with the tasks' results.
      for (std::size_t t = 0; t < tasks; ++t) scope.spawn([&body, t] { return body(t); });
    });
  };
  return runner;
}

bool defer_slow_objects(const pointer::CanvasPointer* pointer, const preferences::EditorSettings* settings) {
  if (!pointer) return false;
  return (!settings || settings->defer_slow_restitch) && pointer->buttons.pressed(engine::MouseButton::Left);
}

void resample_stitches(engine::Ctx& ctx) {
  const auto& design = ctx.res<objects::ObjectList>();
  const bool any = std::any_of(design.objects.begin(), design.objects.end(), [](const auto& o) { return o.stale; }) ||
                   std::any_of(design.branch_groups.begin(), design.branch_groups.end(),
                               [](const auto& g) { return g.stale; });
  if (!any) return;  // nothing is written, so nothing counts as changed

  const bool defer =
      defer_slow_objects(ctx.try_res<pointer::CanvasPointer>(), ctx.try_res<preferences::EditorSettings>());

  const engine::ComputePool* pool = ctx.try_res<engine::ComputePool>();
  const TaskRunner runner = pool ? pool_runner(*pool) : TaskRunner{};
  auto& costs = ctx.local<ResampleCost>();
  // Without a pool a null runner is passed, and the empty TaskRunner above goes unused.
  resample_design(*ctx.res_mut<objects::ObjectList>(), *ctx.res_mut<ArcTableCache>(), costs, defer,
                  pool ? &runner : nullptr);
}

void StitchPlugin::build(engine::App& app) {
  if (!app.world().contains_resource<ArcTableCache>()) app.insert_resource(ArcTableCache{});
  if (!app.has_plugin<engine::TaskPoolPlugin>()) app.add_plugin<engine::TaskPoolPlugin>();
}

}  // namespace stitches
