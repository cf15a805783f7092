// The picture-to-stitches wizard: debounced pipeline stages under a
// stand-in clock, job lanes, opening pictures, the summary line and the
// objects that "Create stitches" adds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/generators/convert_image/brush.h"
#include "app/generators/convert_image/state.h"
#include "engine/platform_image.h"
#include "model/objects/bounds.h"
#include "model/objects/object_list.h"

namespace convert_image {
namespace {

using std::chrono::milliseconds;

// Tests pass each call an explicit Instant and move it on by hand, so debounce times never depend
// on how fast the machine runs.
const Instant kT0 = Instant{} + std::chrono::hours(1);

// A picture split into a red left half and a blue right half.
RgbaImage halves_picture(std::uint32_t w, std::uint32_t h) {
  RgbaImage img;
  img.width = w;
  img.height = h;
  // resize zero-fills the buffer, so the green channel, which the loop never writes, stays 0.
  img.pixels.resize(std::size_t(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &img.pixels[(std::size_t(y) * w + x) * 4];
      // Integer division puts the middle column of an odd width on the blue side: with w = 5,
      // columns 0 and 1 are red and 2 to 4 are blue.
      p[0] = x < w / 2 ? 255 : 0;
      p[2] = x < w / 2 ? 0 : 255;
      p[3] = 255;
    }
  return img;
}

// Runs the pipeline at `now` until no grid, colour or clean-up job is under
// way; the jobs run on their own threads, so their ends are polled for with
// a generous bound.
void settle_stages(ConvertImageState& s, Instant now) {
  // The limit is on the real clock, because the job threads run in real time while `now` stays
  // fixed for the whole loop.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    // The pending flags are read only after the pipeline has run, since that call both takes
    // finished results and starts stages already due at `now`. A stage due later than `now` is not
    // waited for; the caller has to advance the time and settle again.
    run_pipeline(s, now);
    if (!s.regrid_pending && !s.assign_pending && !s.cleanup_pending) return;
    if (std::chrono::steady_clock::now() > give_up) {
      // ADD_FAILURE records the failure without ending the test, so the return is what leaves the
      // loop.
      ADD_FAILURE() << "a stage job never reported";
      return;
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
}

// An open wizard on a 400 × 200 red/blue picture whose grid is built and
// whose two colours are assigned and cleaned.
ConvertImageState wizard_with_colours(Instant& now) {
  // `now` comes in by reference and leaves four debounces later, one for the grid and three for
  // the colours. Callers must carry on from that value, or their later edits would be timed before
  // the ones made here.
  ConvertImageState s;
  open_picture(s, halves_picture(400, 200), std::nullopt, now);
  now += kDebounce;
  settle_stages(s, now);
  // The order fixes the label numbers that the tests rely on: red is colour 0 and blue is colour
  // 1.
  add_palette_colour(s, {255, 0, 0}, now);
  add_palette_colour(s, {0, 0, 255}, now);
  // settle_stages does not move the time, so a stage that falls due only after another has landed
  // needs a further round. Three rounds leave room for assignment and the clean-up that follows
  // it.
  for (int i = 0; i < 3; ++i) {
    now += kDebounce;
    settle_stages(s, now);
  }
  return s;
}

TEST(ConvertImageWizard, BurstOfWidthEditsRegridsOnce220msAfterTheLast) {
  ConvertImageState s;
  Instant now = kT0;
  open_picture(s, halves_picture(400, 200), std::nullopt, now);
  now += kDebounce;
  settle_stages(s, now);
  ASSERT_EQ(s.work_version, 1u);
  const std::uint32_t first_width = s.work.width;

  // A change every 16 ms for 2 s, the pipeline running every frame.
  Instant last_edit = now;
  // 125 frames of 16 ms make 2 s. Each gap is far below the debounce, so every edit pushes the
  // regrid back again. The widths climb from 30 mm to 79.6 mm, so no two edits set the same value.
  for (int frame = 0; frame < 125; ++frame) {
    now += milliseconds(16);
    set_finished_width(s, 30.0f + float(frame) * 0.4f, now);
    last_edit = now;
    run_pipeline(s, now);
    // The debounce can only run out if the pipeline is called again, so a waiting regrid has to
    // keep frames coming.
    ASSERT_TRUE(wants_redraw(s));
  }
  // The version counts grids that have landed and the generation counts jobs started; both still
  // stand at the first grid.
  EXPECT_EQ(s.work_version, 1u);
  EXPECT_EQ(s.regrid_generation, 1u);
  // The one regrid starts 220 ms after the last edit, off the frame.
  while (s.regrid_generation == 1u && now < last_edit + std::chrono::seconds(1)) {
    // Steps of 1 ms make the exact comparison with kDebounce below possible; a 16 ms step would
    // overshoot it. The one-second bound in the condition ends the loop if no regrid ever starts.
    now += milliseconds(1);
    run_pipeline(s, now);
  }
  EXPECT_EQ(s.regrid_generation, 2u);
  EXPECT_EQ(now - last_edit, kDebounce);
  settle_stages(s, now);
  // Letting the job land must not start another, so the generation stays at 2 while the version
  // catches up with it.
  EXPECT_EQ(s.regrid_generation, 2u);
  EXPECT_EQ(s.work_version, 2u);
  EXPECT_NE(s.work.width, first_width);
}

// The edits are captureless lambdas, which convert to plain function pointers; anything they need
// has to come in through the two parameters.
struct RegridEditCase {
  const char* what;
  void (*edit)(ConvertImageState&, Instant);
  bool keeps_colours;
};

TEST(ConvertImageWizard, CropChangeEmptiesEverythingSizeChangeKeepsColours) {
  const RegridEditCase cases[] = {
      {"crop to the left half", [](ConvertImageState& s, Instant t) { set_crop(s, {0, 0, 200, 200}, t); }, false},
      {"finished width 60 mm", [](ConvertImageState& s, Instant t) { set_finished_width(s, 60.0f, t); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Instant now = kT0;
    ConvertImageState s = wizard_with_colours(now);
    ASSERT_EQ(s.colours.size(), 2u);
    ASSERT_TRUE(s.clean_valid);
    // A placeholder trace and a one-cell undo stroke are planted so that the checks below can see
    // them being cleared. Both refer to cells of the old grid, so neither may outlive a regrid,
    // whichever edit caused it.
    s.trace = TraceResult{};
    s.undo_strokes.push_back({{0u, PixelLabel::empty()}});
    c.edit(s, now);
    now += kDebounce;
    settle_stages(s, now);
    EXPECT_FALSE(s.trace.has_value());
    EXPECT_TRUE(s.undo_strokes.empty());
    EXPECT_EQ(s.colours.size(), c.keeps_colours ? 2u : 0u);
    EXPECT_EQ(s.palette.size(), c.keeps_colours ? 2u : 0u);
    // Labels hold one entry per grid cell, so when the colours are kept their count must match the
    // new grid and not the old one.
    EXPECT_EQ(s.labels.size(), c.keeps_colours ? std::size_t(s.work.width) * s.work.height : 0u);
    EXPECT_EQ(s.clean_labels.empty(), !c.keeps_colours);
  }
}

struct CarryRegridCase {
  const char* what;
  std::vector<std::uint32_t> long_sides;  // grids landing one after the other before any assignment
};

TEST(ConvertImageWizard, BrushedEditsFollowANewResolution) {
  const CarryRegridCase cases[] = {
      {"one new grid", {300}},
      {"a second grid landing before the first one's colours", {300, 500}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Instant now = kT0;
    ConvertImageState s = wizard_with_colours(now);
    ASSERT_EQ(s.colours.size(), 2u);
    // Erase a disc in the middle of the red half.
    const std::uint32_t w0 = s.work.width, h0 = s.work.height;
    // The design is 100 × 50 mm, so the red half is 50 mm square with its centre 25 mm from each
    // of its edges. A 10 mm brush there reaches neither the blue half nor the corner cell sampled
    // at the end.
    s.brush_mm = 10.0f;
    begin_stroke(s);
    // Stroke positions are in working-grid cells, not millimetres: a quarter of the width across
    // and half the height down.
    move_stroke(s, float(w0) / 4.0f, float(h0) / 2.0f);
    end_stroke(s, now);
    // The whole stroke, from begin to end, makes a single undo entry.
    ASSERT_EQ(s.undo_strokes.size(), 1u);
    for (std::uint32_t n : c.long_sides) {
      // The grid is posted by hand as a finished job would post it. Raising the generation and
      // posting under the same number makes the result current; with any other number it would be
      // dropped.
      s.regrid_generation += 1;
      s.regrid_pending = true;
      {
        // The inner braces release the mutex before run_pipeline reads the same inbox on this
        // thread.
        std::lock_guard lock(s.stage_inbox->mutex);
        s.stage_inbox->regrid.emplace_back(
            s.regrid_generation,
            RegridOutput{resample_crop(s.source->pixels, s.source->width, s.source->height, s.crop, n), s.crop});
      }
      // `now` has not moved since the grid was posted, so no debounce runs out between two grids.
      // The 500 grid therefore lands while the labels for the 300 grid are still due, and the
      // erased disc has to survive both changes.
      run_pipeline(s, now);
    }
    for (int i = 0; i < 3; ++i) {
      now += kDebounce;
      settle_stages(s, now);
    }
    const std::uint32_t w1 = s.work.width, h1 = s.work.height;
    // The number handed to resample_crop is the longer side: 500 gives a 500 × 250 grid for this
    // 2:1 picture.
    ASSERT_EQ(std::max(w1, h1), c.long_sides.back());
    ASSERT_EQ(s.colours.size(), 2u);
    ASSERT_EQ(s.labels.size(), std::size_t(w1) * h1);
    // Cells are stored row by row, at row × width + column. On the 500 × 250 grid the three
    // samples are (125, 125) in the erased disc, (375, 125) in the blue half and (2, 2) in the
    // untouched red corner.
    EXPECT_EQ(s.labels[std::size_t(h1 / 2) * w1 + w1 / 4], PixelLabel::empty());
    EXPECT_EQ(s.labels[std::size_t(h1 / 2) * w1 + 3 * w1 / 4], PixelLabel::of(1));
    EXPECT_EQ(s.labels[std::size_t(2) * w1 + 2], PixelLabel::of(0));
    // The strokes index the old grid: they are gone.
    EXPECT_TRUE(s.undo_strokes.empty());
  }
}

struct StaleStageCase {
  const char* what;
  // Posts a result that must not land, into a wizard whose colours are
  // assigned and cleaned.
  void (*post)(ConvertImageState&);
};

// A result has to pass two tests: its generation must be that of the newest job, and labels or
// clean-ups must also have been made from the current version of their input. The first case
// breaks the first rule; the other two carry a current generation and break only the second.
TEST(ConvertImageWizard, StageResultsOfOlderJobsOrInputsDoNotLand) {
  const StaleStageCase cases[] = {
      {"a grid of an older job",
       [](ConvertImageState& s) {
         // Job 3 is the awaited one and the result comes from job 2. Its image is empty, so
         // landing it would visibly wipe the working grid.
         s.regrid_generation = 3;
         s.regrid_pending = true;
         s.stage_inbox->regrid.emplace_back(2, RegridOutput{RgbaImage{}, CropRect{0, 0, 10, 10}});
       }},
      {"labels assigned on the grid before the last one",
       [](ConvertImageState& s) {
         s.assign_generation += 1;
         s.assign_pending = true;
         // All-empty labels and a palette of one odd colour differ from the wizard's state in
         // every respect, so a wrongly accepted result cannot go unnoticed.
         AssignOutput out{std::vector<PixelLabel>(s.labels.size(), PixelLabel::empty()), {{9, 9, 9}},
                          s.work_version - 1};
         s.stage_inbox->assign.emplace_back(s.assign_generation, std::move(out));
       }},
      {"speckles cleaned from labels edited since",
       [](ConvertImageState& s) {
         s.cleanup_generation += 1;
         s.cleanup_pending = true;
         // Clean-ups are tied to the version of the labels, not of the grid, because a brush
         // stroke changes the labels while the grid stays the same.
         CleanupOutput out{std::vector<PixelLabel>(s.labels.size(), PixelLabel::empty()), s.labels_version - 1};
         s.stage_inbox->cleanup.emplace_back(s.cleanup_generation, std::move(out));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Instant now = kT0;
    ConvertImageState s = wizard_with_colours(now);
    const auto work = s.work.pixels;
    const auto labels = s.labels;
    const auto clean = s.clean_labels;
    const auto colours = s.colours.size();
    c.post(s);
    // The time is the one at which the wizard settled, so no fresh debounce runs out and a
    // difference below would come from the posted result.
    run_pipeline(s, now);
    EXPECT_EQ(s.work.pixels, work);
    EXPECT_EQ(s.labels, labels);
    EXPECT_EQ(s.clean_labels, clean);
    EXPECT_EQ(s.colours.size(), colours);
  }
}

// Stand-in worker: waits until released, then posts an empty result.
std::atomic<bool> g_release_jobs{false};
// The lane takes a plain function, so the worker and the test share their state through globals;
// they are atomic because the worker runs on another thread.
std::atomic<int> g_jobs_started{0};
void held_job(TraceJob job) {
  // Counting comes before the wait, so a job that is still held already counts as started.
  ++g_jobs_started;
  while (!g_release_jobs.load()) std::this_thread::yield();
  job.inbox->post(job.generation, TraceResult{});
}

TEST(ConvertImageWizard, LaneRunsOneJobAndKeepsOnlyTheNewestWaiting) {
  // The globals outlive the test, so they are reset for the case where it is run repeatedly in one
  // process.
  g_release_jobs = false;
  g_jobs_started = 0;
  auto inbox = std::make_shared<TraceInbox>();
  TraceLane lane(&held_job);
  // Every job that ends wakes the event loop, so that its result is taken
  // without frames drawn while it runs.
  std::atomic<int> wakes{0};
  // The callback may run on a worker thread, hence the atomic counter it refers to.
  engine::LoopWake wake;
  wake.connect([&wakes] { ++wakes; });
  lane.set_wake(wake);
  // Job 1 starts at once and is held. Job 2 then has to wait, and job 3 takes its place before it
  // ever runs.
  for (std::uint64_t g = 1; g <= 3; ++g) {
    TraceJob job;
    job.generation = g;
    job.inbox = inbox;
    lane.submit(std::move(job));
    lane.pump();
  }
  EXPECT_TRUE(lane.running());
  ASSERT_TRUE(lane.waiting());
  EXPECT_EQ(lane.waiting_job()->generation, 3u);
  // The release must come before the draining loop, since the held job cannot end without it.
  g_release_jobs = true;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((lane.waiting() || lane.running()) && std::chrono::steady_clock::now() < give_up) {
    // Pumping is needed throughout: it notices that job 1 has ended and starts job 3.
    lane.pump();
    std::this_thread::sleep_for(milliseconds(1));
  }
  EXPECT_FALSE(lane.waiting());
  std::vector<std::uint64_t> generations;
  for (auto& r : inbox->take()) generations.push_back(r.first);
  // Job 2 is missing because it was replaced while waiting. The order is certain, as job 3 starts
  // only after job 1 has ended.
  EXPECT_EQ(generations, (std::vector<std::uint64_t>{1, 3}));
  EXPECT_EQ(g_jobs_started.load(), 2);
  EXPECT_EQ(wakes.load(), 2);
  // The callback refers to a local counter, so it is removed before the locals go out of scope.
  wake.connect({});
}

TEST(ConvertImageWizard, OnlyResultsOfTheCurrentGenerationLand) {
  Instant now = kT0;
  ConvertImageState s = wizard_with_colours(now);
  // Generation and pending flag are set by hand, as if job 5 were running; no worker is involved
  // and the results are posted from here.
  s.trace_generation = 5;
  s.trace_pending = true;
  TraceResult old_result;
  old_result.layers = {{1, 0}, {1, 1}, {1, 0}};
  s.trace_inbox->post(4, std::move(old_result));
  run_pipeline(s, now);
  EXPECT_FALSE(s.trace.has_value());
  // Dropping the old result must not end the wait, or the current one would arrive with nobody
  // expecting it.
  EXPECT_TRUE(s.trace_pending);
  TraceResult current;
  current.layers = {{1, 0}};
  s.trace_inbox->post(5, std::move(current));
  run_pipeline(s, now);
  ASSERT_TRUE(s.trace.has_value());
  EXPECT_EQ(s.trace->layers.size(), 1u);
  EXPECT_FALSE(s.trace_pending);

  // After closing, a late result of the old run goes to an inbox nobody reads.
  auto old_inbox = s.trace_inbox;
  close_wizard(s);
  // Closing moves the generation on from 5 to 6, which already disowns a job still running.
  EXPECT_EQ(s.trace_generation, 6u);
  EXPECT_FALSE(s.open);
  // The late result carries the number that is now current, so the generation check would let it
  // through. Only the change of inbox on closing keeps it out.
  old_inbox->post(6, TraceResult{});
  s.open = true;
  run_pipeline(s, now);
  EXPECT_FALSE(s.trace.has_value());
}

TEST(ConvertImageWizard, TracingRunsOffTheFrameAndArrivesForTheFourthStep) {
  Instant now = kT0;
  ConvertImageState s = wizard_with_colours(now);
  go_to_step(s, WizardStep::Refine, now);
  now += kDebounce;
  run_pipeline(s, now);
  EXPECT_EQ(s.trace_generation, 0u);  // not on the fourth step
  // A trace due before the fourth step keeps no frames coming.
  EXPECT_TRUE(s.trace_due.has_value());
  EXPECT_FALSE(wants_redraw(s));
  go_to_step(s, WizardStep::Stitching, now);
  EXPECT_FALSE(create_enabled(s));
  // The same due trace that asked for no frames on the earlier step asks for them here, because
  // here it can start once its debounce runs out.
  EXPECT_TRUE(wants_redraw(s));
  now += kDebounce;
  run_pipeline(s, now);
  EXPECT_TRUE(s.trace_pending);
  // The running job asks for no frames; its end wakes the loop.
  EXPECT_FALSE(wants_redraw(s));
  EXPECT_EQ(status_line(s), "100 \u00d7 50 mm \u00b7 2 colours \u00b7 tracing\u2026");
  // The worker's result is polled for, with a generous bound.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (s.trace_pending && std::chrono::steady_clock::now() < give_up) {
    // The time stands still in this loop; the pipeline is called only to take the result from the
    // inbox.
    run_pipeline(s, now);
    std::this_thread::sleep_for(milliseconds(2));
  }
  ASSERT_TRUE(s.trace.has_value());
  // One layer comes from the red half and one from the blue.
  EXPECT_EQ(s.trace->layers.size(), 2u);
  EXPECT_TRUE(create_enabled(s));
  // Skipping a colour makes the trace out of date until the next one lands.
  set_colour_skip(s, 1, true, now);
  EXPECT_FALSE(create_enabled(s));
}

TEST(ConvertImageWizard, ADueTraceWaitsForTheCleanUpUnderWayWithoutFrames) {
  Instant now = kT0;
  ConvertImageState s = wizard_with_colours(now);
  go_to_step(s, WizardStep::Stitching, now);
  // Unskipping arms the clean-up and the trace together.
  set_colour_skip(s, 0, false, now);
  now += kDebounce;
  // Clean-up and trace are both due at this moment. The clean-up starts and the trace has to stay
  // due until its labels have landed.
  run_pipeline(s, now);
  ASSERT_TRUE(s.cleanup_pending);
  EXPECT_EQ(s.trace_generation, 0u);  // not traced from labels about to change
  // Neither the running job nor the trace waiting for it may ask for frames, or the wizard would
  // redraw idly until the clean-up ended.
  EXPECT_FALSE(wants_redraw(s));
  settle_stages(s, now);
  EXPECT_TRUE(s.clean_valid);
  // With the clean-up landed, the trace waits for time alone, so frames are wanted again until it
  // starts.
  EXPECT_TRUE(wants_redraw(s));
  now += kDebounce;
  run_pipeline(s, now);
  EXPECT_EQ(s.trace_generation, 1u);
}

struct OpenCase {
  std::uint32_t w, h;
  std::optional<Placement> placement;
  GridSize preview;
  float width_mm, height_mm;
};

TEST(ConvertImageWizard, OpeningSizesThePreviewAndTheFinishedDesign) {
  // The preview's longer side is capped at 1024: 3000 × 2000 shrinks to 1024 × 682.67, rounded to
  // 683, while 500 × 400 stays as it is. Without a placement the longer side becomes 100 mm, so 20
  // × 2000 gives 1 × 100 mm. With one, the scale sets the size at about 0.2646 mm per pixel: 500 ×
  // 2 gives 264.59 mm, and the minus sign of a mirrored scale does not reach the size.
  const OpenCase cases[] = {
      {3000, 2000, std::nullopt, {1024, 683}, 100.0f, 66.67f},
      {500, 400, Placement{0, 0, -2.0, 2.0, 0}, {500, 400}, 264.59f, 211.67f},
      {20, 2000, std::nullopt, {10, 1024}, 1.0f, 100.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    ConvertImageState s;
    // A colour left over from an earlier picture gives the check for an empty list below something
    // to prove.
    s.colours.push_back(ColourEntry::picked({1, 2, 3}));
    RgbaImage img;
    img.width = c.w;
    img.height = c.h;
    img.pixels.assign(std::size_t(c.w) * c.h * 4, 255);
    open_picture(s, std::move(img), c.placement, kT0);
    EXPECT_TRUE(s.open);
    EXPECT_EQ(s.step, WizardStep::Prepare);
    EXPECT_EQ(s.preview_size, c.preview);
    EXPECT_NEAR(s.width_mm, c.width_mm, 0.01f);
    EXPECT_NEAR(s.height_mm, c.height_mm, 0.01f);
    EXPECT_EQ(s.crop, (CropRect{0, 0, float(c.w), float(c.h)}));
    EXPECT_TRUE(s.colours.empty());
    // The first grid is due at the moment of opening, with no debounce added.
    EXPECT_EQ(s.regrid_due, kT0);
  }
}

// A PNG of w × h black RGB pixels, its image data in stored deflate blocks.
std::vector<std::uint8_t> plain_png(std::uint32_t w, std::uint32_t h) {
  // The CRC-32 that PNG requires after each chunk, worked out bit by bit. `0u - (c & 1u)` is all
  // ones when the low bit is set and zero otherwise, so the polynomial is applied without a
  // branch.
  auto crc = [](const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
      c ^= p[i];
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
  };
  // PNG stores its integers with the highest byte first, so 10 becomes 0, 0, 0, 10.
  auto be32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(std::uint8_t(x >> s));
  };
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    // The length counts the data alone, while the CRC covers the type and the data; that is why
    // the two are joined in `body` first.
    be32(out, std::uint32_t(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    be32(out, crc(body.data(), body.size()));
  };
  std::vector<std::uint8_t> ihdr;
  be32(ihdr, w);
  be32(ihdr, h);
  // Eight bits per channel, colour type 2 for RGB without alpha, then the standard compression and
  // filter methods and no interlacing.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", ihdr);
  std::vector<std::uint8_t> raw;
  // Each row starts with a filter byte, 0 for none, followed by three bytes per pixel. A 30 × 10
  // picture gives 10 rows of 91 bytes, 910 in all.
  for (std::uint32_t y = 0; y < h; ++y) raw.resize(raw.size() + 1 + std::size_t(w) * 3, 0);
  std::vector<std::uint8_t> z = {0x78, 0x01};
  // These two sums form the Adler-32 checksum that ends a zlib stream; it is taken over the raw
  // rows, not over the blocks that wrap them.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  for (std::size_t at = 0; at < raw.size();) {
    // A stored block has a 16-bit length, so longer data must be split. The 20000 × 10 picture has
    // 600,010 bytes and takes ten blocks, the last with 10,195.
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    // The lowest bit marks the last block; the two type bits above it are 0 for stored data.
    z.push_back(at + n == raw.size() ? 1 : 0);
    // The length goes in low byte first, followed by its complement: 910 is 0x038e, written as 8e
    // 03 71 fc.
    z.insert(z.end(), {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(~n), std::uint8_t(~n >> 8)});
    z.insert(z.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + n));
    at += n;
  }
  // Unlike the block lengths, the checksum is stored with its highest byte first.
  be32(z, (b << 16) | a);
  chunk("IDAT", z);
  chunk("IEND", {});
  return out;
}

struct RefusedFileCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
};

TEST(ConvertImageWizard, UnreadablePicturesOpenTheWizardWithTheDecodersText) {
  // The first file is a well-formed PNG from the same writer as the small one that decodes below,
  // so it is refused over its dimensions. The second is not a picture at all, whatever its name
  // says.
  const RefusedFileCase cases[] = {
      {"20000 x 10 png", plain_png(20000, 10)},
      {"text named .png", {'h', 'e', 'l', 'l', 'o', '\n'}},
  };
  ASSERT_TRUE(engine::decode_picture(plain_png(30, 10)).ok());  // the writer itself is sound
  // The process id in the name keeps test processes running side by side from writing to the same
  // file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("convert_image_refused_" + std::to_string(::getpid()) + ".png");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The stream is a temporary, so it is closed and flushed at the end of this statement, before
    // load_picture opens the file. Binary mode keeps the bytes free of newline translation.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                 std::streamsize(c.bytes.size()));
    // The expected text is taken from the decoder itself, so the test holds whatever the decoder's
    // wording.
    const auto decoded = engine::decode_picture(c.bytes);
    ASSERT_FALSE(decoded.ok());
    ConvertImageState s;
    open_picture(s, load_picture(path.string()), std::nullopt, kT0);
    EXPECT_TRUE(s.open);
    EXPECT_EQ(s.error, "Could not open that image: " + decoded.error().message);
    EXPECT_FALSE(s.has_source);
    // Even a full debounce later there is no source to build a grid from, so the wizard stays on
    // its first step with the error showing.
    run_pipeline(s, kT0 + kDebounce);
    EXPECT_FALSE(next_enabled(s, WizardStep::Prepare));
    EXPECT_FALSE(create_enabled(s));
  }
  std::filesystem::remove(path);
}

struct StatusCase {
  float width_mm, height_mm;
  std::vector<std::uint8_t> skips;  // one per colour
  std::size_t regions;              // traced layers, all of colour 0; none when 0
  const char* expected;
};

TEST(ConvertImageWizard, StatusLineCountsSewnColoursAndRegions) {
  // Sizes are rounded to whole millimetres, 66.7 to 67 and 10.4 to 10. Skipped colours are not
  // counted, a count of one drops the plural, and without a trace the regions part is left out
  // altogether.
  const StatusCase cases[] = {
      {100.0f, 66.7f, {0, 0, 0, 0}, 12, "100 \u00d7 67 mm \u00b7 4 colours \u00b7 12 regions"},
      {20.0f, 10.4f, {0, 1}, 1, "20 \u00d7 10 mm \u00b7 1 colour \u00b7 1 region"},
      {50.0f, 50.0f, {1, 1}, 0, "50 \u00d7 50 mm \u00b7 0 colours"},
  };
  for (const auto& c : cases) {
    ConvertImageState s;
    s.width_mm = c.width_mm;
    s.height_mm = c.height_mm;
    for (std::uint8_t skip : c.skips) s.colours.push_back({skip, {}, {}});
    if (c.regions > 0) {
      s.trace = TraceResult{};
      s.trace->layers.assign(c.regions, TracedLayer{1, 0});
    }
    EXPECT_EQ(status_line(s), c.expected);
  }
}

struct CreateCase {
  const char* what;
  ConvertRole blue_role;
  std::size_t objects;
};

// Traces the wizard's cleaned labels at once, as the trace job would.
void trace_now(ConvertImageState& s) {
  // Generation and inbox are left unset because trace_labels is called directly and hands its
  // result back, so nothing is posted.
  TraceJob job;
  job.labels = s.clean_labels;
  job.colours = s.colours;
  job.width = s.work.width;
  job.height = s.work.height;
  // Trace settings depend on how many grid pixels make a millimetre, so this has to follow both
  // the current grid and the finished width.
  job.settings = trace_settings(s.smoothing, 0.0, px_per_mm(s.work.width, s.width_mm));
  s.trace = trace_labels(job);
}

TEST(ConvertImageWizard, CreatedObjectsLandAtTheFinishedSize) {
  const CreateCase cases[] = {
      {"both sewn", ConvertRole::TatamiFill, 2},
      {"blue outlined", ConvertRole::Outline, 2},
      {"blue skipped", ConvertRole::Skip, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Instant now = kT0;
    ConvertImageState s = wizard_with_colours(now);
    // Blue was added second, so it is colour 1. The role is changed before tracing because the job
    // takes its own copy of the colours.
    s.colour_roles.at(1) = c.blue_role;
    trace_now(s);
    ASSERT_EQ(s.trace->layers.size(), 2u);

    objects::ObjectList list;
    ASSERT_EQ(create_objects(s, list, {10.0f, -5.0f}), c.objects);
    ASSERT_EQ(list.objects.size(), c.objects);
    // The box starts inside out, so the first object's bounds replace all four values.
    objects::Bounds box{1e9f, 1e9f, -1e9f, -1e9f};
    bool saw_red = false, saw_blue = false;
    for (const auto& o : list.objects) {
      const auto b = objects::design_bounds(o);
      ASSERT_TRUE(b.has_value());
      box = {std::min(box.min_x, b->first.x), std::min(box.min_y, b->first.y), std::max(box.max_x, b->second.x),
             std::max(box.max_y, b->second.y)};
      saw_red |= o.thread_color.r == 255 && o.thread_color.g == 0 && o.thread_color.b == 0;
      saw_blue |= o.thread_color.r == 0 && o.thread_color.g == 0 && o.thread_color.b == 255;
      const bool outline = o.stitch_style.get_if<objects::StitchStyle::Running>() != nullptr;
      // Only the blue object may turn into a running line; red has to stay a fill in all the
      // cases.
      EXPECT_EQ(outline, c.blue_role == ConvertRole::Outline && o.thread_color.b == 255);
    }
    EXPECT_TRUE(saw_red);
    EXPECT_EQ(saw_blue, c.blue_role != ConvertRole::Skip);
    // Red covers the left half of the 100 × 50 mm design centred on (10, −5).
    EXPECT_NEAR(box.min_x, -40.0f, 1.0f);
    // The centre line lies at x = 10 and the design reaches 50 mm to either side. With blue
    // skipped the right edge is red's own, at 10; otherwise it is 10 + 50 = 60.
    EXPECT_NEAR(box.max_x, c.blue_role == ConvertRole::Skip ? 10.0f : 60.0f, 1.0f);
    EXPECT_NEAR(box.min_y, -30.0f, 0.5f);
    EXPECT_NEAR(box.max_y, 20.0f, 0.5f);
  }
}

// How the blue half is sewn after the Stitching step's edits.
enum class BlueSewn { Tatami, Satin, Outline, Absent };

// A region follows the role of its colour until it is given one of its own; override_kept tells
// whether such an entry should remain after the clicks.
struct RegionEditCase {
  const char* what;
  ConvertRole blue_colour_role;
  std::vector<ConvertRole> region_clicks;  // roles chosen for the blue region, in order
  float blue_angle;
  bool override_kept;
  BlueSewn sewn;
  float angle;  // of the blue fill, when it is one
};

TEST(ConvertImageWizard, RegionRoleAndColourAngleShapeTheCreatedObjects) {
  const RegionEditCase cases[] = {
      {"untouched region follows its colour", ConvertRole::TatamiFill, {}, 30.0f, false, BlueSewn::Tatami, 30.0f},
      {"region outlined over a tatami colour", ConvertRole::TatamiFill, {ConvertRole::Outline}, 30.0f, true,
       BlueSewn::Outline, 0.0f},
      {"choosing the colour's role again drops the override", ConvertRole::TatamiFill,
       {ConvertRole::Outline, ConvertRole::TatamiFill}, 30.0f, false, BlueSewn::Tatami, 30.0f},
      {"region skipped while its colour is sewn", ConvertRole::SatinFill, {ConvertRole::Skip}, 30.0f, true,
       BlueSewn::Absent, 0.0f},
      {"region sewn as satin while its colour is skipped", ConvertRole::Skip, {ConvertRole::SatinFill}, 45.0f, true,
       BlueSewn::Satin, 45.0f},
      {"direction past 179 degrees is held at 179", ConvertRole::TatamiFill, {}, 250.0f, false, BlueSewn::Tatami,
       179.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Instant now = kT0;
    ConvertImageState s = wizard_with_colours(now);
    s.colour_roles.at(1) = c.blue_colour_role;
    trace_now(s);
    ASSERT_EQ(s.trace->layers.size(), 2u);
    // The order of the traced layers is not assumed: there are exactly two, so if the first is not
    // blue the second is.
    const std::uint32_t blue = s.trace->layers[0].colour == 1 ? 0u : 1u;
    for (ConvertRole r : c.region_clicks) set_layer_role(s, blue, r);
    set_colour_angle(s, 1, c.blue_angle);
    set_colour_angle(s, 7, 90.0f);  // no such colour: ignored
    // An override equal to the colour's role is not stored. Otherwise the region would no longer
    // follow later changes to its colour.
    EXPECT_EQ(s.layer_roles.contains(blue), c.override_kept);

    objects::ObjectList list;
    create_objects(s, list, {0.0f, 0.0f});
    // Staying empty means that no blue object was created, which is read as Absent below.
    std::optional<BlueSewn> sewn;
    float angle = 0.0f;
    for (const auto& o : list.objects) {
      if (o.thread_color.b != 255) continue;
      if (o.stitch_style.get_if<objects::StitchStyle::Running>()) {
        sewn = BlueSewn::Outline;
      } else if (const auto* fill = o.stitch_style.get_if<objects::StitchStyle::Fill>()) {
        if (const auto* satin = fill->algorithm.get_if<objects::style::Satin>()) {
          sewn = BlueSewn::Satin;
          angle = satin->angle_deg;
        } else if (const auto* parallel = fill->algorithm.get_if<objects::style::Parallel>()) {
          sewn = BlueSewn::Tatami;
          angle = parallel->angle_deg;
        }
      }
    }
    ASSERT_EQ(sewn.value_or(BlueSewn::Absent), c.sewn);
    // An outline or an absent region has no fill direction, so the 0 in those rows is only a
    // filler and is not compared.
    if (c.sewn == BlueSewn::Tatami || c.sewn == BlueSewn::Satin) {
      EXPECT_FLOAT_EQ(angle, c.angle);
    }
  }
}

struct RegionPickCase {
  const char* what;
  bool traced;
  float x, y;  // working pixels
  std::optional<std::uint32_t> selected;
};

TEST(ConvertImageWizard, ClickOnTheStitchingStepPicksTheRegionUnderIt) {
  // A 3 × 2 grid: region 0 on the top left, nothing top right, region 1 below.
  const RegionPickCase cases[] = {
      {"inside region 0", true, 0.5f, 0.5f, 0u},
      {"last cell of region 1", true, 2.9f, 1.9f, 1u},
      {"pixel no region owns clears the pick", true, 2.2f, 0.1f, std::nullopt},
      {"right of the grid changes nothing", true, 3.0f, 0.0f, 1u},
      {"left of the grid changes nothing", true, -0.1f, 0.0f, 1u},
      {"below the grid changes nothing", true, 0.0f, 2.0f, 1u},
      {"without a trace nothing changes", false, 0.5f, 0.5f, 1u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertImageState s;
    s.work.width = 3;
    s.work.height = 2;
    if (c.traced) {
      s.trace = TraceResult{};
      s.trace->layers.assign(2, TracedLayer{3, 0});
      // One entry per cell, row by row, with -1 where no region lies: the top row is 0, 0, -1 and
      // the bottom row 1, 1, 1.
      s.trace->layer_map = {0, 0, -1, 1, 1, 1};
    }
    // Starting with region 1 picked tells a click that changes nothing, which leaves 1, from one
    // that clears the pick.
    s.selected_layer = 1u;
    // Positions are cut down to whole cells, so (2.9, 1.9) is cell (2, 1). The left edge needs
    // care: plain truncation would turn -0.1 into column 0 and pick region 0, where the pick has
    // to stay as it was.
    pick_region(s, c.x, c.y);
    EXPECT_EQ(s.selected_layer, c.selected);
  }
}

}  // namespace
}  // namespace convert_image
