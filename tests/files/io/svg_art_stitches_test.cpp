// Small drawings of the kind clip art is full of (hairpins, retraced
// stretches, zero-length seams, cusps, sharp spikes, degenerate and
// zero-area fill pieces), imported with default options at two scales and
// at many placements, stitched with the styles the importer gives, and
// built into a machine pattern: every zigzag drop stays in the band of its
// path and no zigzag stitch floats across it, every fill drop lies inside
// its outline, and every pattern builds. A fill whose outline crosses
// itself sews every lobe, dots drawn as strokes of no length are sewn as
// their caps, and a zigzag's corner stitches stay within twice its band
// where the path steps back before it turns.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "files/io/machine_export.h"
#include "files/io/machine_pattern.h"
#include "files/io/sewing_runs.h"
#include "files/io/svg_import.h"
#include "support/band_measure.h"
#include "support/dst_decode.h"
#include "support/stitch_helpers.h"

namespace {

namespace fs = std::filesystem;
using objects::StitchStyle;
using objects::Vec2;

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/tests/fixtures/svg-faults/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), {}};
}

objects::ObjectList stitched_import(const std::string& text, float scale, Vec2 offset) {
  objects::ObjectList list;
  const io::SvgTransform placement{{0.0f, 0.0f}, {scale, scale}, 0.0f, offset};
  const auto r = io::import_svg(text, list, placement, {});
  EXPECT_TRUE(r) << (r ? "" : r.error().message);
  stitches::ArcTableCache cache;
  for (auto& o : list.objects) stitches::generate_object_stitches(o, cache, {});
  return list;
}

// The widest the band of a zigzag object may reach from its path.
float band_reach(const StitchStyle::Zigzag& z) {
  return z.width_mm * 0.5f * (1.0f + std::fabs(z.align)) + std::fmax(z.pull_comp_mm, 0.0f);
}

constexpr float kPxToMm = 1.0f / static_cast<float>(io::kSvgPixelsPerMm);

