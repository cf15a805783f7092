// Writes the starter library that ships in the resource folder: two stitch
// fonts converted from the Hershey Roman Simplex font, a few decorative
// stitches and motifs, and small environment-lighting presets computed here.
// Every library file is written with the editor's own writer, so the
// files are exactly what the editor itself would save.
//
//   starter_library <rowmans.jhf> <resources/assets folder>
//
// The Hershey data comes from Debian's hershey-fonts-data package
// (/usr/share/hershey-fonts/rowmans.jhf); the output is committed, so a
// build never runs this program.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/io/codec.h"
#include "files/io/convert.h"
#include "files/io/deco_file.h"
#include "files/io/motif_file.h"
#include "files/io/tolvfont.h"
#include "hershey.h"
#include "model/objects/object.h"
#include "model/objects/object_list.h"

namespace fs = std::filesystem;
using objects::Vec2;

namespace {

constexpr double kPi = 3.14159265358979323846;

// ------------------------------------------------------------ output

bool write_file(const fs::path& path, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    return false;
  }
  std::printf("wrote %s (%zu bytes)\n", path.string().c_str(), bytes.size());
  return true;
}

// ------------------------------------------------------------ paths

Vec2 add(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 mul(Vec2 a, float k) { return {a.x * k, a.y * k}; }
using geom::dot;
using geom::length;
Vec2 unit(Vec2 a) {
  const float l = length(a);
  return l > 0.0f ? mul(a, 1.0f / l) : Vec2{0.0f, 0.0f};
}
Vec2 left_normal(Vec2 d) { return {-d.y, d.x}; }

// A straight piece as a cubic: handles a third of the way along.
objects::CubicSegment line(Vec2 a, Vec2 b) {
  const Vec2 d = sub(b, a);
  return {a, add(a, mul(d, 1.0f / 3.0f)), add(a, mul(d, 2.0f / 3.0f)), b};
}

// An open (or, when the last point repeats the first, closed-looking)
// polyline with a sharp node at every point.
objects::Subpath polyline(const std::vector<Vec2>& pts) {
  objects::Subpath s;
  for (std::size_t i = 1; i < pts.size(); ++i) s.segments.push_back(line(pts[i - 1], pts[i]));
  s.node_modes.assign(s.segments.size() + 1, objects::NodeMode::Sharp);
  s.normalize_node_arrays();
  return s;
}

objects::DesignObject running_object(std::string name, std::vector<objects::Subpath> paths, float stitch_mm) {
  objects::DesignObject o = objects::new_object(0, std::move(name));
  objects::StitchStyle::Running running;
  running.spacing_mm = stitch_mm;
  o.stitch_style = running;
  o.subpaths = std::move(paths);
  return o;
}

// ------------------------------------------------------------ fonts

// One Hershey unit in millimetres: the capital height of Simplex (21 units)
// is the em.
constexpr float kUnitMm = 0.5f;
constexpr float kEmMm = 21.0f * kUnitMm;
// Simplex letters stand on y = 9 (y grows downwards in the data).
constexpr int kBaseline = 9;
// The satin columns' width across the stroke, in Hershey units.
constexpr float kSatinWidthUnits = 2.4f;
// A stroke turning by more than this at a point is cut there: a satin
// column does not bend round a sharp corner.
const float kCornerCos = static_cast<float>(std::cos(55.0 * kPi / 180.0));

constexpr const char* kHersheyLicense =
    "Converted from the Hershey Fonts. The Hershey Fonts were originally created by Dr. A. V. Hershey while "
    "working at the U. S. National Bureau of Standards. The format of the Font data in this distribution was "
    "originally created by James Hurt, Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821.";

// A glyph point in the letter's own plane: left guide at x = 0, baseline at
// y = 0, y up.
Vec2 glyph_point(const hershey::Glyph& g, hershey::Point p) {
  return {static_cast<float>(p.x - g.left) * kUnitMm, static_cast<float>(kBaseline - p.y) * kUnitMm};
}

// The stroke's points with repeats dropped.
std::vector<Vec2> stroke_points(const hershey::Glyph& g, const std::vector<hershey::Point>& stroke) {
  std::vector<Vec2> out;
  for (const auto& p : stroke) {
    const Vec2 q = glyph_point(g, p);
    if (out.empty() || length(sub(q, out.back())) > 1e-4f) out.push_back(q);
  }
  return out;
}

font::Glyph font_glyph(const hershey::Glyph& g, char32_t c, std::vector<objects::DesignObject> objects) {
  font::Glyph out;
  out.character = c;
  out.objects = io::objects_to_saved(objects);
  out.left_bound = 0.0f;
  out.right_bound = static_cast<float>(g.right - g.left) * kUnitMm;
  out.baseline_y = 0.0f;
  return out;
}

// Simplex holds the printable ASCII characters from the space on, in order.
bool for_each_simplex_glyph(const std::vector<hershey::Glyph>& glyphs,
                            const std::function<void(const hershey::Glyph&, char32_t)>& fn) {
  if (glyphs.size() < 95) {
    std::fprintf(stderr, "the font has %zu glyphs, not the 95 printable ASCII characters\n", glyphs.size());
    return false;
  }
  for (char32_t c = U'!'; c <= U'~'; ++c) fn(glyphs[c - U' '], c);
  return true;
}

font::TolvFont base_font(std::string name, std::string_view id) {
  font::TolvFont f;
  f.name = std::move(name);
  f.em_mm = kEmMm;
  f.version = font::kFontFormatVersion;
  f.id = *font::parse_uuid(id);
  f.license = kHersheyLicense;
  return f;
}

font::TolvFont running_font(const std::vector<hershey::Glyph>& glyphs, bool& ok) {
  font::TolvFont f = base_font("Simplex Running", "6f1c2b0e-4a57-4d0b-9c1e-3b7d5e2a9f41");
  ok = for_each_simplex_glyph(glyphs, [&](const hershey::Glyph& g, char32_t c) {
    std::vector<objects::DesignObject> objects;
    for (const auto& stroke : g.strokes) {
      const auto pts = stroke_points(g, stroke);
      if (pts.size() < 2) continue;
      objects.push_back(running_object("stroke", {polyline(pts)}, 1.2f));
    }
    f.glyphs.push_back(font_glyph(g, c, std::move(objects)));
  });
  return f;
}

// The stroke cut at its sharp corners.
std::vector<std::vector<Vec2>> split_at_corners(const std::vector<Vec2>& pts) {
  std::vector<std::vector<Vec2>> out(1, std::vector<Vec2>{pts[0]});
  for (std::size_t i = 1; i < pts.size(); ++i) {
    out.back().push_back(pts[i]);
    if (i + 1 < pts.size()) {
      const Vec2 d0 = unit(sub(pts[i], pts[i - 1])), d1 = unit(sub(pts[i + 1], pts[i]));
      if (dot(d0, d1) < kCornerCos) out.push_back({pts[i]});
    }
  }
  return out;
}

// A satin column of the given width centred on the polyline: rail A on its
// left, rail B on its right, both running the polyline's way. Inner points
// are mitred; an end marked `extend` reaches half a width further, so two
// columns meeting at a corner cover its outer side.
objects::DesignObject satin_along(std::vector<Vec2> pts, float width, bool extend_start, bool extend_end) {
  const float half = width * 0.5f;
  if (extend_start) pts.front() = add(pts.front(), mul(unit(sub(pts[0], pts[1])), half));
  if (extend_end) {
    const std::size_t n = pts.size();
    pts.back() = add(pts.back(), mul(unit(sub(pts[n - 1], pts[n - 2])), half));
  }
  std::vector<Vec2> a, b;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    Vec2 offset;
    if (i == 0) {
      offset = mul(left_normal(unit(sub(pts[1], pts[0]))), half);
    } else if (i + 1 == pts.size()) {
      offset = mul(left_normal(unit(sub(pts[i], pts[i - 1]))), half);
    } else {
      const Vec2 n0 = left_normal(unit(sub(pts[i], pts[i - 1])));
      const Vec2 n1 = left_normal(unit(sub(pts[i + 1], pts[i])));
      const Vec2 m = unit(add(n0, n1));
      offset = mul(m, half / std::max(dot(m, n1), 0.5f));
    }
    a.push_back(add(pts[i], offset));
    b.push_back(sub(pts[i], offset));
  }
  objects::DesignObject o = objects::new_object(0, "column");
  objects::StitchStyle::SatinColumn satin;
  satin.spacing_mm = 0.4f;
  satin.underlay.center_walk = true;
  o.stitch_style = satin;
  o.subpaths = {polyline(a), polyline(b)};
  return o;
}

