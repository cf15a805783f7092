/*
 * Rebuilds the stitch drawing on each call by walking the ungrouped objects from the back of the
 * list to the front, then the branch groups. Thread goes into retained ribbon layers, repainted
 * when their fingerprint differs from the one remembered in `layers`; crosses, travel lines, jumps
 * and markers are flat segments added afresh through FlatSink. One running stitch counter, k,
 * spans objects and groups, and the simulation compares it with sim_position to find where to cut.
 * advance_simulation moves that position towards the total from counted_stitch_total.
 */
#include "app/drawing/preview/stitch_preview.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

#include "app/shell/hdri/hdri.h"
#include "app/shell/lines/lines.h"
#include "app/drawing/preview/thread_painter.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"

namespace preview {

namespace {

constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

constexpr float kCrossDepth = 0.1f;
constexpr float kTravelDepth = 0.3f;
constexpr float kJumpDepth = 1.5f;
constexpr float kMarkerDepth = 3.0f;
constexpr objects::Rgb kOrphanGroupColor{204, 51, 51};

void mix_hash(std::uint64_t& h, std::uint64_t v) { h = (h ^ v) * kFnvPrime; }
std::uint32_t float_bits(float f) { return std::bit_cast<std::uint32_t>(f); }
void mix64(std::uint64_t& h, std::uint64_t v) {
  mix_hash(h, v & 0xffffffffull);
  mix_hash(h, v >> 32);
}
std::uint64_t rgb24(objects::Rgb c) { return std::uint64_t(c.r) | std::uint64_t(c.g) << 8 | std::uint64_t(c.b) << 16; }

engine::Color thread_color_of(objects::Rgb c) { return engine::Color::srgba(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f); }

engine::Vec2 canvas(const stitches::Stitch& s) { return {s.x * kCanvasPerMm, s.y * kCanvasPerMm}; }
engine::Vec2 canvas(objects::Vec2 p) { return {p.x * kCanvasPerMm, p.y * kCanvasPerMm}; }

// The thread's look where it enters the fabric: 0.62 x its colour.
engine::Color shade_of(objects::Rgb c) {
  return engine::Color::srgba(c.r / 255.0f * 0.62f, c.g / 255.0f * 0.62f, c.b / 255.0f * 0.62f, 1.0f);
}

// The line buffer, with the segments it is given also kept when asked.
struct FlatSink {
  lines::Lines2d& buf;
  std::vector<FlatSegment>* drawn = nullptr;
  void add_segment(engine::Vec2 a, engine::Vec2 b, float z, float width, engine::Color c) {
    buf.add_segment(a, b, z, width, c);
    if (drawn) drawn->push_back(FlatSegment{a, b, z, width, c});
  }
};

void needle_cross(FlatSink& buf, engine::Vec2 p, float px, objects::Rgb color) {
  const engine::Color c = thread_color_of(color);
  buf.add_segment({p.x - 1.5f, p.y}, {p.x + 1.5f, p.y}, kCrossDepth, px, c);
  buf.add_segment({p.x, p.y - 1.5f}, {p.x, p.y + 1.5f}, kCrossDepth, px, c);
}

void diamond(FlatSink& buf, engine::Vec2 m, float px, engine::Color c) {
  const engine::Vec2 pts[5] = {{m.x, m.y + 4}, {m.x + 4, m.y}, {m.x, m.y - 4}, {m.x - 4, m.y}, {m.x, m.y + 4}};
  for (int k = 0; k < 4; ++k) buf.add_segment(pts[k], pts[k + 1], kMarkerDepth, 1.5f * px, c);
}

// Members of a branch group are sewn through the group's combined_stitches, so the object loop and
// the total leave these ids out; otherwise their stitches would count twice.
std::unordered_set<std::uint32_t> grouped_ids(const objects::ObjectList& list) {
  std::unordered_set<std::uint32_t> ids;
  for (const auto& g : list.branch_groups) ids.insert(g.member_ids.begin(), g.member_ids.end());
  return ids;
}

const objects::DesignObject* find(const objects::ObjectList& list, std::uint32_t id) {
  const auto i = list.index_of(id);
  return i ? &list.objects[*i] : nullptr;
}

// Tells how many of a layer's stitches lie before the cut when k were counted ahead of it. With
// total 100, position 120 and k 50 it gives min(100, 70) = 70. The test k > position comes first
// because the unsigned subtraction would wrap.
std::uint64_t shown_count(bool simulating, std::uint64_t total, std::uint64_t position, std::uint64_t k) {
  if (!simulating) return total;
  return k > position ? 0 : std::min(total, position - k);
}

std::optional<objects::Vec2> path_end(const objects::ObjectList& list, std::uint32_t id, bool first) {
  const auto* o = find(list, id);
  if (!o || o->subpaths.empty() || o->subpaths.front().segments.empty()) return std::nullopt;
  const auto& segs = o->subpaths.front().segments;
  return first ? segs.front().p0 : segs.back().p3;
}

}  // namespace

// Index 0 of 3 gets 0.0002 and index 2 gets 0, so objects sewn later have greater depth values.
// The index must be below count, or the unsigned subtraction wraps.
float object_depth(std::size_t index, std::size_t count) {
  return float(count - 1 - index) * 0.0001f;
}

// `view` and `lighting` must be non-null. The environment map itself is not hashed: its preset and
// roughness stand for it. A new setting that affects the ribbons must be mixed in here too, or
// layers keep their old look when it changes.
std::uint64_t stitch_settings_fingerprint(const StitchPreviewInputs& in, float width_scale) {
  const auto& l = *in.lighting;
  std::uint64_t h = kFnvBasis;
  mix_hash(h, std::uint64_t(in.view->view_mode));
  mix_hash(h, float_bits(in.thread_thickness_mm));
  mix_hash(h, float_bits(width_scale));
  mix_hash(h, l.lighting_enabled ? 1 : 0);
  mix_hash(h, l.lighting_env_mode ? 1 : 0);
  mix_hash(h, float_bits(l.lighting_intensity));
  mix_hash(h, float_bits(l.lighting_position_x));
  mix_hash(h, float_bits(l.lighting_position_y));
  mix_hash(h, float_bits(l.lighting_height));
  mix_hash(h, float_bits(l.lighting_env_rotation));
  mix_hash(h, float_bits(l.lighting_env_diffuse));
  mix_hash(h, float_bits(l.lighting_env_specular));
  mix64(h, in.env_preset.value_or(std::numeric_limits<std::uint64_t>::max()));
  mix_hash(h, in.env_roughness ? float_bits(*in.env_roughness) : 0x7FC00000u);
  return h;
}

std::uint64_t stitch_layer_fingerprint(std::uint64_t settings, objects::Rgb color,
                                       std::span<const stitches::ColorBlock> blocks,
                                       std::span<const stitches::Stitch> stitches, std::uint64_t shown) {
  std::uint64_t h = (settings ^ rgb24(color)) * kFnvPrime;
  // While a simulation runs, layers already sewn keep shown = total and those not reached keep 0,
  // so a moving position changes the fingerprint just where the cut passes.
  mix64(h, shown);
  mix64(h, blocks.size());
  for (const auto& b : blocks) {
    mix64(h, b.first_stitch);
    mix64(h, b.stitch_count);
    mix_hash(h, rgb24(b.color));
  }
  mix64(h, stitches.size());
  const std::uint64_t s = h;
  // Each lane takes every fourth stitch and depends on no other lane, so the four multiply chains
  // can overlap in the processor. The different seeds and the ordered merge below keep the lanes
  // from being interchangeable.
  std::uint64_t lanes[4] = {s, s ^ 1, s ^ 2, s ^ 3};
  for (std::size_t j = 0; j < stitches.size(); ++j) {
    const auto& st = stitches[j];
    std::uint64_t& lane = lanes[j % 4];
    const std::uint64_t flags = std::uint64_t(st.jump) + 2 * std::uint64_t(st.travel) + 4 * std::uint64_t(st.stop) +
                                8 * std::uint64_t(float_bits(st.y));
    lane = (((lane ^ float_bits(st.x)) * kFnvPrime) ^ flags) * kFnvPrime;
  }
  h = s;
  for (std::uint64_t lane : lanes) mix64(h, lane);
  return h;
}

std::uint64_t counted_stitch_total(const objects::ObjectList& list) {
  const auto grouped = grouped_ids(list);
  std::uint64_t total = 0;
  for (const auto& o : list.objects)
    if (o.visible && !grouped.count(o.id)) total += o.stitches.size();
  for (const auto& g : list.branch_groups)
    for (const auto& s : g.combined_stitches)
      if (!s.travel) ++total;
  return total;
}

// A box that just touches the screen edge counts as on screen, while the inverted box of an empty
// layer comes out OffScreen. With a width of 1.51 and px 2 the thread is 0.76 pixels wide, so
// Plain; at px 1 it is Full. A px of zero or less skips the division and gives Full.
Detail layer_detail(const ScreenBox& box, float width, float px, const std::optional<ScreenBox>& on_screen) {
  if (on_screen) {
    const float m = width;  // the ribbon reaches half a width past its stitches; a margin of one
    if (box.max.x + m < on_screen->min.x || box.min.x - m > on_screen->max.x || box.max.y + m < on_screen->min.y ||
        box.min.y - m > on_screen->max.y)
      return Detail::OffScreen;
  }
  return px > 0.0f && width / px < kPlainBelowPixels ? Detail::Plain : Detail::Full;
}

void add_flat_segments(lines::Lines2d& buf, std::span<const FlatSegment> segments) {
  for (const FlatSegment& f : segments)
    buf.add_segment(f.start, f.end, f.z, f.width, f.color);
}

// Unchanged layers are still walked stitch by stitch, since k, the crosses and the jump lines must
// be worked out on each call; only the ribbon painting is skipped.
bool draw_stitch_preview_into(lines::Lines2d& buf, const objects::ObjectList& list, const StitchPreviewInputs& in,
                              LayerFingerprints& layers, std::vector<FlatSegment>* drawn) {
  FlatSink flat{buf, drawn};
  using objects::ViewMode;
  const auto& view = *in.view;
  buf.use_thread_texture = in.thread_texture;
  const auto grouped = grouped_ids(list);
  const std::uint64_t settings = stitch_settings_fingerprint(in, buf.width_scale);
  const bool simulating = view.view_mode == ViewMode::Simulation;
  const std::uint64_t position = view.sim_position;
  const float px = buf.camera_scale > 0.0f ? buf.camera_scale : 1.0f;
  const float width = in.thread_thickness_mm * kCanvasPerMm;
  const std::size_t n = list.objects.size();
  static const hdri::EnvironmentLighting kNoEnvironment;
  const hdri::EnvironmentLighting& env = in.environment ? *in.environment : kNoEnvironment;

  LayerFingerprints fresh;
  fresh.reserve(layers.size());
  std::uint64_t k = 0;
  std::vector<std::pair<engine::Vec2, engine::Vec2>> jumps;

  // Enters the layer's fingerprint (with whether it is plain); true when it
  // must be repainted now.
  // A layer past the repaint budget keeps what it holds (its old
  // fingerprint, so a later call repaints it) or stays undrawn.
  std::uint64_t budget = in.repaint_budget;
  bool deferred = false;
  auto enter_layer = [&](std::int32_t key, std::uint64_t f, Detail detail, std::size_t stitch_count) {
    // Alters the fingerprint of a plain layer, so that zooming across the one-pixel threshold
    // repaints it.
    if (detail == Detail::Plain) f = (f ^ 0x9E3779B97F4A7C15ull) * kFnvPrime;
    auto old = layers.find(key);
    // This test precedes the off-screen one, so a layer drawn in full and then panned out of view
    // keeps its ribbons and needs no repaint on return.
    if (old != layers.end() && old->second == f) {
      fresh[key] = f;
      return false;
    }
    // Off screen a changed layer is left undrawn (emptied below) until the
    // view reaches it.
    if (detail == Detail::OffScreen) return false;
    if (stitch_count > budget) {
      deferred = true;
      budget = 0;
      // Without this entry the loop at the end would empty the layer, and it would vanish until
      // its repaint.
      if (old != layers.end()) fresh[key] = old->second;
      return false;
    }
    budget -= stitch_count;
    fresh[key] = f;
    buf.begin_ribbon_layer(key, detail == Detail::Plain);
    buf.ribbons[key].reserve(3 * stitch_count);
    return true;
  };
  // How the layer of these stitches is drawn.
  auto detail_of = [&](std::span<const stitches::Stitch> sts) {
    ScreenBox box{{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
                  {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()}};
    if (in.on_screen)
      for (const auto& st : sts) {
        const engine::Vec2 p = canvas(st);
        box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
        box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
      }
    return layer_detail(box, width, buf.camera_scale, in.on_screen);
  };

  // Objects in sewing order: from the back of the list to the front.
  bool cut = false;
  for (std::size_t r = n; r-- > 0 && !cut;) {
    const auto& o = list.objects[r];
    if (!o.visible || grouped.count(o.id)) continue;
    // Skipped objects do not enter `fresh`, so their retained layer is emptied and does not show
    // beneath the live preview.
    if ((in.live_ids[0] && *in.live_ids[0] == o.id) || (in.live_ids[1] && *in.live_ids[1] == o.id)) continue;
    if (o.is_guide()) continue;
    if (o.stitch_style.is<objects::StitchStyle::Fill>() && view.view_mode == ViewMode::Technical) continue;

    const auto& blocks = o.color_blocks;
    objects::Rgb current = blocks.empty() ? o.thread_color : blocks.front().color;
    const float depth = object_depth(r, n);
    const std::int32_t key = lines::layer_key(depth);
    const std::uint64_t shown = shown_count(simulating, o.stitches.size(), position, k);
    const bool repaint =
        enter_layer(key, stitch_layer_fingerprint(settings, o.thread_color, blocks, o.stitches, shown),
                    detail_of(o.stitches), o.stitches.size());
    // Moves only forward, as i does, which relies on blocks sorted by first_stitch. With blocks of
    // 10 and 5 stitches, i = 9 stays in the first since 0 + 10 <= 9 is false, and i = 10 enters
    // the second. Stitches past the last block keep its colour.
    std::size_t block = 0;
    for (std::size_t i = 0; i < o.stitches.size(); ++i) {
      if (!blocks.empty()) {
        while (block + 1 < blocks.size() && blocks[block].first_stitch + blocks[block].stitch_count <= i) ++block;
        if (blocks[block].color != current) current = blocks[block].color;
      }
      // The cut stands before the stitch is drawn: in the first layer, position 3 shows stitches 0
      // to 2 and the thread from 2 to 3, and position 0 shows nothing.
      if (simulating && k >= position) {
        cut = true;
        break;
      }
      const auto& st = o.stitches[i];
      const engine::Vec2 p = canvas(st);
      if (view.show_needle_crosses && !st.jump) needle_cross(flat, p, px, current);
      if (i + 1 < o.stitches.size()) {
        const auto& next = o.stitches[i + 1];
        const engine::Vec2 q = canvas(next);
        // The later stitch's flag decides how the stretch between the two is drawn.
        if (next.jump) {
          if (view.show_jump_stitches) jumps.emplace_back(p, q);
        } else if (repaint) {
          paint_thread_stitches(buf, p, q, shade_of(current), thread_color_of(current), width, depth, *in.lighting, env);
        }
      }
      ++k;
    }
  }

  // Branch groups, in the group list's order.
  for (const auto& g : list.branch_groups) {
    if (cut) break;
    const objects::DesignObject* first = g.member_ids.empty() ? nullptr : find(list, g.member_ids.front());
    const objects::Rgb color = first ? first->thread_color : kOrphanGroupColor;
    // Finds the smallest list index among the members, because each search stops short of the best
    // so far: with members at 7 and 3, the first gives 7, then the second searches 0 to 6 and
    // finds 3. It stays n when no member is in the list.
    std::size_t front = n;
    for (std::uint32_t id : g.member_ids)
      for (std::size_t i = 0; i < n && i < front; ++i)
        if (list.objects[i].id == id) {
          front = i;
          break;
        }
    // With no member found the group takes index 0, and a count of at least 1 keeps object_depth
    // from wrapping on an empty list.
    const float depth = object_depth(front == n ? 0 : front, std::max<std::size_t>(n, 1));
    const std::int32_t key = lines::layer_key(depth);
    const auto& sts = g.combined_stitches;
    const std::uint64_t shown = shown_count(simulating, sts.size(), position, k);
    const bool repaint =
        enter_layer(key, stitch_layer_fingerprint(settings, color, {}, sts, shown), detail_of(sts), sts.size());
    for (std::size_t i = 0; i < sts.size(); ++i) {
      const auto& st = sts[i];
      // Travel stitches do not advance k, so they pass until the next counted stitch meets the
      // cut.
      if (simulating && !st.travel && k >= position) {
        cut = true;
        break;
      }
      const engine::Vec2 p = canvas(st);
      if (view.show_needle_crosses && !st.jump && !st.travel) needle_cross(flat, p, px, color);
      if (i + 1 < sts.size()) {
        const auto& next = sts[i + 1];
        const engine::Vec2 q = canvas(next);
        if (next.jump) {
          if (view.show_jump_stitches) jumps.emplace_back(p, q);
        } else if (!st.travel && !next.travel) {
          if (repaint) paint_thread_stitches(buf, p, q, shade_of(color), thread_color_of(color), width, depth, *in.lighting, env);
        } else if (view.view_mode == ViewMode::Technical) {
          flat.add_segment(p, q, kTravelDepth, 0.8f * px, engine::Color::srgba(0.4f, 0.8f, 0.4f, 0.45f));
        }
      }
      if (!st.travel) ++k;
    }
    if (cut) break;
    if (g.member_ids.empty() || list.objects.empty()) continue;
    const bool selected = std::any_of(g.member_ids.begin(), g.member_ids.end(), [&](std::uint32_t id) {
      return find(list, id) && std::find(list.selected.begin(), list.selected.end(), id) != list.selected.end();
    });
    if (!selected) continue;
    // An unset entry point falls back to the start of the first member's path and an unset exit to
    // the end of the last member's first subpath, or to the origin if there is no such segment.
    const objects::Vec2 entry = g.entry_point ? *g.entry_point
                                              : path_end(list, g.member_ids.front(), true).value_or(objects::Vec2{});
    const objects::Vec2 exit = g.exit_point ? *g.exit_point
                                            : path_end(list, g.member_ids.back(), false).value_or(objects::Vec2{});
    diamond(flat, canvas(entry), px, engine::Color::srgba(0.0f, 0.9f, 0.3f, 1.0f));
    diamond(flat, canvas(exit), px, engine::Color::srgba(0.9f, 0.1f, 0.1f, 1.0f));
  }

  // Layers no longer drawn (skipped, removed, cut off, moved) are emptied.
  for (const auto& [key, f] : layers)
    if (!fresh.count(key)) buf.begin_ribbon_layer(key);
  layers = std::move(fresh);

  for (const auto& [p, q] : jumps)
    flat.add_segment(p, q, kJumpDepth, 2.0f * px, engine::Color::srgba(1.0f, 0.45f, 0.0f, 0.7f));
  return deferred;
}

bool advance_simulation(objects::ViewSettings& view, const objects::ObjectList& list) {
  if (view.view_mode != objects::ViewMode::Simulation || !view.sim_playing) return false;
  const std::uint64_t total = counted_stitch_total(list);
  if (view.sim_position < total) {
    // At speed 0.25 each call adds 1.25: the position moves by 1, 1, 1 and then 2 as the carried
    // fraction fills up.
    const float acc = std::max(view.sim_speed, 0.0f) * 5.0f + view.sim_carry;
    const float whole = std::floor(acc);
    view.sim_carry = acc - whole;
    std::uint64_t step = 0;
    // The literal is 2^64; converting a float that large to a 64-bit integer is undefined, so the
    // step is clamped instead.
    if (whole >= 18446744073709551616.0f) step = std::numeric_limits<std::uint64_t>::max();
    else if (whole > 0.0f) step = static_cast<std::uint64_t>(whole);  // NaN and negatives stay 0
    // Comparing with the stitches left avoids an overflowing sum: at 98 of 100, a step of 5 gives
    // 100.
    view.sim_position = step >= total - view.sim_position ? total : view.sim_position + step;
  } else {
    // Playing ends on the call after the last stitch was reached, and that call still returns
    // true.
    view.sim_playing = false;
    view.sim_carry = 0.0f;
  }
  return true;
}

}  // namespace preview
