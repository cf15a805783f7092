// An outside check of a converted column: the bar's SVG drawn by
// rsvg-convert at 10 px a millimetre against the column's stitches drawn
// 0.4 mm wide. The stitches must cover nearly all of the bar and stay on
// it (a pixel of slack for the edge's anti-aliasing).
#include <cairo/cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "app/windows/satin_modal/satin_modal.h"
#include "files/io/svg_import.h"
#include "model/objects/object_list.h"

namespace {

namespace fs = std::filesystem;

// A 30 x 4 mm bar at 20 px from the document's corner (96 px an inch).
constexpr const char* kCoverageBarSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='60'>"
    "<rect x='20' y='20' width='113.386' height='15.118' fill='black'/></svg>";
constexpr double kPxPerMm = 10.0;
constexpr double kDocPxPerMm = 96.0 / 25.4;

struct Mask {
  int w = 0, h = 0;
  std::vector<std::uint8_t> on;
  bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && on[std::size_t(y * w + x)]; }
};

Mask alpha_mask(cairo_surface_t* s) {
  Mask m;
  cairo_surface_flush(s);
  m.w = cairo_image_surface_get_width(s);
  m.h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  m.on.assign(std::size_t(m.w * m.h), 0);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      std::uint32_t px;
      std::memcpy(&px, data + y * stride + x * 4, 4);
      m.on[std::size_t(y * m.w + x)] = (px >> 24) > 127 ? 1 : 0;
    }
  return m;
}

TEST(SatinCoverage, ConvertedBarCoversWhatRsvgDraws) {
  ASSERT_EQ(std::system("command -v rsvg-convert >/dev/null 2>&1"), 0) << "rsvg-convert (librsvg2-bin) is missing";
  const fs::path dir = fs::path(TOLVANE_BINARY_DIR) / "tests" / "satin_coverage";
  fs::create_directories(dir);
  const fs::path svg = dir / "bar.svg", png = dir / "bar.png";
  std::ofstream(svg, std::ios::binary) << kCoverageBarSvg;
  // 96 px an inch in the document, 254 (10 px a millimetre) in the picture.
  const std::string cmd = "rsvg-convert --zoom 2.6458333 -o '" + png.string() + "' '" + svg.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  cairo_surface_t* drawn = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(drawn), CAIRO_STATUS_SUCCESS);
  const Mask bar = alpha_mask(drawn);
  cairo_surface_destroy(drawn);
  ASSERT_NEAR(bar.w, 200.0 / kDocPxPerMm * kPxPerMm, 1.5);

  // The same drawing imported, traced whole and converted.
  objects::ObjectList list;
  ASSERT_TRUE(io::import_svg(kCoverageBarSvg, list, io::SvgCenterOn{}, {}).ok());
  ASSERT_EQ(list.objects.size(), 1u);
  satin_modal::SatinConvertState s;
  ASSERT_TRUE(satin_modal::open_for_primary(s, list));
  s.sections = satin_modal::compute_sections(s.outline, s.cuts);
  satin_modal::enter_rung_step(s);
  ASSERT_EQ(satin_modal::apply_conversion(s, list), 1u);
  objects::DesignObject& column = list.objects[0];
  stitches::ArcTableCache cache;
  (void)stitches::generate_object_stitches(column, cache, {});
  ASSERT_GT(column.stitches.size(), 50u);

  // Design millimetres (y up) to the picture: the outline's top-left corner
  // is the rectangle's corner, 20 document pixels in.
  ASSERT_TRUE(s.bounds.has_value());
  const double ox = 20.0 / kDocPxPerMm * kPxPerMm, oy = ox;
  auto px = [&](float x, float y) {
    return std::pair{ox + (x - s.bounds->min_x) * kPxPerMm, oy + (s.bounds->max_y - y) * kPxPerMm};
  };
  cairo_surface_t* sewn = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bar.w, bar.h);
  cairo_t* cr = cairo_create(sewn);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_set_line_width(cr, 0.4 * kPxPerMm);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (std::size_t k = 1; k < column.stitches.size(); ++k) {
    if (column.stitches[k].jump) continue;
    const auto [x0, y0] = px(column.stitches[k - 1].x, column.stitches[k - 1].y);
    const auto [x1, y1] = px(column.stitches[k].x, column.stitches[k].y);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  const Mask thread = alpha_mask(sewn);
  cairo_surface_destroy(sewn);

  std::size_t bar_px = 0, covered = 0, thread_px = 0, outside = 0;
  for (int y = 0; y < bar.h; ++y)
    for (int x = 0; x < bar.w; ++x) {
      if (bar.at(x, y)) {
        ++bar_px;
        covered += thread.at(x, y) ? 1 : 0;
      }
      if (!thread.at(x, y)) continue;
      ++thread_px;
      bool near_bar = false;
      for (int dy = -1; dy <= 1 && !near_bar; ++dy)
        for (int dx = -1; dx <= 1 && !near_bar; ++dx) near_bar = bar.at(x + dx, y + dy);
      outside += near_bar ? 0 : 1;
    }
  ASSERT_GT(bar_px, 10000u);
  EXPECT_GE(double(covered), 0.97 * double(bar_px)) << covered << " of " << bar_px;
  EXPECT_LE(double(outside), 0.02 * double(thread_px)) << outside << " of " << thread_px;
  fs::remove_all(dir);
}

}  // namespace
