#pragma once
// Our SVG reader: the text of an SVG document becomes its drawn paths, each
// with its outline in user units, the transform that maps them into the
// document's pixels (96 per inch), its fill and stroke colours and its
// stroke width. Styles (presentation attributes, the style attribute and
// <style> sheets with type, class and id selectors), <use> references
// inside the document and transforms are resolved here. Nothing outside
// the text is ever read: references to other files or URLs, images and
// text are skipped. Work is bounded: the text's size, the nesting depth,
// the number of elements visited and of path segments are capped, and an
// over-large document is refused with a message.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "model/objects/path.h"

namespace svg {

struct Point {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const Point&) const = default;
};

// An affine map: (x, y) -> (a x + c y + e, b x + d y + f).
struct Matrix {
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;
  Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  double determinant() const { return a * d - b * c; }
  bool operator==(const Matrix&) const = default;
};

// outer ∘ inner: `inner` is applied first.
Matrix multiply(const Matrix& outer, const Matrix& inner);
Matrix translation(double x, double y);
Matrix scaling(double x, double y);

// One command of an outline in absolute coordinates. Move and Line use
// p[0]; Quad has its control point in p[0] and its end in p[1]; Cubic its
// control points in p[0], p[1] and its end in p[2]; Close uses none.
enum class Verb : unsigned char { Move, Line, Quad, Cubic, Close };
struct Command {
  Verb verb = Verb::Move;
  Point p[3];
  bool operator==(const Command& o) const {
    return verb == o.verb && p[0] == o.p[0] && p[1] == o.p[1] && p[2] == o.p[2];
  }
};

enum class LineCap : unsigned char { Butt, Round, Square };
enum class LineJoin : unsigned char { Miter, Round, Bevel };

struct DrawnPath {
  std::vector<Command> commands;
  // From the path's user units to the document's pixels: its own transform
  // combined with those of every enclosing group and viewport.
  Matrix transform;
  // Plain colours only; none, gradients and patterns are no paint.
  std::optional<objects::Rgb> fill;
  std::optional<objects::Rgb> stroke;
  double stroke_width = 1.0;  // user units
  LineCap line_cap = LineCap::Butt;
  LineJoin line_join = LineJoin::Miter;
  bool even_odd = false;  // fill-rule evenodd (else nonzero)
};

struct Drawing {
  std::vector<DrawnPath> paths;  // in document order
  // The document's own size in pixels: the root's width and height, else
  // its view box's, else 100 x 100.
  double width = 100.0;
  double height = 100.0;
};

// Caps that keep a hostile document from taking unbounded time or memory.
inline constexpr std::size_t kMaxBytes = 32u << 20;
inline constexpr std::size_t kMaxDepth = 256;
// Elements visited, <use> copies included (each copy of a referenced
// element counts again).
inline constexpr std::size_t kMaxVisits = 250'000;
// Tags in the text, counted before it is parsed.
inline constexpr std::size_t kMaxTags = 500'000;
inline constexpr std::size_t kMaxSegments = 1'000'000;

// The drawn paths of a document. Errors: the XML parser's message, "the
// root element is not svg", and the caps above.
base::Result<Drawing> parse(std::string_view text);

// ----- the pieces, for their own tests -----

// A plain colour: a CSS colour name, #rgb, #rrggbb (also with alpha
// digits, which are ignored), rgb()/rgba() with numbers or percentages,
// hsl()/hsla(). None for anything else.
std::optional<objects::Rgb> parse_color(std::string_view text);

// A transform list (matrix, translate, scale, rotate, skewX, skewY);
// none when it is malformed.
std::optional<Matrix> parse_transform(std::string_view text);

// Path data as absolute commands: relative commands resolved, implicit
// repeats expanded, H and V as lines, S and T with their reflected control
// points, arcs as cubic curves, a command after a close starting at the
// closed subpath's start. Parsing stops at the first error, keeping what
// came before. `over_limit` is set when more than `max_commands` would be
// made (what was made so far is returned).
std::vector<Command> parse_path_data(std::string_view text, std::size_t max_commands, bool* over_limit);

// An ellipse of centre (cx, cy) and radii rx, ry as a closed outline of four
// cubic quarters, appended to `out`.
void ellipse_commands(std::vector<Command>& out, double cx, double cy, double rx, double ry);

// A length in pixels: a number with px, mm, cm, in, pt, pc, em or ex (or
// none); a percentage of `percent_base`. None when malformed.
std::optional<double> parse_length(std::string_view text, double percent_base);

}  // namespace svg
