#include "app/pickers/motif_preview/motif_preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/motif.h"
#include "app/pickers/swatch_picker/swatch_canvas.h"
#include "model/objects/object_list.h"

namespace motif_preview {

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 88;
constexpr double kMarginPx = 6.0;
// The band's width in millimetres; the picture is fitted to the swatch, so
// only the band's proportions matter.
constexpr float kBandWidthMm = 6.0f;
// Needle points one swatch may stitch, whatever the motif holds.
constexpr std::uint64_t kSwatchStitchBudget = 200'000;

std::uint32_t bits(float v) {
  std::uint32_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

objects::CubicSegment straight(float x0, float x1) {
  const float d = (x1 - x0) / 3.0f;
  return {{x0, 0.0f}, {x0 + d, 0.0f}, {x0 + 2.0f * d, 0.0f}, {x1, 0.0f}};
}

// Band length: two copies at the motif's own proportions (one for a motif
// longer than wide), between one and twenty band widths; the plain band is
// as long as the swatch is wide for its height.
float band_length(const std::optional<objects::SatinMotif>& motif) {
  if (!motif) return kBandWidthMm * 2.3f;
  const float ratio = motif->length_mm / motif->width_mm;
  if (!std::isfinite(ratio) || !(ratio > 0.0f)) return kBandWidthMm * 2.3f;
  const float copies = ratio > 1.1f ? 1.0f : 2.0f;
  return kBandWidthMm * std::clamp(copies * ratio, 1.0f, 20.0f);
}

}  // namespace

MotifFingerprint fingerprint(const objects::SatinMotif& motif) {
  return MotifFingerprint{motif.objects, motif.name,      bits(motif.length_mm), bits(motif.width_mm),
                          motif.fit,     motif.flip,      motif.alternate,       motif.base_satin,
                          motif.color_overrides};
}

std::vector<SwatchRun> swatch_runs(const std::optional<objects::SatinMotif>& motif, objects::Rgb thread) {
  std::optional<objects::SatinMotif> shown = motif;
  if (shown) {
    // Whole copies at the motif's own proportions (see MotifFingerprint).
    shown->length_scale = 1.0f;
    shown->spacing_mm = 0.0f;
  }
  objects::Subpath band;
  band.segments.push_back(straight(0.0f, band_length(motif)));
  stitches::ArcTableCache cache;
  stitches::MotifLimits limits{0, kSwatchStitchBudget};
  const stitches::MotifOutput out = stitches::motif_style_stitches(
      0, {band}, kBandWidthMm, 0.0f, shown, objects::SlotColor{thread, std::nullopt}, cache, limits);
  std::vector<SwatchRun> runs;
  runs.reserve(out.runs.size());
  for (const stitches::Run& r : out.runs) {
    objects::Rgb colour = thread;
    if (r.color_slot && *r.color_slot < out.colors.size()) colour = out.colors[*r.color_slot].color;
    if (r.points.size() >= 2) runs.push_back({colour, r.points});
  }
  return runs;
}

object_preview::ColorImage render_swatch(const std::optional<objects::SatinMotif>& motif, objects::Rgb thread) {
  swatch_picker::Canvas canvas(kWidth, kHeight, swatch_picker::swatch_background(thread));
  const std::vector<SwatchRun> runs = swatch_runs(motif, thread);
  double lo_x = std::numeric_limits<double>::infinity(), lo_y = lo_x;
  double hi_x = -lo_x, hi_y = -lo_x;
  for (const SwatchRun& r : runs)
    for (const objects::Vec2& p : r.points) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      lo_x = std::min(lo_x, double(p.x));
      hi_x = std::max(hi_x, double(p.x));
      lo_y = std::min(lo_y, double(p.y));
      hi_y = std::max(hi_y, double(p.y));
    }
  if (!(hi_x >= lo_x)) return canvas.image();
  // Fitted into the swatch with its margin, centred, y up.
  const double span_x = std::max(hi_x - lo_x, 1e-3), span_y = std::max(hi_y - lo_y, 1e-3);
  const double scale = std::min((kWidth - 2.0 * kMarginPx) / span_x, (kHeight - 2.0 * kMarginPx) / span_y);
  const double cx = (lo_x + hi_x) * 0.5, cy = (lo_y + hi_y) * 0.5;
  const double width = std::clamp(scale * 0.25, 1.2, 3.5);
  for (const SwatchRun& r : runs) {
    // Each run in its thread over a slightly darker (or, for a dark thread,
    // lighter) edge so that neighbouring stitches stay apart.
    const objects::Rgb edge = swatch_picker::luminance(r.colour) < 0.3 ? swatch_picker::towards(r.colour, 255, 0.35)
                                                                       : swatch_picker::towards(r.colour, 0, 0.45);
    for (int pass = 0; pass < 2; ++pass) {
      bool open = false;
      for (const objects::Vec2& p : r.points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        const double x = kWidth * 0.5 + (p.x - cx) * scale, y = kHeight * 0.5 - (p.y - cy) * scale;
        if (open) canvas.line_to(x, y);
        else canvas.move_to(x, y);
        open = true;
      }
      if (open) canvas.stroke(pass == 0 ? edge : r.colour, pass == 0 ? width + 1.2 : width, swatch_picker::Join::Round);
    }
  }
  return canvas.image();
}

