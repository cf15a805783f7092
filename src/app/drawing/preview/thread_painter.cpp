/*
 * Paints one stitch as three ribbon pieces that meet at the taper points, with the colours and
 * taper that thread_preview::shade_stitch works out; when that gives no result, nothing is added.
 * Neighbouring pieces share width, colours and texture coordinate where they meet, so the thread
 * runs on without a step.
 */
#include "app/drawing/preview/thread_painter.h"

#include "app/shell/lines/lines.h"
#include "app/shell/thread_preview/thread_preview.h"

namespace preview {

namespace {

// Texture coordinate along the thread: one repeat per 0.9 mm.
constexpr float kRepeatMm = 0.9f;

std::array<engine::Color, 5> colors(const thread_preview::CrossSectionColors& set) {
  std::array<engine::Color, 5> out;
  for (int k = 0; k < 5; ++k) {
    const auto& c = set.lanes[k];
    out[k] = engine::Color::linear_rgba(c[0], c[1], c[2], c[3]);
  }
  return out;
}

}  // namespace

void paint_thread_stitches(lines::Lines2d& lines, engine::Vec2 p0, engine::Vec2 p1, engine::Color shade,
                           engine::Color color, float w, float depth, const objects::LightingSettings& lighting,
                           const hdri::EnvironmentLighting& environment) {
  const auto s = thread_preview::shade_stitch(p0.x, p0.y, p1.x, p1.y, shade, color, lighting, environment);
  if (!s) return;
  const float t = s->taper;
  const engine::Vec2 d = p1 - p0;
  const engine::Vec2 a = p0 + d * t;
  const engine::Vec2 b = p0 + d * (1.0f - t);
  const float u0 = float(s->hash >> 8) * 5.9604645e-8f;  // phase in [0, 1)
  const float along = s->length_mm / kRepeatMm;
  // With a 1.8 mm stitch and a taper of 0.25, along is 2, so the pieces meet at u0 + 0.5 and u0 +
  // 1.5 and end at u0 + 2.
  const float ua = u0 + t * along, ub = u0 + (1.0f - t) * along, u1 = u0 + along;
  const auto start = colors(s->sets[0]), mid = colors(s->sets[1]), end = colors(s->sets[2]);
  lines.add_ribbon_segment(p0, a, depth, 0.55f * w, w, start, mid, u0, ua);
  lines.add_ribbon_segment(a, b, depth, w, w, mid, mid, ua, ub);
  lines.add_ribbon_segment(b, p1, depth, w, 0.55f * w, mid, end, ub, u1);
}

}  // namespace preview
