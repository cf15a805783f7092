// The starter library in resources/assets, as the editor reads it: every
// stitch font, decorative stitch and motif file reads with the editor's
// reader and writes back to the same bytes with its writer (so the files are
// what the editor itself saves), the fonts hold the letters, figures and
// punctuation they promise, and lettering set in each font and written as
// DST sews every needle point on the letters' strokes (running font) or
// inside the satin columns (satin font), 0.3 mm allowed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "files/io/codec.h"
#include "files/io/deco_file.h"
#include "files/io/machine_export.h"
#include "files/io/motif_file.h"
#include "files/text_box/stitch_layout.h"
#include "support/dst_decode.h"

namespace {

namespace fs = std::filesystem;
using objects::Vec2;

const fs::path kAssets = fs::path(TOLVANE_SOURCE_DIR) / "resources" / "assets";

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The files of one kind in a folder, sorted.
std::vector<fs::path> files_in(const fs::path& dir, const std::string& ext) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == "." + ext) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(StarterLibrary, EveryFileReadsAndWritesBackToItsOwnBytes) {
  struct Kind {
    fs::path dir;
    std::string ext;
    std::size_t at_least;
    // The text the editor's writer gives for what its reader made of the file.
    std::function<std::string(const fs::path&)> rewrite;
  };
  const std::vector<Kind> kinds = {
      {kAssets / "fonts" / "simplex", "tolvfont", 2,
       [](const fs::path& p) {
         auto f = font::load_font_file(p.string());
         if (!f) return "unreadable: " + f.error().message;
         std::string out;
         font::serialize_font_file(out, *f);
         return out;
       }},
      {kAssets / "decoratives", "tolvdeco", 4,
       [](const fs::path& p) {
         auto d = decorative::load_deco_file(p);
         if (!d) return "unreadable: " + d.error().message;
         return decorative::write_deco_file_text(d->name, decorative::deco_file_nodes(*d));
       }},
      {kAssets / "motifs", "tolvmotif", 4,
       [](const fs::path& p) {
         auto m = io::read_motif_file_text(read_bytes(p));
         if (!m) return "unreadable: " + m.error().message;
         return io::write_motif_file_text(*m);
       }},
  };
  for (const auto& kind : kinds) {
    const auto files = files_in(kind.dir, kind.ext);
    EXPECT_GE(files.size(), kind.at_least) << kind.dir;
    for (const auto& p : files) EXPECT_EQ(kind.rewrite(p), read_bytes(p)) << p;
  }
}

TEST(StarterLibrary, FontsHoldLettersFiguresAndPunctuation) {
  const std::u32string wanted =
      U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,:;!?'\"-()&/";
  for (const char* name : {"Simplex Running", "Simplex Satin"}) {
    auto f = font::load_font_file((kAssets / "fonts" / "simplex" / (std::string(name) + ".tolvfont")).string());
    ASSERT_TRUE(f) << f.error().message;
    EXPECT_TRUE(f->license && f->license->find("Hershey") != std::string::npos) << name;
    for (char32_t c : wanted) {
      const auto g = std::find_if(f->glyphs.begin(), f->glyphs.end(), [&](const font::Glyph& x) { return x.character == c; });
      ASSERT_NE(g, f->glyphs.end()) << name << " lacks U+" << std::hex << static_cast<unsigned>(c);
      EXPECT_FALSE(g->objects.empty()) << name << " draws nothing for U+" << std::hex << static_cast<unsigned>(c);
      EXPECT_GT(g->right_bound, g->left_bound) << name;
    }
  }
}

