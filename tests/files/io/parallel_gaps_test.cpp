// Parallel fills of imported art whose pieces lie close together or are
// linked only round holes: drawings imported with the larger side at 80 mm
// and filled with the style the importer gives them. No stitch of the fill
// (rows, links, travel) strays more than 0.3 mm outside its region, sampled
// along each stitch, where separate pieces lie a few millimetres apart; and
// a connected shape is sewn without a jump after its first stitch.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/parallel.h"
#include "algo/stitches/fill/region.h"
#include "algo/stitches/fill/rings.h"
#include "files/io/svg_import.h"
#include "support/travel_measure.h"

namespace parallel_gaps {

using objects::Vec2;
using Rings = std::vector<std::vector<Vec2>>;
using stitches::Stitch;

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/tests/fixtures/fills/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), {}};
}

objects::ObjectList import_at(const std::string& text, float scale) {
  objects::ObjectList list;
  const io::SvgTransform placement{{0.0f, 0.0f}, {scale, scale}, 0.0f, {0.0f, 0.0f}};
  const auto r = io::import_svg(text, list, placement, {});
  EXPECT_TRUE(r) << (r ? "" : r.error().message);
  return list;
}

// The drawing imported with its larger side at `side` mm.
objects::ObjectList import_sized(const std::string& text, float side) {
  const objects::ObjectList first = import_at(text, 1.0f);
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const auto& o : first.objects)
    for (const auto& ring : stitches::flatten_subpaths(o.subpaths))
      for (Vec2 p : ring) {
        x0 = std::fmin(x0, p.x), y0 = std::fmin(y0, p.y), x1 = std::fmax(x1, p.x), y1 = std::fmax(y1, p.y);
      }
  return import_at(text, side / std::fmax(x1 - x0, y1 - y0));
}

struct Filled {
  Rings rings;
  objects::FillRule rule = objects::FillRule::EvenOdd;
  std::vector<Stitch> stitches;
};

// The rows of every fill object, as its fill lays them (underlay aside).
std::vector<Filled> fills_of(const objects::ObjectList& list) {
  std::vector<Filled> out;
  for (const auto& o : list.objects) {
    const auto* f = o.stitch_style.get_if<objects::StitchStyle::Fill>();
    if (!f) continue;
    Filled fl;
    fl.rule = f->fill_rule;
    fl.rings = stitches::fill::sewable_rings(
        stitches::fill::without_doubled_spikes(stitches::flatten_subpaths(o.subpaths)), f->fill_rule);
    const std::optional<float> inset = f->use_inset ? std::optional(f->inset_mm) : std::nullopt;
    fl.stitches = stitches::fill::fill_region(fl.rings, f->algorithm, inset, o.fill_center, nullptr, o.random_seed,
                                              f->fill_rule, {o.start_point, o.end_point});
    out.push_back(std::move(fl));
  }
  return out;
}

float edge_distance(const Rings& rings, Vec2 p) {
  float best = INFINITY;
  for (const auto& r : rings)
    for (std::size_t i = 0; i < r.size(); ++i) {
      const Vec2 a = r[i], b = r[(i + 1) % r.size()], d = b - a;
      const float w = d.x * d.x + d.y * d.y;
      const float t = w < 1e-12f ? 0.0f : std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / w, 0.0f, 1.0f);
      best = std::fmin(best, std::hypot(p.x - a.x - d.x * t, p.y - a.y - d.y * t));
    }
  return best;
}

// How far outside its region a stitch of a fill may come.
constexpr float kStray = 0.3f;

struct Stray {
  float worst = 0.0f;  // mm outside
  Vec2 at{0.0f, 0.0f};
  std::size_t later_jumps = 0;
  float longest_jump = 0.0f;
};

