// Pull compensation on export: which points count as sewn, and that the
// compensated pattern differs from the plain one only in its coordinates.
#include <gtest/gtest.h>

#include <deque>

#include "algo/simulate/fabric.h"
#include "embroidery/stitch_kinds.h"
#include "files/io/machine_pattern.h"

namespace io {
namespace {

using stitches::Stitch;

// Keeps the stitch vectors next to the runs made from them. A std::deque leaves references to
// earlier elements valid when push_back adds another, so a run that refers into storage is not
// upset by later calls to add.
struct PullRuns {
  std::deque<std::vector<Stitch>> storage;
  std::vector<SewingRun> runs;
  void add(std::vector<Stitch> st, objects::Rgb color = {200, 30, 40}) {
    storage.push_back(std::move(st));
    SewingRun r;
    r.stitches = storage.back();
    r.thread_color = color;
    runs.push_back(r);
  }
};

// Zigzags between x0 and x0 + 5 while y climbs by 0.5 per stitch: column(0, 4) gives (0, 0), (5,
// 0.5), (0, 1), (5, 1.5). With n of 0 the result is empty and first_jump has no effect.
std::vector<Stitch> column(float x0, int n, bool first_jump = false) {
  std::vector<Stitch> out;
  for (int i = 0; i < n; ++i) out.push_back({x0 + (i % 2 ? 5.0f : 0.0f), 0.5f * static_cast<float>(i)});
  if (first_jump && !out.empty()) out[0].jump = true;
  return out;
}

TEST(PullCompensatedStitches, SewnFlagsComeFromRunStartsAndJumps) {
  struct Case {
    const char* name;
    std::vector<std::vector<Stitch>> runs;
    // One flag per point with the runs laid end to end, so two runs of 3 stitches need 6 flags; 1
    // means sewn.
    std::vector<std::uint8_t> sewn;
  };
  std::vector<Stitch> with_inner_jump = column(0, 5);
  with_inner_jump[3].jump = true;
  const std::vector<Case> cases = {
      {"one run", {column(0, 4)}, {0, 1, 1, 1}},
      {"second run starts unsewn even where the first ended", {column(0, 3), column(5, 3)}, {0, 1, 1, 0, 1, 1}},
      {"a jump inside a run is not sewn", {with_inner_jump}, {0, 1, 1, 0, 1}},
      {"a run that starts with a jump", {column(0, 2), column(9, 3, true)}, {0, 1, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    PullRuns r;
    std::vector<simulate::Vec2> points;
    for (const auto& run : c.runs) {
      r.add(run);
      for (const Stitch& s : run) points.push_back({s.x, s.y});
    }
    // The reference is one call over the joined points. The checks below compare floats exactly,
    // so both paths have to arrive at the same values, not just close ones.
    const auto expected = simulate::pull_compensate(points, c.sewn, {});
    const auto got = pull_compensated_stitches(r.runs, {});
    ASSERT_EQ(got.size(), c.runs.size()) << c.name;
    // Counts on across the runs while k restarts, because expected is flat and got is split by
    // run: after a run of 3, the next run begins at expected[3].
    std::size_t at = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].size(), c.runs[i].size()) << c.name;
      for (std::size_t k = 0; k < got[i].size(); ++k, ++at) {
        EXPECT_EQ(got[i][k].x, expected[at].x) << c.name;
        EXPECT_EQ(got[i][k].y, expected[at].y) << c.name;
        EXPECT_EQ(got[i][k].jump, c.runs[i][k].jump) << c.name;
        EXPECT_EQ(got[i][k].stop, c.runs[i][k].stop) << c.name;
      }
    }
  }
}

TEST(PullCompensatedPattern, DiffersFromPlainExportOnlyInCoordinates) {
  project_settings::ProjectSettings settings;
  settings.ties.tie_in = settings.ties.tie_off = false;
  stitches::ties::ExportSettings plain;
  // A length filter could judge moved stitches differently, and the checks below need equal
  // counts. It is set before the copy, so pull_compensation stays the one difference between the
  // two settings.
  plain.filter_tiny_stitches = false;
  stitches::ties::ExportSettings compensated = plain;
  compensated.pull_compensation = true;

  PullRuns r;
  r.add(column(0, 40));
  r.add(column(20, 30, true), {20, 40, 200});
  const auto a = build_pattern(r.runs, settings, plain).value();
  const auto b = build_pattern(r.runs, settings, compensated).value();
  EXPECT_EQ(embroidery::testing::stitch_kinds(a), embroidery::testing::stitch_kinds(b));
  EXPECT_EQ(a.threads.size(), b.threads.size());
  ASSERT_EQ(a.stitches.size(), b.stitches.size());
  std::size_t moved = 0;
  // Each comparison adds 0 or 1, so moved counts the stitches whose x differs; y is not looked at.
  for (std::size_t i = 0; i < a.stitches.size(); ++i) moved += a.stitches[i].x != b.stitches[i].x;
  EXPECT_GT(moved, a.stitches.size() / 2);

  // Switched off, the settings of the simulation change nothing.
  simulate_modal::SimSettings loose;
  loose.stability = 0.05f;
  const auto c = build_pattern(r.runs, settings, plain, loose).value();
  ASSERT_EQ(c.stitches.size(), a.stitches.size());
  for (std::size_t i = 0; i < a.stitches.size(); ++i) EXPECT_EQ(c.stitches[i].x, a.stitches[i].x);

  // Nothing sewn: nothing pulls, so nothing moves.
  PullRuns jumps;
  std::vector<Stitch> only_jumps = column(0, 6);
  for (Stitch& s : only_jumps) s.jump = true;
  jumps.add(only_jumps);
  const auto d = build_pattern(jumps.runs, settings, plain).value();
  const auto e = build_pattern(jumps.runs, settings, compensated).value();
  ASSERT_EQ(d.stitches.size(), e.stitches.size());
  for (std::size_t i = 0; i < d.stitches.size(); ++i) EXPECT_EQ(d.stitches[i].x, e.stitches[i].x);
}

}  // namespace
}  // namespace io
