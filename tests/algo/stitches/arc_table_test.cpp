#include "algo/stitches/arc_table.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/stitch_helpers.h"
#include "algo/stitches/siphash.h"

using namespace stitches;
using stitches_test::line;
using stitches_test::polyline_path;
using stitches_test::square_path;

namespace {

struct SipCase {
  std::vector<unsigned char> bytes;
  std::uint64_t digest;
};

std::vector<unsigned char> iota_bytes(int n) {
  std::vector<unsigned char> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i);
  return v;
}

TEST(SipHash13, KnownDigestsWithZeroKey) {
  const std::vector<SipCase> cases = {
      {{'a'}, 0x407448d2b89b1813ULL},
      {iota_bytes(8), 0xead411e67ebe2eeaULL},
      {iota_bytes(15), 0xf30eb725bb91c9eaULL},
      {iota_bytes(64), 0x75e05fd5bbc870c6ULL},
  };
  for (const SipCase& c : cases) {
    SipHasher13 whole;
    whole.write(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(whole.finish(), c.digest) << c.bytes.size() << " bytes";
    // Feeding byte by byte gives the same digest as one write.
    SipHasher13 pieces;
    for (unsigned char b : c.bytes) pieces.write(&b, 1);
    EXPECT_EQ(pieces.finish(), c.digest);
  }
}

TEST(SipHash13, IntegersAreFedLittleEndian) {
  SipHasher13 h;
  h.write_u64(1);
  EXPECT_EQ(h.finish(), 0x1e9f734161d62dd9ULL);
}

TEST(ArcTable, StraightSegmentLengthAndMidpoint) {
  const std::vector<CubicSegment> segs = {line({0, 0}, {10, 0})};
  const ArcTable table = arc_length_table(segs);
  ASSERT_EQ(table.size(), 201u);
  EXPECT_NEAR(table.back().length, 10.0f, 1e-4f);
  EXPECT_EQ(table.front().length, 0.0f);
  EXPECT_FLOAT_EQ(table[100].t, 0.5f);
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_GE(table[i].length, table[i - 1].length);

  const auto mid = point_at_length(table, segs, 5.0f);
  ASSERT_TRUE(mid);
  EXPECT_NEAR(mid->point.x, 5.0f, 1e-4f);
  EXPECT_NEAR(mid->point.y, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(mid->dir.x, 1.0f);
  EXPECT_FLOAT_EQ(mid->dir.y, 0.0f);
}

TEST(ArcTable, LengthsOutsideThePathClamp) {
  const std::vector<CubicSegment> segs = {line({1, 2}, {4, 6})};
  const ArcTable table = arc_length_table(segs);
  struct Case { float at; Vec2 expect; };
  for (const Case& c : {Case{-3.0f, {1, 2}}, Case{0.0f, {1, 2}}, Case{100.0f, {4, 6}},
                        Case{NAN, {1, 2}}}) {
    const auto p = point_at_length(table, segs, c.at);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->point.x, c.expect.x, 1e-5f) << c.at;
    EXPECT_NEAR(p->point.y, c.expect.y, 1e-5f) << c.at;
    EXPECT_NEAR(p->dir.x, 0.6f, 1e-5f);
    EXPECT_NEAR(p->dir.y, 0.8f, 1e-5f);
  }
}

TEST(ArcTable, DirectionFallbacks) {
  struct Case {
    CubicSegment seg;
    float at;
    Vec2 dir;
  };
  const Vec2 o{2, 2};
  const std::vector<Case> cases = {
      // All four control points equal: no vector can be normalised.
      {{o, o, o, o}, 0.0f, {1, 0}},
      // Handle on the start point: the derivative at t = 0 vanishes, P2 - P0 is used.
      {{{0, 0}, {0, 0}, {0, 4}, {0, 8}}, 0.0f, {0, 1}},
      // Handle on the end point: at t = 1, P3 - P1 is used.
      {{{0, 0}, {3, 0}, {6, 0}, {6, 0}}, 100.0f, {1, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<CubicSegment> segs = {c.seg};
    const auto p = point_at_length(arc_length_table(segs), segs, c.at);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->dir.x, c.dir.x, 1e-6f);
    EXPECT_NEAR(p->dir.y, c.dir.y, 1e-6f);
  }
}

TEST(ArcTable, EmptyTableOrForeignSegmentsGiveNothing) {
  const std::vector<CubicSegment> none;
  EXPECT_FALSE(point_at_length(arc_length_table(none), none, 1.0f));
  const std::vector<CubicSegment> two = {line({0, 0}, {1, 0}), line({1, 0}, {2, 0})};
  const std::vector<CubicSegment> one = {line({0, 0}, {1, 0})};
  EXPECT_FALSE(point_at_length(arc_length_table(two), one, 1.9f));
}

TEST(ArcTable, SegmentStartsAndCrossingSegments) {
  const std::vector<CubicSegment> segs = {line({0, 0}, {10, 0}), line({10, 0}, {10, 5})};
  const ArcTable table = arc_length_table(segs);
  ASSERT_EQ(table.size(), 402u);
  const std::vector<float> starts = segment_start_lengths(table, segs.size());
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0], 0.0f);
  EXPECT_NEAR(starts[1], 10.0f, 1e-4f);
  EXPECT_NEAR(starts[2], 15.0f, 1e-4f);
  const auto p = point_at_length(table, segs, 12.0f);
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->point.x, 10.0f, 1e-4f);
  EXPECT_NEAR(p->point.y, 2.0f, 1e-3f);
  EXPECT_NEAR(p->dir.y, 1.0f, 1e-5f);

  EXPECT_TRUE(segment_start_lengths(ArcTable{}, 3).empty());
  EXPECT_TRUE(segment_start_lengths(table, 0).empty());
}