// How far the sewn stitches (every move but a jump) go outside the region,
// sampled every 0.05 mm along each.
Stray measure(const Filled& f) {
  const auto index = stitches::edges::EdgeIndex::from_rings(f.rings, f.rule);
  Stray s;
  const auto& st = f.stitches;
  for (std::size_t i = 1; i < st.size(); ++i) {
    const Vec2 a{st[i - 1].x, st[i - 1].y}, b{st[i].x, st[i].y};
    if (st[i].jump) {
      ++s.later_jumps;
      s.longest_jump = std::fmax(s.longest_jump, std::hypot(b.x - a.x, b.y - a.y));
      continue;
    }
    const int n = std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / 0.05f)));
    for (int k = 0; k <= n; ++k) {
      const Vec2 p = a + (b - a) * (static_cast<float>(k) / static_cast<float>(n));
      if (index.contains(p) || !index.is_clear(p, s.worst + 1e-4f)) continue;
      const float d = edge_distance(f.rings, p);
      if (d > s.worst) {
        s.worst = d;
        s.at = p;
      }
    }
  }
  return s;
}

// The fill's rows, links and travel between pieces a few millimetres
// apart: the squares' edge rows (one row across both squares' tops), the
// panes of an icon, letters: no stitch more than 0.3 mm outside. The
// squares and panes sewed a stitch straight across the gap (1.3 and 1.5 mm
// outside): the piece across the gap is now reached by a jump.
TEST(ParallelPieces, NoStitchStraysAcrossTheGapBetweenPieces) {
  struct Case {
    const char* file;
    float side;
    std::size_t fills;
  };
  const Case cases[] = {
      {"two_squares_gap_2.58mm.svg", 80.0f, 1}, {"two_squares_gap_1.95mm.svg", 80.0f, 1},
      {"panes_3mm_gap.svg", 80.0f, 1},          {"two_squares_gap_2.58mm.svg", 40.0f, 1},
      {"panes_3mm_gap.svg", 40.0f, 1},          {"lineart_outline_travel.svg", 80.0f, 1},
  };
  for (const Case& c : cases) {
    const auto fills = fills_of(import_sized(fixture(c.file), c.side));
    ASSERT_EQ(fills.size(), c.fills) << c.file;
    for (const Filled& f : fills) {
      ASSERT_GT(f.stitches.size(), 100u) << c.file;
      const Stray s = measure(f);
      EXPECT_LE(s.worst, kStray) << c.file << " at " << c.side << " mm: near " << s.at.x << ", " << s.at.y;
    }
  }
}

// A non-zero fill of five rings in 11 x 7 mm, one of them a bow tie that
// crosses itself four times, with bars beside it whose gap to the next
// pieces is a fraction of a millimetre to a millimetre and a half: links and
// travel between the separate pieces sewed needles up to 1 mm outside.
TEST(ParallelPieces, SelfCrossingNonZeroRingsKeepTheirStitchesInside) {
  struct Case {
    float gap;
    float angle;
  };
  const Case cases[] = {{1.3f, 90.0f}, {1.6f, 0.0f}, {1.9f, 90.0f}, {1.9f, 135.0f}, {1.9f, 0.0f}, {0.4f, 45.0f}};
  for (const Case& c : cases) {
    Filled f;
    f.rule = objects::FillRule::NonZero;
    const float g = c.gap;
    f.rings = {
        {{0, 0}, {5, 3.5f}, {0, 7}, {2.5f, 3.5f}, {5, 0}, {0, 3.0f}},
        {{5.0f + g, 0}, {11, 0}, {11, 3}, {5.0f + g, 3}},
        {{5.0f + g, 4}, {5.0f + g, 7}, {11, 7}, {11, 4}},
        {{7, 1}, {9, 1}, {9, 6}, {7, 6}},
        {{1, 5}, {3, 5}, {3, 6.5f}, {1, 6.5f}},
    };
    stitches::fill::parallel::ParallelSettings s;
    s.spacing_mm = 0.3f;
    s.angle_deg = c.angle;
    s.fill_rule = f.rule;
    s.stagger_fraction = 0.5f;
    s.stagger_repeats = 2;
    f.stitches = stitches::fill::parallel::parallel_fill(f.rings, s);
    ASSERT_FALSE(f.stitches.empty());
    const Stray st = measure(f);
    EXPECT_LE(st.worst, kStray) << "gap " << c.gap << ", angle " << c.angle << ": near " << st.at.x << ", "
                                << st.at.y;
  }
}

