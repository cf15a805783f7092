// Small drawings of the kind clip art is full of (hairpins, retraced
// stretches, zero-length seams, cusps, sharp spikes, degenerate and
// zero-area fill pieces), imported with default options at two scales and
// at many placements, stitched with the styles the importer gives, and
// built into a machine pattern: every zigzag drop stays in the band of its
// path and no zigzag stitch floats across it, every fill drop lies inside
// its outline, and every pattern builds.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "files/io/machine_pattern.h"
#include "files/io/sewing_runs.h"
#include "files/io/svg_import.h"
#include "support/band_measure.h"

namespace {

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
      {"fill_lead_degenerate.svg", true, 2, 2, 22, 22},
      {"fill_trail_degenerate.svg", true, 2, 2, 22, 22},
      {"fill_sliver.svg", true, 4, 4, 20, 20},
  };
  constexpr float kPxToMm = 1.0f / static_cast<float>(io::kSvgPixelsPerMm);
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

}  // namespace
