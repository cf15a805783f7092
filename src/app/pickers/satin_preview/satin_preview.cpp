/*
 * Turns a satin pattern into sample stitches, paints them and offers the results in the shared
 * picker frame. satin_pattern_picker asks style_edit for the entries and fetches a texture for
 * each through swatch_texture, which calls render_swatch only when its key is not yet in the
 * cache. The key spells out what the picture depends on, so a changed pattern or thread colour
 * leads to a new texture beside the old one. A click comes back from the frame as an index, and
 * the pattern is changed only then.
 */
#include "app/pickers/satin_preview/satin_preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/satin_pattern.h"
#include "algo/stitches/satincolumn.h"
#include "algo/stitches/zigzag.h"
#include "app/pickers/swatch_picker/picker.h"
#include "app/pickers/swatch_picker/swatch_canvas.h"

namespace satin_preview {

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 88;
// At 100/7 pixels per millimetre the 200 pixels span 14 mm, so x from -7 to 7 is visible. Stitches
// reaching 2.52 mm either side of the middle line lie 36 pixels from it, at y 8 and 80 of the 88.
constexpr double kPxPerMm = 100.0 / 7.0;

// The inner control points sit at the thirds of the line, so the curve parameter advances evenly
// along its length.
objects::CubicSegment straight(float x0, float y0, float x1, float y1) {
  return {{x0, y0}, {x0 + (x1 - x0) / 3.0f, y0 + (y1 - y0) / 3.0f}, {x0 + (x1 - x0) * 2.0f / 3.0f, y0 + (y1 - y0) * 2.0f / 3.0f}, {x1, y1}};
}

// The sample's stitch points in design millimetres.
std::vector<objects::Vec2> sample_points(const objects::SatinPattern* pattern, bool zigzag) {
  // Half the sample's length in millimetres. 8 lies beyond the visible 7, so the ends of the satin
  // fall outside the picture.
  float w = 8.0f;
  if (pattern) {
    // The sample grows by the largest finite offset, so -1.5 to 1.5 gives 9.5 mm. The cap of 64
    // bounds the length, and with it the stitches to compute, at 72 mm either side.
    float m = 0.0f;
    for (float o : stitches::satin_pattern::centred_offsets(*pattern))
      if (std::isfinite(o)) m = std::max(m, std::abs(o));
    w = std::min(m, 64.0f) + 8.0f;
  }
  std::vector<objects::Vec2> points;
  if (zigzag) {
    const std::vector<objects::CubicSegment> segments{straight(-w, 0.0f, w, 0.0f)};
    const stitches::ArcTable table = stitches::arc_length_table(segments);
    const std::vector<float> starts = stitches::segment_start_lengths(table, segments.size());
    const stitches::ZigzagPath path{table, segments, starts, {}, {}, false};
    // The 5.04 equals the distance between the two rails of the other branch, so both kinds fill
    // the same height.
    const stitches::ZigzagSettings settings{0.5f, 5.04f, 0.0f, std::nullopt, pattern, 0.0f};
    for (const auto& s : stitches::zigzag_entry(path, settings)) points.push_back({s.x, s.y});
  } else {
    const stitches::satincolumn::Rail a{straight(-w, -2.52f, w, -2.52f)};
    const stitches::satincolumn::Rail b{straight(-w, 2.52f, w, 2.52f)};
    stitches::satincolumn::SatinSettings settings;
    settings.spacing_mm = 0.5f;
    settings.pattern = pattern;
    for (const auto& run : stitches::satincolumn::satin_column_run(a, b, settings))
      points.insert(points.end(), run.points.begin(), run.points.end());
  }
  return points;
}

// Appends the raw bytes, so offsets that differ in a single bit give different keys, which rounded
// decimal text could merge.
void put_float(std::string& out, float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  out.append(reinterpret_cast<const char*>(&bits), sizeof bits);
}

}  // namespace

// Zigzag with key text "ab", no offsets, repeat 1 and thread (10, 20, 30) gives "Zigzag", a zero
// byte, then "2:ab-r1c10,20,30". The length in front of the text and of the offsets keeps their
// content from being mistaken for the fields that follow.
std::string swatch_key(bool zigzag, std::string_view key_text, const std::vector<float>* offsets,
                       std::uint32_t repeat, objects::Rgb thread) {
  std::string k = zigzag ? "Zigzag" : "SatinColumn";
  k += '\0';
  k += std::to_string(key_text.size());
  k += ':';
  k.append(key_text);
  if (offsets) {
    k += 'o';
    k += std::to_string(offsets->size());
    k += ':';
    for (float o : *offsets) put_float(k, o);
  } else {
    // Absent offsets differ from an empty list, which would read "o0:".
    k += '-';
  }
  k += 'r' + std::to_string(repeat);
  k += 'c' + std::to_string(thread.r) + ',' + std::to_string(thread.g) + ',' + std::to_string(thread.b);
  return k;
}