// Letters (Inter's 8, B and @, one connected piece each, with counters): each
// is sewn without a jump after its first stitch. Where the rows split round a
// counter, the rows of a block are planned so that the needle leaves the
// block where a short link reaches the next one; ending it at the far side
// left a link of 4 to 20 mm across rows already sewn, which jumped. A plan
// that turned back at a row to leave the block by the notch of a waist, or
// that left a long row at the end far from the next block, jumped 2 to 22 mm
// (the last five rows): the row's far end is now reached along the row.
// Where a counter's tip grazed a row, splitting it by a gap of a tenth of a
// millimetre, the block wedged between the counter and the sewn rows was
// stranded and jumped 4 to 8 mm: such a row is now sewn as one. A branch
// of blocks sewn back to where it meets the rest ended in a block beside its
// first (under that block's rows, already sewn), cut off from the block
// past the 8's waist notch sewn next: it jumped 4.7 mm (20 mm, 75 degrees);
// the branch now ends on its first block's own row. A crumb of a row
// between the waist notch and the outline, closed in by the first row of
// the block below it while the needle was across the notch, jumped 12 and
// 24 mm (30 degrees); it is now sewn once that row is, the needle beside it.
// A short way along the outline taken straight without a search lay up to
// 2.5 mm on sewn rows where it cut across a counter's middle (the last
// three rows): it is taken only where it hugs the outline.
TEST(ParallelPieces, LettersAreSewnWithoutAJump) {
  struct Case {
    const char* file;
    float side;
    float angle;
    float spacing;
  };
  const Case cases[] = {
      {"letter_8.svg", 40.0f, 90.0f, 0.3f},  {"letter_8.svg", 80.0f, 30.0f, 0.3f},
      {"letter_8.svg", 80.0f, 90.0f, 0.3f},  {"letter_b.svg", 40.0f, 120.0f, 0.3f},
      {"letter_b.svg", 80.0f, 120.0f, 0.3f}, {"letter_at.svg", 80.0f, 135.0f, 0.3f},
      {"letter_8.svg", 80.0f, 0.0f, 0.3f},   {"letter_b.svg", 80.0f, 45.0f, 0.3f},
      {"letter_at.svg", 40.0f, 45.0f, 0.3f}, {"letter_8.svg", 20.0f, 45.0f, 0.4f},
      {"letter_b.svg", 20.0f, 90.0f, 0.3f},  {"letter_b.svg", 40.0f, 90.0f, 0.6f},
      {"letter_b.svg", 80.0f, 90.0f, 0.4f},  {"letter_b.svg", 80.0f, 105.0f, 0.6f},
      {"letter_8.svg", 20.0f, 75.0f, 0.3f},  {"letter_8.svg", 20.0f, 75.0f, 0.4f},
      {"letter_8.svg", 40.0f, 75.0f, 0.6f},  {"letter_8.svg", 20.0f, 75.0f, 0.6f},
      {"letter_8.svg", 40.0f, 30.0f, 0.3f},  {"letter_8.svg", 80.0f, 30.0f, 0.6f},
      {"letter_8.svg", 20.0f, 0.0f, 0.3f},   {"letter_b.svg", 40.0f, 105.0f, 0.3f},
      {"letter_8.svg", 40.0f, 165.0f, 0.4f},
  };
  for (const Case& c : cases) {
    auto fills = fills_of(import_sized(fixture(c.file), c.side));
    ASSERT_EQ(fills.size(), 1u) << c.file;
    Filled& f = fills.front();
    stitches::fill::parallel::ParallelSettings s;
    s.spacing_mm = c.spacing;
    s.angle_deg = c.angle;
    s.fill_rule = f.rule;
    s.stagger_fraction = 0.5f;
    s.stagger_repeats = 2;
    f.stitches = stitches::fill::parallel::parallel_fill(f.rings, s);
    ASSERT_FALSE(f.stitches.empty()) << c.file;
    EXPECT_TRUE(f.stitches.front().jump) << c.file;
    const Stray st = measure(f);
    EXPECT_EQ(st.later_jumps, 0u) << c.file << " at " << c.side << " mm, angle " << c.angle << ", spacing "
                                  << c.spacing << ": longest "
                                  << st.longest_jump << " mm";
    EXPECT_LE(st.worst, kStray) << c.file;
    // Nor does the travel that replaces the jumps show on sewn rows.
    const fill_test::TravelMeasure t = fill_test::measure_travel(f.rings, f.rule, f.stitches, c.spacing, 0.0f);
    EXPECT_EQ(t.exposed_mm, 0.0f) << c.file << " at " << c.side << " mm, angle " << c.angle << ", spacing "
                                  << c.spacing << ": near " << t.worst.x << ", " << t.worst.y;
  }
}