font::TolvFont satin_font(const std::vector<hershey::Glyph>& glyphs, bool& ok) {
  font::TolvFont f = base_font("Simplex Satin", "0d9e4f63-8b21-4c7a-a5d2-71e6c3b84f05");
  const float width = kSatinWidthUnits * kUnitMm;
  ok = for_each_simplex_glyph(glyphs, [&](const hershey::Glyph& g, char32_t c) {
    std::vector<objects::DesignObject> objects;
    for (const auto& stroke : g.strokes) {
      const auto pts = stroke_points(g, stroke);
      if (pts.size() < 2) continue;
      Vec2 lo = pts[0], hi = pts[0];
      for (const Vec2 p : pts) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
      }
      // A dot (the small ring of a full stop, of an i or a colon) is one
      // short column across its middle, as wide as it is long.
      if (hi.x - lo.x <= 2.0f * kUnitMm && hi.y - lo.y <= 2.0f * kUnitMm) {
        const Vec2 mid = mul(add(lo, hi), 0.5f);
        const float r = std::max(width, std::max(hi.x - lo.x, hi.y - lo.y)) * 0.5f;
        objects.push_back(satin_along({{mid.x - r, mid.y}, {mid.x + r, mid.y}}, 2.0f * r, false, false));
        continue;
      }
      const auto pieces = split_at_corners(pts);
      for (std::size_t k = 0; k < pieces.size(); ++k)
        objects.push_back(satin_along(pieces[k], width, k > 0, k + 1 < pieces.size()));
    }
    f.glyphs.push_back(font_glyph(g, c, std::move(objects)));
  });
  return f;
}

