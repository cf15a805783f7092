// SVG drawings into design objects: names, styles and colours by paint,
// millimetres with y up, straight segments and node modes, the order and
// ids of the new objects, placement, overlap removal, and what a broken
// document leaves.

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <thread>

#include "algo/stitches/arc_table.h"
#include "algo/satin_convert/convert.h"
#include "algo/stitches/driver.h"
#include "files/io/svg_import.h"
#include "model/objects/object_list.h"

namespace {

using objects::DesignObject;
using objects::NodeMode;
using objects::ObjectList;
using objects::StitchStyle;
using objects::Vec2;

std::string doc(const std::string& body, const std::string& root_attrs = "") {
  return "<svg xmlns='http://www.w3.org/2000/svg' " + root_attrs + ">" + body + "</svg>";
}

struct Bounds {
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  Vec2 center() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
};

Bounds bounds(const DesignObject& o) {
  Bounds b;
  for (const auto& sp : o.subpaths)
    for (const auto& s : sp.segments)
      for (Vec2 p : {s.p0, s.p3}) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
      }
  return b;
}

ObjectList imported(const std::string& text, io::SvgPlacement placement = io::SvgCenterOn{{0, 0}},
                    io::SvgImportOptions options = {}) {
  ObjectList list;
  list.changed = false;
  const auto r = io::import_svg(text, list, placement, options);
  EXPECT_TRUE(r) << (r ? "" : r.error().message);
  return list;
}

TEST(SvgImport, PaintPicksObjectsStylesAndColours) {
  struct Case {
    const char* what;
    const char* paint;
    std::vector<std::string> names;  // in list order, ids counted from 7
    std::vector<objects::StitchKind> kinds;
    std::vector<objects::Rgb> colors;
  };
  using K = objects::StitchKind;
  const std::vector<Case> cases = {
      {"fill and stroke", "fill='#00ff00' stroke='blue'", {"SVG Path 8 Stroke", "SVG Path 7 Fill"},
       {K::Zigzag, K::Fill}, {{0, 0, 255}, {0, 255, 0}}},
      {"fill only", "fill='red'", {"SVG Path 7"}, {K::Fill}, {{255, 0, 0}}},
      {"stroke only", "fill='none' stroke='rgb(1,2,3)'", {"SVG Path 7 Stroke"}, {K::Zigzag}, {{1, 2, 3}}},
      {"gradient fill, no stroke", "fill='url(#g)'", {"SVG Path 7"}, {K::Running}, {{200, 60, 60}}},
  };
  for (const Case& c : cases) {
    ObjectList list;
    list.next_id = 7;
    ASSERT_TRUE(io::import_svg(doc(std::string("<linearGradient id='g'/><rect width='10' height='10' ") + c.paint +
                                   "/>"),
                               list, io::SvgCenterOn{}, {}))
        << c.what;
    ASSERT_EQ(list.objects.size(), c.names.size()) << c.what;
    for (std::size_t k = 0; k < c.names.size(); ++k) {
      const DesignObject& o = list.objects[k];
      EXPECT_EQ(o.name, c.names[k]) << c.what;
      EXPECT_EQ(o.stitch_style.kind(), c.kinds[k]) << c.what;
      EXPECT_EQ(o.thread_color, c.colors[k]) << c.what;
      EXPECT_TRUE(o.visible && o.stale) << c.what;
      EXPECT_EQ(o.random_seed, 2654435769u) << c.what;
      EXPECT_FALSE(o.thread_color_source || o.fill_center || o.start_point || o.shape) << c.what;
    }
    EXPECT_EQ(list.next_id, 7u + c.names.size()) << c.what;
    // The first new object in the list is the selection.
    EXPECT_EQ(list.selected, std::vector<std::uint32_t>{list.objects[0].id}) << c.what;
  }
}

