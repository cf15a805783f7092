// Stitch regeneration of a design: what is regenerated, guides pulling
// their fills, deferral of slow objects, branch groups waiting for their
// members, cache eviction, and the same stitches serially and in chunks.

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "algo/stitches/regen.h"
#include "model/objects/object.h"
#include "model/objects/object_list.h"
#include "support/model_fixtures.h"

namespace {

using model_ops_test::object;
using model_ops_test::poly;
using model_ops_test::square;
using objects::StitchStyle;

objects::DesignObject running(std::uint32_t id, float y) {
  auto o = object(id, {poly({{0, y}, {20, y}}, false)});
  o.stale = true;
  return o;
}

// A diagonal guide from (0, 0) to (10, 10). It is not marked stale here, so a test decides for
// itself whether the guide counts as edited.
objects::DesignObject guide(std::uint32_t id) {
  auto o = object(id, {poly({{0, 0}, {10, 10}}, false)});
  o.stitch_style = StitchStyle::Guide{};
  return o;
}

// A 10 mm square fill that can name guides in two ways: one through guide_id and several through
// cut_guide_ids. The stale flag is not set, which lets a test see whether a guide alone causes the
// fill to be regenerated.
objects::DesignObject fill(std::uint32_t id, std::optional<std::uint32_t> guide_id,
                           std::vector<std::uint32_t> cuts = {}) {
  auto o = object(id, {square(0, 0, 10)});
  StitchStyle::Fill f;
  f.guide_id = guide_id;
  f.cut_guide_ids = std::move(cuts);
  o.stitch_style = f;
  return o;
}

// A runner that really runs the tasks at once, one thread each.
stitches::TaskRunner threaded_runner(std::size_t threads) {
  // The number of threads started is the number of tasks; the threads field is only a value for
  // the caller to read. Results are collected in task order, so out[t] belongs to task t no matter
  // which finishes first. Each get() waits for its task, so no task is still running when the
  // lambda returns.
  stitches::TaskRunner r;
  r.threads = threads;
  r.run = [](std::size_t tasks, const std::function<std::vector<stitches::RegenCost>(std::size_t)>& body) {
    std::vector<std::future<std::vector<stitches::RegenCost>>> futures;
    for (std::size_t t = 0; t < tasks; ++t) futures.push_back(std::async(std::launch::async, body, t));
    std::vector<std::vector<stitches::RegenCost>> out;
    for (auto& f : futures) out.push_back(f.get());
    return out;
  };
  return r;
}

// With no stale object the call returns false and builds no arc tables either.
TEST(Resample, NothingStaleTouchesNothing) {
  auto list = model_ops_test::list_of({running(1, 0)});
  list.objects[0].stale = false;
  stitches::ArcTableCache cache;
  stitches::ResampleCost costs;
  EXPECT_FALSE(stitches::resample_design(list, cache, costs, false, nullptr));
  EXPECT_TRUE(list.objects[0].stitches.empty());
  EXPECT_TRUE(cache.entries.empty());
}

TEST(Resample, OnlyStaleObjectsAreRegeneratedOnceEach) {
  auto list = model_ops_test::list_of({running(1, 0), running(2, 5), running(3, 10)});
  list.objects[1].stale = false;
  stitches::ArcTableCache cache;
  stitches::ResampleCost costs;
  EXPECT_TRUE(stitches::resample_design(list, cache, costs, false, nullptr));
  EXPECT_EQ(list.objects[0].stitch_generation, 1u);
  EXPECT_EQ(list.objects[1].stitch_generation, 0u);
  EXPECT_EQ(list.objects[2].stitch_generation, 1u);
  EXPECT_FALSE(list.objects[0].stitches.empty());
  EXPECT_TRUE(list.objects[1].stitches.empty());
  for (const auto& o : list.objects) EXPECT_FALSE(o.stale);
  // Costs are stored by object id and only for objects that ran, so the untouched object 2 has no
  // entry.
  EXPECT_EQ(costs.size(), 2u);
  EXPECT_TRUE(costs.count(1) && costs.count(3));
}

TEST(Resample, AnEditedGuideRestitchesTheFillsThatNameIt) {
  struct Case {
    const char* what;
    bool guide_visible;
    // Fill 11 names guide 1 as its guide, fill 12 has it second in its cut list, and fill 13 names
    // only guide 7, which was not edited. Hiding the guide makes no difference to the result: a
    // hidden guide gives no polyline, so fills that name it still need new stitches.
    std::vector<bool> want_regenerated;  // fills 11, 12, 13
  } cases[] = {
      {"visible guide", true, {true, true, false}},
      {"hidden guide", false, {true, true, false}},
  };
  for (const auto& c : cases) {
    auto g = guide(1);
    g.visible = c.guide_visible;
    g.stale = true;
    auto list = model_ops_test::list_of({g, fill(11, 1), fill(12, std::nullopt, {7, 1}), fill(13, 7), guide(7)});
    stitches::ArcTableCache cache;
    stitches::ResampleCost costs;
    stitches::resample_design(list, cache, costs, false, nullptr);
    // The guide is at position 0, so the fills start at 1. The test marks none of them stale
    // itself.
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(list.objects[1 + i].stitch_generation == 1, c.want_regenerated[i]) << c.what << " fill " << i;
    // The guide sews nothing but is regenerated all the same.
    EXPECT_EQ(list.objects[0].stitch_generation, 1u) << c.what;
    // Its generation went up although its stitch list stays empty, so the counter records that a
    // pass ran, not that anything was sewn.
    EXPECT_TRUE(list.objects[0].stitches.empty()) << c.what;
  }
}

// Three of the four objects must be left out, each for its own reason: a hidden guide, a guide
// without subpaths and an object that is not a guide.
TEST(Resample, GuidePolylinesOfVisibleGuidesWithSegments) {
  auto hidden = guide(2);
  hidden.visible = false;
  auto empty = guide(3);
  empty.subpaths.clear();
  auto list = model_ops_test::list_of({guide(1), hidden, empty, running(4, 0)});
  stitches::ArcTableCache cache;
  const auto polylines = stitches::sample_guide_polylines(list, cache);
  ASSERT_EQ(polylines.size(), 1u);
  // The result is looked up by object id, not by position in the list.
  const auto& pts = polylines.at(1);
  ASSERT_EQ(pts.size(), stitches::kGuideSamples);
  EXPECT_NEAR(pts.front().x, 0.0f, 1e-4);
  EXPECT_NEAR(pts.back().x, 10.0f, 1e-3);
  EXPECT_NEAR(pts.back().y, 10.0f, 1e-3);
  // Sampling leaves the guide's arc table in the caller's cache, where later work can find it.
  EXPECT_TRUE(cache.entries.count({1, 0}));
}

TEST(Resample, SlowObjectsWaitWhileTheButtonIsHeld) {
  struct Case {
    const char* what;
    // Seconds the object took last time. No value stands for an object that has not run yet; it is
    // never held back, since nothing says it is slow.
    std::optional<float> cost;
    bool defer;
    bool want_regenerated;
  } cases[] = {
      {"slow, button held", 0.05f, true, false},
      {"exactly 0.04 s", 0.04f, true, true},
      {"never ran", std::nullopt, true, true},
      {"slow, button up", 0.05f, false, true},
  };
  for (const auto& c : cases) {
    auto list = model_ops_test::list_of({running(1, 0)});
    // An old stitch at (1, 2), off the object's line at y = 0. A single stitch left afterwards
    // shows that the old result was kept.
    list.objects[0].stitches = {stitches::Stitch{1, 2, false, false, false}};
    stitches::ArcTableCache cache;
    stitches::ResampleCost costs;
    // The cost is written by hand instead of measured, so the outcome does not depend on the speed
    // of the machine. The limit itself is not slow: 0.04 s still runs, 0.05 s waits.
    if (c.cost) costs[1] = *c.cost;
    stitches::resample_design(list, cache, costs, c.defer, nullptr);
    const auto& o = list.objects[0];
    EXPECT_EQ(o.stitch_generation == 1, c.want_regenerated) << c.what;
    // A deferred object has to stay stale, otherwise no later pass would regenerate it.
    EXPECT_EQ(o.stale, !c.want_regenerated) << c.what;
    if (!c.want_regenerated) {
      EXPECT_EQ(o.stitches.size(), 1u) << c.what << ": old stitches kept";
    }
  }
}

TEST(Resample, ABranchGroupWaitsForADeferredMember) {
  auto list = model_ops_test::list_of({running(1, 0), running(2, 5)});
  objects::BranchGroup g;
  g.member_ids = {1, 2};
  // Stands for the group's earlier result; it must survive the first pass untouched.
  g.combined_stitches = {stitches::Stitch{9, 9, false, false, false}};
  list.branch_groups.push_back(g);
  stitches::ArcTableCache cache;
  // Only member 2 is known to be slow. Member 1 has no cost, so it runs in the first pass while
  // member 2 waits, and the group may not be rebuilt from one new and one outdated member.
  stitches::ResampleCost costs{{2, 1.0f}};
  stitches::resample_design(list, cache, costs, true, nullptr);
  EXPECT_TRUE(list.branch_groups[0].stale);
  EXPECT_EQ(list.branch_groups[0].combined_stitches.size(), 1u);
  // The button is released: member 2 is regenerated and the group rebuilt.
  stitches::resample_design(list, cache, costs, false, nullptr);
  EXPECT_FALSE(list.branch_groups[0].stale);
  // More than the two members' stitches together, because the lines are 5 mm apart and the way
  // from one to the other adds stitches of its own.
  EXPECT_GT(list.branch_groups[0].combined_stitches.size(),
            list.objects[0].stitches.size() + list.objects[1].stitches.size());
  // One generation after two passes: the first pass skipped this member and the second ran it.
  EXPECT_EQ(list.objects[1].stitch_generation, 1u);
}

TEST(Resample, RemovedObjectsLeaveTheCaches) {
  auto list = model_ops_test::list_of({running(1, 0), running(2, 5)});
  stitches::ArcTableCache cache;
  stitches::ResampleCost costs;
  stitches::resample_design(list, cache, costs, false, nullptr);
  // Makes sure the entry was there to begin with; otherwise its absence later would prove nothing.
  ASSERT_TRUE(cache.entries.count({2, 0}));
  list.objects.erase(list.objects.begin() + 1);
  // Gives the second pass some work, since a pass without stale objects returns early with false.
  list.objects[0].stale = true;
  stitches::resample_design(list, cache, costs, false, nullptr);
  EXPECT_FALSE(cache.entries.count({2, 0}));
  EXPECT_FALSE(costs.count(2));
  EXPECT_TRUE(costs.count(1));
}

// The values fit eight tasks per thread, rounded down: 200 / (4 * 8) = 6.25 gives 6. Two objects
// on eight threads would give 0 and are raised to 1, and zero threads count as one, 200 / 8 = 25.
TEST(Resample, ChunksPerTask) {
  EXPECT_EQ(stitches::objects_per_task(2, 8), 1u);
  EXPECT_EQ(stitches::objects_per_task(200, 4), 6u);
  EXPECT_EQ(stitches::objects_per_task(200, 0), 25u);
}

// Mixed objects: running lines, zigzags, fills, a guided fill, satin-free.
objects::ObjectList mixed_design(std::size_t count) {
  std::vector<objects::DesignObject> objs;
  // The guide comes first with id 1000. The other ids run from 1 to count, so count has to stay
  // below 1000 for ids to be unique.
  objs.push_back(guide(1000));
  objs.back().stale = true;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Twenty cells to a row, 12 mm apart: i = 23 lands at x = 36, y = 12. The 10 mm shapes leave a
    // gap of 2 mm between cells.
    const float x = float(i % 20) * 12.0f, y = float(i / 20) * 12.0f;
    objects::DesignObject o;
    switch (i % 4) {
      case 0: o = object(i + 1, {poly({{x, y}, {x + 10, y + 3}, {x + 5, y + 9}}, false)}); break;
      case 1:
        o = object(i + 1, {poly({{x, y}, {x + 10, y + 8}}, false)});
        o.stitch_style = StitchStyle::Zigzag{};
        break;
      case 2: o = fill(i + 1, std::nullopt); break;
      default: o = fill(i + 1, 1000); break;
    }
    // fill() always makes its square at the origin, so it is replaced by one in the object's own
    // cell.
    if (i % 4 >= 2) o.subpaths = {square(x, y, 10)};
    o.stale = true;
    objs.push_back(std::move(o));
  }
  return model_ops_test::list_of(std::move(objs));
}