bool write_font(const fs::path& path, const font::TolvFont& f) {
  std::string text;
  font::serialize_font_file(text, f);
  return write_file(path, text);
}

// ------------------------------------------------------------ shapes

// The classic heart curve, scaled to fit `size` across, centred on `c`,
// point downwards, from its bottom point round and back to it.
std::vector<Vec2> heart(Vec2 c, float size, int steps) {
  std::vector<Vec2> out;
  const float k = size / 34.0f;
  for (int i = 0; i <= steps; ++i) {
    const double t = kPi * 2.0 * i / steps + kPi;  // starts at the bottom point
    const double x = 16.0 * std::pow(std::sin(t), 3.0);
    const double y = 13.0 * std::cos(t) - 5.0 * std::cos(2 * t) - 2.0 * std::cos(3 * t) - std::cos(4 * t);
    out.push_back({c.x + static_cast<float>(x) * k, c.y + static_cast<float>(y + 2.5) * k});
  }
  return out;
}

// A five-pointed star round `c`, one point at angle `a0` (radians), closed.
std::vector<Vec2> star(Vec2 c, float outer, float inner, double a0) {
  std::vector<Vec2> out;
  for (int i = 0; i <= 10; ++i) {
    const double a = a0 + kPi * i / 5.0;
    const float r = i % 2 == 0 ? outer : inner;
    out.push_back({c.x + r * static_cast<float>(std::cos(a)), c.y + r * static_cast<float>(std::sin(a))});
  }
  return out;
}

// A leaf between `a` and `b`: two arcs of the given half width, round
// from a to b on the left and back on the right.
std::vector<Vec2> leaf(Vec2 a, Vec2 b, float half_width, int steps) {
  const Vec2 d = sub(b, a), n = left_normal(unit(d));
  std::vector<Vec2> out;
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / steps;
    out.push_back(add(add(a, mul(d, t)), mul(n, half_width * static_cast<float>(std::sin(kPi * t)))));
  }
  for (int i = steps - 1; i >= 0; --i) {
    const float t = static_cast<float>(i) / steps;
    out.push_back(add(add(a, mul(d, t)), mul(n, -half_width * static_cast<float>(std::sin(kPi * t)))));
  }
  return out;
}

// ------------------------------------------------------------ decoratives

objects::PatternNode node(Vec2 p, std::optional<Vec2> h_in = {}, std::optional<Vec2> h_out = {}) {
  return objects::PatternNode{p, h_in, h_out, false};
}

std::vector<objects::PatternNode> corner_nodes(const std::vector<Vec2>& pts) {
  std::vector<objects::PatternNode> out;
  for (const Vec2 p : pts) out.push_back(node(p));
  return out;
}

// Decorative figures run from (0, 0) to (0, 10): along y, x across.
struct Deco {
  const char* name;
  std::vector<objects::PatternNode> nodes;
};

