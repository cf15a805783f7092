// The frame itself while a slow object is re-stitched: a curved fill whose
// outline and hole have 250, 1,000 or 2,000 segments is nudged, and one
// App::update() is timed. With the frame budget the fill leaves the frame
// for the compute pool (the frame should stay well under 50 ms whatever the
// fill costs); without it the frame stitches the fill itself, for
// comparison. The job is waited for and taken outside the timing.

#include <benchmark/benchmark.h>

#include <cmath>

#include "app/document/stitches/plugin.h"
#include "app/document/stitches/restitch.h"
#include "engine/app.h"
#include "engine/tasks.h"
#include "model/objects/object_list.h"

namespace {

using objects::Subpath;
using objects::Vec2;

// A closed wavy ring of n cubic arcs.
Subpath wavy(Vec2 c, float r, int n, bool ccw) {
  Subpath s;
  s.closed = true;
  auto at = [&](int i) {
    const float a = (ccw ? 1.0f : -1.0f) * 6.2831853f * float(i) / float(n);
    const float rr = r + 0.6f * std::sin(float(i) * 1.7f);
    return Vec2{c.x + rr * std::cos(a), c.y + rr * std::sin(a)};
  };
  for (int i = 0; i < n; ++i) {
    const Vec2 p0 = at(i), p3 = at(i + 1);
    const Vec2 out{c.x + ((p0.x + p3.x) * 0.5f - c.x) * 1.003f, c.y + ((p0.y + p3.y) * 0.5f - c.y) * 1.003f};
    s.segments.push_back({p0, (p0 + out * 2.0f) / 3.0f, (p3 + out * 2.0f) / 3.0f, p3});
  }
  return s;
}

objects::ObjectList curved_fill_design(int segments) {
  objects::ObjectList list;
  auto o = objects::new_object(1, "fill");
  objects::StitchStyle::Fill f;
  o.stitch_style = f;
  o.subpaths = {wavy({30, 30}, 25, segments / 2, true), wavy({30, 30}, 10, segments / 2, false)};
  o.stale = true;
  list.objects.push_back(std::move(o));
  list.next_id = 2;
  return list;
}

void run_frames(benchmark::State& state, bool budget) {
  engine::App app;
  app.insert_resource(engine::ComputePool(4));
  app.insert_resource(curved_fill_design(static_cast<int>(state.range(0))));
  app.add_plugin<stitches::StitchPlugin>();
  app.add_systems(engine::Schedule::Update,
                  engine::system("stitches::resample_stitches", &stitches::resample_stitches));
  if (budget) app.insert_resource(stitches::RestitchBudget{});
  app.update();
  stitches::settle_stitches(app.world());
  float dx = 0.5f;
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto& o = app.world().res_mut<objects::ObjectList>()->objects[0];
      for (auto& sp : o.subpaths)
        for (auto& seg : sp.segments)
          for (Vec2* p : {&seg.p0, &seg.p1, &seg.p2, &seg.p3}) p->x += dx;
      o.stale = true;
      dx = -dx;
    }
    state.ResumeTiming();
    app.update();
    state.PauseTiming();
    stitches::settle_stitches(app.world());
    state.ResumeTiming();
  }
}

void BM_FrameWhileSlowFillRestitches(benchmark::State& state) { run_frames(state, true); }
// Each iteration waits out the job untimed: a few iterations suffice.
BENCHMARK(BM_FrameWhileSlowFillRestitches)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_FrameStitchingSlowFillItself(benchmark::State& state) { run_frames(state, false); }
BENCHMARK(BM_FrameStitchingSlowFillItself)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
