// Colours, transform lists and lengths as SVG attributes write them.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include "files/svg/scan.h"
#include "files/svg/svg.h"

namespace svg {

namespace {

// A keyword and its colour packed as 0xRRGGBB.
struct NamedColor {
  std::string_view name;
  std::uint32_t rgb;
};

// The CSS colour keywords, sorted by name.
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4}, {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF}, {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400}, {"darkgrey", 0xA9A9A9}, {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B}, {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000}, {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F}, {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F}, {"darkslategrey", 0x2F4F4F}, {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3}, {"deeppink", 0xFF1493}, {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969},
    {"dimgrey", 0x696969}, {"dodgerblue", 0x1E90FF}, {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC}, {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700}, {"goldenrod", 0xDAA520}, {"gray", 0x808080}, {"green", 0x008000},
    {"greenyellow", 0xADFF2F}, {"grey", 0x808080}, {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C}, {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA}, {"lavenderblush", 0xFFF0F5}, {"lawngreen", 0x7CFC00}, {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6}, {"lightcoral", 0xF08080}, {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgray", 0xD3D3D3}, {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3}, {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A}, {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0}, {"lime", 0x00FF00}, {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD}, {"mediumorchid", 0xBA55D3}, {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371}, {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC}, {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA}, {"mistyrose", 0xFFE4E1}, {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080}, {"oldlace", 0xFDF5E6}, {"olive", 0x808000}, {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500}, {"orangered", 0xFF4500}, {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98}, {"paleturquoise", 0xAFEEEE}, {"palevioletred", 0xDB7093},
    {"papayawhip", 0xFFEFD5}, {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F}, {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD}, {"powderblue", 0xB0E0E6}, {"purple", 0x800080}, {"rebeccapurple", 0x663399},
    {"red", 0xFF0000}, {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1}, {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072}, {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57}, {"seashell", 0xFFF5EE},
    {"sienna", 0xA0522D}, {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB}, {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xFFFAFA}, {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4}, {"tan", 0xD2B48C}, {"teal", 0x008080}, {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347}, {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE}, {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF}, {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00}, {"yellowgreen", 0x9ACD32},
};

// Each narrowing cast keeps the low eight bits of the shifted value: 0xFF7F50 gives 255, 127, 80.
objects::Rgb from_u32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// The value of a hexadecimal digit in either case, or -1 for any other character, which
// parse_color uses to refuse the text.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Clamps before rounding, so out-of-range input saturates instead of wrapping in the cast: 300
// gives 255, -5 gives 0 and 127.5 gives 128.
std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// The arguments of a colour function: up to four numbers, each with an
// optional percent sign, separated by commas, spaces or a slash.
struct Args {
  double v[4] = {};
  // Only records that a percent sign was there. The number beside it is stored unscaled, because
  // its base depends on the function.
  bool percent[4] = {};
  int n = 0;
};

// Fails on anything that is not a number where one is due. An empty body succeeds with n at 0, so
// callers must check the count themselves.
std::optional<Args> function_args(std::string_view body) {
  scan::Cursor c{body};
  Args a;
  c.skip_space();
  while (!c.done()) {
    // Tested only while text remains, so four arguments pass, a fifth is refused, and the arrays
    // are never overrun.
    if (a.n == 4) return std::nullopt;
    const auto v = c.number();
    if (!v) return std::nullopt;
    a.v[a.n] = *v;
    if (c.peek() == '%') {
      a.percent[a.n] = true;
      ++c.i;
    } else {
      // The result is ignored because the unit is optional. It is accepted after any argument, not
      // only a hue.
      c.keyword("deg");
    }
    ++a.n;
    c.skip_separator();
    // The separator is skipped first, so the slash is found in both "50%/0.5" and "50% / 0.5".
    if (c.peek() == '/') {
      ++c.i;
      c.skip_space();
    }
  }
  return a;
}

// One channel of an HSL colour, with t as the hue in turns. The value climbs from p to q over the
// first sixth, stays at q up to one half, falls back to p by two thirds and stays there. One wrap
// in each direction is enough, since callers pass a hue from 0 to 1 shifted by at most a third.
double hue_to_rgb(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

}  // namespace

std::optional<objects::Rgb> parse_color(std::string_view text) {
  text = scan::trim(text);
  if (text.empty()) return std::nullopt;
  if (text.front() == '#') {
    const std::string_view h = text.substr(1);
    // All digits are checked before the length is looked at, so the lambdas below never see -1.
    for (char ch : h)
      if (hex_digit(ch) < 0) return std::nullopt;
    if (h.size() == 3 || h.size() == 4) {
      // Multiplying by 17 doubles the digit: A is 10, and 10 * 17 = 170 = 0xAA. A fourth digit is
      // checked above but not used.
      auto d = [&](std::size_t k) { return static_cast<std::uint8_t>(hex_digit(h[k]) * 17); };
      return objects::Rgb{d(0), d(1), d(2)};
    }
    if (h.size() == 6 || h.size() == 8) {
      auto d = [&](std::size_t k) { return static_cast<std::uint8_t>(hex_digit(h[k]) * 16 + hex_digit(h[k + 1])); };
      return objects::Rgb{d(0), d(2), d(4)};
    }
    return std::nullopt;
  }
  const std::size_t open = text.find('(');
  if (open != std::string_view::npos) {
    // With ')' as the last character and '(' before it, the length computed for the arguments
    // cannot drop below zero.
    if (text.back() != ')') return std::nullopt;
    const std::string_view name = scan::trim(text.substr(0, open));
    const auto args = function_args(text.substr(open + 1, text.size() - open - 2));
    // A fourth argument, the alpha, is accepted and left unused.
    if (!args || args->n < 3) return std::nullopt;
    if (scan::iequals(name, "rgb") || scan::iequals(name, "rgba")) {
      objects::Rgb out;
      std::uint8_t* dst[3] = {&out.r, &out.g, &out.b};
      // Percentages and plain numbers may be mixed, as each channel looks at its own flag: 50% is
      // 127.5 and rounds to 128, while a plain 50 stays 50.
      for (int k = 0; k < 3; ++k) *dst[k] = channel(args->percent[k] ? args->v[k] / 100.0 * 255.0 : args->v[k]);
      return out;
    }
    if (scan::iequals(name, "hsl") || scan::iequals(name, "hsla")) {
      // fmod keeps the sign of its input, so a negative hue needs one more turn: -120 becomes 240.
      double h = std::fmod(args->v[0], 360.0);
      if (h < 0) h += 360.0;
      h /= 360.0;
      // The percent flags are not consulted here: "50" and "50%" mean the same for saturation and
      // lightness.
      const double s = std::clamp(args->v[1] / 100.0, 0.0, 1.0);
      const double l = std::clamp(args->v[2] / 100.0, 0.0, 1.0);
      // q and p are the highest and lowest channel levels. For hsl(120, 100%, 50%) q is 0.5 + 1 -
      // 0.5 = 1 and p is 0; green at t = 1/3 gets q, red at 2/3 and blue at 0 get p, which gives
      // 0, 255, 0.
      const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
      const double p = 2 * l - q;
      return objects::Rgb{channel(255 * hue_to_rgb(p, q, h + 1.0 / 3)), channel(255 * hue_to_rgb(p, q, h)),
                          channel(255 * hue_to_rgb(p, q, h - 1.0 / 3))};
    }
    return std::nullopt;
  }
  // A linear search that ignores case, so it does not depend on the table being sorted.
  for (const NamedColor& c : kNamedColors)
    if (scan::iequals(c.name, text)) return from_u32(c.rgb);
  return std::nullopt;
}

// The inner offset passes through the outer linear part before the outer offset is added: scaling
// by 2 around a translation by 3 gives an offset of 6.
Matrix multiply(const Matrix& m, const Matrix& n) {
  return {m.a * n.a + m.c * n.b,       m.b * n.a + m.d * n.b,       m.a * n.c + m.c * n.d,
          m.b * n.c + m.d * n.d,       m.a * n.e + m.c * n.f + m.e, m.b * n.e + m.d * n.f + m.f};
}

Matrix translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
Matrix scaling(double x, double y) { return {x, 0, 0, y, 0, 0}; }

// Reads one function per round and folds it into the running matrix. A single bad function makes
// the whole list fail, while an empty list gives the identity.
std::optional<Matrix> parse_transform(std::string_view text) {
  scan::Cursor c{text};
  Matrix m;
  constexpr double kDeg = std::numbers::pi / 180.0;
  c.skip_separator();
  while (!c.done()) {
    std::size_t name_start = c.i;
    while (!c.done() && ((c.peek() >= 'a' && c.peek() <= 'z') || (c.peek() >= 'A' && c.peek() <= 'Z'))) ++c.i;
    // Names are compared with their case, so "skewx" is refused further down.
    const std::string_view name = text.substr(name_start, c.i - name_start);
    c.skip_space();
    if (c.peek() != '(') return std::nullopt;
    ++c.i;
    double v[6] = {};
    int n = 0;
    c.skip_space();
    // Text that ends before the bracket closes does not loop forever: peek gives a zero character,
    // number finds nothing and the list is refused.
    while (c.peek() != ')') {
      // Keeps v from being overrun; six is the longest argument list, that of matrix.
      if (n == 6) return std::nullopt;
      const auto x = c.number();
      if (!x) return std::nullopt;
      v[n++] = *x;
      c.skip_separator();
    }
    ++c.i;
    Matrix t;
    if (name == "matrix" && n == 6) {
      t = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (name == "translate" && (n == 1 || n == 2)) {
      t = translation(v[0], n == 2 ? v[1] : 0.0);
    } else if (name == "scale" && (n == 1 || n == 2)) {
      // A missing second factor repeats the first, whereas a missing translate offset is 0.
      t = scaling(v[0], n == 2 ? v[1] : v[0]);
    } else if (name == "rotate" && (n == 1 || n == 3)) {
      const double a = v[0] * kDeg;
      const Matrix r{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
      // Moves the centre to the origin, turns, and moves it back. For rotate(90 10 0) the point
      // (20, 0) goes to (10, 0), then (0, 10), then (10, 10).
      t = n == 3 ? multiply(translation(v[1], v[2]), multiply(r, translation(-v[1], -v[2]))) : r;
    } else if (name == "skewX" && n == 1) {
      t = {1, 0, std::tan(v[0] * kDeg), 1, 0, 0};
    } else if (name == "skewY" && n == 1) {
      t = {1, std::tan(v[0] * kDeg), 0, 1, 0, 0};
    } else {
      return std::nullopt;
    }
    // The new function goes on the inside, so the last one written acts first: "translate(10)
    // scale(2)" takes x = 3 to 6, then to 16.
    m = multiply(m, t);
    c.skip_separator();
  }
  return m;
}

std::optional<double> parse_length(std::string_view text, double percent_base) {
  scan::Cursor c{scan::trim(text)};
  const auto v = c.number();
  if (!v) return std::nullopt;
  // Everything after the number must be the unit, so "5 px" with a space inside is refused.
  const std::string_view unit = c.s.substr(c.i);
  // A fixed size that stands in for the element's font: 2em is 24 pixels and 2ex is 12.
  constexpr double kFontSize = 12.0;
  struct Unit {
    std::string_view name;
    double px;
  };
  // Pixels per unit at 96 to the inch, so 25.4mm, 72pt and 6pc all come to 96. The empty name
  // makes a bare number count as pixels.
  static constexpr Unit kUnits[] = {{"", 1.0},          {"px", 1.0},          {"mm", 96.0 / 25.4},
                                    {"cm", 960.0 / 25.4}, {"in", 96.0},         {"pt", 96.0 / 72.0},
                                    {"pc", 16.0},         {"em", kFontSize},    {"ex", kFontSize / 2.0}};
  for (const Unit& u : kUnits)
    if (scan::iequals(unit, u.name)) return *v * u.px;
  if (unit == "%") return *v / 100.0 * percent_base;
  return std::nullopt;
}

}  // namespace svg
