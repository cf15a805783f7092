/*
 * Rebuilds stitch objects from the job's SVG, drops the skipped layers, trims overlaps if asked,
 * and runs the satin converter on the fills that are left. Verdicts are stored per layer, and
 * columns that convert also give rung lines, mapped from design units back to grid pixels. If at
 * least one layer stays narrow, the layer map is then scanned row by row to collect that layer's
 * pixels as runs. Objects are tied to layers by import position at first and by object id from
 * then on, because erasing hidden objects shifts positions.
 */
#include "app/generators/convert_image/satin_check.h"

#include <algorithm>
#include <map>

#include "algo/satin_convert/convert.h"
#include "algo/stitches/satincolumn.h"
#include "app/generators/convert_image/state.h"
#include "files/io/svg_import.h"
#include "model/objects/object_list.h"

namespace convert_image {

namespace {

SatinClass class_of(const satin_convert::Analysis& a) {
  if (a.converted()) return SatinClass::Converts;
  switch (a.verdict.kind) {
    case satin_convert::VerdictKind::NoColumn:
    case satin_convert::VerdictKind::PoorQuality: return SatinClass::StaysNarrow;
    case satin_convert::VerdictKind::NotFilled:
    case satin_convert::VerdictKind::TooWide:
    case satin_convert::VerdictKind::TooNarrow: break;
  }
  // The kinds that break out of the switch end here, as would a kind added without a case, so it
  // would count neither as converted nor as kept.
  return SatinClass::OutsideWidth;
}

// Weighted brightness scaled to 0..1, dark below one half: pure red gives 0.299 and is dark, pure
// green gives 0.587 and is not. A layer or colour index out of range counts as light.
bool dark_thread(const SatinCheckJob& job, std::uint32_t layer) {
  if (layer >= job.layer_colours.size()) return false;
  const std::size_t c = job.layer_colours[layer];
  if (c >= job.thread_colours.size()) return false;
  const Rgb& t = job.thread_colours[c];
  return (0.299 * t[0] + 0.587 * t[1] + 0.114 * t[2]) / 255.0 < 0.5;
}

}  // namespace

SatinCheckResult satin_check(const SatinCheckJob& job) {
  SatinCheckResult out;
  out.key = job.key;
  if (job.width == 0 || job.height == 0) return out;

  // The same placement as creation: the picture at its finished size,
  // centred on the origin, y up.
  const double w = double(job.width), h = double(job.height);
  // Design units per grid pixel, taken per axis so that a stretched finished size is kept: 200
  // pixels over 50 mm give a quarter of kUnitsPerMm.
  const double scale_x = job.width_mm * kUnitsPerMm / w, scale_y = job.height_mm * kUnitsPerMm / h;
  io::SvgTransform transform;
  transform.origin = {float(w / (2.0 * kUnitsPerMm)), float(-h / (2.0 * kUnitsPerMm))};
  transform.scale = {float(scale_x), float(scale_y)};
  objects::ObjectList list;
  if (!io::import_svg(job.svg, list, transform, io::SvgImportOptions{})) return out;
  const std::size_t n = list.objects.size();
  if (n != job.roles.size()) {
    out.mismatch = n != 0;
    return out;
  }

  // The import lists the drawing's paths last to first.
  std::vector<objects::DesignObject> kept;
  std::map<std::uint32_t, std::uint32_t> layer_of;
  for (std::size_t k = 0; k < n; ++k) {
    const auto layer = std::uint32_t(n - 1 - k);
    const ConvertRole role = job.roles[layer];
    if (role == ConvertRole::Skip) continue;
    objects::DesignObject& o = list.objects[k];
    apply_role(o, role, 0.0f);
    if (auto* fill = o.stitch_style.get_if<objects::StitchStyle::Fill>()) fill->fill_rule = objects::FillRule::NonZero;
    layer_of[o.id] = layer;
    kept.push_back(std::move(o));
  }
  if (job.remove_overlaps) {
    // Erased from the back, so that the smaller indices still to come stay valid; this relies on
    // the indices being in ascending order.
    const std::vector<std::size_t> hidden = io::remove_overlapped_areas(kept);
    for (auto it = hidden.rbegin(); it != hidden.rend(); ++it) kept.erase(kept.begin() + std::ptrdiff_t(*it));
  }

  for (const objects::DesignObject& o : kept) {
    if (!o.stitch_style.is<objects::StitchStyle::Fill>()) continue;
    const auto found = layer_of.find(o.id);
    if (found == layer_of.end()) continue;
    const std::uint32_t layer = found->second;
    const satin_convert::Analysis a = satin_convert::analyze(o, job.satin_max_width_mm);
    const SatinClass cls = class_of(a);
    if (a.converted()) {
      const std::uint8_t dark = dark_thread(job, layer) ? 1 : 0;
      // The placement run backwards: design x = 0 lands on column w / 2, and y is subtracted from
      // h / 2 because design y points up while rows count down.
      for (const satin_convert::SatinColumn& column : *a.columns)
        for (const auto& rung : stitches::satincolumn::satin_between_rails(
                 column.rail_a.segments, column.rail_b.segments, kPreviewRungSpacingMm))
          out.rung_lines.push_back({float(rung.a.x / scale_x * kUnitsPerMm + w / 2.0),
                                    float(h / 2.0 - rung.a.y / scale_y * kUnitsPerMm),
                                    float(rung.b.x / scale_x * kUnitsPerMm + w / 2.0),
                                    float(h / 2.0 - rung.b.y / scale_y * kUnitsPerMm), dark});
    }
    out.classes[layer] = cls;
  }
  for (const auto& [layer, cls] : out.classes) {
    if (cls == SatinClass::Converts) ++out.converted;
    if (cls == SatinClass::StaysNarrow) ++out.kept;
  }

  if (out.kept > 0 && !job.layer_map.empty()) {
    // A map entry of -1 becomes the largest 32-bit number here, which is no layer's key, so pixels
    // outside the trace are not narrow.
    auto narrow = [&](std::size_t i) {
      if (i >= job.layer_map.size()) return false;
      const auto found = out.classes.find(std::uint32_t(job.layer_map[i]));
      return found != out.classes.end() && found->second == SatinClass::StaysNarrow;
    };
    for (std::uint64_t r = 0; r < job.height; ++r) {
      // The first column of the run being walked, while `in_run`.
      bool in_run = false;
      std::uint32_t start = 0;
      // x goes one past the last column so that a run touching the right edge is closed too: in a
      // row 4 wide with columns 2 and 3 narrow, the run is stored as [2, 4).
      for (std::uint64_t x = 0; x <= job.width; ++x) {
        const bool in = x < job.width && narrow(std::size_t(r * job.width + x));
        if (in && !in_run) {
          in_run = true;
          start = std::uint32_t(x);
        }
        if (!in && in_run) {
          out.kept_runs.push_back({std::uint32_t(r), start, std::uint32_t(x)});
          in_run = false;
        }
      }
    }
  }
  return out;
}

}  // namespace convert_image