bool swatch_is_current(const MotifSwatchCache& cache, std::string_view key_text,
                       const std::optional<objects::SatinMotif>& motif, objects::Rgb thread) {
  const auto it = cache.swatches.find(std::string(key_text));
  if (it == cache.swatches.end() || !(it->second.thread == thread)) return false;
  if (!motif) return !it->second.motif;
  return it->second.motif && *it->second.motif == fingerprint(*motif);
}

const gui::Texture* motif_swatch_texture(MotifSwatchCache& cache, std::string_view key_text,
                                         const std::optional<objects::SatinMotif>& motif, objects::Rgb thread) {
  const std::string key(key_text);
  if (swatch_is_current(cache, key, motif, thread)) return &cache.swatches.find(key)->second.texture;
  const object_preview::ColorImage image = render_swatch(motif, thread);
  gui::Texture t = gui::Texture::create("motif_swatch_" + (motif ? motif->name : std::string("None")), image.width,
                                        image.height, std::span<const std::uint8_t>(image.rgba));
  if (!t) return nullptr;  // no GUI to hold it: try again next frame
  MotifSwatch& slot = cache.swatches[key];
  slot = MotifSwatch{std::move(t), thread, motif ? std::optional(fingerprint(*motif)) : std::nullopt};
  return &slot.texture;
}

objects::Subpath single_segment_subpath(const objects::CubicSegment& segment) {
  objects::Subpath s;
  s.segments.push_back(segment);
  s.node_modes.assign(2, objects::NodeMode::Smooth);
  return s;
}

objects::DesignObject motif_swatch_object(const std::optional<objects::SatinMotif>& motif, objects::Rgb thread) {
  float length = 36.0f;
  if (motif)
    length = 3.0f * (kBandWidthMm * motif->length_mm / std::max(motif->width_mm, 0.001f) * motif->length_scale +
                     std::max(motif->spacing_mm, 0.0f));
  // A hostile motif: an infinite length gives the longest column, one that
  // is not a number the plain one.
  length = std::isfinite(length) ? std::clamp(length, 12.0f, 160.0f) : (length > 0.0f ? 160.0f : 36.0f);
  const float rise = 0.12f * length;
  const auto rail = [&](float y) {
    return single_segment_subpath(
        {{0.0f, y}, {length / 3.0f, rise + y}, {2.0f * length / 3.0f, rise + y}, {length, y}});
  };
  objects::DesignObject o = objects::new_object(0, "motif swatch");
  o.subpaths = {rail(0.0f), rail(kBandWidthMm)};
  o.thread_color = thread;
  objects::StitchStyle::SatinColumn column;
  column.spacing_mm = 0.35f;
  column.motif = motif;
  o.stitch_style = column;
  stitches::ArcTableCache cache;
  stitches::generate_object_stitches(o, cache, {});
  return o;
}

}  // namespace motif_preview