TEST(SvgImport, ImportedStylesCarryTheirSettings) {
  const ObjectList list = imported(doc("<rect width='10' height='10' fill='red' stroke='blue' stroke-width='3.7795'/>"
                                       "<path d='M0 0 L5 5' fill='none'/>"));
  ASSERT_EQ(list.objects.size(), 3u);
  const auto* running = list.objects[0].stitch_style.get_if<StitchStyle::Running>();
  ASSERT_TRUE(running);
  EXPECT_FLOAT_EQ(running->spacing_mm, 2.0f);
  EXPECT_FALSE(running->redwork.enabled);
  const auto* zigzag = list.objects[1].stitch_style.get_if<StitchStyle::Zigzag>();
  ASSERT_TRUE(zigzag);
  EXPECT_NEAR(zigzag->width_mm, 1.0f, 1e-5);
  EXPECT_FLOAT_EQ(zigzag->spacing_mm, 0.35f);
  const auto* fill = list.objects[2].stitch_style.get_if<StitchStyle::Fill>();
  ASSERT_TRUE(fill);
  EXPECT_EQ(fill->fill_rule, objects::FillRule::NonZero);
  EXPECT_FALSE(fill->use_inset);
  const auto* parallel = fill->algorithm.get_if<objects::FillAlgorithm::Parallel>();
  ASSERT_TRUE(parallel);
  EXPECT_FLOAT_EQ(parallel->angle_deg, 0.0f);
  EXPECT_EQ(parallel->min_stitch_mm, 0.5f);
  EXPECT_EQ(parallel->max_stitch_mm, 4.0f);
  EXPECT_TRUE(fill->underlay.tatami);
}

TEST(SvgImport, StrokeWidthFollowsTheTransformsScale) {
  struct Case {
    const char* group;
    float width_mm;
  };
  const Case cases[] = {{"", 1.0f},
                        {"rotate(90)", 1.0f},
                        {"scale(2)", 2.0f},
                        {"scale(2 8)", 4.0f},
                        {"skewX(30)", 1.0f}};
  for (const Case& c : cases) {
    const ObjectList list = imported(doc(std::string("<g transform='") + c.group +
                                         "'><path fill='none' stroke='red' stroke-width='3.7795' d='M0 0 L10 0'/></g>"));
    ASSERT_EQ(list.objects.size(), 1u) << c.group;
    EXPECT_NEAR(list.objects[0].stitch_style.get_if<StitchStyle::Zigzag>()->width_mm, c.width_mm, 1e-4) << c.group;
  }
}

TEST(SvgImport, UnitsBecomeMillimetresWithYUp) {
  struct Case {
    const char* what;
    std::string text;
    float width, height;
  };
  const std::vector<Case> cases = {
      {"px document", doc("<rect width='100' height='50'/>", "width='400px' height='300px'"), 26.46f, 13.23f},
      {"mm document", doc("<rect width='100' height='50'/>", "width='100mm' height='50mm' viewBox='0 0 100 50'"),
       100.0f, 50.0f},
      {"in document", doc("<rect width='1' height='0.5'/>", "width='1in' height='1in' viewBox='0 0 1 1'"), 25.4f,
       12.7f},
  };
  for (const Case& c : cases) {
    const ObjectList list = imported(c.text, io::SvgCenterOn{{10, 10}});
    ASSERT_EQ(list.objects.size(), 1u) << c.what;
    const Bounds b = bounds(list.objects[0]);
    EXPECT_NEAR(b.width(), c.width, 0.01) << c.what;
    EXPECT_NEAR(b.height(), c.height, 0.01) << c.what;
    EXPECT_NEAR(b.center().x, 10.0f, 1e-3) << c.what;
    EXPECT_NEAR(b.center().y, 10.0f, 1e-3) << c.what;
  }
  // y turns upwards: the first point of a path drawn downwards lies above
  // its end.
  const ObjectList down = imported(doc("<path fill='none' stroke='red' d='M0 0 L0 37.795'/>"));
  const auto& seg = down.objects[0].subpaths[0].segments[0];
  EXPECT_NEAR(seg.p0.y - seg.p3.y, 10.0f, 1e-4);
}

