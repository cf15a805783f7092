/*
 * Builds a PDF file as text. Drawing calls append operators straight to the content string of the
 * page their handle names, so paint order is call order, and a colour or line width lasts until
 * the next change on that page. Nothing is numbered or measured until serialise, which gives out
 * object numbers, wraps each page's content in its layer and writes the offset table from
 * positions noted on the way. Handles are plain indexes into the page and font lists, so they must
 * come from the same document.
 */
#include "files/pdf/pdf.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace pdf {

namespace {

// A number as PDF writes it: at most four decimals, no trailing zeros, no
// exponent; independent of the locale.
void put_number(std::string& out, double v) {
  // NaN and the infinities have no PDF spelling, so they become 0.
  if (!std::isfinite(v)) v = 0.0;
  v = std::round(v * 10000.0) / 10000.0;
  if (v == 0.0) v = 0.0;  // no "-0"
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  // The fixed format gives "2.5000" and "3.0000", which shrink to "2.5" and "3". Trimming stops at
  // the point, so 100 keeps its own zeros.
  if (s.find('.') != std::string_view::npos) {
    while (s.back() == '0') s.remove_suffix(1);
    if (s.back() == '.') s.remove_suffix(1);
  }
  out += s;
}

std::string number(double v) {
  std::string s;
  put_number(s, v);
  return s;
}

void put_point(std::string& out, Point p) {
  put_number(out, p.x * kPointsPerMm);
  out += ' ';
  put_number(out, p.y * kPointsPerMm);
}

// Decodes one UTF-8 character at `i`, advancing it; 0xFFFD for a bad one.
char32_t next_char(std::string_view s, std::size_t& i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  // A bad sequence gives up just one byte, so decoding resumes at the next and a valid character
  // after a stray byte survives.
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  // The mask drops the length bits: for E2 82 AC it leaves 2, and two six-bit shifts then give
  // 0x20AC.
  char32_t cp = len == 1 ? c : c & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  i += len;
  return cp;
}

// WinAnsi's 0x80–0x9F row, by Unicode code point.
struct AnsiPair {
  char32_t code_point;
  unsigned char byte;
};
constexpr AnsiPair kAnsiHigh[] = {
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
};

// A literal string: bytes with ( ) \ escaped and bytes outside printable
// ASCII written as octal escapes.
void put_literal(std::string& out, std::string_view bytes) {
  out += '(';
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7F) {
      const char oct[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                          static_cast<char>('0' + (c & 7))};
      out.append(oct, 4);
    } else {
      out += ch;
    }
  }
  out += ')';
}

// A text string for the document's own fields (title, layer names): plain
// ASCII as a literal, anything else as UTF-16BE with its byte-order mark.
void put_text_string(std::string& out, std::string_view utf8) {
  bool ascii = true;
  for (const char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // Bytes from 0x80 up in a literal would be read in PDF's own document encoding, not as UTF-8,
  // hence the hex form for such text.
  if (ascii) {
    put_literal(out, utf8);
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto unit = [&](std::uint32_t u) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
  };
  out += "<FEFF";
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = next_char(utf8, i);
    // next_char checks bit patterns, not the resulting value, so a surrogate or a number past the
    // end of Unicode can arrive here; UTF-16 can express neither as a character.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, written as the pair D83D DE00.
      cp -= 0x10000;
      unit(0xD800 + static_cast<std::uint32_t>(cp >> 10));
      unit(0xDC00 + static_cast<std::uint32_t>(cp & 0x3FF));
    } else {
      unit(static_cast<std::uint32_t>(cp));
    }
  }
  out += '>';
}

}  // namespace

std::string to_win_ansi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = next_char(utf8, i);
    if (cp >= 0x20 && cp < 0x7F) {
      out += static_cast<char>(cp);
    } else if (cp >= 0xA0 && cp <= 0xFF) {
      out += static_cast<char>(static_cast<unsigned char>(cp));
    } else if (cp == 0x2192) {
      out += "->";
    } else if (cp == 0x2190) {
      out += "<-";
    } else {
      // Whatever the table lacks stays "?", including control characters such as line breaks and
      // the 0xFFFD of a bad sequence.
      char mapped = '?';
      for (const AnsiPair& p : kAnsiHigh)
        if (p.code_point == cp) mapped = static_cast<char>(p.byte);
      out += mapped;
    }
  }
  return out;
}

Document::Document(std::string title, double width_mm, double height_mm, std::string layer_name)
    : title_(std::move(title)) {
  // The page list starts with one entry and never shrinks, so first_layer and earlier handles stay
  // valid.
  pages_.push_back({width_mm, height_mm, std::move(layer_name), {}});
}

base::Result<FontHandle> Document::add_builtin_font(std::string_view name) {
  if (name != "Helvetica" && name != "Helvetica-Bold")
    return base::error("Unsupported built-in font: " + std::string(name));
  fonts_.emplace_back(name);
  return FontHandle{fonts_.size() - 1};
}

LayerHandle Document::add_page(double width_mm, double height_mm, std::string layer_name) {
  pages_.push_back({width_mm, height_mm, std::move(layer_name), {}});
  return {pages_.size() - 1};
}

// For 1, 0.5, 0 this appends "1 0.5 0 rg"; lower-case rg sets the colour of fills, upper-case RG
// that of strokes.
void Document::set_fill_color(LayerHandle layer, Rgb c) {
  std::string& s = pages_[layer.page].content;
  s += number(c.r) + ' ' + number(c.g) + ' ' + number(c.b) + " rg\n";
}

void Document::set_stroke_color(LayerHandle layer, Rgb c) {
  std::string& s = pages_[layer.page].content;
  s += number(c.r) + ' ' + number(c.g) + ' ' + number(c.b) + " RG\n";
}

