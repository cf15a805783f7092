// The simulation window's steps without a window: segments from the runs,
// the simulation input, playback, fitting and zoom, the lattice a playback
// position shows, and the simulation on its worker thread.
#include "app/windows/simulate_modal/simulate_modal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

namespace simulate_modal {
namespace {

using stitches::Stitch;

struct Runs {
  std::deque<std::vector<Stitch>> storage;
  std::vector<io::SewingRun> runs;
  void add(std::vector<Stitch> st, objects::Rgb color = {200, 30, 40}) {
    storage.push_back(std::move(st));
    io::SewingRun r;
    r.stitches = storage.back();
    r.thread_color = color;
    runs.push_back(r);
  }
};

std::vector<SimSegment> zigzag_segments(std::size_t n) {
  std::vector<SimSegment> out;
  for (std::size_t i = 0; i < n; ++i) {
    const float y = 0.4f * static_cast<float>(i);
    const geom::Vec2 a{i % 2 ? 4.0f : 0.0f, y}, b{i % 2 ? 0.0f : 4.0f, y + 0.4f};
    out.push_back({a, b, {10, 20, 30, 255}, 0});
  }
  return out;
}

TEST(SimulateSegments, SewnPairsOfEachRunOnly) {
  Runs r;
  r.add({{0, 0}, {1, 0}, {5, 5, true}, {6, 5}, {7, 5, false, true, false}}, {1, 2, 3});
  r.add({{7, 5}, {8, 5, false, false, true}}, {4, 5, 6});
  const auto segs = segments_from_runs(r.runs);
  // (0,0)-(1,0); the move onto the jump is none; (5,5)-(6,5); (6,5)-(7,5)
  // travel, the special one; nothing joins the runs; (7,5)-(8,5) ends with
  // a stop, which is sewn like any stitch.
  ASSERT_EQ(segs.size(), 4u);
  EXPECT_EQ(segs[1].from, (geom::Vec2{5, 5}));
  EXPECT_EQ(segs[2].special, 1);
  EXPECT_EQ(segs[0].special, 0);
  EXPECT_EQ(segs[3].special, 0);
  EXPECT_EQ(segs[3].colour, (std::array<std::uint8_t, 4>{4, 5, 6, 255}));
  const auto box = segment_bounds(segs);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->min_x, 0.0f);
  EXPECT_EQ(box->max_x, 8.0f);
  EXPECT_EQ(box->max_y, 5.0f);
  EXPECT_FALSE(segment_bounds({}));
}

TEST(SimulateInput, ChainsTouchingSegments) {
  const std::vector<SimSegment> segs = {
      {{0, 0}, {1, 0}, {}, 0},
      {{1, 0}, {2, 0}, {}, 0},             // continues: no new point
      {{2.000001f, 0}, {3, 0}, {}, 0},     // within 0.00001 mm: merges
      {{5, 0}, {6, 0}, {}, 0},             // a new chain
  };
  const SimInput in = simulation_input(segs);
  EXPECT_EQ(in.points.size(), 6u);
  EXPECT_EQ(in.sewn, (std::vector<std::uint8_t>{0, 1, 1, 1, 0, 1}));
  const std::vector<std::pair<std::size_t, std::size_t>> pairs{{0, 1}, {1, 2}, {2, 3}, {4, 5}};
  EXPECT_EQ(in.pairs, pairs);
}

TEST(SimulatePlayback, FourHundredSegmentsASecond) {
  SimulateModalState s;
  open_simulation(s, zigzag_segments(1000), {});
  EXPECT_EQ(s.position, 1000u);
  EXPECT_TRUE(s.open && s.dirty && s.show_ghost);
  EXPECT_EQ(s.zoom, 0.0f);
  s.result = SimResult{};
  toggle_play(s);  // at the end: starts over
  EXPECT_EQ(s.position, 0u);
  EXPECT_EQ(playback_step(1.0 / 60.0), 7u);
  EXPECT_EQ(playback_step(-1.0), 1u);
  int frames = 0;
  while (s.playing && frames < 1000) {
    advance_playback(s, 1.0 / 60.0);
    ++frames;
  }
  EXPECT_EQ(frames, 143);
  EXPECT_EQ(s.position, 1000u);
  EXPECT_FALSE(s.playing);
  s.position = 10;
  toggle_play(s);
  EXPECT_TRUE(s.playing);
  EXPECT_EQ(s.position, 10u);
  toggle_play(s);
  EXPECT_FALSE(s.playing);
}

TEST(SimulateView, FitAndWheelZoom) {
  EXPECT_EQ(fit_zoom(std::nullopt, kCanvasWidth, kCanvasHeight), 1.0f);
  // A 100 × 50 mm design: (560 − 64) / 100 = 4.96 against (480 − 64) / 50.
  EXPECT_FLOAT_EQ(fit_zoom(simulate::Box{0, 0, 100, 50}, kCanvasWidth, kCanvasHeight), 4.96f);
  // Everything on one spot: a 0.001 mm extent.
  EXPECT_FLOAT_EQ(fit_zoom(simulate::Box{3, 3, 3, 3}, kCanvasWidth, kCanvasHeight), 416000.0f);

  SimulateModalState s;
  s.zoom = 416000.0f;
  wheel_zoom(s, {0, 0}, 10.0f);
  EXPECT_EQ(s.zoom, 5000.0f);
  // The design point under the pointer stays under it.
  s.zoom = 2.0f;
  s.view_centre = {10, 10};
  const geom::Vec2 offset{100, -40};
  const geom::Vec2 before{s.view_centre.x + offset.x / s.zoom, s.view_centre.y - offset.y / s.zoom};
  wheel_zoom(s, offset, 200.0f);
  const geom::Vec2 after{s.view_centre.x + offset.x / s.zoom, s.view_centre.y - offset.y / s.zoom};
  EXPECT_NEAR(before.x, after.x, 1e-4f);
  EXPECT_NEAR(before.y, after.y, 1e-4f);
  EXPECT_GT(s.zoom, 2.0f);
}

// Two fingers: the design point under the fingers' old centre ends under
// their new centre, and the zoom is bounded like the wheel's.
TEST(SimulateView, PinchKeepsThePointBetweenTheFingersUnderThem) {
  struct Case {
    const char* what;
    geom::Vec2 offset;  // the fingers' new centre from the canvas centre
    geom::Vec2 pan;     // how far the centre moved this frame
    float factor;
    float zoom_after;
  };
  const Case cases[] = {
      {"spread about the middle", {0, 0}, {0, 0}, 1.5f, 3.0f},
      {"pinch off centre", {120, -60}, {0, 0}, 0.5f, 1.0f},
      {"move without spreading", {40, 30}, {25, -10}, 1.0f, 2.0f},
      {"move and spread", {-80, 90}, {-15, 20}, 2.0f, 4.0f},
      {"spread past the largest zoom", {10, 10}, {0, 0}, 1e9f, 5000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimulateModalState s;
    s.zoom = 2.0f;
    s.view_centre = {10, -5};
    // The design point under the fingers before the frame: their old centre.
    const geom::Vec2 old_centre{c.offset.x - c.pan.x, c.offset.y - c.pan.y};
    const geom::Vec2 held{s.view_centre.x + old_centre.x / s.zoom, s.view_centre.y - old_centre.y / s.zoom};
    pinch_zoom(s, c.offset, c.pan, c.factor);
    EXPECT_FLOAT_EQ(s.zoom, c.zoom_after);
    const geom::Vec2 now{s.view_centre.x + c.offset.x / s.zoom, s.view_centre.y - c.offset.y / s.zoom};
    EXPECT_NEAR(now.x, held.x, 1e-3f);
    EXPECT_NEAR(now.y, held.y, 1e-3f);
  }
}

TEST(SimulateResult, SnapshotsCountSegmentsAndChooseTheLattice) {
  const auto segs = zigzag_segments(400);
  const SimResult r = run_simulation(segs, *segment_bounds(segs), {});
  ASSERT_EQ(r.segments.size(), segs.size());
  ASSERT_FALSE(r.snapshots.empty());
  EXPECT_EQ(r.snapshots.back().points_sewn, segs.size());
  for (std::size_t i = 1; i < r.snapshots.size(); ++i)
    EXPECT_LE(r.snapshots[i - 1].points_sewn, r.snapshots[i].points_sewn);

  EXPECT_EQ(lattice_at(r, 0).data(), r.rest.data());
  EXPECT_EQ(lattice_at(r, 1).data(), r.snapshots.front().positions.data());  // before the first: the first
  EXPECT_EQ(lattice_at(r, segs.size()).data(), r.snapshots.back().positions.data());
  const std::size_t mid = r.snapshots[r.snapshots.size() / 2].points_sewn;
  EXPECT_EQ(lattice_at(r, mid).data(), r.snapshots[r.snapshots.size() / 2].positions.data());
  SimResult none;
  none.rest = r.rest;
  EXPECT_EQ(lattice_at(none, 50).data(), none.rest.data());
}

TEST(SimulateWorker, ResultArrivesAndAStoppedRunIsDropped) {
  SimulateModalState s;
  open_simulation(s, zigzag_segments(300), {});
  start_simulation(s);
  ASSERT_TRUE(s.job);
  for (int i = 0; i < 6000 && s.job; ++i) {
    poll_simulation(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(s.result);
  EXPECT_EQ(s.result->segments.size(), 300u);
  const SimResult serial = run_simulation(s.segments, *s.bounds, s.settings);
  EXPECT_EQ(s.result->snapshots.back().positions, serial.snapshots.back().positions);

  // A new run stops the one before; a stopped run never replaces the result.
  start_simulation(s);
  start_simulation(s);
  EXPECT_EQ(s.retired.size(), 1u);
  stop_simulation(s);
  EXPECT_FALSE(s.job);
  for (int i = 0; i < 6000 && !s.retired.empty(); ++i) {
    poll_simulation(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(s.retired.empty());

  // Without stitches nothing runs.
  SimulateModalState empty;
  open_simulation(empty, {}, {});
  start_simulation(empty);
  EXPECT_FALSE(empty.job);
}

}  // namespace
}  // namespace simulate_modal