TEST(SvgImport, SegmentsNodeModesAndClosing) {
  // A triangle closed by hand within 0.01 mm gets no extra segment; one
  // closed by Z with a gap gets a straight one.
  const ObjectList by_hand = imported(doc("<path d='M0 0 L37.795 0 L0 37.795 L0.01 0 Z'/>"));
  ASSERT_EQ(by_hand.objects[0].subpaths.size(), 1u);
  EXPECT_EQ(by_hand.objects[0].subpaths[0].segments.size(), 3u);
  EXPECT_TRUE(by_hand.objects[0].subpaths[0].closed);
  const ObjectList with_gap = imported(doc("<path d='M0 0 L37.795 0 L0 37.795 Z'/>"));
  EXPECT_EQ(with_gap.objects[0].subpaths[0].segments.size(), 3u);

  // An open stroke-only polyline: straight thirds, Sharp between lines.
  const ObjectList poly = imported(doc("<polyline fill='none' stroke='red' points='0 0 30 0 30 30'/>"));
  ASSERT_EQ(poly.objects.size(), 1u);
  EXPECT_EQ(poly.objects[0].name.find("Stroke") != std::string::npos, true);
  const auto& sp = poly.objects[0].subpaths[0];
  EXPECT_FALSE(sp.closed);
  ASSERT_EQ(sp.segments.size(), 2u);
  EXPECT_EQ(sp.node_modes, (std::vector<NodeMode>{NodeMode::Sharp, NodeMode::Sharp}));
  EXPECT_EQ(sp.anchor_props.size(), 2u);
  const auto& s0 = sp.segments[0];
  EXPECT_NEAR(s0.p1.x - s0.p0.x, (s0.p3.x - s0.p0.x) / 3, 1e-5);
  EXPECT_NEAR(s0.p3.x - s0.p2.x, (s0.p3.x - s0.p0.x) / 3, 1e-5);

  // Curves are Free, and so is a line before a curve; a quadratic's
  // control points are two thirds towards its control point.
  const ObjectList mixed = imported(doc("<path d='M0 0 L30 0 Q60 0 60 30 L0 30 Z'/>", "viewBox='0 0 1 1' width='3.7795' height='3.7795'"));
  const auto& m = mixed.objects[0].subpaths[0];
  ASSERT_EQ(m.segments.size(), 4u);
  EXPECT_EQ(m.node_modes, (std::vector<NodeMode>{NodeMode::Free, NodeMode::Free, NodeMode::Sharp, NodeMode::Sharp}));
  const auto& q = m.segments[1];
  EXPECT_NEAR(q.p1.x - q.p0.x, 20.0f, 1e-3);  // 2/3 of the way to the control point (30 mm right)
  EXPECT_NEAR(q.p2.y - q.p3.y, 20.0f, 1e-3);

  // Several subpaths: outline first, then the rest; a lone move is dropped.
  const ObjectList holes = imported(doc("<path d='M0 0 H40 V40 H0 Z M10 10 H30 V30 H10 Z M50 50'/>"));
  EXPECT_EQ(holes.objects[0].subpaths.size(), 2u);
}

TEST(SvgImport, OrderIdsAndSelection) {
  ObjectList list;
  list.objects.push_back(objects::new_object(41, "Existing"));
  list.next_id = 5;  // behind the largest id in use
  list.selected = {41};
  ASSERT_TRUE(io::import_svg(doc("<rect id='first' width='10' height='10' fill='red'/>"
                                 "<rect x='20' width='10' height='10' fill='blue'/>"),
                             list, io::SvgCenterOn{}, {}));
  ASSERT_EQ(list.objects.size(), 3u);
  EXPECT_EQ(list.objects[0].name, "Existing");
  // The drawing's last path stands first among the new objects.
  EXPECT_EQ(list.objects[1].thread_color, (objects::Rgb{0, 0, 255}));
  EXPECT_EQ(list.objects[1].id, 43u);
  EXPECT_EQ(list.objects[2].id, 42u);
  EXPECT_EQ(list.next_id, 44u);
  EXPECT_EQ(list.selected, std::vector<std::uint32_t>{43});
}

