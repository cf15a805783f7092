/*
 * Turns a text box's UTF-8 into code points, gives each visible character a pen position in the
 * box or along a guide, and builds the design object that holds the finished outlines. Both
 * placement functions work with indices into the decoded characters, so each result can be traced
 * back to its character. GlyphPathBuilder takes outline operations in drawing order, keeps the
 * current point between calls and hands over its subpaths in finish(). outline_object takes such a
 * subpath list together with the box's settings.
 */
#include "algo/text_box/layout.h"

#include <algorithm>
#include <cmath>

#include "algo/stitches/arc_table.h"
#include "base/utf8.h"

namespace text_box::layout {

using objects::Vec2;

std::u32string decode_chars(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // Stays 0 for a stray continuation byte or a byte from 0xF8 up, which the check below turns
    // into a malformed result.
    int n = 0;
    char32_t c = 0;
    if (b0 < 0x80) {
      n = 1, c = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      n = 2, c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
      n = 3, c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
      n = 4, c = b0 & 0x07;
    }
    // The length is checked before the loop reads on, so a sequence cut off at the end of the text
    // never indexes past it.
    bool ok = n > 0 && i + static_cast<std::size_t>(n) <= s.size();
    for (int k = 1; ok && k < n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((b & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past the Unicode range are malformed.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The bytes C0 80 decode to 0, below the two-byte minimum 0x80, so they are rejected and give
    // two U+FFFD, one for each byte.
    if (ok && (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      // Skips one byte, not n, so that a good character right after a broken lead byte survives:
      // E2 41 gives U+FFFD and then "A".
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<std::size_t>(n);
  }
  return out;
}

std::u32string lettering_chars(std::string_view utf8) {
  // Each character takes at most four bytes: decoding that much is enough.
  std::u32string chars = decode_chars(utf8.substr(0, std::min(utf8.size(), 4 * kMaxLetteringChars)));
  // If the byte cut splits a character, at least 7997 bytes and so at least 2000 characters come
  // before it. Its replacement characters therefore lie past the limit and are dropped here.
  if (chars.size() > kMaxLetteringChars) chars.resize(kMaxLetteringChars);
  return chars;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

namespace {

// A character without an advance counts as zero wide, so a short advance list is never read past
// its end.
float advance_at(const std::vector<float>& advances, std::size_t i) {
  return i < advances.size() ? advances[i] : 0.0f;
}

}  // namespace

// Works in two passes: first the characters are split into lines of indices, then each line is
// aligned and walked with a pen. The current word is held apart from its line until a space, a
// newline or the end of the text, so that wrapping can move it whole.
std::vector<GlyphPlacement> place_in_box(const std::u32string& chars, const std::vector<float>& advances,
                                         const TextBox& box) {
  const float x0 = box.rect_origin.x, y0 = box.rect_origin.y;
  const float w = box.rect_size.x, h = box.rect_size.y;
  // The box's size may be negative, so the edges are sorted first. The y axis points up here: the
  // top is the larger y and later baselines are smaller.
  const float left = std::min(x0, x0 + w);
  const float right = std::max(x0, x0 + w);
  const float width = right - left;
  const float top = std::max(y0, y0 + h);

  std::vector<std::vector<std::size_t>> lines;
  std::vector<std::size_t> line, word;
  float line_w = 0.0f, word_w = 0.0f;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    const float a = advance_at(advances, i);
    // A space joins the line it ends without a width check, so it may stick out past the edge.
    // Other white space, such as a tab, stays part of the word and offers no break.
    if (c == U' ') {
      line.insert(line.end(), word.begin(), word.end());
      line.push_back(i);
      line_w += word_w + a;
      word.clear();
      word_w = 0.0f;
    } else if (c == U'\n') {
      line.insert(line.end(), word.begin(), word.end());
      lines.push_back(std::move(line));
      line.clear();
      word.clear();
      line_w = word_w = 0.0f;
    } else {
      // The pending word is kept and opens the next line. With width 10 and advances of 2, "abc
      // def" has 8 in the line after the space; "d" still fits at 10, "e" would make 12, so "de"
      // moves down. A word too wide for an empty line is not split.
      if (box.wrap && !line.empty() && line_w + word_w + a > width) {
        lines.push_back(std::move(line));
        line.clear();
        line_w = 0.0f;
      }
      word.push_back(i);
      word_w += a;
    }
  }
  line.insert(line.end(), word.begin(), word.end());
  // Empty text still gives one empty line, while a newline at the very end adds none.
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));

  std::vector<GlyphPlacement> out;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const auto& ln = lines[k];
    // With the top at 50, size 10 and spacing 2, the baselines are 40, 28 and 16.
    const float baseline = top - box.size_mm - static_cast<float>(k) * (box.size_mm + box.line_spacing_mm);
    float total = 0.0f;
    for (std::size_t i : ln) total += advance_at(advances, i);
    // One space at the line's end is left out of the aligned width, so the space at a wrap does
    // not shift the visible text.
    const float trailing = !ln.empty() && chars[ln.back()] == U' ' ? advance_at(advances, ln.back()) : 0.0f;
    float pen = left;
    if (box.align == TextAlign::Left) {
      pen = left;
    } else if (box.align == TextAlign::Center) {
      pen = left + (width - (total - trailing)) * 0.5f;
    } else {
      pen = right - (total - trailing);
    }
    for (std::size_t i : ln) {
      if (!is_white_space(chars[i])) out.push_back({i, Vec2{pen, baseline}, std::nullopt});
      pen += advance_at(advances, i);
    }
  }
  return out;
}

std::vector<GlyphPlacement> place_on_path(const std::u32string& chars, const std::vector<float>& advances,
                                          TextAlign align, const std::vector<objects::CubicSegment>& guide) {
  std::vector<GlyphPlacement> out;
  if (guide.empty()) return out;
  const stitches::ArcTable table = stitches::arc_length_table(guide);
  if (table.empty()) return out;
  const float total_len = stitches::table_total(table);
  float width = 0.0f;
  for (std::size_t i = 0; i < chars.size(); ++i) width += advance_at(advances, i);
  // All trailing white space is taken off the width, so that centred and right-aligned text is
  // measured to its last visible character.
  for (std::size_t i = chars.size(); i > 0 && is_white_space(chars[i - 1]); --i)
    width -= advance_at(advances, i - 1);
  float pen = 0.0f;
  if (align == TextAlign::Center) {
    pen = (total_len - width) * 0.5f;
  } else if (align != TextAlign::Left) {
    pen = total_len - width;
  }
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (!is_white_space(chars[i])) {
      // The pen itself is not clamped, only the distance looked up. Centred text 50 long on a path
      // of 40 starts at -5, and its glyphs sit at the start until the pen passes 0.
      const float d = std::clamp(pen, 0.0f, total_len);
      if (const auto at = stitches::point_at_length(table, guide, d))
        out.push_back({i, at->point, std::atan2(at->dir.y, at->dir.x)});
    }
    pen += advance_at(advances, i);
  }
  return out;
}

std::string short_name(const std::u32string& chars) {
  if (chars.size() <= 8) return base::to_utf8(chars);
  // Cuts by code points before encoding, so a multi-byte character is never split.
  return base::to_utf8(std::u32string_view(chars).substr(0, 8)) + "\xE2\x80\xA6";
}

objects::StitchStyle outline_style(float size_mm, float pull_comp_mm) {
  if (size_mm < 6.0f) {
    objects::StitchStyle::Zigzag z;
    z.spacing_mm = 0.35f;
    // The width follows the text size down to a floor: 5.5 mm text gives 0.33 mm, while 4 mm text
    // would give 0.24 and is raised to 0.3.
    z.width_mm = std::max(0.3f, 0.06f * size_mm);
    z.pull_comp_mm = std::max(pull_comp_mm, 0.0f);
    z.max_stitch_mm.reset();
    z.align = 0.0f;
    z.pattern.reset();
    return z;
  }
  objects::StitchStyle style = objects::default_style(objects::StitchKind::Fill);
  auto* fill = style.get_if<objects::StitchStyle::Fill>();
  fill->inset_mm = 0.0f;
  fill->use_inset = false;
  fill->fill_rule = objects::FillRule::NonZero;
  return style;
}

GlyphPathBuilder::GlyphPathBuilder(Vec2 origin, float scale, float angle)
    : sin_(std::sin(angle)), cos_(std::cos(angle)), origin_(origin), scale_(scale) {
  if (angle == 0.0f) sin_ = 0.0f, cos_ = 1.0f;
}

// Scales and rotates about the glyph's own origin before moving it; moving first would swing the
// glyph around the design's origin.
Vec2 GlyphPathBuilder::map(float x, float y) const {
  const float sx = scale_ * x, sy = scale_ * y;
  return Vec2{cos_ * sx - sin_ * sy + origin_.x, sin_ * sx + cos_ * sy + origin_.y};
}

// Opens a subpath if none is current, so drawing without a move_to still works. Segments, node
// modes and anchor properties grow together and must stay equally long.
void GlyphPathBuilder::append(const objects::CubicSegment& seg) {
  if (!current_) current_.emplace();
  current_->segments.push_back(seg);
  current_->node_modes.push_back(objects::NodeMode::Smooth);
  current_->anchor_props.push_back(objects::NodeProps{});
  point_ = seg.p3;
}

// A contour without segments is dropped, so two move_to calls in a row leave nothing behind.
void GlyphPathBuilder::end_contour() {
  if (current_ && !current_->segments.empty()) done_.push_back(std::move(*current_));
  current_.reset();
}

void GlyphPathBuilder::move_to(float x, float y) {
  end_contour();
  current_.emplace();
  point_ = start_ = map(x, y);
}

void GlyphPathBuilder::line_to(float x, float y) {
  const Vec2 p = map(x, y);
  append({point_, point_, p, p});
}

void GlyphPathBuilder::quad_to(float x1, float y1, float x, float y) {
  const Vec2 a = point_, q = map(x1, y1), p = map(x, y);
  // Raises the quadratic curve to an equal cubic by placing both controls two thirds of the way to
  // its control point: with ends 0 and 6 and control 3, they land at 2 and 4.
  constexpr float k = 0.6666667f;
  append({a, Vec2{a.x + k * (q.x - a.x), a.y + k * (q.y - a.y)},
          Vec2{p.x + k * (q.x - p.x), p.y + k * (q.y - p.y)}, p});
}

void GlyphPathBuilder::curve_to(float x1, float y1, float x2, float y2, float x, float y) {
  append({point_, map(x1, y1), map(x2, y2), map(x, y)});
}

void GlyphPathBuilder::close() {
  if (!current_) return;
  const float dx = point_.x - start_.x, dy = point_.y - start_.y;
  // Compares squared lengths, so a gap of up to 0.0001 mm counts as closed and adds no tiny
  // segment.
  if (dx * dx + dy * dy > 1e-8f) append({point_, point_, start_, start_});
  current_->closed = true;
  end_contour();
}

// Ends a contour still in progress without marking it closed; only close() does that.
std::vector<objects::Subpath> GlyphPathBuilder::finish() {
  end_contour();
  return std::move(done_);
}

std::optional<objects::DesignObject> outline_object(const TextBox& box, const std::u32string& chars,
                                                    std::vector<objects::Subpath> subpaths,
                                                    std::uint32_t& next_id) {
  // Returns before the id is taken, so text without outlines uses up no id.
  if (subpaths.empty()) return std::nullopt;
  objects::DesignObject o;
  o.name = short_name(chars);
  o.id = next_id++;
  o.subpaths = std::move(subpaths);
  o.stitch_style = outline_style(box.size_mm, box.pull_comp_mm);
  o.thread_color = box.thread_color;
  o.thread_color_source = box.thread_color_source;
  o.text_box_id = box.id;
  o.stale = true;
  return o;
}

}  // namespace text_box::layout