object_preview::ColorImage render_swatch(const objects::SatinPattern* pattern, bool zigzag, objects::Rgb thread) {
  const objects::Rgb background = swatch_picker::swatch_background(thread);
  const double l = swatch_picker::luminance(thread);
  // The outline must stand out from the thread: dark threads get a lighter one, others a darker
  // one. Thread (200, 100, 50) has luminance 0.487 and so gets (110, 55, 27).
  const objects::Rgb outline = l < 0.3 ? swatch_picker::towards(thread, 255, 0.35) : swatch_picker::towards(thread, 0, 0.45);
  swatch_picker::Canvas canvas(kWidth, kHeight, background);
  // Image rows count downwards, so s = 1 shows design y upwards; zigzag is drawn the other way up.
  const double s = zigzag ? -1.0 : 1.0;
  const auto points = sample_points(pattern, zigzag);
  // Each stitch is painted by itself, outline before thread, so that a later stitch covers the
  // earlier ones and its edges stay visible. One path for all would merge them into a flat area.
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double x0 = (points[i - 1].x + 7.0) * kPxPerMm, y0 = 44.0 - s * points[i - 1].y * kPxPerMm;
    const double x1 = (points[i].x + 7.0) * kPxPerMm, y1 = 44.0 - s * points[i].y * kPxPerMm;
    if (std::hypot(x1 - x0, y1 - y0) < 0.001) continue;
    canvas.move_to(x0, y0);
    canvas.line_to(x1, y1);
    canvas.stroke(outline, 6.171429);
    // The path has to be built again because stroking consumed it. The narrower thread line leaves
    // 0.8 pixels of outline on either side.
    canvas.move_to(x0, y0);
    canvas.line_to(x1, y1);
    canvas.stroke(thread, 4.571429);
  }
  return canvas.image();
}

const gui::Texture* swatch_texture(SatinSwatchCache& cache, const style_edit::SatinEntry& entry, bool zigzag,
                                   objects::Rgb thread) {
  // A plain entry is keyed and drawn without its pattern, so both calls below must agree on this
  // flag.
  const bool plain = entry.kind == style_edit::SatinEntryKind::Plain;
  const std::string key =
      swatch_key(zigzag, entry.key_text, plain ? nullptr : &entry.pattern.offsets, entry.pattern.repeat, thread);
  auto it = cache.textures.find(key);
  if (it == cache.textures.end()) {
    const object_preview::ColorImage image = render_swatch(plain ? nullptr : &entry.pattern, zigzag, thread);
    gui::Texture t = gui::Texture::create(std::string("satin_swatch_") + (zigzag ? "Zigzag" : "SatinColumn") + "_" +
                                              entry.key_text,
                                          image.width, image.height, std::span<const std::uint8_t>(image.rgba));
    if (!t) return nullptr;  // no GUI to hold it: try again next frame
    it = cache.textures.emplace(key, std::move(t)).first;
  }
  // Map elements keep their address when others are added, so the pointers the picker collects
  // stay valid while later entries are inserted.
  return &it->second;
}

bool satin_pattern_picker(SatinSwatchCache* cache, objects::Rgb thread, std::optional<objects::SatinPattern>& pattern,
                          swatch_picker::PatternView* view, const gui::Texture* list_icon,
                          const gui::Texture* grid_icon, bool zigzag) {
  const auto entries = style_edit::satin_entries(pattern, zigzag);
  std::vector<swatch_picker::SwatchEntry> shown;
  shown.reserve(entries.size());
  for (const auto& e : entries)
    shown.push_back({cache ? swatch_texture(*cache, e, zigzag, thread) : nullptr, e.display_name, e.detail, e.selected});
  const std::string header = style_edit::satin_header_label(pattern);
  // 100 x 44 points is half the swatch's pixel size, which keeps its proportions.
  const auto clicked = swatch_picker::picker_frame({"Satin pattern", "satin_patterns", header, ImVec2(100.0f, 44.0f)},
                                                   shown, view, list_icon, grid_icon);
  // The entries were shown in their own order, so the clicked index fits both lists.
  return clicked && *clicked < entries.size() && style_edit::pick_satin_entry(pattern, entries[*clicked]);
}

}  // namespace satin_preview