TEST(SvgImport, PlacementByTransform) {
  io::SvgTransform t;
  t.origin = {0, 0};
  t.scale = {2, 2};
  t.angle_rad = static_cast<float>(std::numbers::pi / 2);
  t.offset = {100, 0};
  const ObjectList list = imported(
      doc("<path fill='none' stroke='red' stroke-width='3.7795' d='M37.795 0 L75.59 0'/>"), t);
  const auto& s = list.objects[0].subpaths[0].segments[0];
  // (10, 0) mm scaled to (20, 0), turned to (0, 20), moved to (100, 20).
  EXPECT_NEAR(s.p0.x, 100.0f, 1e-3);
  EXPECT_NEAR(s.p0.y, 20.0f, 1e-3);
  EXPECT_NEAR(s.p3.y, 40.0f, 1e-3);
  EXPECT_NEAR(list.objects[0].stitch_style.get_if<StitchStyle::Zigzag>()->width_mm, 2.0f, 1e-4);
}

TEST(SvgImport, RemovingOverlappingAreas) {
  io::SvgImportOptions trim;
  trim.remove_overlaps = true;
  // A small square under a larger one is dropped.
  const ObjectList hidden = imported(doc("<rect x='10' y='10' width='20' height='20' fill='red'/>"
                                         "<rect width='100' height='100' fill='blue'/>"),
                                     io::SvgCenterOn{}, trim);
  ASSERT_EQ(hidden.objects.size(), 1u);
  EXPECT_EQ(hidden.objects[0].thread_color, (objects::Rgb{0, 0, 255}));
  EXPECT_TRUE(hidden.changed);

  // A circle half covered by a later square loses the covered half.
  const ObjectList half = imported(doc("<circle cx='100' cy='100' r='50' fill='red'/>"
                                       "<rect x='100' y='0' width='200' height='200' fill='blue'/>"),
                                   io::SvgCenterOn{}, trim);
  ASSERT_EQ(half.objects.size(), 2u);
  const Bounds circle = bounds(half.objects[1]);
  EXPECT_NEAR(circle.width(), 50 / 3.7795f, 0.1f);
  EXPECT_NEAR(circle.height(), 100 / 3.7795f, 0.1f);

  // Strokes are never trimmed and never trim.
  const ObjectList strokes = imported(doc("<rect x='10' y='10' width='20' height='20' fill='none' stroke='red'/>"
                                          "<rect width='100' height='100' fill='none' stroke='blue'/>"
                                          "<rect x='40' y='40' width='20' height='20' fill='lime'/>"),
                                      io::SvgCenterOn{}, trim);
  EXPECT_EQ(strokes.objects.size(), 3u);

  // Without the option nothing is trimmed.
  EXPECT_EQ(imported(doc("<rect x='10' y='10' width='20' height='20' fill='red'/>"
                         "<rect width='100' height='100' fill='blue'/>"))
                .objects.size(),
            2u);
}

