#pragma once
// Shapes and fixture drawings shared by the fill benchmarks: a circle of
// bowed segments (an outline of many short curves, as traced art has) and
// the small SVG drawings of tests/fixtures/fills imported at a given size.
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "algo/stitches/arc_table.h"
#include "files/io/svg_import.h"
#include "model/objects/object.h"

namespace bench_shapes {

inline objects::Vec2 on_circle(objects::Vec2 c, float r, float a) { return {c.x + r * std::cos(a), c.y + r * std::sin(a)}; }

// A circle of n segments, each bowed outwards by `bow` at its middle, with
// sharp nodes between them.
inline objects::Subpath bowed_circle(objects::Vec2 c, float r, int n, float bow) {
  objects::Subpath sp;
  const float step = 6.2831853f / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float a0 = step * static_cast<float>(i);
    const float a1 = i + 1 == n ? 0.0f : step * static_cast<float>(i + 1);
    const objects::Vec2 p0 = on_circle(c, r, a0), p3 = on_circle(c, r, a1);
    const float am = 0.5f * (a0 + (i + 1 == n ? 6.2831853f : a1));
    // A cubic's middle lies at 3/4 of its handles' offset.
    const objects::Vec2 out = objects::Vec2{std::cos(am), std::sin(am)} * (bow * 4.0f / 3.0f);
    sp.segments.push_back({p0, p0 + (p3 - p0) * (1.0f / 3.0f) + out, p0 + (p3 - p0) * (2.0f / 3.0f) + out, p3});
  }
  sp.closed = true;
  sp.node_modes.assign(sp.node_count(), objects::NodeMode::Sharp);
  return sp;
}

// The text of a drawing in tests/fixtures/fills.
inline std::string fill_fixture(const std::string& name) {
  std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/tests/fixtures/fills/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline objects::ObjectList import_scaled(const std::string& text, float scale) {
  objects::ObjectList list;
  const io::SvgTransform placement{{0.0f, 0.0f}, {scale, scale}, 0.0f, {0.0f, 0.0f}};
  (void)io::import_svg(text, list, placement, {});
  return list;
}

// The drawing of tests/fixtures/fills named `name`, its larger side at `side` mm.
inline objects::ObjectList import_sized(const std::string& name, float side) {
  const std::string text = fill_fixture(name);
  const objects::ObjectList first = import_scaled(text, 1.0f);
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const auto& o : first.objects)
    for (const auto& ring : stitches::flatten_subpaths(o.subpaths))
      for (objects::Vec2 p : ring) {
        x0 = std::fmin(x0, p.x), y0 = std::fmin(y0, p.y), x1 = std::fmax(x1, p.x), y1 = std::fmax(y1, p.y);
      }
  return import_scaled(text, side / std::fmax(x1 - x0, y1 - y0));
}

}  // namespace bench_shapes
