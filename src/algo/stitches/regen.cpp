/*
 * Brings a design's stitches up to date in one pass, driven by resample_design. Staleness first
 * spreads from guides to the fills that use them, slow objects may be set aside, guides are
 * sampled once, and the remaining stale objects are regenerated before branch groups are rebuilt.
 * Regenerating an object clears its stale flag, so the group step works from the returned ids to
 * learn what changed. The arc table cache is split among jobs by object id and merged back once
 * the tasks have ended.
 */
#include "algo/stitches/regen.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "algo/stitches/branch_group.h"
#include "model/objects/object.h"
#include "model/objects/object_list.h"

namespace stitches {

namespace {

RegenCost regenerate_one(objects::DesignObject& object, ArcTableCache& cache, const GuidePolylines& guides) {
  const auto t0 = std::chrono::steady_clock::now();
  object.stale = false;
  ++object.stitch_generation;  // wraps
  generate_object_stitches(object, cache, guides);
  const auto t1 = std::chrono::steady_clock::now();
  const float seconds = t1 < t0 ? 0.0f : std::chrono::duration<float>(t1 - t0).count();
  return {object.id, seconds};
}

bool is_fill_of(const objects::DesignObject& o, const std::unordered_set<std::uint32_t>& guides) {
  const auto* fill = o.stitch_style.get_if<objects::StitchStyle::Fill>();
  if (!fill) return false;
  if (fill->guide_id && guides.count(*fill->guide_id)) return true;
  for (std::uint32_t id : fill->cut_guide_ids)
    if (guides.count(id)) return true;
  return false;
}

const objects::DesignObject* find(const objects::ObjectList& list, std::uint32_t id) {
  const auto i = list.index_of(id);
  return i ? &list.objects[*i] : nullptr;
}

}  // namespace

GuidePolylines sample_guide_polylines(const objects::ObjectList& list, ArcTableCache& cache) {
  GuidePolylines out;
  for (const auto& o : list.objects) {
    if (!o.is_guide() || !o.visible || o.subpaths.empty() || o.subpaths.front().segments.empty()) continue;
    const auto& segments = o.subpaths.front().segments;
    const ArcData data = arc_table_cache_get(cache, o.id, 0, segments);
    const float total = table_total(*data.table);
    std::vector<Vec2> points;
    points.reserve(kGuideSamples);
    // Declared outside the loop so that successive samples, whose lengths do not decrease, share
    // one hint.
    std::size_t hint = 0;
    for (std::size_t i = 0; i < kGuideSamples; ++i) {
      // Dividing by one less than the count puts samples on both ends: with total 798, sample 1
      // lies at 2 and sample 399 at 798.
      const float len = (float(i) * total) / float(kGuideSamples - 1);
      auto p = point_at_length_hinted(*data.table, segments, len, hint);
      // A length the table cannot place falls back to the path's start, so a polyline always has
      // kGuideSamples points.
      points.push_back(p ? p->point : segments.front().p0);
    }
    out[o.id] = std::move(points);
  }
  return out;
}

std::vector<RegenCost> regenerate_job_chunk(std::span<RegenJob> jobs, const GuidePolylines& guides) {
  std::vector<RegenCost> out;
  out.reserve(jobs.size());
  for (auto& job : jobs) out.push_back(regenerate_one(*job.object, job.cache, guides));
  return out;
}

// Aims at about eight tasks per thread, so one slow chunk holds up little other work. With 200
// stale objects and 4 threads this gives 200 / 32 = 6 per task, hence 34 tasks, the last holding
// 2.
std::size_t objects_per_task(std::size_t stale, std::size_t threads) {
  return std::max<std::size_t>(1, stale / (8 * std::max<std::size_t>(1, threads)));
}

std::vector<RegenCost> regenerate_stale_objects(objects::ObjectList& list, ArcTableCache& cache,
                                                const GuidePolylines& guides, const TaskRunner* runner) {
  // These point into list.objects, so the list must not gain or lose objects until the jobs are
  // done.
  std::vector<objects::DesignObject*> stale;
  for (auto& o : list.objects)
    if (o.stale) stale.push_back(&o);
  if (stale.empty()) return {};
  // A single object works directly on the shared cache, with no entries to move out and back.
  if (stale.size() == 1) return {regenerate_one(*stale.front(), cache, guides)};

  // Each job takes the cache entries of its object's id, so tasks share
  // nothing but the read-only guides.
  std::vector<RegenJob> jobs(stale.size());
  std::unordered_map<std::uint32_t, std::size_t> job_of;
  for (std::size_t i = 0; i < stale.size(); ++i) {
    jobs[i].object = stale[i];
    job_of.emplace(stale[i]->id, i);  // a repeated id keeps its entries with the first job
  }
  for (auto it = cache.entries.begin(); it != cache.entries.end();) {
    auto j = job_of.find(it->first.object_id);
    if (j == job_of.end()) {
      ++it;
      continue;
    }
    // Entries of objects without a job stay in the shared cache; the others are moved to their job
    // before the emptied slot is erased.
    jobs[j->second].cache.entries.insert(std::move(*it));
    it = cache.entries.erase(it);
  }

  const std::size_t per_task = objects_per_task(jobs.size(), runner ? runner->threads : 1);
  const std::size_t tasks = (jobs.size() + per_task - 1) / per_task;
  auto body = [&](std::size_t t) {
    const std::size_t begin = t * per_task;
    const std::size_t end = std::min(jobs.size(), begin + per_task);
    return regenerate_job_chunk(std::span<RegenJob>(jobs).subspan(begin, end - begin), guides);
  };
  std::vector<std::vector<RegenCost>> parts;
  // A runner without a run function falls back to the serial loop, though its thread count still
  // sizes the chunks.
  if (runner && runner->run) {
    parts = runner->run(tasks, body);
  } else {
    for (std::size_t t = 0; t < tasks; ++t) parts.push_back(body(t));
  }

  // Brings back the moved entries and any the jobs added. Merging in job order means that, for a
  // key held by two jobs, the later job's entry wins.
  for (auto& job : jobs)
    for (auto& entry : job.cache.entries) cache.entries.insert_or_assign(entry.first, std::move(entry.second));
  std::vector<RegenCost> out;
  out.reserve(jobs.size());
  for (auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Ids are gathered before any fill is marked, so a fill is found whether it stands before or after
// its guide in the list.
void mark_guide_followers_stale(objects::ObjectList& list) {
  // A changed guide re-stitches the fills that follow or are cut by it.
  std::unordered_set<std::uint32_t> changed_guides;
  for (const auto& o : list.objects)
    if (o.stale && o.is_guide()) changed_guides.insert(o.id);
  if (!changed_guides.empty())
    for (auto& o : list.objects)
      if (is_fill_of(o, changed_guides)) o.stale = true;
}

bool resample_design(objects::ObjectList& list, ArcTableCache& cache, ResampleCost& costs, bool defer_slow,
                     const TaskRunner* runner) {
  const bool any_object = std::any_of(list.objects.begin(), list.objects.end(), [](const auto& o) { return o.stale; });
  const bool any_group =
      std::any_of(list.branch_groups.begin(), list.branch_groups.end(), [](const auto& g) { return g.stale; });
  if (!any_object && !any_group) return false;

  // Must come before the deferral below, so that a slow fill made stale by its guide can wait too.
  mark_guide_followers_stale(list);

  // Slow objects keep their old stitches while the button is held.
  std::vector<std::size_t> deferred;
  if (defer_slow) {
    for (std::size_t i = 0; i < list.objects.size(); ++i) {
      auto& o = list.objects[i];
      if (!o.stale) continue;
      auto c = costs.find(o.id);
      // An object without a recorded cost is never deferred: it has to run once before it can
      // count as slow.
      if (c != costs.end() && c->second > kSlowObjectSeconds) {
        deferred.push_back(i);
        // Clearing the flag hides the object from regenerate_stale_objects; the index kept in
        // deferred lets it be set again afterwards.
        o.stale = false;
      }
    }
  }

  const GuidePolylines guides = sample_guide_polylines(list, cache);
  const auto done = regenerate_stale_objects(list, cache, guides, runner);
  for (const auto& [id, seconds] : done) costs[id] = seconds;
  // Restored before the groups are examined, because the waiting test below reads these flags.
  for (std::size_t i : deferred) list.objects[i].stale = true;

  std::unordered_set<std::uint32_t> regenerated;
  for (const auto& [id, seconds] : done) regenerated.insert(id);
  for (auto& g : list.branch_groups)
    for (std::uint32_t id : g.member_ids)
      if (regenerated.count(id)) g.stale = true;
  for (auto& g : list.branch_groups) {
    if (!g.stale) continue;
    // A group with a member still stale keeps its own flag and is tried again on a later pass.
    // Member ids no longer in the list do not hold it back.
    const bool waiting = std::any_of(g.member_ids.begin(), g.member_ids.end(), [&](std::uint32_t id) {
      const auto* o = find(list, id);
      return o && o->stale;
    });
    if (!waiting) rebuild_branch_group_stitches(list, g);
  }

  // Both maps outlive the call and are keyed by object id, so without this they would keep growing
  // as objects are removed.
  std::unordered_set<std::uint32_t> ids;
  for (const auto& o : list.objects) ids.insert(o.id);
  std::erase_if(cache.entries, [&](const auto& e) { return !ids.count(e.first.object_id); });
  std::erase_if(costs, [&](const auto& e) { return !ids.count(e.first); });
  return true;
}

}  // namespace stitches