// A donut drawn as two squares of the same direction: the declared fill rule
// decides whether the middle is a hole. Overlap removal (a small square laid
// over the donut's corner) keeps the hole as the rule leaves it.
TEST(SvgImport, FillRuleDecidesTheDonutsHole) {
  struct Case {
    const char* rule;
    bool remove_overlaps;
    bool hole_open;
  };
  const Case cases[] = {
      {"evenodd", false, true},
      {"evenodd", true, true},
      {"nonzero", false, false},
      {"nonzero", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rule) + (c.remove_overlaps ? ", overlaps removed" : ""));
    io::SvgImportOptions options;
    options.remove_overlaps = c.remove_overlaps;
    // Outer square 100 user units (26.46 mm), hole 40 units (10.58 mm), both
    // clockwise; the corner square is drawn above the donut.
    ObjectList list = imported(doc("<path fill='red' fill-rule='" + std::string(c.rule) +
                                   "' d='M0 0 H100 V100 H0 Z M30 30 H70 V70 H30 Z'/>"
                                   "<rect x='-10' y='-10' width='20' height='20' fill='blue'/>"),
                               io::SvgCenterOn{{0, 0}}, options);
    DesignObject* donut = nullptr;
    for (auto& o : list.objects)
      if (o.thread_color == objects::Rgb{255, 0, 0}) donut = &o;
    ASSERT_NE(donut, nullptr);
    const auto* fill = donut->stitch_style.get_if<StitchStyle::Fill>();
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->fill_rule, c.hole_open ? objects::FillRule::EvenOdd : objects::FillRule::NonZero);
    stitches::ArcTableCache cache;
    stitches::generate_object_stitches(*donut, cache, {});
    ASSERT_GT(donut->stitches.size(), 100u);
    // The hole's middle, 0.5 mm in from its edges, around the donut's centre.
    const Bounds b = bounds(*donut);
    const float half_hole = 20 / 3.7795f - 0.5f;
    std::size_t in_hole = 0;
    for (const auto& st : donut->stitches)
      if (std::abs(st.x - b.center().x) < half_hole && std::abs(st.y - b.center().y) < half_hole) ++in_hole;
    if (c.hole_open)
      EXPECT_EQ(in_hole, 0u);
    else
      EXPECT_GT(in_hole, 50u);
  }
}

// Only the shapes above whose boxes touch a shape cut it, but together, as
// their union: a shape covered by two others that do not meet each other, or
// by a ring and the disc in its hole, is hidden; a shape in a ring's hole is
// kept whole.
TEST(SvgImport, OverlapsAreCutByTheUnionOfTheTouchingShapesAbove) {
  io::SvgImportOptions trim;
  trim.remove_overlaps = true;
  struct Case {
    const char* what;
    std::string body;  // drawn first = sewn first = under the later ones
    std::size_t objects;
  };
  // The hole runs the other way round: a hole under the non-zero rule.
  const std::string ring = "<path fill='blue' d='M0 0H100V100H0Z M30 30V70H70V30Z'/>";
  const Case cases[] = {
      {"covered by two halves that do not meet",
       "<rect x='10' y='10' width='80' height='80' fill='red'/>"
       "<rect x='0' y='0' width='50' height='100' fill='blue'/><rect x='50.5' y='0' width='49.5' height='100' fill='lime'/>"
       "<rect x='45' y='0' width='10' height='100' fill='navy'/>",
       3},
      {"covered by a ring and the square in its hole",
       "<rect x='10' y='10' width='80' height='80' fill='red'/>" + ring +
           "<rect x='25' y='25' width='50' height='50' fill='lime'/>",
       2},
      {"inside a ring's hole", "<rect x='40' y='40' width='20' height='20' fill='red'/>" + ring, 2},
      {"far from everything", "<rect x='300' y='300' width='20' height='20' fill='red'/>" + ring, 2},
  };
  for (const Case& c : cases) {
    const ObjectList list = imported(doc(c.body), io::SvgCenterOn{}, trim);
    EXPECT_EQ(list.objects.size(), c.objects) << c.what;
  }
  // The square in the hole is kept whole.
  const ObjectList inside = imported(doc(std::string(cases[2].body)), io::SvgCenterOn{}, trim);
  ASSERT_EQ(inside.objects.size(), 2u);
  EXPECT_NEAR(bounds(inside.objects[1]).width(), 20 / 3.7795f, 0.01f);
}