void Document::set_line_width(LayerHandle layer, double points) {
  pages_[layer.page].content += number(points) + " w\n";
}

void Document::text(LayerHandle layer, std::string_view text, double size_pt, Point at, FontHandle font) {
  std::string& s = pages_[layer.page].content;
  // The text as written, for extraction and screen readers: the padded
  // runs of spaces and the characters WinAnsi lacks come out as given.
  s += "/Span << /ActualText ";
  put_text_string(s, text);
  s += " >> BDC ";
  // Resource names count from 1, so handle 0 is /F1, matching the names serialise gives. Each text
  // opens its own BT block, so Td counts from the page origin rather than from the previous text.
  s += "BT /F" + std::to_string(font.index + 1) + ' ' + number(size_pt) + " Tf ";
  put_point(s, at);
  s += " Td ";
  put_literal(s, to_win_ansi(text));
  s += " Tj ET EMC\n";
}

void Document::fill_polygon(LayerHandle layer, const std::vector<Point>& ring) {
  // Without points there would be no m to begin the path, and h f would stand alone.
  if (ring.empty()) return;
  std::string& s = pages_[layer.page].content;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    put_point(s, ring[i]);
    s += i == 0 ? " m\n" : " l\n";
  }
  s += "h f\n";
}

void Document::stroke_polyline(LayerHandle layer, const std::vector<Point>& points, bool closed) {
  if (points.empty()) return;
  std::string& s = pages_[layer.page].content;
  for (std::size_t i = 0; i < points.size(); ++i) {
    put_point(s, points[i]);
    s += i == 0 ? " m\n" : " l\n";
  }
  s += closed ? "h S\n" : "S\n";
}

std::string Document::serialise() const {
  // Object numbers: 1 catalogue, 2 page tree, 3 info, then the fonts, then
  // per page its layer, its content stream and the page itself.
  const std::size_t first_font = 4;
  // With two fonts and two pages, the fonts take 4 and 5, the pages 6 to 8 and 9 to 11, and
  // object_count is 12 because it includes the reserved object 0. Fixing the numbers up front lets
  // an object refer to one that is written later.
  const std::size_t first_page_object = first_font + fonts_.size();
  auto layer_object = [&](std::size_t p) { return first_page_object + 3 * p; };
  auto content_object = [&](std::size_t p) { return first_page_object + 3 * p + 1; };
  auto page_object = [&](std::size_t p) { return first_page_object + 3 * p + 2; };
  const std::size_t object_count = first_page_object + 3 * pages_.size();

  std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets(object_count, 0);
  // Has to run right before an object's text is added, since it notes the current length as the
  // offset. Each number from 1 up needs its call, or its table row would say 0.
  auto begin = [&](std::size_t n) {
    offsets[n] = out.size();
    out += std::to_string(n) + " 0 obj\n";
  };
  auto ref = [](std::size_t n) { return std::to_string(n) + " 0 R"; };

  std::string layers;
  for (std::size_t p = 0; p < pages_.size(); ++p) {
    if (p) layers += ' ';
    layers += ref(layer_object(p));
  }
  begin(1);
  out += "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [" + layers + "] /D << /Order [" + layers +
         "] /ON [" + layers + "] >> >> /PageMode /UseOC >>\nendobj\n";
  begin(2);
  out += "<< /Type /Pages /Kids [";
  for (std::size_t p = 0; p < pages_.size(); ++p) {
    if (p) out += ' ';
    out += ref(page_object(p));
  }
  out += "] /Count " + std::to_string(pages_.size()) + " >>\nendobj\n";
  begin(3);
  out += "<< /Title ";
  put_text_string(out, title_);
  out += " /Producer (Tolvane) >>\nendobj\n";
  for (std::size_t f = 0; f < fonts_.size(); ++f) {
    begin(first_font + f);
    out += "<< /Type /Font /Subtype /Type1 /BaseFont /" + fonts_[f] + " /Encoding /WinAnsiEncoding >>\nendobj\n";
  }
  // The pages share one dictionary of all fonts, so a font added after a page can still be used on
  // it.
  std::string font_dict = "<<";
  for (std::size_t f = 0; f < fonts_.size(); ++f) font_dict += " /F" + std::to_string(f + 1) + ' ' + ref(first_font + f);
  font_dict += " >>";
  for (std::size_t p = 0; p < pages_.size(); ++p) {
    const Page& page = pages_[p];
    begin(layer_object(p));
    out += "<< /Type /OCG /Name ";
    put_text_string(out, page.layer);
    out += " >>\nendobj\n";
    // The wrapper must be in place before the length is taken, as /Length counts it too. Marked
    // content inside the page has to balance its BDC and EMC, or the layer would close early.
    const std::string stream = "/OC /L0 BDC\n" + page.content + "EMC\n";
    begin(content_object(p));
    out += "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream\nendobj\n";
    begin(page_object(p));
    out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(page.width_mm * kPointsPerMm) + ' ' +
           number(page.height_mm * kPointsPerMm) + "] /Resources << /Font " + font_dict + " /Properties << /L0 " +
           ref(layer_object(p)) + " >> >> /Contents " + ref(content_object(p)) + " >>\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(object_count) + "\n0000000000 65535 f \n";
  for (std::size_t n = 1; n < object_count; ++n) {
    // Table rows are exactly 20 bytes long, so offsets are padded to ten digits: 1234 becomes
    // 0000001234.
    std::string off = std::to_string(offsets[n]);
    out += std::string(10 - off.size(), '0') + off + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(object_count) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace pdf
