// Designs whose values parse fine but would cost minutes or gigabytes later:
// coordinates far away, sizes beyond any hoop. Each crafted file loads
// repaired, every coordinate within the loader's range.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "files/io/convert.h"
#include "files/io/design.h"
#include "support/model_fixtures.h"

namespace {

// A small design whose one object has a node at the marker coordinate
// 1.25 (and a manual point and fill centre there), written by the editor.
std::string design_with_marker() {
  objects::DesignObject o = model_ops_test::object(1, {model_ops_test::poly({{0, 0}, {1.25f, 7}, {9, 2}}, false)});
  o.manual_points.push_back({1.25f, 3.0f, false});
  o.fill_center = objects::Vec2{1.25f, 4.0f};
  objects::ObjectList list = model_ops_test::list_of({o});
  auto text = io::design_to_json(list, reference::ReferenceImageList{}, hoop::Hoops{}, font::FontStore{});
  EXPECT_TRUE(text.ok());
  return text.ok() ? text.value() : std::string();
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

bool within_range(objects::Vec2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) <= io::kMaxCoordinateMm &&
         std::abs(p.y) <= io::kMaxCoordinateMm;
}

TEST(HostileDesign, CoordinatesAreClampedOnLoad) {
  struct Case {
    const char* what;
    const char* marker;  // replaces 1.25
    float loaded;        // the x that comes back
  };
  const Case cases[] = {
      {"an ordinary value stays", "500.5", 500.5f},
      {"the range's end stays", "10000", 10000.0f},
      {"one kilometre", "1000000", 10000.0f},
      {"far below", "-1e6", -10000.0f},
      {"the largest float", "3.4e38", 10000.0f},
      {"beyond the float range", "1e300", 10000.0f},
      {"beyond the float range below", "-1e300", -10000.0f},
  };
  const std::string base = design_with_marker();
  ASSERT_NE(base.find("1.25"), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto parsed = io::parse_save_file(replace_all(base, "1.25", c.marker));
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const io::LiveDesign live = io::rebuild_objects(std::move(parsed.value()));
    ASSERT_EQ(live.design.objects.size(), 1u);
    const objects::DesignObject& o = live.design.objects[0];
    ASSERT_FALSE(o.subpaths.empty());
    for (const auto& sp : o.subpaths)
      for (const auto& seg : sp.segments)
        for (objects::Vec2 p : {seg.p0, seg.p1, seg.p2, seg.p3}) EXPECT_TRUE(within_range(p)) << p.x << ", " << p.y;
    EXPECT_EQ(o.subpaths[0].segments[0].p3.x, c.loaded);
    ASSERT_EQ(o.manual_points.size(), 1u);
    EXPECT_EQ(o.manual_points[0].x, c.loaded);
    ASSERT_TRUE(o.fill_center);
    EXPECT_EQ(o.fill_center->x, c.loaded);
  }
}

// A machine file of two million stitches comes in as manual points: the
// design it would make is larger than the reader opens, so the check that
// guards imports refuses it; a small one passes.
TEST(HostileDesign, TheImportGuardRefusesWhatTheReaderWouldNotOpen) {
  struct Case {
    const char* what;
    std::size_t points;
    bool fits;
  };
  const Case cases[] = {{"ten stitches", 10, true}, {"two million stitches", 2'000'000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    objects::DesignObject o = objects::new_object(1, "Imported 1");
    o.stitch_style = objects::StitchStyle::Manual{};
    for (std::size_t i = 0; i < c.points; ++i)
      o.manual_points.push_back({float(i % 1000) * 0.1f + 0.05f, float(i / 1000) * 0.1f + 0.05f, false});
    const objects::ObjectList list = model_ops_test::list_of({std::move(o)});
    const auto fits = io::check_objects_fit(list, io::kImportDesignShare);
    EXPECT_EQ(fits.ok(), c.fits);
    if (!fits.ok()) {
      EXPECT_EQ(fits.error().message, "the design would be larger than 24 MiB, more than the editor could open again");
    }
  }
}

}  // namespace