// A stop asked for by the progress callback, whenever it comes, leaves the
// list exactly as it was; a run that is never stopped reports a rising
// fraction up to 1 and gives what an import without a callback gives.
TEST(SvgImport, AStoppedImportLeavesTheListAsItWas) {
  io::SvgImportOptions both;
  both.remove_overlaps = true;
  both.narrow_to_satin = true;
  std::string body;
  for (int k = 0; k < 6; ++k) {
    const std::string x = std::to_string(k * 12);
    body += "<circle cx='" + x + "' cy='0' r='8' fill='red'/><rect x='" + x + "' y='20' width='40' height='8' fill='blue'/>";
  }
  const std::string text = doc(body);
  ObjectList before;
  before.objects.push_back(objects::new_object(7, "existing"));
  before.next_id = 8;
  before.selected = {7};
  before.changed = false;

  ObjectList plain = before;
  ASSERT_TRUE(io::import_svg(text, plain, io::SvgCenterOn{}, both));
  ObjectList watched = before;
  std::vector<float> seen;
  ASSERT_TRUE(io::import_svg(text, watched, io::SvgCenterOn{}, both, [&](float f) {
    seen.push_back(f);
    return true;
  }));
  EXPECT_TRUE(watched == plain);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 1.0f);

  for (std::size_t stop_at = 0; stop_at < seen.size(); ++stop_at) {
    ObjectList list = before;
    std::size_t calls = 0;
    const auto r = io::import_svg(text, list, io::SvgCenterOn{}, both, [&](float) { return calls++ < stop_at; });
    ASSERT_FALSE(r) << stop_at;
    EXPECT_EQ(r.error().message, io::kImportCancelled);
    EXPECT_EQ(calls, stop_at + 1) << "no call after the stop";
    EXPECT_TRUE(list == before) << "stopped at call " << stop_at;
  }
}

TEST(SvgImport, NarrowShapesBecomeSatinColumns) {
  // A bar 40 x 3 mm and a square 30 mm wide, in user units.
  const std::string text = doc("<rect width='151.18' height='11.34' fill='red'/>"
                               "<rect y='40' width='113.4' height='113.4' fill='blue'/>");
  io::SvgImportOptions narrow;
  narrow.narrow_to_satin = true;
  narrow.max_satin_width_mm = 5.0f;
  const ObjectList on = imported(text, io::SvgCenterOn{}, narrow);
  ASSERT_EQ(on.objects.size(), 2u);
  // Reverse document order: the square first, then the bar.
  EXPECT_TRUE(on.objects[0].stitch_style.is<StitchStyle::Fill>());
  ASSERT_TRUE(on.objects[1].stitch_style.is<StitchStyle::SatinColumn>());
  EXPECT_EQ(on.objects[1].subpaths.size(), 2u);
  EXPECT_EQ(on.selected, std::vector<std::uint32_t>{on.objects[0].id});
  EXPECT_TRUE(on.changed);

  // Narrower widest width, or the option off: everything stays a fill.
  narrow.max_satin_width_mm = 2.0f;
  for (const ObjectList& off : {imported(text, io::SvgCenterOn{}, narrow), imported(text)})
    for (const DesignObject& o : off.objects) EXPECT_TRUE(o.stitch_style.is<StitchStyle::Fill>());
}

// One path of three dashes in a row becomes three columns; the design is
// sewn from the end of the list, so read that way each column must start
// near where the one before it ended (the order the conversion chose).
TEST(SvgImport, NarrowedSectionsAreSewnInTheConversionsOrder) {
  io::SvgImportOptions narrow;
  narrow.narrow_to_satin = true;
  narrow.max_satin_width_mm = 5.0f;
  const ObjectList list = imported(doc("<path fill='red' d='M0 0h37.8v7.56h-37.8z M45.36 0h37.8v7.56h-37.8z "
                                       "M90.72 0h37.8v7.56h-37.8z'/>"),
                                   io::SvgCenterOn{{0, 0}}, narrow);
  ASSERT_EQ(list.objects.size(), 3u);
  auto mid = [](const objects::DesignObject& o, bool end) {
    const auto& a = o.subpaths[0].segments;
    const auto& b = o.subpaths[1].segments;
    const objects::Vec2 pa = end ? a.back().p3 : a.front().p0, pb = end ? b.back().p3 : b.front().p0;
    return (pa + pb) * 0.5f;
  };
  float travel = 0.0f;
  for (std::size_t k = 2; k > 0; --k) {
    ASSERT_TRUE(list.objects[k].stitch_style.is<StitchStyle::SatinColumn>());
    const objects::Vec2 d = mid(list.objects[k - 1], false) - mid(list.objects[k], true);
    travel += std::hypot(d.x, d.y);
  }
  EXPECT_LT(travel, 6.0f);
  // The imported object keeps its id as the first column, sewn first.
  EXPECT_EQ(list.objects[2].name.substr(list.objects[2].name.size() - 2), " 1");
}

