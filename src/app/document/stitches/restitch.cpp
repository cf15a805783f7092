/*
 * Moves slow objects through jobs that work on private copies. Handing off clears an object's
 * stale flag and records a fingerprint; collecting compares that fingerprint and either moves the
 * stitches into the live object or marks it stale again. The job touches only its slot, and the
 * design and the cache are written by the calling thread. A slot's results may be read only once
 * it reports done.
 */
#include "app/document/stitches/restitch.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>
#include <utility>

#include "files/history/history.h"
#include "model/objects/object_list.h"

namespace stitches {

// The flag is set under the mutex so that a waiter which has just found it false cannot miss the
// notification and sleep on.
void RestitchSlot::finish() {
  {
    std::lock_guard lock(mutex_);
    finished_.store(true);
  }
  cv_.notify_all();
}

void RestitchSlot::wait() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [this] { return finished_.load(); });
}

bool PendingRestitch::pending(std::uint32_t id) const {
  return std::any_of(jobs.begin(), jobs.end(), [id](const RestitchJob& j) { return j.id == id; });
}

// A recorded cost decides alone; size counts only without one. Both limits are exclusive: with the
// default 400, new subpaths of 250 and 150 segments stay in the frame, while 250 and 151 make the
// object leave.
bool too_slow_for_frame(const objects::DesignObject& object, const ResampleCost& costs,
                        const RestitchBudget& budget) {
  if (const auto c = costs.find(object.id); c != costs.end()) return c->second > budget.frame_seconds;
  std::size_t segments = 0;
  for (const auto& s : object.subpaths) segments += s.segments.size();
  return segments > budget.new_object_segments;
}

namespace {

objects::DesignObject* find_object(objects::ObjectList& list, std::uint32_t id) {
  const auto i = list.index_of(id);
  return i ? &list.objects[*i] : nullptr;
}

void mark_groups_of(objects::ObjectList& list, std::uint32_t id) {
  for (auto& g : list.branch_groups)
    if (std::find(g.member_ids.begin(), g.member_ids.end(), id) != g.member_ids.end()) g.stale = true;
}

// The result of one ended job, taken into the design when still current.
bool take_result(objects::ObjectList& list, ArcTableCache& cache, PendingRestitch& pending, RestitchJob& job) {
  // The object is looked up again by id, since the list may have changed while the job ran. If it
  // is gone, the result is dropped and nothing counts as written.
  objects::DesignObject* live = find_object(list, job.id);
  if (!live) return false;
  if (job.edited || live->stale) {
    live->stale = true;
    return true;
  }
  if (history::object_fingerprint(*live) != job.print) {
    // Changed without being marked stale (a rename, say): stitched again,
    // never left with the stitches of what it was.
    live->stale = true;
    return true;
  }
  RestitchSlot& slot = *job.slot;
  live->runs = std::move(slot.object.runs);
  live->stitches = std::move(slot.object.stitches);
  live->color_blocks = std::move(slot.object.color_blocks);
  ++live->stitch_generation;  // wraps
  pending.costs[job.id] = slot.seconds;
  // These entries were moved out of the shared cache at hand-off; they replace any made under the
  // same key since.
  for (auto& entry : slot.cache.entries) cache.entries.insert_or_assign(entry.first, std::move(entry.second));
  mark_groups_of(list, job.id);
  return true;
}

}  // namespace

bool collect_restitched(objects::ObjectList& list, ArcTableCache& cache, PendingRestitch& pending) {
  bool wrote = false;
  std::vector<RestitchJob> running;
  for (RestitchJob& job : pending.jobs) {
    if (!job.slot->done()) {
      running.push_back(std::move(job));
      continue;
    }
    // `take_result` stands first so that it runs for every ended job, even after `wrote` is true.
    wrote = take_result(list, cache, pending, job) || wrote;
  }
  pending.jobs = std::move(running);
  if (wrote) list.changed = true;
  return wrote;
}

