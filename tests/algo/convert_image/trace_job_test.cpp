/*
 * Checks the tracing of a label grid into layered outlines and SVG text. Pictures are written as
 * rows of characters and turned into a job, which is either traced directly for its result or run
 * through the entry point that posts to an inbox. The tests compare the exact document text, the
 * layers with the map that tells which layer owns each pixel, and the flattened outlines. The last
 * part covers how user controls in millimetres become pixel thresholds.
 */
#include "algo/convert_image/trace_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/version.h"

namespace convert_image {
namespace {

// Rows of '.' (empty) and digits (colour index).
struct LabelGrid {
  // Stored row by row, width times height entries in all.
  std::vector<PixelLabel> labels;
  std::uint32_t width = 0, height = 0;
};

// Needs at least one row, and rows of equal length, since the width is read from the first one
// alone.
LabelGrid grid_of(const std::vector<std::string>& rows) {
  LabelGrid g;
  g.width = static_cast<std::uint32_t>(rows.front().size());
  g.height = static_cast<std::uint32_t>(rows.size());
  for (const std::string& row : rows) {
    // One character per pixel limits the colour index to 0 to 9.
    for (char c : row) g.labels.push_back(c == '.' ? PixelLabel::empty() : PixelLabel::of(std::uint8_t(c - '0')));
  }
  return g;
}

// Builds a job without an inbox, which is enough for direct tracing; tests that post must set one.
// The default speckle area of 1 removes nothing, as no region is smaller than one pixel.
TraceJob job_of(const std::vector<std::string>& rows, std::vector<ColourEntry> colours, std::uint64_t speckle = 1,
                float overlap_px = 0.0f) {
  const LabelGrid g = grid_of(rows);
  TraceJob job;
  job.labels = g.labels;
  job.width = g.width;
  job.height = g.height;
  job.colours = std::move(colours);
  job.speckle_area = speckle;
  job.settings = trace_settings(0.0, 0.0, 1.0);
  // Set after the settings are computed, which would otherwise overwrite it. It is given directly
  // in pixels here, not converted from millimetres.
  job.settings.overlap_px = overlap_px;
  return job;
}

// The two colours differ on purpose: the documents below expect #0A80FF, which is 10, 128, 255, so
// the first triple must not reach the output.
const ColourEntry kBlue{0, {200, 200, 200}, {10, 128, 255}};
const ColourEntry kRed = ColourEntry::picked({255, 0, 0});
const ColourEntry kGreen = ColourEntry::picked({0, 255, 0});

// Wraps the expected paths in the frame of the document. The version comes from the program's own
// constant, so a new version does not break the comparisons.
std::string document(const std::string& size, const std::string& paths) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- Generator: Tolvane image tracer " +
         std::string(base::kProgramVersion) + " -->\n<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" " +
         size + ">\n" + paths + "</svg>\n";
}

// Coordinates are relative to the region's own corner, and the handles lie at 0.33 and 0.66 of
// each side: 0.66 and 1.32 going forward on a side of 2, 1.34 and 0.68 coming back.
const std::string kSquareData =
    "M0 0 C0.66 0 1.32 0 2 0 C2 0.66 2 1.32 2 2 C1.34 2 0.68 2 0 2 C0 1.34 0 0.68 0 0 Z ";

struct SvgCase {
  const char* name;
  std::vector<std::string> rows;
  std::uint64_t speckle;
  std::string svg;
};

TEST(TraceToSvg, DocumentText) {
  // The first block has exactly 4 pixels and survives a speckle area of 4. In the last case the 1
  // x 3 strip passes the size limit but traces to nothing, and the document is still complete,
  // only without paths.
  const SvgCase cases[] = {
      {"a 2 x 2 block in the corner of a 4 x 3 picture",
       {"00..", "00..", "...."}, 4,
       document("width=\"4\" height=\"3\"",
                "<path d=\"" + kSquareData + "\" fill=\"#0A80FF\" transform=\"translate(0,0)\"/>\n")},
      {"the same block at (1, 1): same data, moved by the translation",
       {"....", ".00.", ".00."}, 1,
       document("width=\"4\" height=\"3\"",
                "<path d=\"" + kSquareData + "\" fill=\"#0A80FF\" transform=\"translate(1,1)\"/>\n")},
      {"every region dropped leaves the frame of the document",
       {"0...", "0...", "0..."}, 1, document("width=\"4\" height=\"3\"", "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trace_labels(job_of(c.rows, {kBlue}, c.speckle)).svg, c.svg);
  }
}

struct LayerCase {
  const char* name;
  std::vector<std::string> rows;
  std::vector<ColourEntry> colours;
  std::uint64_t speckle;
  // Pixel area first, then colour index, in drawing order.
  std::vector<TracedLayer> layers;
  std::vector<std::string> layer_map;  // '.' for −1, digits for layers
  std::size_t outlines;
};

TEST(TraceToSvg, LayersAndOwnerMap) {
  const ColourEntry skipped{1, {0, 0, 0}, {0, 0, 0}};
  // Layers are sorted by area, largest first, so the numbers in the map are layer numbers, not
  // colours: in the third case colour 1 has 6 pixels and becomes layer 0, while the 4 pixels of
  // colour 0 become layer 1. Regions join through edges only. The ring is one layer of 16 - 4 = 12
  // pixels but has two outlines, its outer edge and its hole.
  const LayerCase cases[] = {
      {"one colour is one layer over every pixel", {"000", "000", "000"}, {kRed}, 1, {{9, 0}},
       {"000", "000", "000"}, 1},
      {"squares touching at a corner are two layers", {"00..", "00..", "..00", "..00"}, {kRed}, 1,
       {{4, 0}, {4, 0}}, {"00..", "00..", "..11", "..11"}, 2},
      {"larger regions are drawn first", {"0011", "0011", "..11"}, {kRed, kGreen}, 1, {{6, 1}, {4, 0}},
       {"1100", "1100", "..00"}, 2},
      {"equal areas keep colour order", {"1100", "1100"}, {kRed, kGreen}, 1, {{4, 0}, {4, 1}},
       {"1100", "1100"}, 2},
      {"a region of exactly the speckle area stays, a smaller one goes", {"00.1", "00..", "...."},
       {kRed, kGreen}, 4, {{4, 0}}, {"00..", "00..", "...."}, 1},
      {"a skipped colour is not traced", {"0011", "0011"}, {kRed, skipped}, 1, {{4, 0}},
       {"00..", "00.."}, 1},
      {"colours beyond the list are not traced", {"0022", "0022"}, {kRed, kGreen}, 1, {{4, 0}},
       {"00..", "00.."}, 1},
      {"a vertical 1 x 3 strip traces to nothing", {"0", "0", "0"}, {kRed}, 1, {}, {".", ".", "."}, 0},
      {"a vertical 1 x 5 strip keeps its corners", {"0", "0", "0", "0", "0"}, {kRed}, 1, {{5, 0}},
       {"0", "0", "0", "0", "0"}, 1},
      {"a ring keeps its hole", {"0000", "0..0", "0..0", "0000"}, {kRed}, 1, {{12, 0}},
       {"0000", "0..0", "0..0", "0000"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TraceResult r = trace_labels(job_of(c.rows, c.colours, c.speckle));
    EXPECT_EQ(r.layers, c.layers);
    std::vector<std::int32_t> map;
    for (const std::string& row : c.layer_map) {
      for (char ch : row) map.push_back(ch == '.' ? -1 : ch - '0');
    }
    // Pixels of regions that were dropped or skipped hold -1, the same as empty ones.
    EXPECT_EQ(r.layer_map, map);
    EXPECT_EQ(r.outlines.size(), c.outlines);
    // Every outline is closed by one Z in the text, so the holes are written out as well.
    EXPECT_EQ(std::count(r.svg.begin(), r.svg.end(), 'Z'), std::ptrdiff_t(c.outlines)) << r.svg;
  }
}

TEST(TraceToSvg, OutlinesAreTheFlattenedSplines) {
  const TraceResult r = trace_labels(job_of({"....", ".00.", ".00."}, {kRed}));
  ASSERT_EQ(r.outlines.size(), 1u);
  // Four cubics: 1 + 8 × 4 points, from (1, 1) round to (1, 1).
  ASSERT_EQ(r.outlines[0].size(), 33u);
  // Outlines are in picture coordinates, unlike the path data, which needs its translation. Each
  // cubic adds 8 points, so index 8 is the end of the first one, the corner (3, 1), and index 32
  // is back at the start.
  EXPECT_EQ(r.outlines[0][0].x, 1.0f);
  EXPECT_EQ(r.outlines[0][8].x, 3.0f);
  EXPECT_EQ(r.outlines[0][8].y, 1.0f);
  EXPECT_EQ(r.outlines[0][32].y, 1.0f);
}

struct OverlapCase {
  const char* name;
  std::vector<std::string> rows;
  float overlap_px;
  std::size_t outlines;
};

TEST(TraceToSvg, OverlapGrowsUnderLaterRegionsOnly) {
  // The large region surrounds a 2 x 2 pocket; grown over a later region
  // its hole closes, over unlabelled pixels it stays.
  const OverlapCase cases[] = {
      {"no overlap: outer, hole and the small square", {"000000", "000000", "001100", "001100", "000000", "000000"},
       0.0f, 3},
      {"below half a pixel nothing grows", {"000000", "000000", "001100", "001100", "000000", "000000"}, 0.4f, 3},
      {"1.5 pixels cover the small square", {"000000", "000000", "001100", "001100", "000000", "000000"}, 1.5f, 2},
      {"unlabelled pixels are never covered", {"000000", "000000", "00..00", "00..00", "000000", "000000"}, 1.5f,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TraceResult r = trace_labels(job_of(c.rows, {kRed, kGreen}, 1, c.overlap_px));
    EXPECT_EQ(r.outlines.size(), c.outlines);
    // Growth never changes the owner map or the areas.
    ASSERT_FALSE(r.layers.empty());
    // The large region is drawn first and owns 36 - 4 = 32 pixels, with or without growth.
    EXPECT_EQ(r.layers[0].area_px, 32u);
  }
}

TEST(TraceToSvg, OverlapReachesDiagonalsThroughDirectNeighbours) {
  // A 1-pixel-wide later region beside a large one: at 1.5 pixels the large
  // region takes the column beside it (distance 1) and, through it, the
  // pixels diagonally on (distance √2), but not two columns away.
  const std::vector<std::string> rows{"00000111", "00000111", "00000111", "00000111", "00000111"};
  const TraceResult plain = trace_labels(job_of(rows, {kRed, kGreen}, 1, 0.0f));
  const TraceResult grown = trace_labels(job_of(rows, {kRed, kGreen}, 1, 1.5f));
  ASSERT_EQ(grown.outlines.size(), 2u);
  float plain_right = 0.0f, grown_right = 0.0f;
  // The first outline belongs to the larger region, 25 pixels against 15. Its rightmost x shows
  // how far it reaches: 5 without growth, and 6 once the next column is taken. The column after
  // that is 2 pixels away, beyond 1.5.
  for (const auto& p : plain.outlines[0]) plain_right = std::max(plain_right, p.x);
  for (const auto& p : grown.outlines[0]) grown_right = std::max(grown_right, p.x);
  EXPECT_EQ(plain_right, 5.0f);
  EXPECT_EQ(grown_right, 6.0f);
  // Growth changes only the drawn shape; each pixel still belongs to the layer it was labelled
  // for.
  EXPECT_EQ(grown.layer_map, plain.layer_map);
}

struct PostCase {
  const char* name;
  std::uint32_t width, height;
  std::size_t labels;
  bool empty_text;
};

TEST(TraceToSvg, PostsExactlyOneResultPerJob) {
  // An unusable grid still posts a result, with empty text, so whoever waits for the job is not
  // left hanging. The third case needs 9 labels and has 8; the second has no pixels at all.
  const PostCase cases[] = {
      {"a traced grid", 2, 2, 4, false},
      {"an empty grid", 0, 5, 0, true},
      {"fewer labels than pixels", 3, 3, 8, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto inbox = std::make_shared<TraceInbox>();
    TraceJob job;
    job.labels.assign(c.labels, PixelLabel::of(0));
    job.colours = {kRed};
    job.width = c.width;
    job.height = c.height;
    // The number comes back next to the result, which lets a receiver match it to the job it
    // belongs to.
    job.generation = 42;
    // The test keeps its own share of the inbox, because the job is moved away below.
    job.inbox = inbox;
    trace_to_svg(std::move(job));
    const auto results = inbox->take();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, 42u);
    EXPECT_EQ(results[0].second.svg.empty(), c.empty_text);
    // Taking the results empties the inbox, so a second call proves both that nothing was posted
    // twice and that nothing stays behind.
    EXPECT_TRUE(inbox->take().empty());
  }
}

TEST(TraceToSvg, DiagonalNoiseGivesOneEmptyDocument) {
  // Every pixel touches its own colour only at corners: each is its own
  // region and too small to trace.
  std::vector<std::string> rows(64, std::string(128, '.'));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    // Each row starts one pixel further on or back than the one before, which gives a checkerboard
    // of 4096 single pixels.
    for (std::size_t x = y % 2; x < 128; x += 2) rows[y][x] = '0';
  }
  auto inbox = std::make_shared<TraceInbox>();
  TraceJob job = job_of(rows, {kRed});
  job.inbox = inbox;
  trace_to_svg(std::move(job));
  const auto results = inbox->take();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].second.layers.empty());
  // A valid grid with nothing to trace gives the full frame without paths, unlike an unusable
  // grid, whose text is empty.
  EXPECT_EQ(results[0].second.svg, document("width=\"128\" height=\"64\"", ""));
  EXPECT_EQ(results[0].second.layer_map, std::vector<std::int32_t>(128 * 64, -1));
}

struct SettingsCase {
  double smoothing, px_per_mm;
  double corner, length, splice;
};

TEST(TraceSettings, FromTheWizardControls) {
  // Smoothing runs from 0 to 100 and moves each threshold in a straight line: the corner from 20
  // to 90 degrees, the splice from 20 to 70, the length from 0.1 to 0.8 mm. At 40 the length is
  // 0.1 + 0.4 x 0.7 = 0.38 mm, which at 20 pixels per millimetre makes 7.6 pixels.
  const SettingsCase cases[] = {
      {0, 5, 20, 1, 20},         // 0.1 mm is half a pixel: one pixel at least
      {100, 5, 90, 4, 70},       // 0.8 mm
      {40, 20, 48, 7.6, 40},     // the defaults: 0.38 mm
      {250, 20, 90, 16, 70},     // smoothing beyond 100 counts as 100
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.smoothing);
    const TraceSettings s = trace_settings(c.smoothing, 0.3, c.px_per_mm);
    EXPECT_DOUBLE_EQ(s.corner_threshold_deg, c.corner);
    EXPECT_DOUBLE_EQ(s.length_threshold_px, c.length);
    EXPECT_DOUBLE_EQ(s.splice_threshold_deg, c.splice);
    EXPECT_EQ(s.max_iterations, 10u);
    EXPECT_FLOAT_EQ(s.overlap_px, static_cast<float>(0.3 * c.px_per_mm));
  }
  // A negative overlap becomes 0, so a region is never shrunk by it.
  EXPECT_EQ(trace_settings(40, -2.0, 10).overlap_px, 0.0f);
}

TEST(TraceSettings, SpeckleAreaAndPixelsPerMillimetre) {
  EXPECT_DOUBLE_EQ(px_per_mm(1600, 100.0f), 16.0);
  // If either size is 0 the scale falls back to 1, which avoids a division by zero and a scale of
  // zero.
  EXPECT_DOUBLE_EQ(px_per_mm(0, 100.0f), 1.0);
  EXPECT_DOUBLE_EQ(px_per_mm(1600, 0.0f), 1.0);
  // The control is a side length, so the area is its square in pixels: 1 mm at 16 pixels per
  // millimetre gives 16 x 16 = 256. Fractions are cut off.
  EXPECT_EQ(speckle_area(1.0f, 16.0), 256u);
  EXPECT_EQ(speckle_area(0.1f, 15.0), 2u);  // 1.5² = 2.25
  // A negative length has to be caught before squaring, which would turn it into 256.
  EXPECT_EQ(speckle_area(-1.0f, 16.0), 0u);
  // The square is near 1e80, far beyond 64 bits. Converting such a value to an integer is
  // undefined in C++, so it must be limited first.
  EXPECT_EQ(speckle_area(1e30f, 1e10), UINT64_MAX);
}

}  // namespace
}  // namespace convert_image