// The satin analysis run side by side (a thread per shape, started last
// first) gives the very objects, ids and order of the serial import, over
// several batches of shapes, with multi-column shapes adding objects
// between the others.
TEST(SvgImport, SatinAnalysisSideBySideGivesTheSerialObjects) {
  std::string body;
  for (int k = 0; k < 150; ++k) {
    const std::string x = std::to_string((k % 15) * 50), y = std::to_string((k / 15) * 50);
    if (k % 3 == 0)  // two dashes: two columns
      body += "<path fill='red' transform='translate(" + x + " " + y +
              ")' d='M0 0h37.8v7.56h-37.8z M0 20h37.8v7.56h-37.8z'/>";
    else if (k % 3 == 1)  // a disc, overlapping its neighbour
      body += "<circle fill='blue' cx='" + x + "' cy='" + y + "' r='30'/>";
    else  // a bar
      body += "<rect fill='green' x='" + x + "' y='" + y + "' width='40' height='9'/>";
  }
  io::SvgImportOptions serial;
  serial.narrow_to_satin = true;
  serial.remove_overlaps = true;
  serial.max_satin_width_mm = 3.0f;
  io::SvgImportOptions side_by_side = serial;
  std::size_t batches = 0;
  side_by_side.parallel = [&batches](std::size_t tasks, const std::function<void(std::size_t)>& body) {
    ++batches;
    std::vector<std::thread> threads;
    for (std::size_t t = tasks; t-- > 0;) threads.emplace_back([&body, t] { body(t); });
    for (std::thread& th : threads) th.join();
  };
  const ObjectList a = imported(doc(body), io::SvgCenterOn{}, serial);
  const ObjectList b = imported(doc(body), io::SvgCenterOn{}, side_by_side);
  EXPECT_GE(batches, 2u);
  EXPECT_GT(a.objects.size(), 150u);  // some shapes became two columns
  EXPECT_TRUE(std::any_of(a.objects.begin(), a.objects.end(),
                          [](const DesignObject& o) { return o.stitch_style.is<StitchStyle::SatinColumn>(); }));
  EXPECT_TRUE(a == b);
}

