#include "geom/crossings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

namespace geom {

namespace {

// A point on the sweep's grid.
struct Grid {
  std::int64_t x = 0;
  std::int64_t y = 0;
  bool operator==(const Grid&) const = default;
};

// Sweep order: left to right, bottom to top on a vertical line.
bool before(Grid p, Grid q) { return p.x < q.x || (p.x == q.x && p.y < q.y); }

// Points go on a grid of at most 2^29 steps across the larger side of their
// box: a difference stays within 2^30, a product of two within 2^60, and
// the orientation below within 2^61, exact in 64 bits.

// Maps finite points onto the grid; false when some coordinate is not
// finite.
class Snap {
 public:
  template <class Each>
  bool fit(Each&& each_point) {
    bool finite = true;
    each_point([&](Vec2 p) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        finite = false;
        return;
      }
      lo_x_ = std::min(lo_x_, double(p.x));
      lo_y_ = std::min(lo_y_, double(p.y));
      hi_x_ = std::max(hi_x_, double(p.x));
      hi_y_ = std::max(hi_y_, double(p.y));
    });
    if (!finite) return false;
    const double side = std::fmax(hi_x_ - lo_x_, hi_y_ - lo_y_);
    // A power of two, so that points on a coarser grid of their own (whole
    // millimetres, say) keep their exact places, and lines through them.
    int e = 0;
    std::frexp(side, &e);  // side < 2^e
    scale_ = side > 0.0 ? std::ldexp(1.0, 29 - e) : 0.0;
    return true;
  }
  // Offsets from the box's low corner are not negative: adding a half and
  // truncating rounds them to the nearest step.
  Grid operator()(Vec2 p) const {
    return {static_cast<std::int64_t>((double(p.x) - lo_x_) * scale_ + 0.5),
            static_cast<std::int64_t>((double(p.y) - lo_y_) * scale_ + 0.5)};
  }

 private:
  double lo_x_ = INFINITY, lo_y_ = INFINITY, hi_x_ = -INFINITY, hi_y_ = -INFINITY;
  double scale_ = 0.0;
};