std::vector<Deco> decoratives() {
  std::vector<Deco> out;
  // One arch to the side per repeat.
  out.push_back({"Scallop", {node({0, 0}, {}, Vec2{4, 2.5f}), node({0, 10}, Vec2{4, 7.5f}, {})}});
  // A stem, a leaf round both sides and its midrib up to the next repeat.
  {
    std::vector<objects::PatternNode> n{node({0, 0}), node({0, 2}, {}, Vec2{3, 3.5f}),
                                        node({0, 8}, Vec2{3, 6.5f}, Vec2{-3, 6.5f}), node({0, 2}, Vec2{-3, 3.5f}, {}),
                                        node({0, 10})};
    out.push_back({"Leaf", std::move(n)});
  }
  // A heart pointing back along the path, on a stem through its middle.
  {
    std::vector<Vec2> pts{{0, 0}};
    for (const Vec2 p : heart({0, 5.2f}, 6.0f, 24)) pts.push_back({p.x, p.y});
    pts.push_back({0, 10});
    out.push_back({"Heart", corner_nodes(pts)});
  }
  // A star with a point back along the path, on a stem through its middle.
  {
    std::vector<Vec2> pts{{0, 0}};
    for (const Vec2 p : star({0, 5.5f}, 3.0f, 1.2f, -kPi / 2.0)) pts.push_back(p);
    pts.push_back({0, 10});
    out.push_back({"Star", corner_nodes(pts)});
  }
  return out;
}

// ------------------------------------------------------------ motifs

// Motifs lie in their own plane: x along the repeat from 0 to its length,
// y across from 0 (rail 1) to the width (rail 2). Each starts and ends
// halfway across, so repeats follow on from each other.
objects::SatinMotif motif(std::string name, float length_mm, float width_mm, std::vector<Vec2> pts) {
  objects::SatinMotif m;
  m.name = std::move(name);
  m.length_mm = length_mm;
  m.width_mm = width_mm;
  std::vector<objects::DesignObject> list;
  list.push_back(running_object(m.name, {polyline(pts)}, 1.0f));
  m.objects = std::make_shared<const std::vector<objects::DesignObject>>(std::move(list));
  return m;
}

std::vector<objects::SatinMotif> motifs() {
  std::vector<objects::SatinMotif> out;
  {
    std::vector<Vec2> pts;
    for (int i = 0; i <= 16; ++i) {
      const double t = kPi * i / 16.0;
      pts.push_back({static_cast<float>(3.0 - 3.0 * std::cos(t)), static_cast<float>(0.5 + 2.5 * std::sin(t))});
    }
    out.push_back(motif("Scallop", 6.0f, 3.0f, pts));
  }
  {
    std::vector<Vec2> pts{{0, 2}};
    for (const Vec2 p : leaf({1, 2}, {7, 2}, 1.6f, 12)) pts.push_back(p);
    pts.push_back({8, 2});
    out.push_back(motif("Leaf", 8.0f, 4.0f, pts));
  }
  {
    // The heart lies on its side, its point towards the repeat's start.
    std::vector<Vec2> pts{{0, 2.5f}};
    for (const Vec2 p : heart({0, 0}, 4.6f, 24)) pts.push_back({3.2f + p.y, 2.5f - p.x});
    pts.push_back({6, 2.5f});
    out.push_back(motif("Heart", 6.0f, 5.0f, pts));
  }
  {
    std::vector<Vec2> pts{{0, 3}};
    for (const Vec2 p : star({3, 3}, 2.8f, 1.1f, kPi)) pts.push_back(p);
    pts.push_back({6, 3});
    out.push_back(motif("Star", 6.0f, 6.0f, pts));
  }
  return out;
}

// ------------------------------------------------------------ lighting

struct Rgb {
  double r, g, b;
};

// Radiance RGBE bytes of one pixel.
void rgbe(std::string& out, Rgb c) {
  const double v = std::max(c.r, std::max(c.g, c.b));
  if (v < 1e-32) {
    out.append(4, '\0');
    return;
  }
  int e = 0;
  const double m = std::frexp(v, &e);
  const double scale = m * 256.0 / v;
  out.push_back(static_cast<char>(static_cast<unsigned char>(c.r * scale)));
  out.push_back(static_cast<char>(static_cast<unsigned char>(c.g * scale)));
  out.push_back(static_cast<char>(static_cast<unsigned char>(c.b * scale)));
  out.push_back(static_cast<char>(static_cast<unsigned char>(e + 128)));
}

struct Dir {
  double x, y, z;
};

// A soft round light: 1 facing it, falling off over `spread` (cosine units).
double lobe(Dir d, Dir towards, double spread) {
  const double c = d.x * towards.x + d.y * towards.y + d.z * towards.z;
  return std::exp((c - 1.0) / spread);
}

// The direction `from_view` degrees away from the viewer (+z), turned
// `azimuth` degrees from +x towards +y (up).
Dir toward(double from_view, double azimuth) {
  const double t = from_view * kPi / 180.0, a = azimuth * kPi / 180.0;
  return {std::sin(t) * std::cos(a), std::sin(t) * std::sin(a), std::cos(t)};
}