std::size_t hand_off_slow(objects::ObjectList& list, ArcTableCache& cache, PendingRestitch& pending,
                          const RestitchBudget& budget, bool defer_slow, const LaunchFn& launch) {
  if (std::none_of(list.objects.begin(), list.objects.end(), [](const auto& o) { return o.stale; })) return 0;
  // Followers are marked before the loop below, so that slow ones can leave in this same call.
  mark_guide_followers_stale(list);

  std::vector<objects::DesignObject*> leaving;
  std::unordered_set<std::uint32_t> seen;
  for (auto& o : list.objects) {
    if (!o.stale || !seen.insert(o.id).second) continue;
    auto job = std::find_if(pending.jobs.begin(), pending.jobs.end(), [&](const auto& j) { return j.id == o.id; });
    if (job != pending.jobs.end()) {
      job->edited = true;  // stitched again once the running job ends
      // Clearing the flag keeps the frame's pass from stitching the object too; `edited` carries
      // the request until the job is collected.
      o.stale = false;
      continue;
    }
    if (defer_slow) {
      const auto c = pending.costs.find(o.id);
      // The object stays stale, so a later call without deferral can still hand it off.
      if (c != pending.costs.end() && c->second > kSlowObjectSeconds) continue;  // the pass defers it
    }
    if (too_slow_for_frame(o, pending.costs, budget)) leaving.push_back(&o);
  }
  if (leaving.empty()) return 0;

  // Every job gets the guides the frame's pass would use.
  const GuidePolylines guides = sample_guide_polylines(list, cache);
  for (objects::DesignObject* o : leaving) {
    auto slot = std::make_shared<RestitchSlot>();
    slot->object = o->clone();
    slot->object.stale = false;
    // Swapping with an empty vector frees the copied buffers, which `clear` would keep. The live
    // object still has its old stitches to show.
    std::vector<stitches::Run>().swap(slot->object.runs);
    std::vector<stitches::Stitch>().swap(slot->object.stitches);
    std::vector<stitches::ColorBlock>().swap(slot->object.color_blocks);
    slot->guides = guides;
    // The object's entries move to the job, so the two threads never share them. This comes after
    // the guides were sampled with the full cache.
    for (auto it = cache.entries.begin(); it != cache.entries.end();) {
      if (it->first.object_id != o->id) {
        ++it;
        continue;
      }
      slot->cache.entries.insert(std::move(*it));
      it = cache.entries.erase(it);
    }
    o->stale = false;
    // The print is taken with `stale` already cleared, the state in which `take_result` compares
    // it.
    pending.jobs.push_back(RestitchJob{o->id, history::object_fingerprint(*o), false, slot});
    // The captured pointer keeps the slot alive even if the job is dropped from the list.
    // `seconds` is written before `finish`, which publishes it to the collecting thread.
    launch([slot] {
      const auto t0 = std::chrono::steady_clock::now();
      try {
        generate_object_stitches(slot->object, slot->cache, slot->guides);
      } catch (...) {
        // Out of memory: the object is left without stitches, as a frame's
        // pass would leave it, and whoever waits is let go.
      }
      const auto t1 = std::chrono::steady_clock::now();
      slot->seconds = t1 < t0 ? 0.0f : std::chrono::duration<float>(t1 - t0).count();
      slot->finish();
    });
  }
  return leaving.size();
}

// Jobs are awaited in list order, so two jobs report (0, 2), (1, 2) and (2, 2); without jobs,
// `progress` is not called.
void settle_stitches(objects::ObjectList& list, ArcTableCache& cache, PendingRestitch& pending,
                     const TaskRunner* runner, const std::function<void(std::size_t, std::size_t)>& progress) {
  const std::size_t total = pending.jobs.size();
  std::size_t done = 0;
  for (RestitchJob& job : pending.jobs) {
    if (progress) progress(done, total);
    job.slot->wait();
    ++done;
  }
  if (progress && total > 0) progress(total, total);
  // Every slot is done by now, so this empties the job list. Edited objects become stale again
  // here, and the pass below then stitches them.
  collect_restitched(list, cache, pending);
  resample_design(list, cache, pending.costs, false, runner);
}

}  // namespace stitches
