// The SVG reader: values, transforms, path data, units and viewports,
// styles and references, and hostile documents.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "files/svg/svg.h"

namespace {

using objects::Rgb;
using svg::Command;
using svg::Point;
using svg::Verb;

// Absolute tolerance for coordinates. Trigonometry needs it: the cosine of 90 degrees comes out as
// about 6e-17, not 0.
constexpr double kEps = 1e-6;

// The box around the end points of a path's commands, in document pixels.
struct Box {
  // Starts inside out, so the first point sets all four sides. A path without points stays inside
  // out and fails the comparisons.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
};

// Measures end points only and ignores control points. That is exact for the shapes here, whose
// curves end at their outermost points, but too small for a curve that bulges past its ends.
Box box_of(const svg::DrawnPath& p) {
  Box b;
  for (const Command& c : p.commands) {
    // The end point is the last one a command uses: p[0] for a move or line, p[1] for a quadratic,
    // p[2] for a cubic.
    const int end = c.verb == Verb::Quad ? 1 : c.verb == Verb::Cubic ? 2 : 0;
    // A close has no point of its own; counting its unused slot could pull the box to the origin.
    if (c.verb == Verb::Close) continue;
    // Commands stay in the shape's own units, and each path carries the transform that takes them
    // to document pixels.
    const Point q = p.transform.apply(c.p[end]);
    b.x0 = std::min(b.x0, q.x);
    b.y0 = std::min(b.y0, q.y);
    b.x1 = std::max(b.x1, q.x);
    b.y1 = std::max(b.y1, q.y);
  }
  return b;
}

// For documents that must parse. A failure is recorded with the text, and an empty drawing comes
// back, so callers have to assert the number of paths before they index into them.
svg::Drawing parse_ok(const std::string& text) {
  auto d = svg::parse(text);
  EXPECT_TRUE(d) << (d ? "" : d.error().message) << "\n" << text;
  return d ? std::move(d.value()) : svg::Drawing{};
}

// Wraps a body in a root element that declares the xlink prefix, without which bodies using
// xlink:href would not be well-formed. Extra root attributes, such as a size or viewBox, go into
// the same tag.
std::string doc(const std::string& body, const std::string& root_attrs = "") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " + root_attrs +
         ">" + body + "</svg>";
}

