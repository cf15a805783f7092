#pragma once
// Stitch regeneration of a design: the stale objects (and the fills that
// follow a changed guide) go through the stitch driver, serially or in
// chunks on a caller-supplied task runner, with the same result either way;
// slow objects may wait while the user drags; branch groups whose members
// changed are rebuilt; cache entries of removed objects are dropped.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"

namespace objects {
struct DesignObject;
struct ObjectList;
}  // namespace objects

namespace stitches {

// Seconds the last regeneration of each object took.
using ResampleCost = std::unordered_map<std::uint32_t, float>;
// (object id, seconds) of one regenerated object.
using RegenCost = std::pair<std::uint32_t, float>;

// A regeneration slower than this (seconds) waits while the button is held.
inline constexpr float kSlowObjectSeconds = 0.04f;
// Points of every guide polyline.
inline constexpr std::size_t kGuideSamples = 400;

// One unit of parallel work: a stale object with the cache entries of its id,
// moved out of the shared cache while the work runs.
struct RegenJob {
  objects::DesignObject* object = nullptr;
  ArcTableCache cache;
};

// Runs `tasks` bodies, possibly at once, and returns their results in task
// order; every body has finished when it returns.
struct TaskRunner {
  std::size_t threads = 1;
  std::function<std::vector<std::vector<RegenCost>>(
      std::size_t tasks, const std::function<std::vector<RegenCost>(std::size_t)>& body)>
      run;
};

// 400 points along every visible guide with a segment in its first subpath,
// at arc lengths i * L / 399.
GuidePolylines sample_guide_polylines(const objects::ObjectList& list, ArcTableCache& cache);

// Regenerates the jobs' objects in order.
std::vector<RegenCost> regenerate_job_chunk(std::span<RegenJob> jobs, const GuidePolylines& guides);

// Objects per task: max(1, n / (8 * max(1, threads))).
std::size_t objects_per_task(std::size_t stale, std::size_t threads);

// Regenerates every stale object: one (or none) on the calling thread; two or
// more as jobs in chunks on `runner` (serially when there is none).
std::vector<RegenCost> regenerate_stale_objects(objects::ObjectList& list, ArcTableCache& cache,
                                                const GuidePolylines& guides, const TaskRunner* runner);

// Marks stale every fill that follows, or is cut by, a stale guide.
void mark_guide_followers_stale(objects::ObjectList& list);

// One regeneration pass over the design. `defer_slow`: the primary button is
// held and slow objects may keep their old stitches. Returns false when
// nothing was stale (nothing was touched).
bool resample_design(objects::ObjectList& list, ArcTableCache& cache, ResampleCost& costs, bool defer_slow,
                     const TaskRunner* runner);

}  // namespace stitches
