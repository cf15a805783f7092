/*
 * Draws the tool icons from code instead of image files. drawing() gives a picture as lines and
 * polygons in a box of 24 units, and rasterise_icon() turns it into white pixels whose alpha is
 * the coverage. Dashed lines are first cut into short strokes; strokes are then measured by
 * distance and fills by sampling. The index constants tie pictures, names and sizes together, so a
 * new icon needs an entry in each.
 */
#include "app/tools/icon_art.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/fatal.h"

namespace tools {

namespace {

// A point in box units, with y growing downwards as in the pixel rows.
struct P {
  float x = 0, y = 0;
};

// A picture: stroked polylines (width 1.5 in box units, round caps and
// joins), optionally dashed, and filled polygons (even-odd).
struct Drawing {
  std::vector<std::vector<P>> strokes;
  std::vector<std::vector<P>> dashed;
  std::vector<std::vector<P>> fills;
};

constexpr float kStroke = 1.5f;
constexpr float kPi = std::numbers::pi_v<float>;

// Gives n + 1 points, both ends included. As y points down, growing angles turn clockwise on the
// screen and -kPi / 2 is the top.
std::vector<P> arc(P c, float rx, float ry, float a0, float a1, int n = 32) {
  std::vector<P> v;
  for (int i = 0; i <= n; ++i) {
    const float a = a0 + (a1 - a0) * float(i) / float(n);
    v.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
  }
  return v;
}

// Strokes are drawn only between consecutive points, so an outline needs its first point again at
// the end.
std::vector<P> closed(std::vector<P> v) {
  if (!v.empty()) v.push_back(v.front());
  return v;
}

// Goes clockwise from the top right corner with 9 points for each corner; the straight sides arise
// from joining one corner's end to the next one's start.
std::vector<P> rounded_rect(float x0, float y0, float x1, float y1, float r) {
  std::vector<P> v;
  auto corner = [&](P c, float a0) {
    auto a = arc(c, r, r, a0, a0 + kPi / 2, 8);
    v.insert(v.end(), a.begin(), a.end());
  };
  corner({x1 - r, y0 + r}, -kPi / 2);
  corner({x1 - r, y1 - r}, 0);
  corner({x0 + r, y1 - r}, kPi / 2);
  corner({x0 + r, y0 + r}, kPi);
  return closed(v);
}

// With `inner` above zero the points alternate between the two radii: n = 5 gives 10 points 36
// degrees apart, a star. Otherwise it is a plain polygon, which passes for a circle when n is
// large.
std::vector<P> regular(P c, float r, int n, float start, float inner = 0) {
  std::vector<P> v;
  const int count = inner > 0 ? 2 * n : n;
  for (int i = 0; i < count; ++i) {
    const float a = start + 2 * kPi * float(i) / float(count);
    const float d = inner > 0 && i % 2 == 1 ? inner : r;
    v.push_back({c.x + d * std::cos(a), c.y + d * std::sin(a)});
  }
  return closed(v);
}

const std::vector<P> kArrow = {{6, 3}, {6, 19}, {10, 15}, {13, 21}, {15.5f, 20}, {12.5f, 14}, {18, 14}, {6, 3}};

Drawing drawing(std::size_t index) {
  Drawing d;
  switch (index) {
    case kIconSelect: d.strokes = {kArrow}; break;
    case kIconPan:
      d.strokes = {{{8, 13}, {8, 6}, {9.5f, 5}, {11, 6}, {11, 12}},
                   {{11, 11}, {11, 4}, {12.5f, 3}, {14, 4}, {14, 12}},
                   {{14, 11}, {14, 5}, {15.5f, 4}, {17, 5}, {17, 13}},
                   {{8, 13}, {6, 11}, {4.5f, 11.5f}, {5, 13}, {8.5f, 19}, {11, 21}, {15, 21}, {17, 18}, {17, 13}}};
      break;
    case kIconPen:
      d.strokes = {{{12, 3}, {18, 12}, {14, 21}, {10, 21}, {6, 12}, {12, 3}}, {{12, 3}, {12, 12}}};
      d.fills = {regular({12, 13}, 1.6f, 12, 0)};
      break;
    case kIconEdit:
      d.strokes = {{{6, 18}, {18, 6}}, regular({5, 19}, 2.2f, 16, 0), regular({19, 5}, 2.2f, 16, 0)};
      d.fills = {regular({12, 12}, 1.8f, 16, 0)};
      break;
    case kIconMeta: d.dashed = {kArrow}; break;
    case kIconSatinColumn:
      d.strokes = {{{5, 20}, {8, 4}}, {{16, 20}, {19, 4}}};
      d.fills = {{{6, 19}, {8.5f, 5}, {18.5f, 5}, {16, 19}, {6, 19}}};
      break;
    case kIconRuler: {
      d.strokes = {{{2, 15}, {15, 2}, {22, 9}, {9, 22}, {2, 15}}};
      for (int i = 1; i <= 4; ++i) {
        const float t = float(i) / 5.0f;
        // Ticks start on the ruler's edge from (2, 15) to (15, 2), at (4.6, 12.4) for i = 1.
        // Adding the same amount to x and y runs at right angles to that edge, into the ruler;
        // 0.7071 makes `len` the true length.
        const P a{2 + 13 * t, 15 - 13 * t};
        const float len = i % 2 == 0 ? 4.0f : 2.5f;
        d.strokes.push_back({a, {a.x + len * 0.7071f, a.y + len * 0.7071f}});
      }
      break;
    }
    case kIconText: d.strokes = {{{5, 20}, {12, 4}, {19, 20}}, {{8, 14}, {16, 14}}}; break;
    case kIconManual:
      d.strokes = {{{4, 18}, {9, 6}, {14, 18}, {20, 6}}};
      for (P p : {P{4, 18}, P{9, 6}, P{14, 18}, P{20, 6}}) d.fills.push_back(regular(p, 1.8f, 12, 0));
      break;
    case kIconShapeAdd:
      d.strokes = {rounded_rect(3, 3, 15, 15, 1), regular({15, 15}, 6.5f, 48, 0)};
      break;
    case kIconShapeRect: d.strokes = {rounded_rect(3, 6.5f, 21, 17.5f, 2)}; break;
    case kIconShapeEllipse: d.strokes = {closed(arc({12, 12}, 9, 6, 0, 2 * kPi, 48))}; break;
    case kIconShapeStar: d.strokes = {regular({12, 12.5f}, 9.5f, 5, -kPi / 2, 4)}; break;
    case kIconShapePolygon: d.strokes = {regular({12, 12}, 9, 6, 0)}; break;
    case kIconShapeHeart: {
      std::vector<P> h = {{12, 20}};
      auto right = arc({16, 9}, 4.5f, 4.5f, kPi * 0.75f, kPi * 2.2f, 20);
      auto left = arc({8, 9}, 4.5f, 4.5f, kPi * 0.8f, kPi * 2.25f, 20);
      h.push_back({4.8f, 12.3f});
      h.insert(h.end(), left.begin(), left.end());
      h.push_back({12, 7});
      h.insert(h.end(), right.begin(), right.end());
      h.push_back({12, 20});
      d.strokes = {h};
      break;
    }
    // These outlines are not closed, which is enough for a fill: inside() joins the last point to
    // the first by itself.
    case kIconStepBack: d.fills = {{{5, 5}, {8, 5}, {8, 19}, {5, 19}}, {{19, 5}, {19, 19}, {9, 12}}}; break;
    case kIconStepForward: d.fills = {{{16, 5}, {19, 5}, {19, 19}, {16, 19}}, {{5, 5}, {15, 12}, {5, 19}}}; break;
    case kIconSidePanel:
      d.strokes = {rounded_rect(3, 4, 21, 20, 2), {{15, 4}, {15, 20}}};
      break;
    case kIconPlay: d.fills = {{{7, 4}, {20, 12}, {7, 20}}}; break;
    case kIconPause: d.fills = {{{6, 5}, {10, 5}, {10, 19}, {6, 19}}, {{14, 5}, {18, 5}, {18, 19}, {14, 19}}}; break;
    // An unknown index is fatal here, while icon_name() answers it with an empty string.
    default: base::fatal("rasterise_icon: no picture with this index");
  }
  return d;
}

float segment_distance(P p, P a, P b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0f;
  // Clamping to the ends is what gives strokes their round caps and joins: from (0, 0) to (10, 0),
  // the point (13, 4) has t = 1.3, is measured from (10, 0) and lies 5 away.
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

// Splits polylines into dashes of 2 units with gaps of 1.5.
std::vector<std::vector<P>> dashes(const std::vector<P>& line) {
  // A line of length 5 gives dashes at 0 to 2 and 3.5 to 5. The line must have at least one point.
  std::vector<std::vector<P>> out;
  constexpr float kOn = 2.0f, kOff = 1.5f;
  // Length used up in the current dash or gap; it carries over from segment to segment, so the
  // pattern runs on round corners.
  float phase = 0.0f;
  bool on = true;
  std::vector<P> cur = {line.front()};
  for (std::size_t i = 1; i < line.size(); ++i) {
    P a = line[i - 1];
    const P b = line[i];
    float left = std::hypot(b.x - a.x, b.y - a.y);
    while (left > 0) {
      const float room = (on ? kOn : kOff) - phase;
      const float step = std::min(room, left);
      const float t = step / left;
      const P m{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      // Also adds the corner when a segment ends in the middle of a dash, so the dash bends with
      // the line.
      if (on) cur.push_back(m);
      phase += step;
      left -= step;
      a = m;
      if (phase >= (on ? kOn : kOff)) {
        if (on) out.push_back(cur);
        on = !on;
        phase = 0;
        cur = {a};
      }
    }
  }
  // Keeps a last dash that the line's end cut short, but not a lone starting point.
  if (on && cur.size() > 1) out.push_back(cur);
  return out;
}

bool inside(P p, const std::vector<P>& poly) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const P a = poly[i], b = poly[j];
    // Counts edges crossed by a ray towards greater x. An edge counts only if its ends lie on
    // different sides of p.y, so level edges and a repeated closing point drop out before the
    // division could be by zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

}  // namespace

const char* icon_name(std::size_t index) {
  // The order must match the icon index constants, since the index is used directly.
  static constexpr const char* kNames[kIconCount] = {
      "icon_select",      "icon_pan",           "icon_pen",        "icon_edit",          "icon_meta",
      "icon_satin_column", "icon_ruler",        "icon_text",       "icon_manual",        "icon_shape_add",
      "icon_shape_rect",  "icon_shape_ellipse", "icon_shape_star", "icon_shape_polygon", "icon_shape_heart",
      "icon_step_back",   "icon_step_forward",  "icon_side_panel", "icon_play",          "icon_pause",
  };
  return index < kIconCount ? kNames[index] : "";
}

// Relies on the constants' order: everything up to the heart is a large picture, the rest are
// small ones with one pixel to a box unit.
int icon_pixels(std::size_t index) { return index <= kIconShapeHeart ? 128 : 24; }

IconImage rasterise_icon(std::size_t index) {
  const Drawing d = drawing(index);
  std::vector<std::vector<P>> strokes = d.strokes;
  for (const auto& line : d.dashed)
    for (auto& piece : dashes(line)) strokes.push_back(std::move(piece));
  IconImage img;
  img.size = icon_pixels(index);
  const float unit = 24.0f / float(img.size);  // box units per pixel
  // Colour stays white in every pixel, also the empty ones; the loop below rewrites only alpha.
  img.rgba.assign(std::size_t(img.size) * std::size_t(img.size) * 4, 255);
  constexpr int kSub = 4;  // 4 x 4 samples per pixel for the fills
  for (int y = 0; y < img.size; ++y) {
    for (int x = 0; x < img.size; ++x) {
      const P c{(float(x) + 0.5f) * unit, (float(y) + 0.5f) * unit};
      // Large enough that a picture without strokes gets no stroke coverage. For a 24-pixel icon,
      // a distance of 0.25 or less covers the pixel fully, 0.75 half and 1.25 not at all.
      float dist = 1e9f;
      for (const auto& line : strokes)
        for (std::size_t i = 1; i < line.size(); ++i) dist = std::min(dist, segment_distance(c, line[i - 1], line[i]));
      // Stroke coverage: a one-pixel ramp across the stroke's edge.
      float cover = std::clamp((kStroke / 2 - dist) / unit + 0.5f, 0.0f, 1.0f);
      // Pixels the stroke already covers in full skip the 16 samples, as the fill could add
      // nothing.
      if (!d.fills.empty() && cover < 1.0f) {
        int hits = 0;
        for (int sy = 0; sy < kSub; ++sy)
          for (int sx = 0; sx < kSub; ++sx) {
            const P s{(float(x) + (float(sx) + 0.5f) / kSub) * unit, (float(y) + (float(sy) + 0.5f) / kSub) * unit};
            for (const auto& poly : d.fills)
              if (inside(s, poly)) {
                ++hits;
                // A sample counts once however many polygons hold it, so overlapping fills join;
                // even-odd applies only within one polygon.
                break;
              }
          }
        // Takes the larger of the two, not the sum, so a fill under its own outline is not counted
        // twice: 8 hits of 16 with a stroke cover of 0.3 give 0.5, stored as 128.
        cover = std::max(cover, float(hits) / float(kSub * kSub));
      }
      img.rgba[(std::size_t(y) * std::size_t(img.size) + std::size_t(x)) * 4 + 3] =
          static_cast<std::uint8_t>(std::lround(cover * 255.0f));
    }
  }
  return img;
}

}  // namespace tools