// A latitude-longitude map, W x H, flat (unpacked) scanlines. Row r and
// column c face polar angle (r + 0.5) / H x pi from +y (up) and azimuth
// ((c + 0.5) / W - 0.5) x 2 pi from +x; +z points at the viewer.
template <class Fn>
std::string environment(int w, int h, Fn radiance) {
  std::string out = "#?RADIANCE\n# Tolvane starter lighting, computed\nFORMAT=32-bit_rle_rgbe\n\n";
  out += "-Y " + std::to_string(h) + " +X " + std::to_string(w) + "\n";
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const double theta = (r + 0.5) / h * kPi, phi = ((c + 0.5) / w - 0.5) * 2.0 * kPi;
      const Dir d{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      rgbe(out, radiance(d));
    }
  return out;
}

struct Preset {
  const char* file;
  std::string bytes;
};

// The presets light the thread without washing out its colour. The preview
// scales diffuse light so that a thread facing the viewer gets the same
// brightness under every map, and adds the map's blurred radiance seen in
// the mirror direction as a white sheen on top. A thread's cross-section
// mirrors three kinds of direction: the viewer's own (+z) at its crown,
// about 60 degrees off it on its flanks and the ground behind the fabric at
// its edges, each blurred over about 17 degrees. So the maps are dark
// everywhere but in their lights, and the lights sit where no mirrored
// direction looks: 30 degrees off the viewer (straight above, below or to a
// side, where the blur reaches least) and, for light along the fabric, 112
// degrees off it. The colour of the lights tints the thread; their place
// and balance set its shading.
constexpr int kMapWidth = 128, kMapHeight = 64;
constexpr double kFront = 30.0, kGrazing = 112.0;
constexpr double kDark = 0.00003;  // the surroundings: no sheen of their own

std::vector<Preset> lighting() {
  std::vector<Preset> out;
  // A neutral key light from the left and a weak fill from the right: one
  // side of each thread lit, the other in shade.
  out.push_back({"soft_studio.hdr", environment(kMapWidth, kMapHeight, [](Dir d) {
                   const double key = lobe(d, toward(kFront, 180.0), 0.005);
                   const double fill = 0.12 * lobe(d, toward(kFront, 0.0), 0.005);
                   return Rgb{kDark + key + fill, kDark + key + fill, kDark + key * 0.98 + fill * 1.02};
                 })});
  // Even, slightly blue-white light from all round, brightest from above,
  // with sky light along the fabric from every side: little shade.
  out.push_back({"overcast_sky.hdr", environment(kMapWidth, kMapHeight, [](Dir d) {
                   double s = 0.0;
                   for (const auto [azimuth, front, along] :
                        {std::array{90.0, 0.5, 0.35}, {0.0, 0.3, 0.15}, {180.0, 0.3, 0.15}, {270.0, 0.15, 0.2}})
                     s += front * lobe(d, toward(kFront, azimuth), 0.005) +
                          along * lobe(d, toward(kGrazing, azimuth), 0.025);
                   return Rgb{kDark + s * 0.93, kDark + s * 0.98, kDark + s * 1.1};
                 })});
  // One small warm lamp above the viewer in a dark room: strong shade, and
  // whites turn cream.
  out.push_back({"warm_lamp.hdr", environment(kMapWidth, kMapHeight, [](Dir d) {
                   const double lamp = lobe(d, toward(kFront, 90.0), 0.004);
                   return Rgb{kDark + lamp, kDark + lamp * 0.74, kDark + lamp * 0.45};
                 })});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <rowmans.jhf> <resources/assets folder>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string jhf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto glyphs = hershey::parse_jhf(jhf);
  if (!glyphs) {
    std::fprintf(stderr, "%s: %s\n", argv[1], glyphs.error().message.c_str());
    return 1;
  }
  const fs::path assets = argv[2];
  bool ok = true, font_ok = true;

  ok &= write_font(assets / "fonts" / "simplex" / "Simplex Running.tolvfont", running_font(*glyphs, font_ok));
  ok &= font_ok;
  ok &= write_font(assets / "fonts" / "simplex" / "Simplex Satin.tolvfont", satin_font(*glyphs, font_ok));
  ok &= font_ok;
  for (const auto& d : decoratives())
    ok &= write_file(assets / "decoratives" / (std::string(d.name) + ".tolvdeco"),
                     decorative::write_deco_file_text(d.name, d.nodes));
  for (const auto& m : motifs())
    ok &= write_file(assets / "motifs" / (m.name + ".tolvmotif"), io::write_motif_file_text(m));
  for (const auto& p : lighting()) ok &= write_file(assets / "hdri" / p.file, p.bytes);
  return ok ? 0 : 1;
}
