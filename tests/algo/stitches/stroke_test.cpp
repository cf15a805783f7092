/*
 * Checks how a design object's subpaths become ordered stroke pieces, with optional start and end
 * points that cut, reverse and chain them. stroke_pieces projects a given point onto a path,
 * splits it there and orders the remaining subpaths by nearest end, while stroke_arc_table
 * supplies arc-length tables for the pieces. Both share an ArcTableCache keyed by object id and
 * subpath index. A piece therefore names its source subpath only while it is that subpath
 * unchanged, and the tests follow this link along with the geometry.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/stitch_helpers.h"
#include "model/objects/object.h"
#include "algo/stitches/stroke.h"

using namespace stitches;
using stitches::stroke::StrokePiece;
using stitches::stroke::stroke_pieces;
using stitches_test::polyline_path;
using stitches_test::square_path;

namespace {

objects::DesignObject object_with(std::vector<objects::Subpath> subpaths) {
  objects::DesignObject o;
  // The id is half of the cache key; the tests look tables up under 42 and a subpath index.
  o.id = 42;
  o.subpaths = std::move(subpaths);
  return o;
}

// Both helpers need at least one segment, which holds because empty subpaths yield no piece.
Vec2 first_of(const StrokePiece& p) { return p.path.segments.front().p0; }
Vec2 last_of(const StrokePiece& p) { return p.path.segments.back().p3; }

void expect_stroke_near(Vec2 a, Vec2 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

// Expected piece: where it starts and ends, and whether it runs backwards.
struct Expect {
  Vec2 first, last;
  bool reversed;
  // Set for a subpath taken over whole and forward from the chain; empty for reversed pieces and
  // for those of a path that holds the start or end, even if that path is sewn whole.
  std::optional<std::uint64_t> source;
};

void expect_pieces(const std::vector<StrokePiece>& got, const std::vector<Expect>& want,
                   const char* name) {
  // ASSERT returns from this helper only, not from the calling test; here it protects want[i] from
  // running past the end.
  ASSERT_EQ(got.size(), want.size()) << name;
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(testing::Message() << name << " piece " << i);
    expect_stroke_near(first_of(got[i]), want[i].first);
    expect_stroke_near(last_of(got[i]), want[i].last);
    EXPECT_EQ(got[i].reversed, want[i].reversed);
    EXPECT_EQ(got[i].source_subpath, want[i].source);
  }
}

TEST(StrokePieces, WithoutEndpoints) {
  const auto open = polyline_path({{0, 0}, {10, 0}}, false);
  const auto sq = square_path(20, 0, 5);
  const auto obj = object_with({open, objects::Subpath{}, sq});
  ArcTableCache cache;
  const auto r = stroke_pieces(obj, cache, std::nullopt, std::nullopt);
  EXPECT_FALSE(r.endpoints_applied);
  ASSERT_EQ(r.pieces.size(), 2u);
  // The empty subpath is skipped but still counts, so the square keeps index 2; renumbering would
  // point the cache at the wrong subpath.
  EXPECT_EQ(r.pieces[0], (StrokePiece{0, open, false}));
  EXPECT_EQ(r.pieces[1], (StrokePiece{2, sq, false}));
  // Without endpoints nothing has to be measured, so no table is built.
  EXPECT_TRUE(cache.entries.empty());

  const auto none = object_with({objects::Subpath{}});
  const auto e = stroke_pieces(none, cache, Vec2{1, 1}, Vec2{2, 2});
  EXPECT_TRUE(e.pieces.empty());
  EXPECT_FALSE(e.endpoints_applied);
}

TEST(StrokePieces, StartAndEndOnOnePath) {
  const auto obj = object_with({polyline_path({{0, 0}, {10, 0}}, false)});
  struct Case {
    const char* name;
    std::optional<Vec2> start, end;
    std::vector<Expect> want;
  };
  // A cut leaves two parts that share the cut point. With a start both parts leave it, shorter
  // first: from 3, the 3 mm back to 0, then the 7 mm on to 10. An end inside the part due first
  // swaps the order but makes no second cut, so for end (1, 0) the last piece runs on to 0. With
  // an end alone both parts run towards the cut, longer first.
  const std::vector<Case> cases = {
      {"start in the middle: shorter part first", Vec2{3, 0.5f}, std::nullopt,
       {{{3, 0}, {0, 0}, true, {}}, {{3, 0}, {10, 0}, false, {}}}},
      {"start nearer the far end", Vec2{8, -1}, std::nullopt,
       {{{8, 0}, {10, 0}, false, {}}, {{8, 0}, {0, 0}, true, {}}}},
      {"start on the last node: whole path backwards", Vec2{10.0005f, 0}, std::nullopt,
       {{{10, 0}, {0, 0}, true, {}}}},
      {"start on the first node: whole path forwards", Vec2{-1, 0}, std::nullopt,
       {{{0, 0}, {10, 0}, false, {}}}},
      {"end in the first part: it is sewn second", Vec2{3, 0}, Vec2{1, 0},
       {{{3, 0}, {10, 0}, false, {}}, {{3, 0}, {0, 0}, true, {}}}},
      {"end in the second part", Vec2{3, 0}, Vec2{8, 0},
       {{{3, 0}, {0, 0}, true, {}}, {{3, 0}, {10, 0}, false, {}}}},
      {"end only, in the middle: longer part first, both end at the cut", std::nullopt,
       Vec2{3, 0}, {{{10, 0}, {3, 0}, true, {}}, {{0, 0}, {3, 0}, false, {}}}},
      {"end only, near the start: whole path ending there", std::nullopt, Vec2{0, 0},
       {{{10, 0}, {0, 0}, true, {}}}},
  };
  for (const Case& c : cases) {
    // A new cache for each case keeps a table left by one case from affecting the next.
    ArcTableCache cache;
    const auto r = stroke_pieces(obj, cache, c.start, c.end);
    EXPECT_TRUE(r.endpoints_applied) << c.name;
    expect_pieces(r.pieces, c.want, c.name);
  }
}

TEST(StrokePieces, StartOnAClosedPathRunsOnceAround) {
  const auto obj = object_with({square_path(0, 0, 10)});
  ArcTableCache cache;
  const auto r = stroke_pieces(obj, cache, Vec2{10.3f, 5}, std::nullopt);
  ASSERT_EQ(r.pieces.size(), 1u);
  // (10.3, 5) projects onto the right edge at (10, 5), where the single piece both begins and
  // ends.
  expect_stroke_near(first_of(r.pieces[0]), {10, 5});
  expect_stroke_near(last_of(r.pieces[0]), {10, 5});
  EXPECT_TRUE(r.pieces[0].path.closed);
  EXPECT_FALSE(r.pieces[0].source_subpath);
  // The full perimeter, 4 * 10, shows that splitting the edge and joining its halves at the seam
  // lost nothing.
  EXPECT_NEAR(table_total(arc_length_table(r.pieces[0].path.segments)), 40.0f, 1e-3f);
  // The cache now holds the subpath's table under the object's id.
  EXPECT_EQ(cache.entries.count(ArcTableKey{42, 0}), 1u);
}

TEST(StrokePieces, MiddleSubpathsChainNearestFirst) {
  const auto obj = object_with({
      polyline_path({{0, 0}, {10, 0}}, false),    // 0: holds the start
      polyline_path({{30, 0}, {20, 0}}, false),   // 1: entered from its last point
      polyline_path({{0, 5}, {10, 5}}, false),    // 2: holds the end
      polyline_path({{11, 0}, {15, 0}}, false),   // 3: nearest to the start piece's end
      square_path(40, 0, 2),                      // 4: closed, never reversed
  });
  ArcTableCache cache;
  const auto r = stroke_pieces(obj, cache, Vec2{0, 0}, Vec2{3, 5});
  // The start piece leaves the cursor at (10, 0). Subpath 3 is 1 mm away and ends at 15; subpath 1
  // is then 5 mm away by its last point and is reversed; the square at 40 follows. Subpath 2 is
  // kept out of the chain and comes last, cut at (3, 5), with its 7 mm part before the 3 mm one.
  expect_pieces(r.pieces,
                {{{0, 0}, {10, 0}, false, {}},
                 {{11, 0}, {15, 0}, false, 3},
                 {{20, 0}, {30, 0}, true, {}},
                 {{40, 0}, {40, 0}, false, 4},
                 {{10, 5}, {3, 5}, true, {}},
                 {{0, 5}, {3, 5}, false, {}}},
                "chain");
}

TEST(StrokePieces, TiesPreferEarlierAndForward) {
  // Both candidates are 5 mm away at either end: the first, forward, wins.
  const auto obj = object_with({
      polyline_path({{0, 0}, {1, 0}}, false),
      polyline_path({{6, 0}, {6, 10}}, false),
      polyline_path({{6, 10}, {6, 0}}, false),
  });
  ArcTableCache cache;
  const auto r = stroke_pieces(obj, cache, Vec2{0, 0}, std::nullopt);
  ASSERT_EQ(r.pieces.size(), 3u);
  expect_stroke_near(first_of(r.pieces[1]), {6, 0});
  // Subpath 2 reversed would also begin at (6, 0), so the position alone cannot tell the two
  // apart; the source index can.
  EXPECT_EQ(r.pieces[1].source_subpath, std::optional<std::uint64_t>(1));
}

TEST(StrokeArcTable, CachedOnlyForSourcePieces) {
  const auto path = polyline_path({{0, 0}, {10, 0}}, false);
  ArcTableCache cache;
  const StrokePiece source{3, path, false};
  const ArcData a = stroke_arc_table(source, 9, cache);
  const ArcData b = stroke_arc_table(source, 9, cache);
  // Equal pointers prove a cache hit; comparing contents would also pass if the table had been
  // built twice.
  EXPECT_EQ(a.table.get(), b.table.get());
  EXPECT_EQ(cache.entries.count(ArcTableKey{9, 3}), 1u);
  const StrokePiece cut{std::nullopt, path, false};
  const ArcData c = stroke_arc_table(cut, 9, cache);
  // A piece without a source has no key, so it gets its own table with equal contents and the
  // cache does not grow.
  EXPECT_NE(c.table.get(), a.table.get());
  EXPECT_EQ(*c.table, *a.table);
  EXPECT_EQ(cache.entries.size(), 1u);
}

}  // namespace
