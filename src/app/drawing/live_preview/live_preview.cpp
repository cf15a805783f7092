/*
 * Shows what a satin column would look like if the pen clicked at the pointer. Each frame the pen
 * state, pointer and primary object are reduced to a LadderKey, and nothing is rebuilt while that
 * key equals the stored one. When it changes, provisional_ladder extends a copy of the object and
 * stitches it, and draw_sewn_stitches paints the result into a ribbon layer of its own. The
 * LivePreview record names the object meanwhile, so that its normal stitches can be left out. The
 * design itself is never modified on this path.
 */
#include "app/drawing/live_preview/live_preview.h"

#include <algorithm>
#include <cmath>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "app/shell/hdri/hdri.h"
#include "app/shell/lines/lines.h"
#include "app/document/pointer/pointer.h"
#include "app/drawing/preview/thread_painter.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"
#include "model/preferences/editor_settings.h"

namespace live_preview {

namespace {

constexpr float kCanvasPerMm = 3.7795f;
// Compared with squared lengths in mm, so it stands for a distance of 0.001 mm.
constexpr float kMinSquared = 0.000001f;

float length2(objects::Vec2 v) { return v.x * v.x + v.y * v.y; }

// Appends a segment to a rail with one Smooth node entry per new node.
void append_segment(objects::Subpath& rail, const objects::CubicSegment& seg) {
  rail.normalize_node_arrays();
  rail.segments.push_back(seg);
  rail.normalize_node_arrays();  // the new nodes read Smooth with no properties
}

bool rails_match(const std::vector<objects::Subpath>& subpaths) {
  return subpaths.size() >= 2 && subpaths[0].segments.size() == subpaths[1].segments.size();
}

}  // namespace

std::uint32_t ladder_fingerprint(const objects::DesignObject& object) {
  std::uint64_t segments = 0;
  for (const auto& s : object.subpaths) segments += s.segments.size();
  const auto n = static_cast<std::uint32_t>(segments);
  // Swapping the halves puts a small count in the high bits: 3 segments give 0x00030000. A low
  // revision number therefore does not cancel against it in the XOR, as it could if both sat in
  // the low bits.
  return object.stitch_generation ^ ((n << 16) | (n >> 16));
}

bool extend_satin_rail(std::vector<objects::Subpath>& subpaths, const bezier::PenState& state, float x, float y) {
  const auto* rails = std::get_if<bezier::pen::SatinRails>(&state);
  if (!rails) return false;
  const std::size_t index = rails->first_rail_next ? 0 : 1;
  const auto& end = rails->first_rail_next ? rails->first_end : rails->second_end;
  // Without a recorded end there is nothing to extend from. The rail stays as it is, which is the
  // normal case for the first point on a side.
  if (!end || subpaths.size() <= index) return false;
  auto& rail = subpaths[index];
  const objects::Vec2 e = *end, p{x, y};
  if (rail.segments.empty()) {
    // The first segment has no neighbour to join smoothly, so its control points sit on its ends
    // and it is straight.
    append_segment(rail, {e, e, p, p});
  } else {
    // The tangent at the old end e runs parallel to the chord from a, the start of the last
    // segment, to the new point p. Each handle is a third of its own chord. With a = (0,0), e =
    // (3,3), p = (6,0) the tangent is (1,0), both chords are 4.243 long, and the handles land at
    // about (1.586,3) and (4.414,3). This also reshapes the segment already there.
    const objects::Vec2 a = rail.segments.back().p0;
    const float ea2 = length2(e - a), pe2 = length2(p - e), pa2 = length2(p - a);
    if (ea2 > kMinSquared && pe2 > kMinSquared && pa2 > 0.0f) {
      const float pa = std::sqrt(pa2);
      const objects::Vec2 t{(p.x - a.x) / pa, (p.y - a.y) / pa};
      const float ea = std::sqrt(ea2), pe = std::sqrt(pe2);
      rail.segments.back().p2 = e - t * (ea / 3.0f);
      append_segment(rail, {e, e + t * (pe / 3.0f), p, p});
    } else {
      // Here a chord is too short or p coincides with a, so no direction can be computed without
      // dividing by zero or nearly zero. The new segment is straight and the old one keeps its
      // handle.
      append_segment(rail, {e, e, p, p});
    }
  }
  return rails_match(subpaths);
}

std::pair<bezier::PenState, bool> place_satin_rung(std::vector<objects::Subpath>& subpaths, bezier::PenState state,
                                                   objects::Vec2 p1, objects::Vec2 p2) {
  auto* rails = std::get_if<bezier::pen::SatinRails>(&state);
  if (!rails) return {state, false};
  const bool side = rails->first_rail_next;
  if (rails->first_end && rails->second_end) {
    // r is the end of the selected rail and o that of the other.
    const objects::Vec2 r = side ? *rails->first_end : *rails->second_end;
    const objects::Vec2 o = side ? *rails->second_end : *rails->first_end;
    // Uncrosses the rung. With r = (0,0), o = (10,0), p1 = (10,5), p2 = (0,5) the sum as given is
    // 22.36 against 10 when swapped, so the points change places. A tie keeps the given order.
    if (objects::distance(o, p2) + objects::distance(r, p1) > objects::distance(o, p1) + objects::distance(r, p2))
      std::swap(p1, p2);
  }
  // The extension reads the old end from the state, so it must run before that end is overwritten
  // with p1.
  const bool first = extend_satin_rail(subpaths, state, p1.x, p1.y);
  (side ? rails->first_end : rails->second_end) = p1;
  // The side is flipped only so that the second extension picks the other rail, and is restored
  // right after. On the first rung neither rail has an end yet, so both calls return false and
  // just the ends are recorded.
  rails->first_rail_next = !side;
  const bool second = extend_satin_rail(subpaths, state, p2.x, p2.y);
  rails->first_rail_next = side;
  (side ? rails->second_end : rails->first_end) = p2;
  // Starting from equal rails, the first extension leaves them uneven and the second evens them
  // again, so either result may be the true one.
  return {state, first || second};
}

void draw_sewn_stitches(SewnLayer& layer, lines::Lines2d& lines, const objects::DesignObject& object, float z,
                        const SewnContext& context) {
  const std::int32_t key = lines::layer_key(z);
  if (layer.active && layer.key != key) lines.begin_ribbon_layer(layer.key);
  layer.active = true;
  layer.key = key;
  // Restarted before the early return below, so that an object with nothing to sew still clears
  // the thread drawn earlier.
  lines.begin_ribbon_layer(key);
  if (object.stitches.size() < 2 || !context.lighting) return;
  // A default environment stands in when none is loaded, because the painter takes a reference.
  static const hdri::EnvironmentLighting kNoEnvironment;
  const auto& env = context.environment ? *context.environment : kNoEnvironment;
  const auto c = object.thread_color;
  const engine::Color middle = engine::Color::srgba(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
  // Thread is darker towards the ends of a stitch: a channel of 200 is 0.784 in the middle and
  // 0.486 at the ends.
  const engine::Color end = engine::Color::srgba(middle.c0 * 0.62f, middle.c1 * 0.62f, middle.c2 * 0.62f, 1.0f);
  const float width = context.thread_thickness_mm * kCanvasPerMm;
  for (std::size_t i = 1; i < object.stitches.size(); ++i) {
    const auto& s = object.stitches[i];
    // Jumps and travels are not painted, but their point still serves as the start of the next
    // stitch.
    if (s.jump || s.travel) continue;
    const auto& p = object.stitches[i - 1];
    preview::paint_thread_stitches(lines, {p.x * kCanvasPerMm, p.y * kCanvasPerMm},
                                   {s.x * kCanvasPerMm, s.y * kCanvasPerMm}, end, middle, width, z,
                                   *context.lighting, env);
  }
}

std::optional<LadderKey> wanted_ladder_key(const objects::ObjectList& list, std::optional<objects::Vec2> pointer,
                                           bool touch) {
  if (!pointer) return std::nullopt;
  // In touch mode the preview appears only once a rung has been started.
  if (touch && !list.rung_start) return std::nullopt;
  const auto* rails = std::get_if<bezier::pen::SatinRails>(&list.pen_state);
  if (!rails || list.selected.empty() || list.objects.empty()) return std::nullopt;
  const auto* primary = list.primary();
  if (!primary) return std::nullopt;
  LadderKey key;
  key.first_end = rails->first_end;
  key.second_end = rails->second_end;
  key.pending_rung = list.rung_start;
  key.object_id = primary->id;
  key.fingerprint = ladder_fingerprint(*primary);
  key.pointer = *pointer;
  key.side = rails->first_rail_next ? 1 : 0;
  return key;
}

std::optional<objects::DesignObject> provisional_ladder(const objects::ObjectList& list, objects::Vec2 pointer) {
  const auto* primary = list.primary();
  if (!primary || !std::holds_alternative<bezier::pen::SatinRails>(list.pen_state) ||
      !primary->stitch_style.is<objects::StitchStyle::SatinColumn>())
    return std::nullopt;
  objects::DesignObject copy = primary->clone();
  // The finished stitches belong to the unextended shape and are generated anew below.
  copy.runs.clear();
  copy.stitches.clear();
  copy.color_blocks.clear();
  bezier::PenState state = list.pen_state;
  bool ok = false;
  // With a rung pending, the pointer is its second point and both rails grow. Otherwise only the
  // selected rail grows, and a preview exists only if that makes the rails equal.
  if (list.rung_start) ok = place_satin_rung(copy.subpaths, state, *list.rung_start, pointer).second;
  else ok = extend_satin_rail(copy.subpaths, state, pointer.x, pointer.y);
  if (!ok) return std::nullopt;
  // A cache local to this call keeps the provisional outline out of any shared arc tables.
  stitches::ArcTableCache cache;
  const stitches::GuidePolylines guides;
  stitches::generate_object_stitches(copy, cache, guides);
  return copy;
}

bool update_ladder_preview(LadderState& state, const LadderFrame& frame, lines::Lines2d& lines, LivePreview& live) {
  const auto& list = *frame.list;
  auto wanted = wanted_ladder_key(list, frame.pointer, frame.touch);
  if (wanted == state.key) return false;
  // Stored before the work, so a key that yields no preview is not tried again until something in
  // it changes.
  state.key = wanted;
  std::optional<objects::DesignObject> provisional;
  if (wanted) provisional = provisional_ladder(list, wanted->pointer);
  if (provisional) {
    const std::size_t n = list.objects.size();
    const std::size_t index = list.index_of(provisional->id).value_or(0);
    // Earlier objects lie higher. For index 1 of 5 the depth is 3 x 0.0001 + 0.00005 = 0.00035,
    // where the half step lifts the preview just above the object's own slot. The comparison keeps
    // the unsigned subtraction from wrapping.
    const float z = float(n > index + 1 ? n - index - 1 : 0) * 0.0001f + 0.00005f;
    draw_sewn_stitches(state.layer, lines, *provisional, z, frame.context);
    live.ladder_object = provisional->id;
  } else {
    // The layer is emptied once. After that it is inactive and later frames without a preview
    // leave it alone.
    if (state.layer.active) {
      lines.begin_ribbon_layer(state.layer.key);
      state.layer.active = false;
    }
    live.ladder_object.reset();
  }
  return true;
}

void draw_satin_ladder_preview(engine::Ctx& ctx) {
  auto& state = ctx.local<LadderState>();
  LadderFrame frame;
  frame.list = &ctx.res<objects::ObjectList>();
  if (const auto* p = ctx.try_res<pointer::CanvasPointer>(); p && p->world)
    frame.pointer = objects::Vec2{p->world->x, p->world->y};
  if (const auto* s = ctx.try_res<preferences::EditorSettings>()) frame.touch = s->ui_mode == preferences::UiMode::Touch;
  // Checked here as well as in update_ladder_preview, so an unchanged frame never asks for mutable
  // access to the line buffer.
  if (wanted_ladder_key(*frame.list, frame.pointer, frame.touch) == state.key) return;
  frame.context.thread_thickness_mm = ctx.res<objects::DisplaySettings>().thread_thickness_mm;
  frame.context.lighting = &ctx.res<objects::LightingSettings>();
  frame.context.environment = ctx.try_res<hdri::EnvironmentLighting>();
  // Edited as a copy, which keeps freehand_object as it was and writes the resource only on a
  // difference.
  LivePreview live = ctx.res<LivePreview>();
  update_ladder_preview(state, frame, *ctx.res_mut<lines::Lines2d>(), live);
  ctx.res_mut<LivePreview>().set_if_neq(live);
}

void LivePreviewPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(LivePreview{})
      .add_systems(engine::Schedule::Update,
                   engine::system("live_preview::draw_satin_ladder_preview", &draw_satin_ladder_preview));
}

}  // namespace live_preview