TEST(Resample, InChunksOnThreadsTheSameBytesAsSerially) {
  auto serial = mixed_design(200);
  // Copied before either pass, so both start from the same stale objects with the same settings.
  auto parallel = serial;
  stitches::ArcTableCache serial_cache, parallel_cache;
  stitches::ResampleCost c1, c2;
  stitches::resample_design(serial, serial_cache, c1, false, nullptr);
  const auto runner = threaded_runner(4);
  stitches::resample_design(parallel, parallel_cache, c2, false, &runner);
  ASSERT_EQ(serial.objects.size(), parallel.objects.size());
  std::size_t total = 0;
  for (std::size_t i = 0; i < serial.objects.size(); ++i) {
    EXPECT_EQ(serial.objects[i].stitches, parallel.objects[i].stitches) << i;
    EXPECT_EQ(serial.objects[i].runs, parallel.objects[i].runs) << i;
    total += serial.objects[i].stitches.size();
  }
  // Guards against a pass that sews nothing: two empty results would also be equal.
  EXPECT_GT(total, 1000u);
  EXPECT_EQ(serial_cache.entries.size(), parallel_cache.entries.size());
  // The 200 objects and the guide. Only the number is checked, because the costs are measured
  // times and differ from pass to pass.
  EXPECT_EQ(c2.size(), 201u);
}

}  // namespace