struct Fault {
  const char* file;
  // The filled square (SVG units) that must be sewn, and no thread outside
  // it; none for the stroke drawings.
  bool square_fill = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

TEST(SvgArtStitches, EveryDropStaysInItsBandAndEveryPatternBuilds) {
  const std::vector<Fault> faults = {
      {"zz_hairpin.svg"},
      {"zz_retrace.svg"},
      {"zz_seam_h0.svg"},
      {"zz_cusp.svg"},
      {"zz_sharp_star.svg"},
      {"zz_step_back.svg"},
      {"fill_lead_degenerate.svg", true, 2, 2, 22, 22},
      {"fill_trail_degenerate.svg", true, 2, 2, 22, 22},
      {"fill_sliver.svg", true, 4, 4, 20, 20},
  };
  for (const Fault& f : faults) {
    const std::string text = fixture(f.file);
    for (const float scale : {1.0f, 10.0f}) {
      int bad_band = 0, bad_fill = 0, unsewn = 0, unbuilt = 0, long_stitch = 0;
      std::string first, first_long;
      for (int k = 0; k <= 200; ++k) {
        const float step = 0.37f * static_cast<float>(k);
        const Vec2 offset{step, step};
        const objects::ObjectList list = stitched_import(text, scale, offset);
        struct {
          float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        } fill_box;
        float square_side = 0.0f;
        for (const objects::DesignObject& o : list.objects) {
          if (const auto* z = o.stitch_style.get_if<StitchStyle::Zigzag>()) {
            const band_test::Worst w = band_test::farthest_from_path(o, o.stitches);
            // No stitch floats more than twice across its band (and 2 mm
            // for the fan's steps round a corner).
            const float wide = z->width_mm + 2.0f * std::fmax(z->pull_comp_mm, 0.0f);
            const float longest = band_test::longest_sewn_stitch(o.stitches);
            if (!(longest <= 2.0f * wide + 2.0f) && long_stitch++ == 0)
              first_long = "offset " + std::to_string(k) + ": a " + std::to_string(longest) + " mm stitch in a " +
                           std::to_string(wide) + " mm band";
            if (!(w.distance <= band_reach(*z) + 0.01f)) {
              if (bad_band++ == 0)
                first = "offset " + std::to_string(k) + ": drop " + std::to_string(w.index) + " lies " +
                        std::to_string(w.distance) + " mm from the path";
            }
          }
          if (o.stitch_style.get_if<StitchStyle::Fill>() && f.square_fill) {
            // The square as placed (y up: the SVG's y runs downwards). It is
            // convex, so a stitch between two drops within it grown by
            // 0.1 mm stays there too.
            const float x0 = f.x0 * kPxToMm * scale + offset.x, x1 = f.x1 * kPxToMm * scale + offset.x;
            const float y0 = -f.y1 * kPxToMm * scale + offset.y, y1 = -f.y0 * kPxToMm * scale + offset.y;
            for (const auto& s : o.stitches) {
              const float out = std::fmax(std::fmax(x0 - s.x, s.x - x1), std::fmax(y0 - s.y, s.y - y1));
              if (!(out <= 0.1f) && bad_fill++ == 0)
                first = "offset " + std::to_string(k) + ": a drop lies " + std::to_string(out) + " mm outside the square";
              fill_box.x0 = std::fmin(fill_box.x0, s.x);
              fill_box.x1 = std::fmax(fill_box.x1, s.x);
              fill_box.y0 = std::fmin(fill_box.y0, s.y);
              fill_box.y1 = std::fmax(fill_box.y1, s.y);
            }
            square_side = x1 - x0;
          }
        }
        // The square is sewn: its thread reaches within a row or two of
        // every side.
        const float tolerance = 1.0f;
        if (f.square_fill && !(fill_box.x1 - fill_box.x0 >= square_side - tolerance &&
                               fill_box.y1 - fill_box.y0 >= square_side - tolerance))
          ++unsewn;
        const auto runs = io::collect_sewing_runs(list);
        const auto pattern = io::build_pattern(runs, list.settings, {});
        if (!pattern) ++unbuilt;
      }
      EXPECT_EQ(bad_band, 0) << f.file << " at " << scale << "x, first " << first;
      EXPECT_EQ(long_stitch, 0) << f.file << " at " << scale << "x, first " << first_long;
      EXPECT_EQ(bad_fill, 0) << f.file << " at " << scale << "x, first " << first;
      EXPECT_EQ(unsewn, 0) << f.file << " at " << scale << "x";
      EXPECT_EQ(unbuilt, 0) << f.file << " at " << scale << "x";
    }
  }
}

// The stitches along an object's fill rows (underlay, links and travel
// left out): the imported fill's rows run along x, so a row is a stitch
// that keeps its height.
std::vector<std::pair<Vec2, Vec2>> row_stitches(const objects::DesignObject& o) {
  std::vector<std::pair<Vec2, Vec2>> out;
  for (const stitches::Run& r : o.runs) {
    if (r.kind != stitches::RunKind::Fill) continue;
    for (std::size_t i = 1; i < r.points.size(); ++i) {
      const Vec2 a = r.points[i - 1], b = r.points[i];
      if (std::fabs(a.y - b.y) < 0.001f && std::fabs(a.x - b.x) > 0.01f) out.emplace_back(a, b);
    }
  }
  return out;
}

struct RowSummary {
  int rows = 0;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
};

// The number of rows (heights at least 0.05 mm apart) and their extent.
RowSummary summarise_rows(const std::vector<std::pair<Vec2, Vec2>>& stitches) {
  RowSummary s;
  std::vector<float> heights;
  for (const auto& [a, b] : stitches) {
    heights.push_back(a.y);
    s.x0 = std::fmin(s.x0, std::fmin(a.x, b.x));
    s.x1 = std::fmax(s.x1, std::fmax(a.x, b.x));
    s.y0 = std::fmin(s.y0, a.y);
    s.y1 = std::fmax(s.y1, a.y);
  }
  std::sort(heights.begin(), heights.end());
  for (std::size_t i = 0; i < heights.size(); ++i)
    if (i == 0 || heights[i] - heights[i - 1] > 0.05f) ++s.rows;
  return s;
}

TEST(SvgArtStitches, ABowTieSewsBothTriangles) {
  // The outline crosses itself at the centre, its two triangles running
  // opposite ways: each is sewn as the same fill of that triangle alone.
  const std::string text = fixture("fill_bow_tie.svg");
  constexpr float kRow = 0.3f;  // the imported fill's row spacing
  for (const float scale : {1.0f, 10.0f}) {
    const objects::ObjectList list = stitched_import(text, scale, {0, 0});
    ASSERT_EQ(list.objects.size(), 1u) << scale;
    const objects::DesignObject& tie = list.objects.front();
    ASSERT_TRUE(tie.stitch_style.is<StitchStyle::Fill>());
    const float side = 40.0f * kPxToMm * scale, mid = -side / 2.0f;
    // The drawing's top triangle lies above the crossing (y up).
    const std::vector<std::vector<Vec2>> triangles = {{{0, 0}, {side, 0}, {side / 2, mid}},
                                                      {{0, -side}, {side, -side}, {side / 2, mid}}};
    std::vector<std::pair<Vec2, Vec2>> halves[2];
    for (const auto& st : row_stitches(tie)) halves[st.first.y < mid ? 1 : 0].push_back(st);
    for (int t = 0; t < 2; ++t) {
      objects::DesignObject alone = tie;
      alone.subpaths = {stitches_test::polyline_path(triangles[t], true)};
      stitches::ArcTableCache cache;
      stitches::generate_object_stitches(alone, cache, {});
      const RowSummary want = summarise_rows(row_stitches(alone));
      const RowSummary got = summarise_rows(halves[t]);
      ASSERT_GT(want.rows, 10) << scale;
      EXPECT_NEAR(got.rows, want.rows, 1) << "triangle " << t << " at " << scale << "x";
      EXPECT_NEAR(got.x0, want.x0, kRow) << "triangle " << t << " at " << scale << "x";
      EXPECT_NEAR(got.x1, want.x1, kRow) << "triangle " << t << " at " << scale << "x";
      EXPECT_NEAR(got.y0, want.y0, kRow) << "triangle " << t << " at " << scale << "x";
      EXPECT_NEAR(got.y1, want.y1, kRow) << "triangle " << t << " at " << scale << "x";
    }
    // And they reach the machine: the DST holds them, not only its end.
    const fs::path dir = fs::path(TOLVANE_BINARY_DIR) / "tests" / "svg_bow_tie";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "bow_tie.dst").string();
    const auto written = io::export_machine_files(path, "bow tie", list, {}, {});
    ASSERT_TRUE(written) << written.error().message;
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(bytes.size(), 512u);
    const auto records = dst_test::decode_dst_body(bytes, 512, "dst");
    const auto sewn = std::count_if(records.begin(), records.end(), [](const dst_test::Rec& r) { return r.kind == 'S'; });
    EXPECT_GE(static_cast<double>(sewn), 0.9 * static_cast<double>(tie.stitches.size())) << scale;
    fs::remove_all(dir);
  }
}

