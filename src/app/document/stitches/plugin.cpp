/*
 * Connects stitch regeneration to the frame and to the compute pool. Within a frame, finished pool
 * jobs are collected first, slow stale objects are handed off next, and whatever is still stale is
 * regenerated last. The three steps share the object list, the arc-table cache and the costs in
 * PendingRestitch. Output takes the blocking path instead, which waits for the jobs before
 * regenerating the rest.
 */
#include "app/document/stitches/plugin.h"

#include <algorithm>
#include <optional>

#include "algo/stitches/regen.h"
#include "app/document/pointer/pointer.h"
#include "engine/tasks.h"
#include "model/objects/object_list.h"
#include "model/preferences/editor_settings.h"

namespace stitches {

// The runner holds the pool by reference, so it must not outlive it. The tasks can borrow `body`
// because the scope returns their results, so they have ended by then.
TaskRunner pool_runner(const engine::ComputePool& pool) {
  TaskRunner runner;
  runner.threads = pool.thread_count();
  runner.run = [&pool](std::size_t tasks, const std::function<std::vector<RegenCost>(std::size_t)>& body) {
    return pool.scope<std::vector<RegenCost>>([&](engine::Scope<std::vector<RegenCost>>& scope) {
      for (std::size_t t = 0; t < tasks; ++t) scope.spawn([&body, t] { return body(t); });
    });
  };
  return runner;
}

bool defer_slow_objects(const pointer::CanvasPointer* pointer, const preferences::EditorSettings* settings) {
  if (!pointer) return false;
  return (!settings || settings->defer_slow_restitch) && pointer->buttons.pressed(engine::MouseButton::Left);
}

// The wake handle is copied into the launcher, since a job can end long after this call. It fires
// after `work`, so the frame it wakes finds the job's slot finished.
LaunchFn pool_launcher(const engine::ComputePool& pool, const engine::LoopWake* wake) {
  std::optional<engine::LoopWake> waker;
  if (wake) waker = *wake;
  return [&pool, waker](std::function<void()> work) {
    pool.launch([work = std::move(work), waker] {
      work();
      if (waker) waker->wake();
    });
  };
}

void resample_stitches(engine::Ctx& ctx) {
  const auto& design = ctx.res<objects::ObjectList>();
  const auto* pending_ro = ctx.try_res<PendingRestitch>();
  const bool waiting = pending_ro && !pending_ro->jobs.empty();
  const bool any = std::any_of(design.objects.begin(), design.objects.end(), [](const auto& o) { return o.stale; }) ||
                   std::any_of(design.branch_groups.begin(), design.branch_groups.end(),
                               [](const auto& g) { return g.stale; });
  if (!any && !waiting) return;  // nothing is written, so nothing counts as changed
  // With nothing stale, `waiting` must be true here, so `pending_ro` is not null.
  if (!any && std::none_of(pending_ro->jobs.begin(), pending_ro->jobs.end(),
                           [](const RestitchJob& j) { return j.slot->done(); }))
    return;  // jobs still run; the frame shows the old stitches

  const bool defer =
      defer_slow_objects(ctx.try_res<pointer::CanvasPointer>(), ctx.try_res<preferences::EditorSettings>());

  const engine::ComputePool* pool = ctx.try_res<engine::ComputePool>();
  const TaskRunner runner = pool ? pool_runner(*pool) : TaskRunner{};
  auto& list = *ctx.res_mut<objects::ObjectList>();
  auto& cache = *ctx.res_mut<ArcTableCache>();
  auto pending_mut = ctx.try_res_mut<PendingRestitch>();
  // Without PendingRestitch the costs live in this system's own local. With it, pool jobs and
  // frame passes record into the same table.
  ResampleCost* costs = &ctx.local<ResampleCost>();
  if (pending_mut) {
    // Change detection is bypassed because merely looking at the jobs is no change; `set_changed`
    // below reports real ones.
    PendingRestitch& pending = pending_mut.bypass_change_detection();
    costs = &pending.costs;
    bool changed = collect_restitched(list, cache, pending);
    // Meshes are built from the stitches in the next frame.
    if (changed) ctx.write(engine::RequestRedraw{});
    const auto* budget = ctx.try_res<RestitchBudget>();
    const auto* custom = ctx.try_res<RestitchLaunch>();
    if (budget && (pool || custom)) {
      const LaunchFn launch = custom ? custom->launch : pool_launcher(*pool, ctx.try_res<engine::LoopWake>());
      // The hand-off stands left of `||` so that it still runs when collecting has already set
      // `changed`.
      changed = hand_off_slow(list, cache, pending, *budget, defer, launch) > 0 || changed;
    }
    if (changed) pending_mut.set_changed();
  }
  // Objects just handed off are no longer stale, so this pass does not stitch them a second time.
  resample_design(list, cache, *costs, defer, pool ? &runner : nullptr);
}

void settle_stitches(engine::World& world, const std::function<void(std::size_t, std::size_t)>& progress) {
  auto pending = world.try_res_mut<PendingRestitch>();
  auto list = world.try_res_mut<objects::ObjectList>();
  auto cache = world.try_res_mut<ArcTableCache>();
  if (!pending || !list || !cache) return;
  const bool stale = std::any_of(list->objects.begin(), list->objects.end(), [](const auto& o) { return o.stale; }) ||
                     std::any_of(list->branch_groups.begin(), list->branch_groups.end(),
                                 [](const auto& g) { return g.stale; });
  // Running jobs count as well as stale flags, because a handed-off object is not stale while its
  // job runs.
  if (pending->jobs.empty() && !stale) return;
  const engine::ComputePool* pool = world.try_res<engine::ComputePool>();
  const TaskRunner runner = pool ? pool_runner(*pool) : TaskRunner{};
  stitches::settle_stitches(*list, *cache, *pending, pool ? &runner : nullptr, progress);
}

std::size_t stitching_jobs(engine::World& world) {
  const auto* pending = world.try_res<PendingRestitch>();
  return pending ? pending->jobs.size() : 0;
}

void StitchPlugin::build(engine::App& app) {
  if (!app.world().contains_resource<ArcTableCache>()) app.insert_resource(ArcTableCache{});
  if (!app.world().contains_resource<PendingRestitch>()) app.insert_resource(PendingRestitch{});
  if (!app.has_plugin<engine::TaskPoolPlugin>()) app.add_plugin<engine::TaskPoolPlugin>();
}

}  // namespace stitches