// Travel of a fill, split into its ways (runs of travel stitches and the
// stitches that reach them): how long in all, and how much of it passes
// where an earlier way already passed (0.5 mm cells, sampled every 0.25 mm).
struct TravelLaid {
  float total = 0.0f;
  float again = 0.0f;
};

TravelLaid travel_laid(const std::vector<Stitch>& st) {
  TravelLaid t;
  std::map<std::pair<long long, long long>, std::size_t> first_way;
  std::size_t way = 0;
  bool in_way = false;
  for (std::size_t i = 1; i < st.size(); ++i) {
    const bool travel = st[i].travel || st[i - 1].travel;
    if (!travel) {
      in_way = false;
      continue;
    }
    if (!in_way) ++way;
    in_way = true;
    const Vec2 a{st[i - 1].x, st[i - 1].y}, b{st[i].x, st[i].y};
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    t.total += len;
    const int n = std::max(1, static_cast<int>(std::ceil(len / 0.25f)));
    for (int k = 0; k < n; ++k) {
      const Vec2 p = a + (b - a) * ((static_cast<float>(k) + 0.5f) / static_cast<float>(n));
      const std::pair<long long, long long> key{static_cast<long long>(std::floor(p.x / 0.5f)),
                                                static_cast<long long>(std::floor(p.y / 0.5f))};
      const auto [it, fresh] = first_way.emplace(key, way);
      if (!fresh && it->second != way) t.again += len / static_cast<float>(n);
    }
  }
  return t;
}

// A thin outline drawn as one filled shape (line art): its rows break into
// short stacks, linked by travel along the band. Crumbs of rows across a
// fold of the band (its far strand, near in the plane) are sewn when the
// needle passes that strand, not fetched round the fold and back, and no
// way round a ring runs many times the length of the link it replaces: the
// travel laid over a stretch an earlier way already took fell from 286 to
// 69 mm, all the travel from 1,006 to 573 mm, with fewer jumps (62, not 63).
TEST(ParallelPieces, OutlineTravelIsNotLaidAgainAndAgain) {
  const auto fills = fills_of(import_sized(fixture("lineart_outline_travel.svg"), 80.0f));
  ASSERT_EQ(fills.size(), 1u);
  const auto& st = fills.front().stitches;
  const TravelLaid t = travel_laid(st);
  std::size_t jumps = 0;
  for (std::size_t i = 1; i < st.size(); ++i) jumps += st[i].jump ? 1 : 0;
  EXPECT_LE(t.again, 100.0f) << "of " << t.total << " mm";
  EXPECT_LE(t.total, 600.0f);
  EXPECT_LE(jumps, 63u);
}

}  // namespace parallel_gaps
