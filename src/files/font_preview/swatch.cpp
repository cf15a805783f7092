/*
 * Boils fonts down to what can be shown about them. One half turns a font into sample characters,
 * a label and licence details. The other makes the picture in two steps: swatch_polylines cuts
 * sewn objects into strokes of one colour, and paint_font_swatch scales those into a pixel buffer.
 * The fingerprints at the end reduce a font or a file's metadata to one number for comparing. No
 * state is shared, so each result depends on the arguments alone.
 */
#include "files/font_preview/swatch.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "files/font/store.h"

namespace font_preview {

std::u32string sample_text(const ::font::TolvFont& font) {
  const auto has = [&](char32_t c) {
    return std::any_of(font.glyphs.begin(), font.glyphs.end(), [&](const ::font::Glyph& g) { return g.character == c; });
  };
  std::u32string out;
  for (char32_t c : {U'A', U'b', U'g'})
    if (has(c)) out.push_back(c);
  if (!out.empty()) return out;
  for (std::size_t i = 0; i < font.glyphs.size() && i < 3; ++i) out.push_back(font.glyphs[i].character);
  return out;
}

namespace {

std::string trimmed(std::string_view s) {
  // Plain comparisons, so the bytes of UTF-8 letters are not taken for blanks under any locale.
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

std::optional<std::string> based_on_name(std::string_view license) {
  constexpr std::string_view kLead = "is based on the ";
  const std::size_t at = license.find(kLead);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = license.substr(at + kLead.size());
  // Searched only after the lead: "X is based on the Foo Sans font by Y" gives "Foo Sans".
  const std::size_t end = rest.find(" font");
  if (end == std::string_view::npos) return std::nullopt;
  std::string name = trimmed(rest.substr(0, end));
  if (name.empty()) return std::nullopt;
  return name;
}

SwatchInfo describe_stitch_font(const ::font::TolvFont* font) {
  SwatchInfo info;
  if (!font) {
    info.label = "Font file could not be read";
    return info;
  }
  // Gathered in a set so that glyphs sharing a character count once.
  std::set<char32_t> chars;
  for (const auto& g : font->glyphs) chars.insert(g.character);
  info.joined = !font->joins.empty();
  const std::string kind = info.joined ? "Joined stitch font" : "Stitch font";
  const std::string count = std::to_string(chars.size()) + " characters";
  if (!font->palette.empty()) {
    std::string lower = kind;
    // Works because both kinds begin with an ASCII capital: 'J' becomes 'j', giving "Colour joined
    // stitch font".
    lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
    info.label = "Colour " + lower + " \xC2\xB7 " + std::to_string(font->palette.size()) + " colours \xC2\xB7 " + count;
  } else {
    info.label = kind + " \xC2\xB7 " + count;
  }
  info.slots = font->palette;
  // A licence of blanks alone counts as none; any other is kept untrimmed.
  if (font->license && !trimmed(*font->license).empty()) {
    info.license = *font->license;
    info.based_on = based_on_name(*font->license);
  }
  return info;
}

SwatchInfo describe_outline_font(bool file) {
  SwatchInfo info;
  // The bytes C2 B7 are a middle dot in UTF-8. The space after them ends the escape, which would
  // otherwise swallow the "a" as a hex digit.
  info.label = file ? "TTF file \xC2\xB7 auto-stitched" : "Outline font \xC2\xB7 auto-stitched";
  return info;
}

Rgb8 swatch_ground(Rgb8 thread) {
  // The weights add up to 1, so the result runs from 0 to 1. A grey of 166 gives 0.651 and the
  // dark ground, 165 gives 0.647 and the light one.
  const double luma = (0.299 * thread.r + 0.587 * thread.g + 0.114 * thread.b) / 255.0;
  return luma > 0.65 ? Rgb8{32, 25, 20} : Rgb8{245, 239, 230};
}

std::vector<SwatchPolyline> swatch_polylines(const std::vector<objects::DesignObject>& objects) {
  std::vector<SwatchPolyline> out;
  for (const auto& o : objects) {
    const auto color_at = [&](std::size_t i) {
      // The first block holding the stitch wins: first 10 with count 5 covers 10 to 14. Testing i
      // >= first beforehand keeps the subtraction from wrapping. A stitch outside the blocks takes
      // the thread colour.
      for (const auto& b : o.color_blocks)
        if (i >= b.first_stitch && i - b.first_stitch < b.stitch_count) return Rgb8{b.color.r, b.color.g, b.color.b};
      return Rgb8{o.thread_color.r, o.thread_color.g, o.thread_color.b};
    };
    SwatchPolyline cur;
    const auto flush = [&] {
      // A single point has no segment to draw and is dropped.
      if (cur.points.size() >= 2) out.push_back(std::move(cur));
      cur = {};
    };
    for (std::size_t i = 0; i < o.stitches.size(); ++i) {
      const auto& s = o.stitches[i];
      const Rgb8 c = color_at(i);
      // The stitch that cuts the stroke starts the next one, so neither a jump nor the step
      // between two colours is drawn.
      if (s.jump || (!cur.points.empty() && c != cur.color)) flush();
      if (cur.points.empty()) cur.color = c;
      cur.points.push_back({s.x, s.y});
    }
    flush();
  }
  return out;
}

std::vector<std::uint8_t> paint_font_swatch(const std::vector<SwatchPolyline>& lines, Rgb8 thread) {
  constexpr int W = kSwatchWidth, H = kSwatchHeight;
  constexpr float kMargin = 7.0f, kHalfWidth = 1.0f;
  const Rgb8 ground = swatch_ground(thread);
  std::vector<std::uint8_t> px(std::size_t(W) * H * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = ground.r;
    px[i + 1] = ground.g;
    px[i + 2] = ground.b;
    px[i + 3] = 255;
  }
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool any = false;
  for (const auto& l : lines)
    for (const auto& p : l.points) {
      if (!std::isfinite(p[0]) || !std::isfinite(p[1])) continue;
      // The first finite point sets the bounds; starting from 0,0 would stretch them to the
      // origin.
      if (!any) min_x = max_x = p[0], min_y = max_y = p[1], any = true;
      min_x = std::min(min_x, p[0]), max_x = std::max(max_x, p[0]);
      min_y = std::min(min_y, p[1]), max_y = std::max(max_y, p[1]);
    }
  if (!any) return px;
  const float w = max_x - min_x, h = max_y - min_y;
  const float room_x = W - 2 * kMargin, room_y = H - 2 * kMargin;
  // The smaller ratio fits both axes. The room is 186 by 74 pixels, so strokes 93 by 20 mm give
  // min(2, 3.7) = 2. A flat axis offers 1e9 and leaves the choice to the other.
  float scale = std::min(w > 1e-6f ? room_x / w : 1e9f, h > 1e-6f ? room_y / h : 1e9f);
  if (scale > 1e8f) scale = 1.0f;
  // Centres what the scale leaves over: in that example the height takes 40 of 74 pixels, so off_y
  // is 7 + 17 = 24.
  const float off_x = kMargin + (room_x - w * scale) * 0.5f, off_y = kMargin + (room_y - h * scale) * 0.5f;
  const auto to_px = [&](const std::array<float, 2>& p) {
    return std::array<float, 2>{off_x + (p[0] - min_x) * scale, off_y + (max_y - p[1]) * scale};
  };
  const auto stamp = [&](std::array<float, 2> a, std::array<float, 2> b, Rgb8 c) {
    // The box is widened by the half width for the round ends and clipped to the picture, which
    // keeps every write inside px.
    const int x0 = std::max(0, int(std::floor(std::min(a[0], b[0]) - kHalfWidth)));
    const int x1 = std::min(W - 1, int(std::ceil(std::max(a[0], b[0]) + kHalfWidth)));
    const int y0 = std::max(0, int(std::floor(std::min(a[1], b[1]) - kHalfWidth)));
    const int y1 = std::min(H - 1, int(std::ceil(std::max(a[1], b[1]) + kHalfWidth)));
    const float dx = b[0] - a[0], dy = b[1] - a[1], len2 = dx * dx + dy * dy;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const float cx = x + 0.5f, cy = y + 0.5f;
        // t is where the pixel centre projects onto the segment. Clamping it rounds the ends, and
        // two equal points (len2 of 0) leave a dot.
        float t = len2 > 0 ? ((cx - a[0]) * dx + (cy - a[1]) * dy) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const float ex = a[0] + t * dx - cx, ey = a[1] + t * dy - cy;
        // Compared squared to spare a root. Pixels are overwritten without blending, so later
        // strokes cover earlier ones.
        if (ex * ex + ey * ey > kHalfWidth * kHalfWidth) continue;
        std::uint8_t* q = &px[(std::size_t(y) * W + std::size_t(x)) * 4];
        q[0] = c.r, q[1] = c.g, q[2] = c.b, q[3] = 255;
      }
  };
  for (const auto& l : lines)
    for (std::size_t i = 1; i < l.points.size(); ++i) {
      const auto& a = l.points[i - 1];
      const auto& b = l.points[i];
      // Only segments touching a non-finite point are left out; converting such a value to int in
      // stamp would be undefined.
      if (!std::isfinite(a[0]) || !std::isfinite(a[1]) || !std::isfinite(b[0]) || !std::isfinite(b[1])) continue;
      stamp(to_px(a), to_px(b), l.color);
    }
  return px;
}

std::uint64_t stored_font_fingerprint(const ::font::TolvFont& font) {
  if (font.id) {
    std::uint64_t hi = 0, lo = 0;
    for (int i = 0; i < 8; ++i) {
      hi = (hi << 8) | font.id->bytes[std::size_t(i)];
      lo = (lo << 8) | font.id->bytes[std::size_t(i + 8)];
    }
    return hi ^ lo;
  }
  return ::font::font_fingerprint(font) ^ ::font::fnv1a64(font.name);
}

std::uint64_t file_fingerprint(std::int64_t modified_ms, std::uint64_t size) {
  const std::uint64_t ms = modified_ms < 0 ? 0 : static_cast<std::uint64_t>(modified_ms);
  // The swap keeps small differences in time and size from cancelling: without it 1000 ms with 5
  // bytes and 1001 ms with 4 bytes would both give 1005.
  return ms ^ ((size << 32) | (size >> 32));
}

}  // namespace font_preview