// One shape placed many times, some of it twice on one spot: every copy
// becomes what it would become analysed alone (the same objects, names,
// styles and rails, to the bit), whether its analysis was shared with an
// earlier copy on its spot or made afresh. Dashes become two columns each;
// discs are too wide.
TEST(SvgImport, CopiesOfOneShapeConvertAsEachWouldAlone) {
  std::string body = "<defs><path id='dashes' fill='red' d='M0 0h37.8v7.56h-37.8z M0 20h37.8v7.56h-37.8z'/>"
                     "<circle id='disc' fill='blue' r='30'/></defs>";
  for (int k = 0; k < 24; ++k) {
    const std::string at = std::to_string(13.7 * (k % 8) + 0.123) + " " + std::to_string(71.3 * (k / 8) - 0.37);
    body += "<use href='#dashes' transform='translate(" + at + ")'/>";
    body += "<use href='#disc' transform='translate(" + at + ") translate(300 0)'/>";
    if (k % 5 == 0) body += "<use href='#dashes' transform='translate(" + at + ")'/>";  // twice on one spot
  }
  io::SvgImportOptions narrowed;
  narrowed.narrow_to_satin = true;
  narrowed.max_satin_width_mm = 3.0f;
  const ObjectList got = imported(doc(body), io::SvgCenterOn{}, narrowed);

  // Each shape analysed on its own, in list order, as one at a time would.
  ObjectList want = imported(doc(body), io::SvgCenterOn{});
  std::vector<std::uint32_t> ids;
  for (const DesignObject& o : want.objects) ids.push_back(o.id);
  std::size_t converted = 0;
  for (const std::uint32_t id : ids) {
    const std::size_t index = *want.index_of(id);
    satin_convert::Analysis analysis = satin_convert::analyze(want.objects[index], narrowed.max_satin_width_mm);
    if (analysis.converted()) converted += satin_convert::apply_to_object(want, index, std::move(*analysis.columns));
  }
  EXPECT_EQ(converted, 2u * 29u);

  ASSERT_EQ(got.objects.size(), want.objects.size());
  for (std::size_t i = 0; i < got.objects.size(); ++i) {
    const DesignObject &g = got.objects[i], &w = want.objects[i];
    EXPECT_EQ(g.id, w.id);
    EXPECT_EQ(g.name, w.name);
    EXPECT_EQ(g.stitch_style, w.stitch_style) << i;
    ASSERT_EQ(g.subpaths.size(), w.subpaths.size()) << i;
    for (std::size_t k = 0; k < g.subpaths.size(); ++k) {
      ASSERT_EQ(g.subpaths[k].segments.size(), w.subpaths[k].segments.size()) << i;
      for (std::size_t j = 0; j < g.subpaths[k].segments.size(); ++j) {
        const auto &a = g.subpaths[k].segments[j], &b = w.subpaths[k].segments[j];
        for (const auto& [p, q] : {std::pair{a.p0, b.p0}, {a.p1, b.p1}, {a.p2, b.p2}, {a.p3, b.p3}}) {
          EXPECT_EQ(p.x, q.x) << i;
          EXPECT_EQ(p.y, q.y) << i;
        }
      }
    }
  }
}

TEST(SvgImport, AutoSatinTouchesOnlyTheNewObjectsAndKeepsTheSelection) {
  ObjectList list = imported(doc("<rect width='151.18' height='11.34' fill='red'/>"
                                 "<rect y='40' width='151.18' height='11.34' fill='blue'/>"));
  ASSERT_EQ(list.objects.size(), 2u);
  list.selected = {list.objects[0].id};
  list.changed = false;
  EXPECT_EQ(io::auto_satin_new_objects(5.0f, false, list, 0), 0u);
  EXPECT_EQ(io::auto_satin_new_objects(5.0f, true, list, 2), 0u);
  EXPECT_FALSE(list.changed);
  EXPECT_EQ(io::auto_satin_new_objects(5.0f, true, list, 1), 1u);
  EXPECT_TRUE(list.objects[0].stitch_style.is<StitchStyle::Fill>());
  EXPECT_TRUE(list.objects[1].stitch_style.is<StitchStyle::SatinColumn>());
  EXPECT_EQ(list.selected, std::vector<std::uint32_t>{list.objects[0].id});
  EXPECT_TRUE(list.changed);
}

TEST(SvgImport, NothingChangesWithoutPaths) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"not SVG", "PK\x03\x04 zip bytes", false},
      {"broken XML", "<svg><rect></svg>", false},
      {"no paths", doc("<text>Hello</text><image href='a.png' width='4' height='4'/>"), true},
      {"empty paths", doc("<path d=''/><path d='M1 1'/><rect width='0' height='3'/>"), true},
  };
  for (const Case& c : cases) {
    ObjectList list;
    list.objects.push_back(objects::new_object(3, "Existing"));
    list.next_id = 4;
    list.selected = {3};
    list.changed = false;
    const ObjectList before = list;
    const auto r = io::import_svg(c.text, list, io::SvgCenterOn{}, {});
    EXPECT_EQ(static_cast<bool>(r), c.ok) << c.what;
    if (!r) {
      EXPECT_EQ(r.error().message.rfind("Failed to parse SVG: ", 0), 0u) << r.error().message;
    }
    EXPECT_EQ(list, before) << c.what;
  }
}

}  // namespace