// Positive when c lies to the left of the line from a to b, negative to the
// right, 0 on it.
std::int64_t orient(Grid a, Grid b, Grid c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

int sign(std::int64_t v) { return (v > 0) - (v < 0); }

// c, on the line through a and b, lies on the segment between them.
bool within(Grid a, Grid b, Grid c) {
  return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
         c.y <= std::max(a.y, b.y);
}

// A segment with its ends in sweep order: l before r, or equal.
struct Edge {
  Grid l, r;
};

Edge edge(Grid a, Grid b) { return before(b, a) ? Edge{b, a} : Edge{a, b}; }

// Whether two edges share a point. Edges whose ends coincide are allowed
// that end (the sweep's callers see to it that only neighbours of a ring
// share one): they meet only where they also run along one another.
bool edges_meet(const Edge& e, const Edge& f) {
  const Grid* shared = nullptr;
  const Grid* e_other = nullptr;
  const Grid* f_other = nullptr;
  if (e.l == f.l) shared = &e.l, e_other = &e.r, f_other = &f.r;
  else if (e.l == f.r) shared = &e.l, e_other = &e.r, f_other = &f.l;
  else if (e.r == f.l) shared = &e.r, e_other = &e.l, f_other = &f.r;
  else if (e.r == f.r) shared = &e.r, e_other = &e.l, f_other = &f.l;
  if (shared) {
    if (orient(*shared, *e_other, *f_other) != 0) return false;
    return within(e.l, e.r, *f_other) || within(f.l, f.r, *e_other);
  }
  const int d1 = sign(orient(f.l, f.r, e.l)), d2 = sign(orient(f.l, f.r, e.r));
  const int d3 = sign(orient(e.l, e.r, f.l)), d4 = sign(orient(e.l, e.r, f.r));
  if (d1 * d2 < 0 && d3 * d4 < 0) return true;
  return (d1 == 0 && within(f.l, f.r, e.l)) || (d2 == 0 && within(f.l, f.r, e.r)) ||
         (d3 == 0 && within(e.l, e.r, f.l)) || (d4 == 0 && within(e.l, e.r, f.r));
}

// The sweep over edges none of which shares an end with another but a
// neighbour of a ring its corner. A vertical line moves left to right (and
// up a vertical line through its points); the edges it cuts are kept in
// order from bottom to top. Two edges that meet are neighbours in that
// order somewhere before the leftmost point where any two meet, so testing
// each pair of edges that become neighbours finds a meeting if there is
// one. At a point, edges that end there leave the order before edges that
// begin there enter it.
// An edge entering or leaving the sweep's order at a point.
struct Event {
  Grid p;
  bool enters;
  std::uint32_t edge;
};

class Sweep {
 public:
  explicit Sweep(std::vector<Edge> edges) : edges_(std::move(edges)) {}

  // The events of every edge in sweep order: by point, those that leave
  // before those that enter, then by edge.
  std::vector<Event> sorted_events() const {
    std::vector<Event> events;
    events.reserve(2 * edges_.size());
    for (std::uint32_t i = 0; i < edges_.size(); ++i) {
      events.push_back({edges_[i].l, true, i});
      events.push_back({edges_[i].r, false, i});
    }
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
      if (!(a.p == b.p)) return before(a.p, b.p);
      if (a.enters != b.enters) return !a.enters;
      return a.edge < b.edge;
    });
    return events;
  }

  bool meets(const std::vector<Event>& events) {
    Order order{Below{this}};
    std::vector<Order::iterator> place(edges_.size(), order.end());
    for (const Event& ev : events) {
      const Edge& e = edges_[ev.edge];
      const bool point = e.l == e.r;
      if (!ev.enters) {
        if (point) continue;  // a point leaves as it enters
        const auto it = place[ev.edge];
        const auto above = std::next(it);
        const bool has_below = it != order.begin();
        const auto below = has_below ? std::prev(it) : order.end();
        order.erase(it);
        if (has_below && above != order.end() && edges_meet(edges_[*below], edges_[*above])) return true;
        continue;
      }
      at_ = ev.p;
      entering_ = ev.edge;
      const auto [it, fresh] = order.insert(ev.edge);
      if (met_ || !fresh) return true;
      if (it != order.begin() && edges_meet(e, edges_[*std::prev(it)])) return true;
      if (std::next(it) != order.end() && edges_meet(e, edges_[*std::next(it)])) return true;
      if (point) {
        // The point leaves at once; the edges about it become neighbours
        // again, as they were.
        order.erase(it);
      } else {
        place[ev.edge] = it;
      }
    }
    return false;
  }

 private:
  // Whether edge a lies below edge b where the sweep stands. One of them
  // is the edge entering at the sweep's point p; the other is cut by the
  // sweep there (it began before p and ends after it). p on the other edge
  // is a meeting, unless both edges begin at p: then the one turning
  // clockwise of the other lies below it.
  struct Below {
    Sweep* s;
    bool operator()(std::uint32_t a, std::uint32_t b) const {
      if (a == b) return false;
      const bool a_enters = a == s->entering_;
      const std::uint32_t other = a_enters ? b : a;
      const int side = s->side_of_entering(other);
      return a_enters ? side < 0 : side > 0;
    }
  };
  using Order = std::set<std::uint32_t, Below>;

  // Which side of edge t the entering edge lies on where it begins:
  // positive above, negative below; 0 when they meet (noted).
  int side_of_entering(std::uint32_t t) {
    const Edge& f = edges_[t];
    const Edge& e = edges_[entering_];
    const int side = sign(orient(f.l, f.r, at_));
    if (side != 0) return side;
    if (at_ == f.l && !(e.l == e.r)) {
      const int turn = sign(orient(at_, f.r, e.r));
      if (turn != 0) return turn;
    }
    met_ = true;
    return 0;
  }

  std::vector<Edge> edges_;
  Grid at_;
  std::uint32_t entering_ = 0;
  bool met_ = false;
};

// Whether the ring of distinct corners in a row turns one way at every
// corner, or runs straight on through it, and goes round once: then it is
// convex and meets itself nowhere. One pass, no sort, exact on the grid.
// The direction of the edges turns less than half a turn at each corner
// and always the same way, so over the whole ring it goes round a whole
// number of times, and the sign of the edges' x steps changes twice for
// each time round (edges straight up or down, x step 0, are passed over).
// False says only that this test cannot tell.
bool convex_once(const std::vector<Grid>& c) {
  const std::size_t n = c.size();
  int turn = 0, first_dx = 0, last_dx = 0, changes = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Grid a = c[i], b = c[(i + 1) % n], d = c[(i + 2) % n];
    const int s = sign(orient(a, b, d));
    if (s == 0) {
      // Straight on through b; turning back along the edge is a meeting.
      if ((b.x - a.x) * (d.x - b.x) + (b.y - a.y) * (d.y - b.y) <= 0) return false;
    } else if (turn == 0) {
      turn = s;
    } else if (s != turn) {
      return false;
    }
    const int dx = sign(b.x - a.x);
    if (dx == 0) continue;
    if (first_dx == 0) first_dx = dx;
    else if (dx != last_dx) ++changes;
    last_dx = dx;
  }
  if (first_dx != last_dx) ++changes;
  return turn != 0 && changes == 2;
}

}  // namespace