// A table asked for more or fewer segments than it holds: the starts it
// holds, zeros past them, and its total last.
TEST(ArcTable, SegmentStartsOfATableOfOtherSegments) {
  const std::vector<CubicSegment> segs = {line({0, 0}, {10, 0}), line({10, 0}, {10, 5}), line({10, 5}, {12, 5})};
  const ArcTable table = arc_length_table(segs);
  struct Case { std::size_t count; std::vector<float> want; };
  for (const Case& c : {Case{1, {0, 17}}, Case{2, {0, 10, 17}}, Case{3, {0, 10, 15, 17}},
                        Case{5, {0, 10, 15, 0, 0, 17}}}) {
    const std::vector<float> starts = segment_start_lengths(table, c.count);
    ASSERT_EQ(starts.size(), c.want.size()) << c.count;
    for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(starts[i], c.want[i], 1e-4f) << c.count << " " << i;
  }
}

TEST(ArcTable, GapBetweenSegmentsCounts) {
  // A path whose second segment does not start where the first ends: the gap
  // is part of the measured length.
  const std::vector<CubicSegment> segs = {line({0, 0}, {1, 0}), line({1, 3}, {2, 3})};
  const ArcTable table = arc_length_table(segs);
  EXPECT_NEAR(table[201].length, 4.0f, 1e-4f);
  EXPECT_NEAR(table.back().length, 5.0f, 1e-4f);
}

TEST(Flatten, StraightSegmentsTakeOneStepCurvedOnesAHundred) {
  // Handles placed off the chord, outside its ends or out of order make a
  // curve that is not its chord: those keep the hundred steps.
  struct Case {
    const char* name;
    CubicSegment seg;
    std::size_t points;  // after the first segment's start point
  };
  const Vec2 a{0, 0}, b{30, 0};
  const Case cases[] = {
      {"handles at the thirds", line(a, b), 1},
      {"handles at the ends", {a, a, b, b}, 1},
      {"handles 0.05 um off the chord", {a, {10, 0.00005f}, {20, -0.00005f}, b}, 1},
      {"handles 0.2 um off the chord", {a, {10, 0.0002f}, {20, 0}, b}, 100},
      {"handle past the end", {a, {10, 0}, {35, 0}, b}, 100},
      {"handles out of order", {a, {20, 0}, {10, 0}, b}, 100},
      {"handle before the start", {a, {-1, 0}, {20, 0}, b}, 100},
      {"a bend", {a, {10, 5}, {20, 5}, b}, 100},
      // Curved steps, and the end point, back on the start, is dropped.
      {"no length", {a, a, a, a}, 99},
  };
  for (const Case& c : cases) {
    const auto pts = flatten_segments({c.seg});
    EXPECT_EQ(pts.size(), 1 + c.points) << c.name;
    EXPECT_EQ(is_straight(c.seg), c.points == 1) << c.name;
    if (c.points == 1) {
      EXPECT_EQ(pts.back(), b) << c.name;
    }
  }
  // A 45 degree line away from the origin, handles at its thirds in floats.
  EXPECT_TRUE(is_straight(line({123.4f, -56.7f}, {223.4f, 43.3f})));
}