double segment_distance(Vec2 p, Vec2 a, Vec2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool inside(Vec2 p, const std::vector<Vec2>& ring) {
  bool in = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const Vec2 a = ring[i], b = ring[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// How far a point lies outside the lettering: 0 inside a satin column's
// outline, else the distance to the nearest stroke or outline edge.
double outside_by(Vec2 p, const std::vector<std::vector<Vec2>>& shapes, bool filled) {
  double best = 1e9;
  for (const auto& s : shapes) {
    if (filled && s.size() >= 3 && inside(p, s)) return 0.0;
    const std::size_t n = s.size();
    for (std::size_t i = 0; i + 1 < n + (filled ? 1 : 0); ++i)
      best = std::min(best, segment_distance(p, s[i], s[(i + 1) % n]));
  }
  return best;
}

TEST(StarterLibrary, LetteringSewsOnTheStrokesAsWrittenToDst) {
  struct Case {
    const char* file;
    bool satin;
  };
  const Case cases[] = {{"Simplex Running", false}, {"Simplex Satin", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto f = font::load_font_file((kAssets / "fonts" / "simplex" / (std::string(c.file) + ".tolvfont")).string());
    ASSERT_TRUE(f) << f.error().message;
    text_box::TextBox box;
    box.rect_origin = {10.0f, 10.0f};
    box.rect_size = {200.0f, 20.0f};
    box.text = "ABC abc 123";
    box.size_mm = 10.0f;
    std::uint32_t next_id = 1;
    auto objects = text_box::layout::layout_stitch_font(*f, box, next_id, nullptr);
    ASSERT_GT(objects.size(), 9u);

    // The outlines: each running object's polyline, each column's ring.
    std::vector<std::vector<Vec2>> shapes;
    float min_x = 1e9f, max_x = -1e9f;
    for (const auto& o : objects) {
      if (c.satin) {
        shapes.push_back(stitches::driver::satin_column_ring(o.subpaths));
      } else {
        for (const auto& sp : o.subpaths) {
          std::vector<Vec2> line{sp.segments.front().p0};
          for (const auto& s : sp.segments) line.push_back(s.p3);
          shapes.push_back(std::move(line));
        }
      }
      for (const auto& p : shapes.back()) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
      }
    }
    // Eleven characters of about 6 mm each from the box's left edge.
    EXPECT_NEAR(min_x, 10.0f, 2.0f);
    EXPECT_GT(max_x - min_x, 50.0f);

    stitches::ArcTableCache cache;
    for (auto& o : objects) stitches::generate_object_stitches(o, cache, {});
    objects::ObjectList design;
    design.objects = std::move(objects);
    design.next_id = next_id;

    const fs::path dir = fs::path(TOLVANE_BINARY_DIR) / "tests" / "starter_library";
    fs::create_directories(dir);
    const std::string path = (dir / (std::string(c.file) + ".dst")).string();
    const auto written = io::export_machine_files(path, "lettering", design, {}, {});
    ASSERT_TRUE(written) << written.error().message;
    const std::string bytes = read_bytes(path);
    ASSERT_GT(bytes.size(), 512u);
    const auto recs = dst_test::decode_dst_body(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), 512, "dst");
    // The file is centred on the design: the middle of the sewn records'
    // extent is the middle of the stitches' extent.
    double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9}, rlo[2] = {1e9, 1e9}, rhi[2] = {-1e9, -1e9};
    for (const auto& o : design.objects)
      for (const auto& s : o.stitches) {
        lo[0] = std::min(lo[0], double(s.x)), hi[0] = std::max(hi[0], double(s.x));
        lo[1] = std::min(lo[1], double(s.y)), hi[1] = std::max(hi[1], double(s.y));
      }
    for (const auto& r : recs)
      if (r.kind == 'S') {
        rlo[0] = std::min(rlo[0], r.x / 10.0), rhi[0] = std::max(rhi[0], r.x / 10.0);
        rlo[1] = std::min(rlo[1], r.y / 10.0), rhi[1] = std::max(rhi[1], r.y / 10.0);
      }
    const double shift_x = (lo[0] + hi[0] - rlo[0] - rhi[0]) / 2, shift_y = (lo[1] + hi[1] - rlo[1] - rhi[1]) / 2;
    std::size_t sewn = 0;
    double worst = 0.0;
    Vec2 worst_at{};
    for (const auto& r : recs) {
      if (r.kind != 'S') continue;
      ++sewn;
      const Vec2 p{static_cast<float>(r.x / 10.0 + shift_x), static_cast<float>(r.y / 10.0 + shift_y)};
      const double d = outside_by(p, shapes, c.satin);
      if (d > worst) {
        worst = d;
        worst_at = p;
      }
    }
    EXPECT_GT(sewn, c.satin ? 1000u : 100u);
    EXPECT_LE(worst, 0.3) << "needle point (" << worst_at.x << ", " << worst_at.y << ") mm";
  }
}

}  // namespace
