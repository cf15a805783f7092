// Which traced regions turn into satin columns, both in the check shown
// before creation and in the objects "Create stitches" adds.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "app/generators/convert_image/satin_check.h"
#include "app/generators/convert_image/state.h"
#include "model/objects/object_list.h"

namespace convert_image {
namespace {

// A 100 × 100 grid for a 50 × 50 mm design (half a millimetre a pixel) on a
// white ground: a stroke 6 px (3 mm) tall and 80 px long in colour 1, and a
// 40 px (20 mm) square blob in colour 2.
constexpr std::uint32_t kStrokeSide = 100;
// Labels are stored row by row, so pixel (x, y) sits at y * kStrokeSide + x. The bounds are
// half-open: the stroke fills rows 10 to 15 and the blob rows 40 to 79, so they share no pixel and
// the order of the two tests does not matter.
std::vector<PixelLabel> stroke_and_blob_labels() {
  std::vector<PixelLabel> labels(std::size_t(kStrokeSide) * kStrokeSide, PixelLabel::of(0));
  for (std::uint32_t y = 0; y < kStrokeSide; ++y)
    for (std::uint32_t x = 0; x < kStrokeSide; ++x) {
      if (y >= 10 && y < 16 && x >= 10 && x < 90) labels[y * kStrokeSide + x] = PixelLabel::of(1);
      if (y >= 40 && y < 80 && x >= 30 && x < 70) labels[y * kStrokeSide + x] = PixelLabel::of(2);
    }
  return labels;
}

// The labels use the values 0, 1 and 2, so `colours` needs three entries in the order ground,
// stroke, blob. The scale passed to trace_settings comes from the same 100 pixels and 50 mm that
// the tests below give as the finished size; the two must change together.
TraceResult trace_stroke_and_blob(const std::vector<ColourEntry>& colours) {
  TraceJob job;
  job.labels = stroke_and_blob_labels();
  job.colours = colours;
  job.width = kStrokeSide;
  job.height = kStrokeSide;
  job.settings = trace_settings(40.0, 0.0, px_per_mm(kStrokeSide, 50.0f));
  return trace_labels(job);
}

// The traced layer of colour `colour`, when there is exactly one.
std::optional<std::uint32_t> only_layer_of(const TraceResult& trace, std::uint8_t colour) {
  std::optional<std::uint32_t> found;
  for (std::uint32_t i = 0; i < trace.layers.size(); ++i)
    if (trace.layers[i].colour == colour) {
      // A second match gives nothing, so a colour that was traced into two layers fails the
      // caller's assertion instead of having just one of its layers tested.
      if (found) return std::nullopt;
      found = i;
    }
  return found;
}

// One row of the table. An empty `stroke` or `blob` means that the layer must have no entry in the
// result's classes at all, which differs from being analysed and left a fill.
struct SatinCheckCase {
  const char* what;
  ConvertRole stroke_role;
  Rgb stroke_thread;
  std::uint64_t grid_side;  // 0: an empty grid
  bool extra_role;          // one role more than there are layers
  std::optional<SatinClass> stroke;
  std::optional<SatinClass> blob;
  std::uint64_t converted;
  bool mismatch;
  std::uint8_t dark;  // of every rung drawn
};

TEST(ConvertImageSatinCheck, NarrowRegionsConvertAndWideOnesStay) {
  // The stroke is 6 px of half a millimetre, 3 mm, and converts; the blob at 20 mm is too wide. In
  // the rows with no converted region `dark` is never compared, because there are no rungs to loop
  // over.
  const SatinCheckCase cases[] = {
      {"thin stroke and wide blob", ConvertRole::TatamiFill, {0, 0, 0}, kStrokeSide, false, SatinClass::Converts,
       SatinClass::OutsideWidth, 1, false, 1},
      {"a light stroke draws dark rungs", ConvertRole::TatamiFill, {255, 255, 255}, kStrokeSide, false,
       SatinClass::Converts, SatinClass::OutsideWidth, 1, false, 0},
      {"satin fill role is a fill too", ConvertRole::SatinFill, {0, 0, 0}, kStrokeSide, false, SatinClass::Converts,
       SatinClass::OutsideWidth, 1, false, 1},
      {"an outline is no fill", ConvertRole::Outline, {0, 0, 0}, kStrokeSide, false, std::nullopt,
       SatinClass::OutsideWidth, 0, false, 0},
      {"a skipped stroke", ConvertRole::Skip, {0, 0, 0}, kStrokeSide, false, std::nullopt, SatinClass::OutsideWidth,
       0, false, 0},
      {"roles for another trace", ConvertRole::TatamiFill, {0, 0, 0}, kStrokeSide, true, std::nullopt, std::nullopt,
       0, true, 0},
      {"empty grid", ConvertRole::TatamiFill, {0, 0, 0}, 0, false, std::nullopt, std::nullopt, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Between the cases only the thread of the stroke changes, never the other colour of its
    // entry. The white thread case therefore shows that a rung's shade follows the thread it is
    // drawn over.
    const std::vector<ColourEntry> colours = {
        {1, {255, 255, 255}, {255, 255, 255}}, {0, {0, 0, 0}, c.stroke_thread}, ColourEntry::picked({255, 0, 0})};
    const TraceResult trace = trace_stroke_and_blob(colours);
    const auto stroke_layer = only_layer_of(trace, 1), blob_layer = only_layer_of(trace, 2);
    // Both layers are dereferenced further down, so the test has to stop here when either is
    // missing.
    ASSERT_TRUE(stroke_layer && blob_layer);

    SatinCheckJob job;
    job.svg = trace.svg;
    // Roles and layer colours are listed per traced layer, while thread colours are listed per
    // colour entry; layer_colours links the two. Building them from the trace keeps the test
    // independent of the order in which the layers come out.
    for (const TracedLayer& layer : trace.layers) {
      job.roles.push_back(layer.colour == 0 ? ConvertRole::Skip
                          : layer.colour == 1 ? c.stroke_role
                                              : ConvertRole::TatamiFill);
      job.layer_colours.push_back(layer.colour);
    }
    // One role too many no longer pairs up with the layers. The check must then report a mismatch
    // and classify nothing, rather than pair roles with the wrong shapes.
    if (c.extra_role) job.roles.push_back(ConvertRole::TatamiFill);
    for (const ColourEntry& e : colours) job.thread_colours.push_back(e.thread);
    job.layer_map = trace.layer_map;
    // An arbitrary number that must come back unchanged in the result, also from the mismatch and
    // empty grid cases.
    job.key = 77;
    // For the empty grid case the sides are 0 although layer_map still holds 100 × 100 entries, so
    // the sides alone must be enough to end the work.
    job.width = job.height = c.grid_side;
    job.width_mm = job.height_mm = 50.0f;

    const SatinCheckResult r = satin_check(job);
    EXPECT_EQ(r.key, 77u);
    EXPECT_EQ(r.mismatch, c.mismatch);
    EXPECT_EQ(r.converted, c.converted);
    // A region outside the width range is not counted as kept. The blob stays a fill in most cases
    // here and still adds neither to the count nor to the runs.
    EXPECT_EQ(r.kept, 0u);
    EXPECT_TRUE(r.kept_runs.empty());
    const auto class_of = [&](std::uint32_t layer) -> std::optional<SatinClass> {
      const auto found = r.classes.find(layer);
      if (found == r.classes.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(class_of(*stroke_layer), c.stroke);
    EXPECT_EQ(class_of(*blob_layer), c.blob);
    // The ground is skipped: never analysed.
    for (std::uint32_t i = 0; i < trace.layers.size(); ++i)
      if (trace.layers[i].colour == 0) {
        EXPECT_FALSE(class_of(i).has_value());
      }

    // Rungs lie across the stroke (rows 10 to 16, columns 10 to 90), each
    // about its 6 px width long, and only for a converting stroke.
    EXPECT_EQ(r.rung_lines.empty(), c.converted == 0);
    // The stroke spans x 10 to 90 and y 10 to 16. The limits below allow 2 px of slack on each
    // side for the traced outline, and both ends of every rung must keep to them.
    for (const RungLine& rung : r.rung_lines) {
      for (const auto& [x, y] : {std::pair{rung.ax, rung.ay}, std::pair{rung.bx, rung.by}}) {
        EXPECT_GE(x, 8.0f);
        EXPECT_LE(x, 92.0f);
        EXPECT_GE(y, 8.0f);
        EXPECT_LE(y, 18.0f);
      }
      EXPECT_EQ(rung.dark, c.dark);
    }
  }
}

TEST(ConvertImageSatinCheck, ANarrowRingStaysAFillAndIsMarkedPixelByPixel) {
  // A ring 6 px (3 mm) wide round a hole, in colour 1 on a skipped ground.
  std::vector<PixelLabel> labels(std::size_t(kStrokeSide) * kStrokeSide, PixelLabel::of(0));
  for (std::uint32_t y = 0; y < kStrokeSide; ++y)
    for (std::uint32_t x = 0; x < kStrokeSide; ++x) {
      // Distances are taken from pixel centres to (50, 50), the corner shared by the four middle
      // pixels, which makes the ring symmetric. In row 50, column 73 gives about 23.5 and is hole,
      // columns 74 to 79 give 24.5 to 29.5 and are ring, and column 80 is ground again: 6 px.
      const float dx = float(x) + 0.5f - 50.0f, dy = float(y) + 0.5f - 50.0f, r = std::sqrt(dx * dx + dy * dy);
      if (r >= 24.0f && r < 30.0f) labels[y * kStrokeSide + x] = PixelLabel::of(1);
    }
  TraceJob trace_job;
  trace_job.labels = labels;
  trace_job.colours = {{1, {255, 255, 255}, {255, 255, 255}}, ColourEntry::picked({0, 0, 0})};
  trace_job.width = trace_job.height = kStrokeSide;
  trace_job.settings = trace_settings(40.0, 0.0, px_per_mm(kStrokeSide, 50.0f));
  const TraceResult trace = trace_labels(trace_job);
  const auto ring = only_layer_of(trace, 1);
  ASSERT_TRUE(ring);

  SatinCheckJob job;
  job.svg = trace.svg;
  for (const TracedLayer& layer : trace.layers) {
    job.roles.push_back(layer.colour == 1 ? ConvertRole::TatamiFill : ConvertRole::Skip);
    job.layer_colours.push_back(layer.colour);
  }
  job.thread_colours = {{255, 255, 255}, {0, 0, 0}};
  job.layer_map = trace.layer_map;
  job.width = job.height = kStrokeSide;
  job.width_mm = job.height_mm = 50.0f;
  const SatinCheckResult r = satin_check(job);
  ASSERT_EQ(r.classes.count(*ring), 1u);
  // StaysNarrow differs from OutsideWidth: the width would allow satin but the shape does not
  // convert. Only this class is expected to count as kept and to produce runs.
  EXPECT_EQ(r.classes.at(*ring), SatinClass::StaysNarrow);
  EXPECT_EQ(r.kept, 1u);
  EXPECT_EQ(r.converted, 0u);
  EXPECT_TRUE(r.rung_lines.empty());
  // The runs cover exactly the ring's pixels, each run maximal in its row.
  std::vector<std::uint8_t> marked(trace.layer_map.size(), 0);
  for (const PixelRun& run : r.kept_runs) {
    // Runs are half-open, so an empty one is an error. These two checks are assertions because the
    // loop after them writes to `marked` with the run's columns.
    ASSERT_LT(run.start, run.end);
    ASSERT_LE(run.end, kStrokeSide);
    for (std::uint32_t x = run.start; x < run.end; ++x) marked[run.row * kStrokeSide + x] = 1;
    // A run that starts in column 0 has no left neighbour; reading one entry back would land in
    // the previous row.
    if (run.start > 0) {
      EXPECT_NE(trace.layer_map[run.row * kStrokeSide + run.start - 1], std::int32_t(*ring));
    }
    // `end` is the first column after the run, so this entry must belong to something else. At
    // column 100 it would already be the next row's first pixel, hence the guard.
    if (run.end < kStrokeSide) {
      EXPECT_NE(trace.layer_map[run.row * kStrokeSide + run.end], std::int32_t(*ring));
    }
  }
  // Comparing in both directions finds ring pixels that no run covers as well as runs that spill
  // onto other layers.
  for (std::size_t i = 0; i < marked.size(); ++i)
    ASSERT_EQ(marked[i] == 1, trace.layer_map[i] == std::int32_t(*ring)) << "pixel " << i;
}

// `satin_columns` is a lower bound because one region may be rebuilt as several columns, whereas
// `fills` is exact.
struct NarrowCreateCase {
  const char* what;
  bool narrow;
  float widest_mm;
  std::size_t satin_columns;  // at least
  std::size_t fills;
};

TEST(ConvertImageSatinCheck, CreateTurnsNarrowFillsIntoSatinOnlyWhenAsked) {
  const NarrowCreateCase cases[] = {
      {"narrowing off", false, 5.0f, 0, 2},
      {"narrowing on", true, 5.0f, 1, 1},
      {"narrowing on, nothing narrow enough", true, 1.0f, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertImageState s;
    s.colours = {{1, {255, 255, 255}, {255, 255, 255}}, ColourEntry::picked({0, 0, 0}),
                 ColourEntry::picked({255, 0, 0})};
    s.colour_roles = {ConvertRole::Skip, ConvertRole::TatamiFill, ConvertRole::TatamiFill};
    s.work.width = s.work.height = kStrokeSide;
    // Four bytes a pixel, all 255: an opaque white picture. The shapes come from the trace set
    // below, not from these pixels.
    s.work.pixels.assign(std::size_t(kStrokeSide) * kStrokeSide * 4, 255);
    s.width_mm = s.height_mm = 50.0f;
    s.narrow_to_satin = c.narrow;
    s.satin_max_width_mm = c.widest_mm;
    s.trace = trace_stroke_and_blob(s.colours);

    objects::ObjectList list;
    const std::size_t added = create_objects(s, list, {0.0f, 0.0f});
    std::size_t columns = 0, fills = 0;
    for (const auto& o : list.objects) {
      if (o.stitch_style.is<objects::StitchStyle::SatinColumn>()) ++columns;
      if (o.stitch_style.is<objects::StitchStyle::Fill>()) {
        ++fills;
        // Once the stroke has become satin, the one fill left must be the red blob. The stroke's
        // black thread would show 0 here.
        if (c.narrow && c.satin_columns > 0) {
          EXPECT_EQ(o.thread_color.r, 255);  // the blob stays
        }
      }
    }
    EXPECT_EQ(added, list.objects.size());
    EXPECT_GE(columns, c.satin_columns);
    // With a lower bound of 0 the check above passes for any count, so "no columns" needs its own
    // exact test.
    if (c.satin_columns == 0) {
      EXPECT_EQ(columns, 0u);
    }
    EXPECT_EQ(fills, c.fills);
  }
}

// Runs the pipeline at `now` until no satin check is due or under way,
// polling the worker's end with a generous bound.
void settle_satin(ConvertImageState& s, Instant now) {
  // `now` is a made-up time that stands still during the loop, while the worker runs in real time.
  // The limit on waiting must therefore use the real clock.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    run_pipeline(s, now);
    // satin_due covers the wait for the debounce and satin_pending the work itself, so both must
    // be clear. The caller has to pass a `now` that has already reached the due time, or the loop
    // runs until it gives up.
    if (!s.satin_pending && !s.satin_due) return;
    if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "the satin check never reported";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

struct SatinPipelineCase {
  const char* what;
  void (*edit)(ConvertImageState&);  // after the first check landed
  std::string status;
};

TEST(ConvertImageSatinCheck, TheFourthStepChecksAgainWhenItsInputsChange) {
  // Why each edit gives 0: an outline is no fill, a 2 mm limit is below the stroke's 3 mm, and at
  // 100 mm the same 6 px measure 6 mm, above the default limit of 5 mm.
  const SatinPipelineCase cases[] = {
      {"nothing changed", [](ConvertImageState&) {}, "1 region(s) become satin columns (rungs shown)."},
      {"the stroke outlined", [](ConvertImageState& s) { s.colour_roles[1] = ConvertRole::Outline; },
       "0 region(s) become satin columns (rungs shown)."},
      {"a width limit under the stroke's width", [](ConvertImageState& s) { s.satin_max_width_mm = 2.0f; },
       "0 region(s) become satin columns (rungs shown)."},
      {"twice the finished size", [](ConvertImageState& s) { s.width_mm = s.height_mm = 100.0f; },
       "0 region(s) become satin columns (rungs shown)."},
      {"narrowing off", [](ConvertImageState& s) { s.narrow_to_satin = false; }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Instant now = Instant{} + std::chrono::hours(3);
    ConvertImageState s;
    s.open = true;
    s.step = WizardStep::Stitching;
    s.narrow_to_satin = true;
    s.colours = {{1, {255, 255, 255}, {255, 255, 255}}, ColourEntry::picked({0, 0, 0}),
                 ColourEntry::picked({255, 0, 0})};
    s.colour_roles = {ConvertRole::Skip, ConvertRole::TatamiFill, ConvertRole::TatamiFill};
    s.work.width = s.work.height = kStrokeSide;
    s.width_mm = s.height_mm = 50.0f;
    s.trace = trace_stroke_and_blob(s.colours);

    // This first run only notes that a check is due; the clock has to move on before one starts.
    run_pipeline(s, now);
    EXPECT_EQ(satin_status(s), "Checking which shapes convert\u2026");
    // Debounced: nothing starts before 220 ms have passed.
    run_pipeline(s, now + kDebounce - std::chrono::milliseconds(1));
    EXPECT_FALSE(s.stage_lanes->satin.running());
    EXPECT_TRUE(s.satin_due.has_value());
    // Exactly the due time noted by the first run, which must be enough to start the check.
    now += kDebounce;
    settle_satin(s, now);
    ASSERT_TRUE(satin_current(s));
    EXPECT_EQ(s.satin->converted, 1u);

    c.edit(s);
    // The pipeline has to see the edit at the old time first, which starts the debounce. If it
    // first ran at the later time, the check would fall due after `now` and settle_satin would
    // never reach it.
    run_pipeline(s, now);
    now += kDebounce;
    settle_satin(s, now);
    EXPECT_EQ(satin_status(s), c.status);
  }
}

}  // namespace
}  // namespace convert_image