TEST(Flatten, SegmentsAndSubpaths) {
  const objects::Subpath square = square_path(0, 0, 10);
  const auto pts = flatten_segments(square.segments);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_EQ(pts[0], Vec2(0, 0));
  EXPECT_EQ(pts[1], Vec2(10, 0));
  EXPECT_EQ(pts[2], Vec2(10, 10));
  EXPECT_EQ(pts[3], Vec2(0, 10));

  // Open subpaths get their end point appended once more; empty ones give
  // nothing.
  const objects::Subpath open = polyline_path({{0, 0}, {5, 5}}, false);
  const auto lines = flatten_subpaths({open, objects::Subpath{}, square});
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0].size(), 3u);
  EXPECT_EQ(lines[0][1], lines[0][2]);
  EXPECT_EQ(lines[0].back(), Vec2(5, 5));
  EXPECT_EQ(lines[1].size(), 4u);

  // A curved segment keeps a hundred steps between its ends.
  const objects::Subpath bow{{{{0, 0}, {0, 5}, {10, 5}, {10, 0}}}, {}, {}, {}, false};
  const auto curve = flatten_subpaths({bow});
  ASSERT_EQ(curve.size(), 1u);
  EXPECT_EQ(curve[0].size(), 102u);
  EXPECT_NEAR(curve[0][50].y, 3.75f, 1e-4f);

  // An open path that returns to its start loses the repeated start point and
  // then gets its end point appended.
  const objects::Subpath loop = polyline_path({{0, 0}, {4, 0}, {4, 4}, {0, 0}}, false);
  const auto l = flatten_subpaths({loop});
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].size(), 4u);
  EXPECT_EQ(l[0].back(), Vec2(0, 0));
}

TEST(ArcTableCacheTest, HitsMissesAndKeys) {
  ArcTableCache cache;
  std::vector<CubicSegment> segs = {line({0, 0}, {10, 0})};
  const ArcData a = arc_table_cache_get(cache, 7, 0, segs);
  const ArcData b = arc_table_cache_get(cache, 7, 0, segs);
  EXPECT_EQ(a.table.get(), b.table.get());
  EXPECT_EQ(a.starts.get(), b.starts.get());
  EXPECT_EQ(cache.entries.size(), 1u);

  // Same geometry under another object or subpath index: separate entries.
  const ArcData c = arc_table_cache_get(cache, 8, 0, segs);
  const ArcData d = arc_table_cache_get(cache, 7, 1, segs);
  EXPECT_NE(c.table.get(), a.table.get());
  EXPECT_NE(d.table.get(), a.table.get());
  EXPECT_EQ(cache.entries.size(), 3u);

  // The smallest change of one coordinate replaces the entry; the old table
  // stays valid for whoever still holds it.
  segs[0].p2.y = std::nextafter(0.0f, 1.0f);
  const ArcData e = arc_table_cache_get(cache, 7, 0, segs);
  EXPECT_NE(e.table.get(), a.table.get());
  EXPECT_EQ(cache.entries.size(), 3u);
  EXPECT_EQ(a.table->size(), 201u);
  EXPECT_EQ(*e.table, arc_length_table(segs));
}

TEST(ArcTableCacheTest, DigestFollowsTheBitPatterns) {
  std::vector<CubicSegment> segs = {line({0, 0}, {10, 0})};
  SipHasher13 h;
  h.write_u64(1);
  for (Vec2 p : {segs[0].p0, segs[0].p1, segs[0].p2, segs[0].p3}) {
    h.write_f32(p.x);
    h.write_f32(p.y);
  }
  EXPECT_EQ(segments_digest(segs), h.finish());
  // -0 and +0 differ bit for bit, so the digest differs.
  std::vector<CubicSegment> neg = segs;
  neg[0].p0.y = -0.0f;
  EXPECT_NE(segments_digest(neg), segments_digest(segs));
}

}  // namespace