TEST(SvgArtStitches, DotsAreSewnAsTheirCaps) {
  enum class Cap { Disc, Square, None };
  struct Dot {
    const char* file;
    Cap cap;
    Vec2 centre;       // SVG user units
    float width;       // the stroke's width, user units
    float turn_deg;    // the square's turn on the page (clockwise, y down)
    objects::Rgb color;
  };
  const std::vector<Dot> dots = {
      {"dot_line_round.svg", Cap::Disc, {14, 14}, 4, 0, {0x1a, 0x7f, 0x37}},
      {"dot_path_round.svg", Cap::Disc, {44, 45}, 5, 0, {0xc0, 0x20, 0x30}},
      {"dot_path_square.svg", Cap::Square, {20, 12}, 6, 0, {0x20, 0x40, 0xa0}},
      // In a group turned by 30 degrees about the dot.
      {"dot_square_rotated.svg", Cap::Square, {20, 20}, 6, 30, {0x80, 0x60, 0x00}},
      // A step far shorter than the stroke is wide, down and to the right.
      {"dot_square_along.svg", Cap::Square, {16, 24}, 6, 45, {0x00, 0x80, 0x80}},
      {"dot_butt.svg", Cap::None, {}, 0, 0, {}},
  };
  constexpr float kRow = 0.3f;
  for (const Dot& d : dots) {
    const std::string text = fixture(d.file);
    for (const float scale : {1.0f, 10.0f}) {
      const std::string where = std::string(d.file) + " at " + std::to_string(scale) + "x";
      const objects::ObjectList list = stitched_import(text, scale, {0, 0});
      if (d.cap == Cap::None) {
        EXPECT_TRUE(list.objects.empty()) << where;
        continue;
      }
      ASSERT_EQ(list.objects.size(), 1u) << where;
      const objects::DesignObject& o = list.objects.front();
      EXPECT_TRUE(o.stitch_style.is<StitchStyle::Fill>()) << where;
      EXPECT_EQ(o.name, "SVG Path 1 Stroke") << where;
      EXPECT_EQ(o.thread_color, d.color) << where;
      const Vec2 c{d.centre.x * kPxToMm * scale, -d.centre.y * kPxToMm * scale};
      const float r = d.width * 0.5f * kPxToMm * scale;
      // Into the square's own frame: the page's clockwise turn is
      // counter-clockwise undone in the design's y-up frame.
      const float a = d.turn_deg * 3.14159265f / 180.0f;
      const auto frame = [&](Vec2 p) {
        const Vec2 q = p - c;
        return Vec2{q.x * std::cos(a) - q.y * std::sin(a), q.x * std::sin(a) + q.y * std::cos(a)};
      };
      // The outline: one ring, on the circle or at the square's corners.
      const auto rings = stitches::flatten_subpaths(o.subpaths);
      ASSERT_EQ(rings.size(), 1u) << where;
      for (const Vec2 p : rings.front()) {
        const Vec2 q = frame(p);
        if (d.cap == Cap::Disc) {
          EXPECT_NEAR(std::hypot(q.x, q.y), r, 0.002f * r) << where;
        } else {
          EXPECT_NEAR(std::fabs(q.x), r, 0.002f * r) << where;
          EXPECT_NEAR(std::fabs(q.y), r, 0.002f * r) << where;
        }
      }
      // Sewn: every needle within the shape, the rows reaching across it.
      ASSERT_FALSE(o.stitches.empty()) << where;
      Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
      for (const auto& st : o.stitches) {
        const Vec2 q = frame({st.x, st.y});
        const float out = d.cap == Cap::Disc ? std::hypot(q.x, q.y) : std::fmax(std::fabs(q.x), std::fabs(q.y));
        EXPECT_LE(out, r + 0.05f) << where;
        lo = {std::fmin(lo.x, q.x), std::fmin(lo.y, q.y)};
        hi = {std::fmax(hi.x, q.x), std::fmax(hi.y, q.y)};
      }
      EXPECT_GE(hi.x - lo.x, 2.0f * r - 2.0f * kRow) << where;
      EXPECT_GE(hi.y - lo.y, 2.0f * r - 2.0f * kRow) << where;
    }
  }
}