TEST(SvgColor, PlainColoursAndWhatIsNone) {
  struct Case {
    const char* text;
    std::optional<Rgb> want;
  };
  // Short hex doubles each digit, so #f80 is ff, 88, 00, and a fourth or fourth pair of digits is
  // alpha and is dropped: #ff88 gives 255, 255, 136. Percentages round, 50% of 255 being 127.5 and
  // so 128, and numbers out of range are clamped, 300 to 255 and -5 to 0. Five digits, a missing
  // component or an open bracket give no colour at all.
  const Case cases[] = {
      {"red", Rgb{255, 0, 0}},
      {"  CornflowerBlue ", Rgb{100, 149, 237}},
      {"rebeccapurple", Rgb{102, 51, 153}},
      {"#f80", Rgb{255, 136, 0}},
      {"#FF8800", Rgb{255, 136, 0}},
      {"#ff880080", Rgb{255, 136, 0}},
      {"#f808", Rgb{255, 136, 0}},
      {"rgb(10, 20, 30)", Rgb{10, 20, 30}},
      {"rgb(10 20 30)", Rgb{10, 20, 30}},
      {"rgb(100%, 50%, 0%)", Rgb{255, 128, 0}},
      {"rgba(1,2,3,0.5)", Rgb{1, 2, 3}},
      {"rgb(300,-5,7)", Rgb{255, 0, 7}},
      {"hsl(120, 100%, 50%)", Rgb{0, 255, 0}},
      {"hsl(0, 0%, 50%)", Rgb{128, 128, 128}},
      {"#ff88", Rgb{255, 255, 136}},
      {"#12345", std::nullopt},
      {"#ggg", std::nullopt},
      {"reddish", std::nullopt},
      {"rgb(1,2)", std::nullopt},
      {"rgb(1,2,3", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(svg::parse_color(c.text), c.want) << c.text;
}

TEST(SvgTransform, EachKindMapsAPointAsWritten) {
  struct Case {
    const char* text;
    Point in, want;
  };
  // The matrix row shows the order of the six numbers: x is 1*1 + 3*1 + 5 = 9 and y is 2*1 + 4*1 +
  // 6 = 12. Rotating about (10, 10) takes (20, 10), an offset of (10, 0), to the offset (0, 10)
  // and so to (10, 20). A missing second translate value is 0, a missing second scale value
  // repeats the first, and blank text is the identity.
  const Case cases[] = {
      {"translate(10,20)", {1, 2}, {11, 22}},
      {"translate(10)", {1, 2}, {11, 2}},
      {"scale(2)", {1, 2}, {2, 4}},
      {"scale(2 -3)", {1, 2}, {2, -6}},
      {"rotate(90)", {1, 0}, {0, 1}},
      {"rotate(90 10 10)", {20, 10}, {10, 20}},
      {"matrix(1 2 3 4 5 6)", {1, 1}, {9, 12}},
      {"skewX(45)", {0, 2}, {2, 2}},
      {"skewY(45)", {2, 0}, {2, 2}},
      // A list applies right to left: scale first, then translate.
      {"translate(10,0) scale(2)", {1, 1}, {12, 2}},
      {"translate(10,0),scale(2)", {1, 1}, {12, 2}},
      {"scale(2) translate(10,0)", {1, 1}, {22, 2}},
      {"  ", {3, 4}, {3, 4}},
  };
  for (const Case& c : cases) {
    const auto m = svg::parse_transform(c.text);
    ASSERT_TRUE(m) << c.text;
    const Point got = m->apply(c.in);
    EXPECT_NEAR(got.x, c.want.x, kEps) << c.text;
    EXPECT_NEAR(got.y, c.want.y, kEps) << c.text;
  }
  // Text that can't be read gives no transform, unlike blank text above. Counts matter: rotate
  // takes one number or three, matrix exactly six.
  for (const char* bad : {"translate(1,2", "rotate(1,2)", "frobnicate(1)", "scale()", "matrix(1 2 3)"})
    EXPECT_FALSE(svg::parse_transform(bad)) << bad;
}

TEST(SvgLength, UnitsInPixelsAt96PerInch) {
  struct Case {
    const char* text;
    double want;
  };
  // Each absolute unit goes through the inch: 72 points, 6 picas, 2.54 cm and 25.4 mm all come to
  // 96 pixels. A percentage is taken of the second argument, so 50% of 200 is 100.
  const Case cases[] = {{"10", 10.0},        {"10px", 10.0},  {"25.4mm", 96.0}, {"2.54cm", 96.0},
                        {"1in", 96.0},       {"72pt", 96.0},  {"6pc", 96.0},    {"50%", 100.0},
                        {"1e2", 100.0},      {" 3 ", 3.0},    {"-2mm", -2 * 96.0 / 25.4}};
  for (const Case& c : cases) {
    const auto v = svg::parse_length(c.text, 200.0);
    ASSERT_TRUE(v) << c.text;
    EXPECT_NEAR(*v, c.want, 1e-9) << c.text;
  }
  // Refused are text without a number, an unknown unit and a second decimal point; a length is
  // never cut down to the part that could be read.
  for (const char* bad : {"", "mm", "10 furlongs", "1..2"}) EXPECT_FALSE(svg::parse_length(bad, 1.0)) << bad;
}

// The limit of 1000 commands is far above what these cases need, and the null pointer says that
// nobody asks whether it was reached.
std::vector<Command> path(const char* d) { return svg::parse_path_data(d, 1000, nullptr); }

// These builders spell out what the parser should return: coordinates are absolute even where the
// text was relative, control points come before the end point, and unused slots are zero.
Command mv(double x, double y) { return {Verb::Move, {{x, y}, {}, {}}}; }
Command ln(double x, double y) { return {Verb::Line, {{x, y}, {}, {}}}; }
Command qd(double cx, double cy, double x, double y) { return {Verb::Quad, {{cx, cy}, {x, y}, {}}}; }
Command cb(double ax, double ay, double bx, double by, double x, double y) {
  return {Verb::Cubic, {{ax, ay}, {bx, by}, {x, y}}};
}
Command cl() { return {Verb::Close, {}}; }

TEST(SvgPathData, EveryCommandAbsoluteAndRelative) {
  struct Case {
    const char* d;
    std::vector<Command> want;
  };
  // Reflection worked through: after a cubic with second control point (2, 1) ending at (2, 0), S
  // starts with (2*2 - 2, 2*0 - 1) = (2, -1). T does the same with a quadratic's control point,
  // (1, 1) about (2, 0) giving (3, -1). In the repeated relative c, the second set counts from the
  // new point (4, 4), so its three offsets of (1, 0) all give (5, 4). Numbers straight after Z
  // repeat nothing and end the reading.
  const std::vector<Case> cases = {
      {"M1 2 L3 4", {mv(1, 2), ln(3, 4)}},
      {"m1 2 l3 4", {mv(1, 2), ln(4, 6)}},
      // Implicit repeats: pairs after M are lines, after m relative lines.
      {"M0 0 1 1 2 0", {mv(0, 0), ln(1, 1), ln(2, 0)}},
      {"m1 1 1 1 1 1", {mv(1, 1), ln(2, 2), ln(3, 3)}},
      {"M1 1 H5 V7 h-1 v-2", {mv(1, 1), ln(5, 1), ln(5, 7), ln(4, 7), ln(4, 5)}},
      {"M0 0 H1 2 3", {mv(0, 0), ln(1, 0), ln(2, 0), ln(3, 0)}},
      {"M0 0 C1 1 2 2 3 3", {mv(0, 0), cb(1, 1, 2, 2, 3, 3)}},
      {"M1 1 c1 1 2 2 3 3 1 0 1 0 1 0", {mv(1, 1), cb(2, 2, 3, 3, 4, 4), cb(5, 4, 5, 4, 5, 4)}},
      // S reflects the previous cubic's second control point, else starts at the point.
      {"M0 0 C0 1 2 1 2 0 S4 -1 4 0", {mv(0, 0), cb(0, 1, 2, 1, 2, 0), cb(2, -1, 4, -1, 4, 0)}},
      {"M0 0 s1 1 2 0", {mv(0, 0), cb(0, 0, 1, 1, 2, 0)}},
      {"M0 0 Q1 1 2 0 T4 0", {mv(0, 0), qd(1, 1, 2, 0), qd(3, -1, 4, 0)}},
      {"M0 0 q1 1 2 0 t2 0", {mv(0, 0), qd(1, 1, 2, 0), qd(3, -1, 4, 0)}},
      {"M0 0 T2 0", {mv(0, 0), qd(0, 0, 2, 0)}},
      // A close goes back to the start; drawing on starts there.
      {"M1 1 L2 1 Z L3 3", {mv(1, 1), ln(2, 1), cl(), mv(1, 1), ln(3, 3)}},
      {"M1 1 l1 0 z l1 1", {mv(1, 1), ln(2, 1), cl(), mv(1, 1), ln(2, 2)}},
      {"M0 0 L1 0 Z M5 5 L6 5 Z", {mv(0, 0), ln(1, 0), cl(), mv(5, 5), ln(6, 5), cl()}},
      // Compact numbers: signs and second dots start new numbers.
      {"M-1-2L.5.5", {mv(-1, -2), ln(0.5, 0.5)}},
      {"M1e1,2E-1", {mv(10, 0.2)}},
      // Errors keep what came before.
      {"L1 1", {}},
      {"M0 0 L1", {mv(0, 0)}},
      {"M0 0 L1 1 X 2 2", {mv(0, 0), ln(1, 1)}},
      {"M0 0 L1 1 Z 3 3", {mv(0, 0), ln(1, 1), cl()}},
      // Arcs of zero radius are lines; an arc to its own start is dropped.
      {"M0 0 A0 5 0 0 1 10 0", {mv(0, 0), ln(10, 0)}},
      {"M3 3 A5 5 0 0 1 3 3", {mv(3, 3)}},
  };
  for (const Case& c : cases) EXPECT_EQ(path(c.d), c.want) << c.d;
}

// Arcs become cubics of at most a quarter turn that end where the arc
// ends and whose mid points lie on the circle.
TEST(SvgPathData, ArcsBecomeQuarterCubicsOnTheCircle) {
  struct Case {
    const char* d;
    std::size_t cubics;
    Point end;
    Point center;
    double radius;
  };
  // The sweep flag picks the side of the centre: from (0, 0) to (10, 10) with radius 10, the small
  // arc turns a quarter about (0, 10), the large one three quarters about (10, 0). Radius 1 can't
  // span a chord of 20, so it grows to 10. In "0110 10" each flag takes a single digit, leaving 0,
  // 1, 10 and 10.
  const Case cases[] = {
      {"M0 0 A10 10 0 0 1 20 0", 2, {20, 0}, {10, 0}, 10},            // half circle
      {"M0 0 a10 10 0 0 0 20 0", 2, {20, 0}, {10, 0}, 10},            // relative, other side
      {"M0 0 A10 10 0 1 1 10 10", 3, {10, 10}, {10, 0}, 10},          // large arc: three quarters
      {"M0 0 A10 10 0 0 1 10 10", 1, {10, 10}, {0, 10}, 10},          // quarter, centre below
      {"M0 0 A1 1 0 0 1 20 0", 2, {20, 0}, {10, 0}, 10},              // radius too small: scaled up
      {"M0 0 A10 10 0 0110 10", 1, {10, 10}, {0, 10}, 10},            // flags without separators
  };
  for (const Case& c : cases) {
    const auto cmds = path(c.d);
    // One more than the cubics, for the leading move. Since that move goes to (0, 0) in each row,
    // the walk along the curve can start there.
    ASSERT_EQ(cmds.size(), c.cubics + 1) << c.d;
    Point from{0, 0};
    for (std::size_t k = 1; k < cmds.size(); ++k) {
      ASSERT_EQ(cmds[k].verb, Verb::Cubic) << c.d;
      const Point* p = cmds[k].p;
      // The curve's point at t = 1/2.
      const Point mid{(from.x + 3 * p[0].x + 3 * p[1].x + p[2].x) / 8, (from.y + 3 * p[0].y + 3 * p[1].y + p[2].y) / 8};
      // A cubic can only approximate a circle, so the distance may be off by a thousandth of the
      // radius. The end points alone would not show a curve that bulges to the wrong side.
      EXPECT_NEAR(std::hypot(mid.x - c.center.x, mid.y - c.center.y), c.radius, c.radius * 1e-3) << c.d;
      from = p[2];
    }
    // After the loop this is the end of the last cubic. A relative arc is checked against the same
    // absolute end.
    EXPECT_NEAR(from.x, c.end.x, kEps) << c.d;
    EXPECT_NEAR(from.y, c.end.y, kEps) << c.d;
  }
}

// The text holds four commands and the limit is two: the first two are kept and the flag tells
// that more followed.
TEST(SvgPathData, StopsAtTheCommandLimit) {
  bool over = false;
  const auto cmds = svg::parse_path_data("M0 0 L1 1 L2 2 L3 3", 2, &over);
  EXPECT_TRUE(over);
  EXPECT_EQ(cmds.size(), 2u);
  // Exactly as many commands as allowed is not too many. The flag is still true from the call
  // above, so this also checks that the parser clears it.
  svg::parse_path_data("M0 0 L1 1", 2, &over);
  EXPECT_FALSE(over);
}

// Units, viewports and transforms as a table of small documents: each
// draws one shape whose box in document pixels is checked.
TEST(SvgDocument, UnitsViewBoxesAndNestedTransforms) {
  struct Case {
    const char* what;
    std::string text;
    Box want;
  };
  // Pixels in a millimetre at 96 per inch, about 3.78.
  const double mm = 96.0 / 25.4;
  // For a 10 by 10 viewBox in a 40 by 20 viewport the possible scales are 4 and 2. Meet takes 2,
  // draws 20 wide and puts half of the spare 20 on each side, giving x from 10 to 30; slice takes
  // 4, draws 40 high and lets 10 stick out above and below, giving y from -10 to 30. An element's
  // own transform applies before its group's: in the matrix row (0, 0) moves to (1, 1) and then to
  // 2*1 + 10 = 12.
  const std::vector<Case> cases = {
      {"user units, size in px", doc("<rect width='100' height='50'/>", "width='200px' height='100px'"),
       {0, 0, 100, 50}},
      {"no size at all", doc("<rect x='5' y='6' width='100' height='50'/>"), {5, 6, 105, 56}},
      {"viewBox onto mm", doc("<rect width='100' height='50'/>", "width='100mm' height='50mm' viewBox='0 0 100 50'"),
       {0, 0, 100 * mm, 50 * mm}},
      {"viewBox onto cm", doc("<rect width='10' height='5'/>", "width='10cm' height='5cm' viewBox='0 0 10 5'"),
       {0, 0, 100 * mm, 50 * mm}},
      {"viewBox onto in", doc("<rect width='1' height='1'/>", "width='2in' height='2in' viewBox='0 0 2 2'"),
       {0, 0, 96, 96}},
      {"viewBox onto pt", doc("<rect width='72' height='36'/>", "width='72pt' height='36pt' viewBox='0 0 72 36'"),
       {0, 0, 96, 48}},
      {"lengths with units inside", doc("<rect width='10mm' height='1in'/>"), {0, 0, 10 * mm, 96}},
      {"viewBox origin", doc("<rect x='10' y='10' width='10' height='10'/>", "width='20' height='20' viewBox='10 10 10 10'"),
       {0, 0, 20, 20}},
      {"meet centres the wider box", doc("<rect width='10' height='10'/>", "width='40' height='20' viewBox='0 0 10 10'"),
       {10, 0, 30, 20}},
      {"xMinYMin meet", doc("<rect width='10' height='10'/>",
                            "width='40' height='20' viewBox='0 0 10 10' preserveAspectRatio='xMinYMin meet'"),
       {0, 0, 20, 20}},
      {"xMaxYMax meet", doc("<rect width='10' height='10'/>",
                            "width='40' height='20' viewBox='0 0 10 10' preserveAspectRatio='xMaxYMax'"),
       {20, 0, 40, 20}},
      {"slice", doc("<rect width='10' height='10'/>",
                    "width='40' height='20' viewBox='0 0 10 10' preserveAspectRatio='xMidYMid slice'"),
       {0, -10, 40, 30}},
      {"none stretches", doc("<rect width='10' height='10'/>",
                             "width='40' height='20' viewBox='0 0 10 10' preserveAspectRatio='none'"),
       {0, 0, 40, 20}},
      {"nested groups", doc("<g transform='translate(100,0)'><g transform='scale(2)'><rect width='10' height='5'/></g></g>"),
       {100, 0, 120, 10}},
      {"group rotate", doc("<g transform='rotate(90)'><rect width='10' height='5'/></g>"), {-5, 0, 0, 10}},
      {"matrix in group with own transform",
       doc("<g transform='matrix(2 0 0 2 10 10)'><rect transform='translate(1 1)' width='1' height='1'/></g>"),
       {12, 12, 14, 14}},
      {"skew", doc("<g transform='skewX(45)'><rect width='10' height='10'/></g>"), {0, 0, 20, 10}},
      {"nested svg viewport", doc("<svg x='10' y='20' width='20' height='20' viewBox='0 0 10 10'><rect width='10' height='10'/></svg>"),
       {10, 20, 30, 40}},
      {"percentages of the viewBox", doc("<rect width='50%' height='25%'/>", "viewBox='0 0 200 100'"),
       {0, 0, 100, 25}},
  };
  for (const Case& c : cases) {
    const svg::Drawing d = parse_ok(c.text);
    // Each document draws one shape. A parse failure gives an empty drawing and stops here, before
    // the first path is read.
    ASSERT_EQ(d.paths.size(), 1u) << c.what;
    const Box b = box_of(d.paths[0]);
    EXPECT_NEAR(b.x0, c.want.x0, 1e-6) << c.what;
    EXPECT_NEAR(b.y0, c.want.y0, 1e-6) << c.what;
    EXPECT_NEAR(b.x1, c.want.x1, 1e-6) << c.what;
    EXPECT_NEAR(b.y1, c.want.y1, 1e-6) << c.what;
  }
}

TEST(SvgDocument, BasicShapes) {
  struct Case {
    const char* what;
    std::string body;
    Box want;
    std::size_t commands;
    bool closed;
  };
  // The counts follow from the outline: a rectangle is a move, three lines and a close, a circle a
  // move, four quarter curves and a close, and rounded corners give four sides and four corners
  // between move and close. That stays 10 when a radius of 30 is cut to half the sides. A single
  // given radius serves for both directions, and the lone 7 at the end of the polyline is dropped.
  const std::vector<Case> cases = {
      {"rect", "<rect x='1' y='2' width='3' height='4'/>", {1, 2, 4, 6}, 5, true},
      {"rounded rect", "<rect width='20' height='10' rx='3'/>", {0, 0, 20, 10}, 10, true},
      {"rounded rect, radius clamped", "<rect width='20' height='10' ry='30'/>", {0, 0, 20, 10}, 10, true},
      {"circle", "<circle cx='10' cy='10' r='5'/>", {5, 5, 15, 15}, 6, true},
      {"ellipse", "<ellipse cx='10' cy='10' rx='5' ry='2'/>", {5, 8, 15, 12}, 6, true},
      {"ellipse with one radius", "<ellipse cx='0' cy='0' rx='5'/>", {-5, -5, 5, 5}, 6, true},
      {"line", "<line x1='1' y1='2' x2='5' y2='8' stroke='red'/>", {1, 2, 5, 8}, 2, false},
      {"polyline", "<polyline points='0,0 10,0 10,10 7'/>", {0, 0, 10, 10}, 3, false},
      {"polygon", "<polygon points='0 0, 10 0 5 5'/>", {0, 0, 10, 5}, 4, true},
      {"path", "<path d='M0 0 L10 0 L10 10 z'/>", {0, 0, 10, 10}, 4, true},
  };
  for (const Case& c : cases) {
    const svg::Drawing d = parse_ok(doc(c.body));
    ASSERT_EQ(d.paths.size(), 1u) << c.what;
    const Box b = box_of(d.paths[0]);
    EXPECT_NEAR(b.x0, c.want.x0, 1e-6) << c.what;
    EXPECT_NEAR(b.y0, c.want.y0, 1e-6) << c.what;
    EXPECT_NEAR(b.x1, c.want.x1, 1e-6) << c.what;
    EXPECT_NEAR(b.y1, c.want.y1, 1e-6) << c.what;
    EXPECT_EQ(d.paths[0].commands.size(), c.commands) << c.what;
    EXPECT_EQ(d.paths[0].commands.back().verb == Verb::Close, c.closed) << c.what;
  }
  // Shapes without size, and elements that draw no path, give nothing.
  const svg::Drawing none = parse_ok(doc(
      "<rect width='0' height='5'/><circle r='-1'/><ellipse rx='0'/><polyline points='1 1'/><path d='L1 1'/>"
      "<text x='1' y='1'>Hi</text><image href='x.png' width='5' height='5'/><linearGradient id='g'/>"
      "<defs><rect width='5' height='5'/></defs><symbol><rect width='5' height='5'/></symbol>"
      "<g display='none'><rect width='5' height='5'/></g><rect style='display:none' width='5' height='5'/>"));
  // A path that begins with L has no current point and so no commands, and one point makes no
  // polyline. Content of defs and symbol appears only when a use refers to it.
  EXPECT_TRUE(none.paths.empty());
}

// An empty colour means that nothing is painted, which is different from black. The width defaults
// to 1, the value a path has when none is set.
struct Paint {
  std::optional<Rgb> fill, stroke;
  double width = 1.0;
};

TEST(SvgDocument, PaintFromAttributesStylesAndInheritance) {
  struct Case {
    const char* what;
    std::string body;
    Paint want;
  };
  const Rgb black{0, 0, 0}, red{255, 0, 0}, blue{0, 0, 255}, lime{0, 255, 0};
  // Priority rises from presentation attribute to sheet rule to style attribute, and within a
  // sheet from type to class to id, whatever the order of the rules. A reference to an existing
  // gradient gives no paint, while a missing one falls back to the colour written after it. Rules
  // with combinators or inside @media are skipped, so their paths keep what they would have had.
  // In the inherit row the first path has no data and draws nothing, which leaves the one path the
  // test expects.
  const std::vector<Case> cases = {
      {"default: black fill, no stroke", "<path d='M0 0 L1 1'/>", {black, {}, 1}},
      {"presentation attributes", "<path fill='#00f' stroke='red' stroke-width='3' d='M0 0 L1 1'/>", {blue, red, 3}},
      {"style attribute", "<path style='fill:rgb(0,255,0);stroke:#ff0000;stroke-width:2px' d='M0 0 L1 1'/>",
       {lime, red, 2}},
      {"style beats attribute", "<path fill='red' style='fill: blue' d='M0 0 L1 1'/>", {blue, {}, 1}},
      {"inherited from groups", "<g fill='red' stroke='blue'><g stroke-width='4'><path d='M0 0 L1 1'/></g></g>",
       {red, blue, 4}},
      {"child overrides", "<g fill='red'><path fill='none' stroke='lime' d='M0 0 L1 1'/></g>", {{}, lime, 1}},
      {"inherit keyword", "<g fill='blue'><path fill='red'><path/></path><path fill='inherit' d='M0 0 L1 1'/></g>",
       {blue, {}, 1}},
      {"currentColor", "<g color='lime'><path fill='currentColor' d='M0 0 L1 1'/></g>", {lime, {}, 1}},
      {"gradient is no paint", "<linearGradient id='g'/><path fill='url(#g)' stroke='red' d='M0 0 L1 1'/>",
       {{}, red, 1}},
      {"missing server takes the fallback", "<path fill='url(#nothere) blue' d='M0 0 L1 1'/>", {blue, {}, 1}},
      {"missing server, no fallback", "<path fill='url(#nothere)' d='M0 0 L1 1'/>", {{}, {}, 1}},
      {"unknown value keeps the inherited one", "<g fill='red'><path fill='bogus' d='M0 0 L1 1'/></g>", {red, {}, 1}},
      {"zero stroke width draws no stroke", "<path stroke='red' stroke-width='0' d='M0 0 L1 1'/>", {black, {}, 0}},
      {"a line is never filled", "<line x2='5' fill='red'/>", {{}, {}, 1}},
      {"class selector", "<style>.a{fill:#ff0000} .b{stroke:blue}</style><path class='b a' d='M0 0 L1 1'/>",
       {red, blue, 1}},
      {"id beats class beats type",
       "<style>#p{fill:blue} .c{fill:red} path{fill:lime}</style><path id='p' class='c' d='M0 0 L1 1'/>",
       {blue, {}, 1}},
      {"sheet beats attribute, style beats sheet",
       "<style>path{fill:red;stroke:red}</style><path fill='blue' style='stroke:blue' d='M0 0 L1 1'/>",
       {red, blue, 1}},
      {"selector lists and comments",
       "<style><![CDATA[/* x */ rect, .q { fill: blue } @media print { path { fill: red } }]]></style>"
       "<path class='q' d='M0 0 L1 1'/>",
       {blue, {}, 1}},
      {"combinators are left out", "<style>g path{fill:red}</style><g><path d='M0 0 L1 1'/></g>", {black, {}, 1}},
      {"percentage stroke width", "<path stroke='red' stroke-width='10%' d='M0 0 L1 1'/>", {black, red, 10}},
  };
  for (const Case& c : cases) {
    // The viewBox is there for the percentage row: a stroke width refers to the root of (100*100 +
    // 100*100) / 2, which is 100, so 10% is 10.
    const svg::Drawing d = parse_ok(doc(c.body, "viewBox='0 0 100 100'"));
    ASSERT_EQ(d.paths.size(), 1u) << c.what;
    // Colours are compared as optionals, so a paint that should be absent but came out black
    // fails.
    EXPECT_EQ(d.paths[0].fill, c.want.fill) << c.what;
    EXPECT_EQ(d.paths[0].stroke, c.want.stroke) << c.what;
    EXPECT_NEAR(d.paths[0].stroke_width, c.want.width, 1e-9) << c.what;
  }
}

// Visibility is inherited but can be overridden, so a visible child of a hidden group is drawn;
// display none, tested with the basic shapes, removes the whole subtree. A switch draws one child,
// here the first.
TEST(SvgDocument, HiddenPathsAreLeftOut) {
  const svg::Drawing d = parse_ok(doc(
      "<g visibility='hidden'><path d='M0 0 L1 1'/><path visibility='visible' d='M0 0 L2 2'/></g>"
      "<switch><path d='M0 0 L3 3'/><path d='M0 0 L4 4'/></switch>"));
  ASSERT_EQ(d.paths.size(), 2u);
  // Each path ends at a different point, so its second command tells which one was kept.
  EXPECT_EQ(d.paths[0].commands[1], ln(2, 2));
  EXPECT_EQ(d.paths[1].commands[1], ln(3, 3));
}

// Documents in the styles vector editors write: editor namespaces,
// definitions used by reference, symbols, style sheets with classes.
TEST(SvgDocument, FilesInTheStylesOfVectorEditors) {
  // Namespaced editor records and attributes, a layer group, a path with
  // its style in the style attribute.
  const std::string layered = R"svg(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<!-- Created by hand -->
<svg xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
   xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" xmlns="http://www.w3.org/2000/svg"
   width="210mm" height="297mm" viewBox="0 0 210 297" version="1.1" id="svg8" sodipodi:docname="drawing.svg">
  <sodipodi:namedview id="base" pagecolor="#ffffff" inkscape:zoom="0.35"/>
  <metadata id="metadata5"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"/></metadata>
  <g inkscape:label="Layer 1" inkscape:groupmode="layer" id="layer1" transform="translate(0,-10)">
    <path style="fill:#ff0000;fill-opacity:1;stroke:#000000;stroke-width:0.26458332px" d="m 10,20 h 30 v 30 h -30 z"
       id="rect10" sodipodi:nodetypes="ccccc" inkscape:connector-curvature="0"/>
  </g>
</svg>)svg";
  // Class styles, definitions and use, as an illustration program exports.
  const std::string exported = R"svg(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">
<svg version="1.1" id="Layer_1" xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" x="0px" y="0px"
	 viewBox="0 0 100 100" style="enable-background:new 0 0 100 100;" xml:space="preserve">
<style type="text/css">
	.st0{fill:#1E90FF;}
	.st1{fill:none;stroke:#FF0000;stroke-width:2;stroke-miterlimit:10;}
</style>
<defs><circle id="dot" cx="0" cy="0" r="5"/></defs>
<rect x="10" y="10" class="st0" width="30" height="20"/>
<use xlink:href="#dot" x="50" y="50" class="st1"/>
<polygon class="st1" points="60,10 90,10 75,30 "/>
</svg>)svg";
  // A symbol used twice, with a viewBox scaled onto the use's size.
  const std::string symbols = doc(
      "<symbol id='s' viewBox='0 0 10 10'><rect width='10' height='10' fill='lime'/></symbol>"
      "<use href='#s' x='0' y='0' width='20' height='20'/><use href='#s' x='30' y='0' width='10' height='10'/>");

  const svg::Drawing a = parse_ok(layered);
  // The editor's own elements and the metadata must neither draw nor stop the parse; only the
  // layer's path remains.
  ASSERT_EQ(a.paths.size(), 1u);
  EXPECT_EQ(a.paths[0].fill, (Rgb{255, 0, 0}));
  EXPECT_EQ(a.paths[0].stroke, (Rgb{0, 0, 0}));
  const Box ab = box_of(a.paths[0]);
  const double mm = 96.0 / 25.4;
  // The viewBox of 210 by 297 lies on a page of as many millimetres, so one unit is one
  // millimetre.
  EXPECT_NEAR(ab.x0, 10 * mm, 1e-6);
  // The path starts at y 20 and the layer moves it up by 10.
  EXPECT_NEAR(ab.y0, 10 * mm, 1e-6);
  EXPECT_NEAR(ab.width(), 30 * mm, 1e-6);

  const svg::Drawing b = parse_ok(exported);
  // The rectangle, the used circle and the polygon, in document order. The circle inside defs
  // doesn't count by itself.
  ASSERT_EQ(b.paths.size(), 3u);
  EXPECT_EQ(b.paths[0].fill, (Rgb{30, 144, 255}));
  EXPECT_FALSE(b.paths[0].stroke);
  // The used circle takes the use's class through inheritance.
  EXPECT_FALSE(b.paths[1].fill);
  EXPECT_EQ(b.paths[1].stroke, (Rgb{255, 0, 0}));
  EXPECT_NEAR(b.paths[1].stroke_width, 2.0, 1e-9);
  const Box circle = box_of(b.paths[1]);
  // The circle has radius 5 about the origin and the use moves it by 50, so it spans 45 to 55 both
  // ways.
  EXPECT_NEAR(circle.x0, 45, 1e-6);
  EXPECT_NEAR(circle.y1, 55, 1e-6);
  EXPECT_FALSE(b.paths[2].fill);

  const svg::Drawing c = parse_ok(symbols);
  ASSERT_EQ(c.paths.size(), 2u);
  // The same symbol is scaled separately for each use: its 10 units fill 20 pixels in the first
  // and 10 in the second, which also starts at x 30.
  const Box s0 = box_of(c.paths[0]), s1 = box_of(c.paths[1]);
  EXPECT_NEAR(s0.width(), 20, 1e-6);
  EXPECT_NEAR(s1.x0, 30, 1e-6);
  EXPECT_NEAR(s1.width(), 10, 1e-6);
}

// Hostile documents: a clear error or a skip, never a hang or a crash.
TEST(SvgHostile, EntityExpansionIsNeverDone) {
  std::string text = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY lol 'lol'>";
  // Each entity names the one below it ten times, so expanding lol9 would produce 10^9 copies of
  // the first text. Only level 1 refers to the entity without a number.
  for (int k = 1; k <= 9; ++k) {
    text += "<!ENTITY lol" + std::to_string(k) + " '";
    for (int j = 0; j < 10; ++j) text += "&lol" + (k == 1 ? std::string() : std::to_string(k - 1)) + ";";
    text += "'>";
  }
  text += "]><svg xmlns='http://www.w3.org/2000/svg'><path fill='&lol9;' d='M0 0 L1 1'/><text>&lol9;</text></svg>";
  const auto d = svg::parse(text);
  // Refusing the document is as good as reading it with the reference left alone, so there is no
  // check that it parses. If it does, the fill is unreadable and falls back to the initial black.
  if (d) {
    ASSERT_EQ(d->paths.size(), 1u);
    EXPECT_EQ(d->paths[0].fill, (Rgb{0, 0, 0}));  // the unexpanded reference is no colour
  }
}

TEST(SvgHostile, DeepNestingIsRefused) {
  // Deep enough for the nesting cap, few enough tags for the tag count.
  constexpr int kDepth = 200'000;
  std::string text = "<svg xmlns='http://www.w3.org/2000/svg'>";
  // An opening and a closing g take 3 + 4 = 7 bytes per level; the extra 100 covers the path and
  // the closing root tag.
  text.reserve(text.size() + kDepth * 7 + 100);
  for (int k = 0; k < kDepth; ++k) text += "<g>";
  text += "<path d='M0 0 L1 1'/>";
  for (int k = 0; k < kDepth; ++k) text += "</g>";
  text += "</svg>";
  const auto d = svg::parse(text);
  ASSERT_FALSE(d);
  // The message is checked so that a refusal by some other limit doesn't pass for the nesting
  // limit.
  EXPECT_NE(d.error().message.find("nested more than"), std::string::npos) << d.error().message;

  // Just under the cap is fine.
  std::string ok = "<svg xmlns='http://www.w3.org/2000/svg'>";
  // One group fewer than the cap, because the root element is a level too. Writing k + 1 on the
  // left avoids subtracting from an unsigned value.
  for (std::size_t k = 0; k + 1 < svg::kMaxDepth; ++k) ok += "<g>";
  ok += "<path d='M0 0 L1 1'/>";
  for (std::size_t k = 0; k + 1 < svg::kMaxDepth; ++k) ok += "</g>";
  ok += "</svg>";
  EXPECT_EQ(parse_ok(ok).paths.size(), 1u);
}

TEST(SvgHostile, HugePathsAreRefused) {
  // Ten million commands in one path.
  std::string d = "M0 0";
  // Four bytes for the move and two for each of the ten million lines, so the string grows without
  // being copied.
  d.reserve(20'000'010);
  for (int k = 0; k < 10'000'000; ++k) d += "h1";
  const std::string text = "<svg xmlns='http://www.w3.org/2000/svg'><path d='" + d + "'/></svg>";
  const auto r = svg::parse(text);
  ASSERT_FALSE(r);
  // This text is about 20 MB and must stay within kMaxBytes, or the size check would answer first
  // with another message.
  EXPECT_NE(r.error().message.find("path segments"), std::string::npos) << r.error().message;

  // The cap counts every path of the drawing together.
  std::string many = "<svg xmlns='http://www.w3.org/2000/svg'>";
  std::string points;
  // Each point makes a command, so the two polylines together come to 1.2 million.
  for (int k = 0; k < 600'000; ++k) points += "1 1 ";
  many += "<polyline points='" + points + "'/><polyline points='" + points + "'/></svg>";
  EXPECT_FALSE(svg::parse(many));
}

TEST(SvgHostile, OversizedTextIsRefusedUnread) {
  // One byte over the limit. Blank text has no root element either, so getting the size message
  // shows that the length is checked before any parsing.
  const std::string text(svg::kMaxBytes + 1, ' ');
  const auto r = svg::parse(text);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("larger than"), std::string::npos);
}

TEST(SvgHostile, ReferencesOutsideTheDocumentAreSkipped) {
  // Files, web addresses and absolute paths are all treated as missing and don't fail the
  // document. The style import is ignored as well, and the last path's outside paint server gives
  // way to the red written after it.
  const svg::Drawing d = parse_ok(doc(
      "<use xlink:href='other.svg#shape'/><use href='http://example.invalid/a.svg#b'/>"
      "<use href='file:///etc/passwd'/><image xlink:href='/tmp/picture.png' width='10' height='10'/>"
      "<style>@import url('http://example.invalid/x.css');</style>"
      "<path fill='url(http://example.invalid/p.svg#g) red' d='M0 0 L1 1'/>"));
  ASSERT_EQ(d.paths.size(), 1u);
  EXPECT_EQ(d.paths[0].fill, (Rgb{255, 0, 0}));
}

TEST(SvgHostile, UseCyclesAndUseBombsEnd) {
  // A use of its own ancestor, and two uses of each other: skipped.
  const svg::Drawing loops = parse_ok(doc(
      "<g id='a'><path d='M0 0 L1 1'/><use href='#a'/></g>"
      "<g id='b'><use href='#c'/></g><g id='c'><use href='#b'/></g>"));
  // Only the path directly inside the first group is drawn. Its inner use would repeat its own
  // ancestor and is skipped, and the other two groups contain nothing but uses of each other.
  EXPECT_EQ(loops.paths.size(), 1u);

  // Each level uses the one below ten times: 10^9 paths if followed.
  std::string body = "<defs><path id='l0' d='M0 0 L1 1'/>";
  // Everything sits in defs, so nothing is drawn until the single use of the top level below
  // starts the expansion.
  for (int k = 1; k <= 9; ++k) {
    body += "<g id='l" + std::to_string(k) + "'>";
    for (int j = 0; j < 10; ++j) body += "<use href='#l" + std::to_string(k - 1) + "'/>";
    body += "</g>";
  }
  body += "</defs><use href='#l9'/>";
  const auto r = svg::parse(doc(body));
  ASSERT_FALSE(r);
  const std::string& why = r.error().message;
  // More than one limit can stop this, and which comes first is left open, so either wording is
  // accepted.
  EXPECT_TRUE(why.find("too many") != std::string::npos || why.find("more than") != std::string::npos) << why;
}

TEST(SvgHostile, StyleSheetsTimesElementsAreCapped) {
  // Twenty thousand rules tested against five thousand elements.
  std::string body = "<style>";
  // No selector matches the class x used below, so nothing is ever applied. The cost is the
  // matching itself: 20,000 rules times 5,000 elements are 100 million tests, from a document of
  // well under a megabyte.
  for (int k = 0; k < 20'000; ++k) body += ".c" + std::to_string(k) + "{fill:red}";
  body += "</style>";
  for (int k = 0; k < 5'000; ++k) body += "<path class='x' d='M0 0 L1 1'/>";
  const auto r = svg::parse(doc(body));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("style sheets are too large"), std::string::npos) << r.error().message;
}

TEST(SvgHostile, BrokenDocumentsFailWithTheParsersMessage) {
  struct Case {
    const char* text;
    const char* contains;
  };
  // The html row is well-formed and is refused for its root element. Where a message names an
  // offset, the text broke off as XML at some position, as with the unclosed group and the bytes
  // that open a PNG image.
  const Case cases[] = {
      {"", "No document element"},
      {"not xml at all", "No document element"},
      {"<svg><g></svg>", "offset"},
      {"<html><body/></html>", "root element"},
      {"\x89PNG\r\n\x1a\n", "offset"},
  };
  for (const Case& c : cases) {
    const auto r = svg::parse(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_NE(r.error().message.find(c.contains), std::string::npos) << c.text << ": " << r.error().message;
  }
}

}  // namespace

namespace {

// The document's own size (what a rasteriser draws at scale 1) and the
// stroke's cap, join and fill rule, inherited like the other properties.
TEST(SvgDocument, DocumentSizeAndStrokeShape) {
  struct Case {
    const char* what;
    std::string root_attrs;
    double width, height;
  };
  // An absolute width and height win over the viewBox, so the first row is 72 by 36 and not 24 by
  // 12. Without them, or with percentages, which have nothing outside the document to refer to,
  // the viewBox gives the size, and without that it is 100 by 100.
  const std::vector<Case> sizes = {
      {"width and height", "width='72' height='36' viewBox='0 0 24 12'", 72, 36},
      {"view box only", "viewBox='0 0 24 24'", 24, 24},
      {"neither", "", 100, 100},
      {"percentages fall back to the box", "width='100%' height='50%' viewBox='0 0 10 20'", 10, 20},
      {"units", "width='1in' height='1in'", 96, 96},
  };
  for (const Case& c : sizes) {
    const svg::Drawing d = parse_ok(doc("<path d='M0 0 L1 1'/>", c.root_attrs));
    EXPECT_DOUBLE_EQ(d.width, c.width) << c.what;
    EXPECT_DOUBLE_EQ(d.height, c.height) << c.what;
  }

  // The first path takes all from the group, the second overrides cap and join through its style,
  // and the third has one unreadable and one valid attribute. The last stands outside the group,
  // so nothing reaches it by inheritance.
  const svg::Drawing d = parse_ok(doc(
      "<g stroke='red' stroke-linecap='round' stroke-linejoin='bevel' fill-rule='evenodd'>"
      "<path d='M0 0 L1 1'/><path style='stroke-linecap:square;stroke-linejoin:round' d='M0 0 L1 1'/>"
      "<path stroke-linecap='nonsense' fill-rule='nonzero' d='M0 0 L1 1'/></g><path d='M0 0 L1 1'/>"));
  ASSERT_EQ(d.paths.size(), 4u);
  EXPECT_EQ(d.paths[0].line_cap, svg::LineCap::Round);
  EXPECT_EQ(d.paths[0].line_join, svg::LineJoin::Bevel);
  EXPECT_TRUE(d.paths[0].even_odd);
  EXPECT_EQ(d.paths[1].line_cap, svg::LineCap::Square);
  EXPECT_EQ(d.paths[1].line_join, svg::LineJoin::Round);
  EXPECT_EQ(d.paths[2].line_cap, svg::LineCap::Round);  // not understood: inherited
  // The unreadable cap on the same element doesn't spoil the valid fill rule, which replaces the
  // inherited even-odd.
  EXPECT_FALSE(d.paths[2].even_odd);
  // With nothing set or inherited the initial values hold: butt caps and mitred joins.
  EXPECT_EQ(d.paths[3].line_cap, svg::LineCap::Butt);
  EXPECT_EQ(d.paths[3].line_join, svg::LineJoin::Miter);
}

}  // namespace