namespace {

TEST(SipHash13, MixedWritesMatchOneByteStream) {
  // Integers after an odd number of bytes take the byte path; the digest must
  // equal that of the same bytes written at once.
  SipHasher13 mixed;
  const unsigned char one = 0xAB;
  mixed.write(&one, 1);
  mixed.write_u32(0x01020304u);
  mixed.write_u64(0x1122334455667788ULL);
  mixed.write_f32(1.5f);
  const unsigned char bytes[] = {0xAB, 0x04, 0x03, 0x02, 0x01, 0x88, 0x77, 0x66, 0x55,
                                 0x44, 0x33, 0x22, 0x11, 0x00, 0x00, 0xC0, 0x3F};
  SipHasher13 whole;
  whole.write(bytes, sizeof bytes);
  EXPECT_EQ(mixed.finish(), whole.finish());
  SipHasher13 aligned;
  aligned.write_u32(0x03020100u);
  aligned.write_u32(0x07060504u);
  EXPECT_EQ(aligned.finish(), 0xead411e67ebe2eeaULL);
}

}  // namespace

namespace {

TEST(ArcTable, HintedLookupMatchesTheFullSearch) {
  const std::vector<CubicSegment> segs = {{{0, 0}, {3, 8}, {7, -8}, {10, 0}},
                                          {{10, 0}, {10, 0}, {10, 0}, {10, 0}},  // zero length
                                          line({10, 0}, {20, 5})};
  const ArcTable table = arc_length_table(segs);
  const float total = table.back().length;
  // Growing, repeated, shrinking and out-of-range lengths, with stale hints.
  std::vector<float> lengths = {-1.0f, 0.0f, 0.0f};
  for (int i = 0; i <= 300; ++i) lengths.push_back(total * static_cast<float>(i) / 250.0f);
  lengths.insert(lengths.end(), {3.0f, 1e-7f, total, total, 1e30f, 5.5f, NAN, 2.0f});
  for (std::size_t start_hint : {std::size_t{0}, std::size_t{200}, table.size(), std::size_t{1} << 40}) {
    std::size_t hint = start_hint;
    for (float l : lengths) {
      const auto a = point_at_length(table, segs, l);
      const auto b = point_at_length_hinted(table, segs, l, hint);
      ASSERT_EQ(a.has_value(), b.has_value());
      EXPECT_EQ(a->point, b->point) << l;
      EXPECT_EQ(a->dir, b->dir) << l;
    }
  }
  std::size_t hint = 5;
  EXPECT_FALSE(point_at_length_hinted(ArcTable{}, segs, 1.0f, hint));
}

}  // namespace

TEST(PointAtLength, ZeroLengthSegmentsTakeThePathsDirection) {
  // A spot (all four points on one place) carries no direction of its own:
  // at it the path runs on as its neighbour does, wherever it lies.
  const CubicSegment spot_a{{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  const CubicSegment spot_b{{10, 0}, {10, 0}, {10, 0}, {10, 0}};
  const CubicSegment spot_c{{10, 5}, {10, 5}, {10, 5}, {10, 5}};
  struct Case {
    const char* name;
    std::vector<CubicSegment> segments;
    float at;
    Vec2 dir;
  };
  const std::vector<Case> cases = {
      {"leading spot", {spot_a, line({0, 0}, {10, 0})}, 0.0f, {1, 0}},
      {"two leading spots", {spot_a, spot_a, line({0, 0}, {0, -10})}, 0.0f, {0, -1}},
      {"trailing spot", {line({10, 5}, {10, 0}), spot_b}, 20.0f, {0, -1}},
      {"spot between legs, just before", {line({0, 0}, {10, 0}), spot_b, line({10, 0}, {10, 5})}, 9.999f, {1, 0}},
      {"spot between legs, just after", {line({0, 0}, {10, 0}), spot_b, line({10, 0}, {10, 5})}, 10.001f, {0, 1}},
      {"only a spot after a leg", {line({10, 0}, {10, 5}), spot_c}, 5.0f, {0, 1}},
  };
  for (const Case& c : cases) {
    const ArcTable table = arc_length_table(c.segments);
    const auto p = point_at_length(table, c.segments, c.at);
    ASSERT_TRUE(p) << c.name;
    EXPECT_NEAR(p->dir.x, c.dir.x, 1e-4f) << c.name;
    EXPECT_NEAR(p->dir.y, c.dir.y, 1e-4f) << c.name;
  }
}
