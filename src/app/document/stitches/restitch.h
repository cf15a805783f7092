#pragma once
// Objects too slow to re-stitch inside a frame are stitched on the compute
// pool: a copy of the object goes to a job while the canvas keeps the old
// stitches (a new object shows none yet). A later frame takes the job's
// result when the object was not edited in the meantime; otherwise the
// result is dropped and the object goes to a fresh job. The job runs the
// same stitch driver on an equal copy, so the stitches are those of a
// serial run, bit for bit.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "algo/stitches/regen.h"
#include "model/objects/object.h"

namespace objects {
struct ObjectList;
}

namespace stitches {

// Resource: what counts as too slow for a frame. Without it every object is
// stitched inside the frame, as before.
struct RestitchBudget {
  // An object whose last regeneration took longer (seconds) leaves the frame.
  float frame_seconds = 0.008f;
  // An object never stitched before leaves the frame when its subpaths hold
  // more segments than this.
  std::size_t new_object_segments = 400;
};

// What one job works on and hands back; shared by the frame and the job.
struct RestitchSlot {
  objects::DesignObject object;  // the copy, stitched in place
  ArcTableCache cache;           // the cache entries of its id
  GuidePolylines guides;
  float seconds = 0.0f;

  void finish();
  bool done() const { return finished_.load(); }
  void wait();

 private:
  std::atomic<bool> finished_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
};

struct RestitchJob {
  std::uint32_t id = 0;
  std::uint64_t print = 0;  // fingerprint of the copy when it left
  bool edited = false;      // the object changed while the job ran
  std::shared_ptr<RestitchSlot> slot;
};

// Resource: the jobs on the pool and the last regeneration cost per object.
struct PendingRestitch {
  std::vector<RestitchJob> jobs;
  ResampleCost costs;

  bool pending(std::uint32_t id) const;
};

// Runs `work` elsewhere (on the pool), or at once.
using LaunchFn = std::function<void(std::function<void()> work)>;

// Resource: launches jobs in place of the compute pool (tests hold jobs
// back with it to look at the frames in between).
struct RestitchLaunch {
  LaunchFn launch;
};

// Whether a stale object is too slow for a frame by its last cost or, when
// it has none, by its size.
bool too_slow_for_frame(const objects::DesignObject& object, const ResampleCost& costs,
                        const RestitchBudget& budget);

// Takes the results of finished jobs into the design: stitches, cost and
// cache entries of an object that is still as its copy was; an object
// edited since (or replaced, or removed) drops the result and, when it is
// still there, is stale again. Branch groups of updated members are marked
// stale. Returns whether the design was written.
bool collect_restitched(objects::ObjectList& list, ArcTableCache& cache, PendingRestitch& pending);

// Hands the stale objects that are too slow to `launch`: each leaves as a
// copy and stops being stale. A stale object whose job still runs is only
// marked edited (one job per object at a time). While `defer_slow` (the
// button is held), objects the regeneration pass defers are left to it.
// Guides' followers are marked stale first. Returns the number launched.
std::size_t hand_off_slow(objects::ObjectList& list, ArcTableCache& cache, PendingRestitch& pending,
                          const RestitchBudget& budget, bool defer_slow, const LaunchFn& launch);

// Waits for every job, takes the results, and regenerates whatever is still
// stale on this thread (nothing deferred, nothing handed off): afterwards
// the design's stitches are those of a serial run. `progress` is called
// with (jobs done, jobs) while waiting.
void settle_stitches(objects::ObjectList& list, ArcTableCache& cache, PendingRestitch& pending,
                     const TaskRunner* runner,
                     const std::function<void(std::size_t, std::size_t)>& progress = {});

}  // namespace stitches
