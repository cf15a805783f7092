// Path data ("d") into absolute commands, arcs into cubic curves.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "files/svg/scan.h"
#include "files/svg/svg.h"

namespace svg {

namespace {

// When this is false at the start of a round, the text is taken as another set of arguments for
// the previous command.
bool is_command(char c) {
  switch (c) {
    case 'M': case 'm': case 'L': case 'l': case 'H': case 'h': case 'V': case 'v': case 'C': case 'c':
    case 'S': case 's': case 'Q': case 'q': case 'T': case 't': case 'A': case 'a': case 'Z': case 'z':
      return true;
    default:
      return false;
  }
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Appends the cubics of an elliptical arc from `from` to `to` (the
// endpoint form of SVG, radii corrected when too small), at most a quarter
// turn each.
template <class Emit>
void arc_to_cubics(Point from, double rx, double ry, double angle_deg, bool large, bool sweep, Point to, Emit emit) {
  // Needs non-zero radii and two different end points, since it divides by the radii and by a
  // value that vanishes with the chord. The caller handles both cases first.
  const double phi = angle_deg * std::numbers::pi / 180.0;
  const double cp = std::cos(phi), sp = std::sin(phi);
  const double dx = (from.x - to.x) / 2.0, dy = (from.y - to.y) / 2.0;
  // Half the chord, turned into the ellipse's own axes with the chord's midpoint as origin.
  const double x1 = cp * dx + sp * dy, y1 = -sp * dx + cp * dy;
  rx = std::abs(rx);
  ry = std::abs(ry);
  // Above 1 the ellipse is too small to reach both points, and both radii grow by the square root.
  // From (0, 0) to (40, 0) with radii 10, x1 is -20 and lambda 4, so the radii become 20 and the
  // arc a half circle.
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1.0) {
    const double s = std::sqrt(lambda);
    rx *= s;
    ry *= s;
  }
  const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After the radii are enlarged num should be zero but may round to just below it; the max keeps
  // the square root from giving NaN.
  double coef = den > 0.0 ? std::sqrt(std::max(0.0, num / den)) : 0.0;
  // Two ellipses pass through both points; the sign picks the centre that fits the two flags.
  if (large == sweep) coef = -coef;
  const double cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
  const double cx = cp * cx1 - sp * cy1 + (from.x + to.x) / 2.0;
  const double cy = sp * cx1 + cp * cy1 + (from.y + to.y) / 2.0;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  // Dividing by the radii maps the ellipse onto a unit circle, so the angles below are curve
  // parameters, as on_ellipse expects.
  const double ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
  const double vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
  const double theta = angle(1.0, 0.0, ux, uy);
  double delta = angle(ux, uy, vx, vy);
  // atan2 gives the short way round, so a turn against the sweep flag is changed by a full circle:
  // -90 degrees with sweep set becomes 270.
  if (!sweep && delta > 0) delta -= 2.0 * std::numbers::pi;
  if (sweep && delta < 0) delta += 2.0 * std::numbers::pi;
  // The small subtraction keeps a quarter turn that rounded slightly upwards from being split in
  // two. 270 degrees gives 3 pieces.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (std::numbers::pi / 2.0) - 1e-9)));
  const double step = delta / pieces;
  // Handle length as a share of the derivative, about 0.5523 for a quarter turn. It is negative
  // when the arc runs backwards, which turns the handles the right way.
  const double k = 4.0 / 3.0 * std::tan(step / 4.0);
  auto on_ellipse = [&](double t) {
    const double x = rx * std::cos(t), y = ry * std::sin(t);
    return Point{cp * x - sp * y + cx, sp * x + cp * y + cy};
  };
  auto derivative = [&](double t) {
    const double x = -rx * std::sin(t), y = ry * std::cos(t);
    return Point{cp * x - sp * y, sp * x + cp * y};
  };
  double t = theta;
  Point start = from;
  for (int n = 0; n < pieces; ++n) {
    const double t2 = t + step;
    const Point d1 = derivative(t), d2 = derivative(t2);
    // The last piece ends on the requested point itself, so rounding leaves no gap before the next
    // command.
    const Point end = n + 1 == pieces ? to : on_ellipse(t2);
    emit(Point{start.x + k * d1.x, start.y + k * d1.y}, Point{end.x - k * d2.x, end.y - k * d2.y}, end);
    start = end;
    t = t2;
  }
}

}  // namespace

// Reading stops at the first error and returns what came before it. over_limit may be null; it
// reports the command limit, not bad syntax.
std::vector<Command> parse_path_data(std::string_view text, std::size_t max_commands, bool* over_limit) {
  std::vector<Command> out;
  if (over_limit) *over_limit = false;
  scan::Cursor c{text};
  Point cur, start;
  Point last_control;     // the previous curve's second control point
  char last_kind = 0;     // 'C' after C/S, 'Q' after Q/T, else 0
  bool closed = false;    // the last command was a close
  char command = 0;
  bool full = false;

  // A refused command sets `full`, which ends the main loop, so the result holds at most
  // max_commands.
  auto push = [&](Command cmd) {
    if (out.size() >= max_commands) {
      full = true;
      return false;
    }
    out.push_back(cmd);
    return true;
  };
  // A drawing command right after a close starts at the closed subpath's
  // start.
  auto ensure_move = [&]() {
    if (closed) {
      closed = false;
      return push({Verb::Move, {start, {}, {}}});
    }
    return true;
  };

  c.skip_space();
  while (!c.done() && !full) {
    if (is_command(c.peek())) {
      command = c.peek();
      ++c.i;
      c.skip_space();
    } else if (command == 0 || upper(command) == 'Z') {
      break;  // numbers without a command: an error, stop here
    }
    // A path has to begin with a move; otherwise the result is empty.
    if (out.empty() && upper(command) != 'M') break;
    const bool rel = command >= 'a';
    const char kind = upper(command);
    // Fixed for one set of arguments: the control points and end of a relative curve are all
    // measured from where the curve starts, not from one another.
    const Point base = rel ? cur : Point{};
    auto num = [&]() {
      auto v = c.number();
      if (v) c.skip_separator();
      return v;
    };
    auto point = [&]() -> std::optional<Point> {
      const auto x = num();
      if (!x) return std::nullopt;
      const auto y = num();
      if (!y) return std::nullopt;
      return Point{base.x + *x, base.y + *y};
    };
    char next_kind = 0;
    bool ok = true;
    switch (kind) {
      case 'Z':
        // Repeated closes add one command, but each returns the current point to the subpath's
        // start.
        if (!closed) {
          if (!push({Verb::Close, {}})) break;
          closed = true;
        }
        cur = start;
        last_kind = 0;
        c.skip_separator();
        continue;
      case 'M': {
        const auto p = point();
        if (!p) { ok = false; break; }
        closed = false;
        if (!push({Verb::Move, {*p, {}, {}}})) break;
        cur = start = *p;
        // So "m1 1 2 0" is a move to (1, 1) and a line to (3, 1).
        command = rel ? 'l' : 'L';  // later pairs draw lines
        break;
      }
      case 'L': {
        const auto p = point();
        // The arguments are read before ensure_move, so a broken command after a close leaves no
        // stray move behind. `ok` turns false for missing numbers alone; a full output ends the
        // loop through `full`.
        if (!p || !ensure_move()) { ok = p.has_value(); break; }
        if (!push({Verb::Line, {*p, {}, {}}})) break;
        cur = *p;
        break;
      }
      case 'H': case 'V': {
        const auto v = num();
        if (!v || !ensure_move()) { ok = v.has_value(); break; }
        Point p = cur;
        (kind == 'H' ? p.x : p.y) = *v + (rel ? (kind == 'H' ? cur.x : cur.y) : 0.0);
        if (!push({Verb::Line, {p, {}, {}}})) break;
        cur = p;
        break;
      }
      case 'C': case 'S': {
        std::optional<Point> c1;
        if (kind == 'C') {
          c1 = point();
          if (!c1) { ok = false; break; }
        } else {
          // The previous second control point mirrored in the current point: at (10, 10) with (8,
          // 6) before it, the new handle is (12, 14). After anything but C or S it is the current
          // point.
          c1 = last_kind == 'C' ? Point{2 * cur.x - last_control.x, 2 * cur.y - last_control.y} : cur;
        }
        const auto c2 = point();
        const auto p = c2 ? point() : std::nullopt;
        if (!p || !ensure_move()) { ok = p.has_value(); break; }
        if (!push({Verb::Cubic, {*c1, *c2, *p}})) break;
        last_control = *c2;
        cur = *p;
        next_kind = 'C';
        break;
      }
      case 'Q': case 'T': {
        std::optional<Point> q;
        if (kind == 'Q') {
          q = point();
          if (!q) { ok = false; break; }
        } else {
          q = last_kind == 'Q' ? Point{2 * cur.x - last_control.x, 2 * cur.y - last_control.y} : cur;
        }
        const auto p = point();
        if (!p || !ensure_move()) { ok = p.has_value(); break; }
        if (!push({Verb::Quad, {*q, *p, {}}})) break;
        // For T this is the mirrored point, so a run of T commands keeps reflecting from one to
        // the next.
        last_control = *q;
        cur = *p;
        next_kind = 'Q';
        break;
      }
      case 'A': {
        const auto rx = num();
        const auto ry = rx ? num() : std::nullopt;
        const auto rot = ry ? num() : std::nullopt;
        std::optional<bool> large, sweep;
        // Flags are single digits that may run into what follows, as in "0 01 5 5", so they are
        // not read as numbers.
        if (rot) {
          large = c.flag();
          c.skip_separator();
        }
        if (large) {
          sweep = c.flag();
          c.skip_separator();
        }
        const auto p = sweep ? point() : std::nullopt;
        if (!p || !ensure_move()) { ok = p.has_value(); break; }
        if (p->x == cur.x && p->y == cur.y) break;  // an arc to its own start draws nothing
        // A zero radius makes the arc a straight line, and arc_to_cubics could not divide by it.
        if (*rx == 0.0 || *ry == 0.0) {
          if (!push({Verb::Line, {*p, {}, {}}})) break;
        } else {
          arc_to_cubics(cur, *rx, *ry, *rot, *large, *sweep, *p,
                        [&](Point a, Point b, Point e) { push({Verb::Cubic, {a, b, e}}); });
        }
        cur = *p;
        break;
      }
      default:
        ok = false;
    }
    if (!ok) break;
    // Stays 0 after lines, moves and arcs, so that a following S or T does not mirror an old
    // control point.
    last_kind = next_kind;
  }
  if (over_limit) *over_limit = full;
  return out;
}

}  // namespace svg