namespace {

// One fill of every algorithm (a guided one among them): every one sews,
// the same stitches serially and on threads.
TEST(Resample, EveryFillAlgorithmSewsTheSameOnThreads) {
  // A meander that follows a drawn pattern, a wave from (0, 0) over (4, 1.5) to (8, 0). The second
  // meander below has no pattern set, so both ways of filling are covered.
  objects::FillAlgorithm::Meander pantograph;
  pantograph.pattern = objects::MeanderPattern{"wave", {objects::PatternNode{{0, 0}}, objects::PatternNode{{4, 1.5f}},
                                                        objects::PatternNode{{8, 0}}},
                                               2.0f, 0.5f, true};
  objects::FillAlgorithm::Meander meander;
  meander.spacing_mm = 1.0f;
  const std::vector<std::pair<const char*, objects::FillAlgorithm>> algorithms = {
      {"parallel", objects::FillAlgorithm::Parallel{}},
      {"circular", objects::FillAlgorithm::Circular{}},
      {"spiral", objects::FillAlgorithm::Spiral{}},
      {"meander", meander},
      {"pantograph", pantograph},
      {"satin", objects::FillAlgorithm::Satin{}},
  };
  std::vector<objects::DesignObject> objs;
  objs.push_back(guide(1000));
  objs.back().stale = true;
  std::uint32_t id = 1;
  for (const auto& [name, algorithm] : algorithms) {
    // Each algorithm is used twice, first without and then with the guide: ids 1 and 2 are
    // parallel, 3 and 4 circular, and so on up to 12.
    for (bool guided : {false, true}) {
      auto o = fill(id, guided ? std::optional<std::uint32_t>(1000) : std::nullopt);
      o.subpaths = {square(static_cast<float>(id) * 12.0f, 0, 10)};
      // get_if gives a valid pointer here because fill() has just set a Fill style. Replacing only
      // the algorithm keeps the guide chosen above.
      o.stitch_style.get_if<StitchStyle::Fill>()->algorithm = algorithm;
      // A different seed for each object, but a fixed one, so that algorithms drawing random
      // numbers repeat exactly in both passes.
      o.random_seed = id * 77;
      o.stale = true;
      o.name = name;
      objs.push_back(std::move(o));
      ++id;
    }
  }
  auto serial = model_ops_test::list_of(std::move(objs));
  auto parallel = serial;
  stitches::ArcTableCache serial_cache, parallel_cache;
  stitches::ResampleCost c1, c2;
  stitches::resample_design(serial, serial_cache, c1, false, nullptr);
  const auto runner = threaded_runner(4);
  stitches::resample_design(parallel, parallel_cache, c2, false, &runner);
  ASSERT_EQ(serial.objects.size(), parallel.objects.size());
  for (std::size_t i = 0; i < serial.objects.size(); ++i) {
    const auto& o = serial.objects[i];
    EXPECT_EQ(o.stitches, parallel.objects[i].stitches) << o.name;
    if (o.stitch_style.get_if<StitchStyle::Fill>()) {
      // Equal lists alone would also pass if an algorithm gave nothing at all, so each fill must
      // sew a real number of stitches. The guide has no Fill style and is passed over.
      EXPECT_GT(o.stitches.size(), 50u) << o.name;
    }
  }
}

}  // namespace