TEST(SvgArtStitches, DotsKeepTheStrokesPlaceInTheSewingOrder) {
  // A filled square, then one stroke of a line and two dots, then a filled
  // circle: the line's band and the dots are sewn between the two fills,
  // the dots as one shape after the band.
  const objects::ObjectList list = stitched_import(fixture("dot_in_order.svg"), 1.0f, {0, 0});
  struct Want {
    const char* name;
    bool fill;
    std::size_t rings;
  };
  // The list's back is sewn first.
  const std::vector<Want> want = {
      {"SVG Path 4", true, 1}, {"SVG Path 3 Stroke", true, 2}, {"SVG Path 2 Stroke", false, 1}, {"SVG Path 1", true, 1}};
  ASSERT_EQ(list.objects.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    const objects::DesignObject& o = list.objects[k];
    EXPECT_EQ(o.name, want[k].name);
    EXPECT_EQ(o.stitch_style.is<StitchStyle::Fill>(), want[k].fill) << o.name;
    EXPECT_EQ(o.subpaths.size(), want[k].rings) << o.name;
    EXPECT_FALSE(o.stitches.empty()) << o.name;
  }
  EXPECT_EQ(list.objects[1].thread_color, list.objects[2].thread_color);
  const Vec2 centres[] = {{14 * kPxToMm, -14 * kPxToMm}, {26 * kPxToMm, -14 * kPxToMm}};
  for (std::size_t k = 0; k < 2; ++k) {
    const auto ring = stitches::flatten_segments(list.objects[1].subpaths[k].segments);
    for (const Vec2 p : ring) EXPECT_NEAR(geom::distance(p, centres[k]), 2 * kPxToMm, 0.002f) << k;
  }
}

TEST(SvgArtStitches, CornerStitchesStayWithinTwiceTheBandWhereThePathStepsBack) {
  // A 2-unit band that turns at (2, 2.7) after stepping back along x by a
  // hair: every stitch of the corner stays within twice the band's width,
  // whatever the step, the scale and the placement.
  const std::string text = fixture("zz_step_back.svg");
  const std::string step_at = "L1.98 2.7";
  ASSERT_NE(text.find(step_at), std::string::npos);
  for (const float step : {0.01f, 0.02f, 0.05f, 0.1f, 0.2f}) {
    std::string drawing = text;
    drawing.replace(drawing.find(step_at), step_at.size(), "L" + std::to_string(2.0f - step) + " 2.7");
    for (const float scale : {1.0f, 10.0f}) {
      float worst = 0.0f, band = 0.0f;
      for (int k = 0; k <= 20; ++k) {
        const float shift = 0.37f * static_cast<float>(k);
        const objects::ObjectList list = stitched_import(drawing, scale, {shift, shift});
        ASSERT_EQ(list.objects.size(), 1u);
        const auto* z = list.objects.front().stitch_style.get_if<StitchStyle::Zigzag>();
        ASSERT_NE(z, nullptr);
        band = z->width_mm;
        worst = std::fmax(worst, band_test::longest_sewn_stitch(list.objects.front().stitches) / band);
      }
      EXPECT_LE(worst, 2.0f) << "a step back of " << step << " at " << scale << "x: " << worst * band
                             << " mm in a " << band << " mm band";
    }
  }
}

}  // namespace