bool segments_meet(std::span<const Segment> segments) {
  Snap snap;
  if (!snap.fit([&](auto&& f) {
        for (const Segment& s : segments) f(s.a), f(s.b);
      }))
    return true;
  std::vector<Edge> edges;
  edges.reserve(segments.size());
  for (const Segment& s : segments) edges.push_back(edge(snap(s.a), snap(s.b)));
  // No two segments may share an end: the sweep allows that only to
  // neighbours of a ring.
  std::vector<Grid> ends;
  ends.reserve(2 * edges.size());
  for (const Edge& e : edges) {
    ends.push_back(e.l);
    if (!(e.r == e.l)) ends.push_back(e.r);
  }
  std::sort(ends.begin(), ends.end(), before);
  if (std::adjacent_find(ends.begin(), ends.end()) != ends.end()) return true;
  Sweep sweep(std::move(edges));
  return sweep.meets(sweep.sorted_events());
}

bool ring_meets_itself(std::span<const Vec2> ring) {
  Snap snap;
  if (!snap.fit([&](auto&& f) {
        for (const Vec2 p : ring) f(p);
      }))
    return true;
  std::vector<Grid> corners;
  corners.reserve(ring.size());
  for (const Vec2 p : ring) {
    const Grid g = snap(p);
    if (corners.empty() || !(corners.back() == g)) corners.push_back(g);
  }
  while (corners.size() > 1 && corners.back() == corners.front()) corners.pop_back();
  if (corners.size() < 3) return true;
  if (convex_once(corners)) return false;
  // The corners in sweep order; a corner passed twice is a touch. After
  // this only neighbours share an end, and each corner is an end of its
  // two edges only, so the events come in the corners' order: at each
  // corner the edges that end there, then those that begin there.
  const std::uint32_t n = static_cast<std::uint32_t>(corners.size());
  std::vector<std::uint32_t> order(n);
  for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return before(corners[a], corners[b]); });
  for (std::uint32_t k = 1; k < n; ++k)
    if (corners[order[k - 1]] == corners[order[k]]) return true;
  std::vector<Edge> edges;
  edges.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) edges.push_back(edge(corners[i], corners[(i + 1) % n]));
  std::vector<Event> events;
  events.reserve(2 * static_cast<std::size_t>(n));
  for (const std::uint32_t c : order) {
    // Edge c runs from corner c on, edge c - 1 up to it.
    std::uint32_t ids[2] = {c == 0 ? n - 1 : c - 1, c};
    if (ids[0] > ids[1]) std::swap(ids[0], ids[1]);
    for (const bool enters : {false, true})
      for (const std::uint32_t e : ids)
        if ((edges[e].l == corners[c]) == enters) events.push_back({corners[c], enters, e});
  }
  return Sweep(std::move(edges)).meets(events);
}

bool rings_meet(std::span<const std::vector<Vec2>> rings) {
  Snap snap;
  if (!snap.fit([&](auto&& f) {
        for (const auto& ring : rings)
          for (const Vec2 p : ring) f(p);
      }))
    return true;
  // The edges of every ring between its distinct corners in a row. After
  // the check that no corner comes twice anywhere, only neighbours of a
  // ring share an end, as the sweep allows.
  std::vector<Edge> edges;
  std::vector<Grid> all;
  std::vector<Grid> corners;
  for (const auto& ring : rings) {
    corners.clear();
    for (const Vec2 p : ring) {
      const Grid g = snap(p);
      if (corners.empty() || !(corners.back() == g)) corners.push_back(g);
    }
    while (corners.size() > 1 && corners.back() == corners.front()) corners.pop_back();
    if (corners.size() < 3) return true;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      edges.push_back(edge(corners[i], corners[(i + 1) % corners.size()]));
      all.push_back(corners[i]);
    }
  }
  if (edges.size() > UINT32_MAX) return true;
  std::sort(all.begin(), all.end(), before);
  if (std::adjacent_find(all.begin(), all.end()) != all.end()) return true;
  Sweep sweep(std::move(edges));
  return sweep.meets(sweep.sorted_events());
}

}  // namespace geom
