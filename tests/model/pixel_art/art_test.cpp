/*
 * Checks the cell operations on an RGBA picture: mirroring, line drawing, flood fill, colour
 * picking, recolouring, resizing, colour counting and the limits of the undo list. Pictures are
 * written as rows of letters; art_of turns them into pixels and rows_of turns a result back, so
 * expected pictures can be compared as text. An alpha below 128 counts as transparent whatever the
 * colour bytes hold, and several cases include a faint cell to check that.
 */
#include "model/pixel_art/art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pixel_art {
namespace {

// A picture from rows of characters: '.' transparent, 'r' red, 'b' blue,
// 'g' green, 'f' faint red (alpha 100: counts as transparent).
ArtImage art_of(const std::vector<std::string>& rows) {
  // The width comes from the first row, so the rows must be of equal length. The letters set only
  // the bytes they need and rely on blank_art leaving the others at zero.
  ArtImage a = blank_art(static_cast<std::uint32_t>(rows[0].size()), static_cast<std::uint32_t>(rows.size()));
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      std::uint8_t* c = &a.rgba[(y * a.w + x) * 4];
      switch (rows[y][x]) {
        case 'r': c[0] = 200, c[3] = 255; break;
        case 'b': c[2] = 200, c[3] = 255; break;
        case 'g': c[1] = 200, c[3] = 255; break;
        case 'f': c[0] = 200, c[3] = 100; break;
        default: break;
      }
    }
  return a;
}

std::vector<std::string> rows_of(const ArtImage& a) {
  std::vector<std::string> rows;
  for (std::uint32_t y = 0; y < a.h; ++y) {
    std::string row;
    for (std::uint32_t x = 0; x < a.w; ++x) {
      const std::uint8_t* c = &a.rgba[(std::size_t{y} * a.w + x) * 4];
      // A transparent cell reads as f if it still has bytes in it and as a dot if it is all zero,
      // which shows whether an operation wiped a cell or passed it by. Painted cells are read by
      // one non-zero channel, so only single-channel colours come back as the right letter; k is
      // black.
      if (c[3] < 128)
        row += (c[0] | c[1] | c[2] | c[3]) ? 'f' : '.';
      else
        row += c[0] ? 'r' : c[2] ? 'b' : c[1] ? 'g' : 'k';
    }
    rows.push_back(row);
  }
  return rows;
}

constexpr objects::Rgb kRed{200, 0, 0}, kBlue{0, 0, 200};

std::vector<CellPos> sorted(std::vector<CellPos> v) {
  std::sort(v.begin(), v.end());
  return v;
}

struct MirrorCase {
  const char* name;
  MirrorLines lines;
  std::int32_t w, h, x, y;
  std::vector<CellPos> cells;  // sorted
};

TEST(MirrorCells, ReflectsAcrossTheLinesThatAreOn) {
  MirrorLines all;
  all.vertical = all.horizontal = all.diagonal = all.anti_diagonal = true;
  MirrorLines vertical;
  vertical.vertical = true;
  MirrorLines shifted = vertical;
  // Offsets count half cells, which makes the rule x -> w - 1 + offset - x: on the 8-wide grid
  // column 0 goes to 8 and column 1 to 7. Images off the grid are still returned, and a cell that
  // is its own image appears once.
  shifted.vertical_offset = 1;
  MirrorLines diagonal;
  diagonal.diagonal = true;
  const MirrorCase cases[] = {
      {"all four on an 8 x 8 grid", all, 8, 8, 1, 2,
       {{1, 2}, {1, 5}, {2, 1}, {2, 6}, {5, 1}, {5, 6}, {6, 2}, {6, 5}}},
      {"middle column of a 5-wide grid", vertical, 5, 5, 2, 3, {{2, 3}}},
      {"line moved half a cell right mirrors column 0 off the grid", shifted, 8, 8, 0, 0, {{0, 0}, {8, 0}}},
      {"and column 1 to column 7", shifted, 8, 8, 1, 0, {{1, 0}, {7, 0}}},
      // f = floor((5 - 8) / 2) = -2: (x, y) -> (y + 2, x - 2), so (3, 1)
      // lies on the line and (0, 0) goes to (2, -2).
      {"diagonal of a wide grid rounds the half down", diagonal, 8, 5, 3, 1, {{3, 1}}},
      {"diagonal image off the grid", diagonal, 8, 5, 0, 0, {{0, 0}, {2, -2}}},
      {"no lines", MirrorLines{}, 8, 8, 3, 3, {{3, 3}}},
  };
  for (const auto& c : cases) {
    auto got = mirror_cells(c.lines, c.w, c.h, c.x, c.y);
    EXPECT_EQ(got.front(), (CellPos{c.x, c.y})) << c.name;
    EXPECT_EQ(sorted(got), c.cells) << c.name;
  }
}

TEST(MirrorCells, HugeOffsetsWrapInsteadOfOverflowing) {
  MirrorLines m;
  m.vertical = m.anti_diagonal = true;
  m.vertical_offset = INT32_MAX;
  m.anti_diagonal_offset = INT32_MIN;
  const auto cells = mirror_cells(m, 8, 8, 0, 0);
  EXPECT_EQ(cells.front(), (CellPos{0, 0}));
  // Where the images land is left open; the check only bounds their number and wants the clicked
  // cell first.
  EXPECT_LE(cells.size(), 4u);
}

struct ToolCase {
  const char* name;
  std::vector<std::string> before;
  bool fill;  // flood fill at `from`, else a line from `from` to `to`
  CellPos from, to;
  objects::Rgb colour;
  bool paint;
  bool mirror_vertical;
  std::vector<std::string> after;
  bool changed;
};

TEST(DrawingTools, ChangeTheCellsTheyShould) {
  // The line from (0, 0) to (3, 2) has heights 0.67 and 1.33 at columns 1 and 2, and both round to
  // row 1. The mirrored click at column 1 of 5 also paints column 4 - 1 = 3. Fills spread through
  // sides only, so a matching cell that touches the area just at a corner stays as it was.
  const ToolCase cases[] = {
      {"diagonal line", {"....", "....", "...."}, false, {0, 0}, {3, 2}, kRed, true, false,
       {"r...", ".rr.", "...r"}, true},
      {"a line that leaves the grid draws its on-grid part", {"...", "..."}, false, {1, 0}, {5, 4}, kRed, true, false,
       {".r.", "..r"}, true},
      {"painting the same colour is no change", {"r.", ".."}, false, {0, 0}, {0, 0}, kRed, true, false,
       {"r.", ".."}, false},
      {"painting over another colour", {"b.", ".."}, false, {0, 0}, {0, 0}, kRed, true, false, {"r.", ".."}, true},
      {"erasing clears painted cells only", {"rf", ".."}, false, {0, 0}, {1, 0}, kRed, false, false, {".f", ".."},
       true},
      {"erasing a faint cell is no change", {"f.", ".."}, false, {0, 0}, {0, 0}, kRed, false, false,
       {"f.", ".."}, false},
      {"mirrored click on a 5-wide grid", {".....", "....."}, false, {1, 1}, {1, 1}, kBlue, true, true,
       {".....", ".b.b."}, true},
      {"fill of transparent cells ignores their bytes, not diagonals", {".f.r", "rr.r", "..r."}, true, {0, 0}, {},
       kBlue, true, false, {"bbbr", "rrbr", "..r."}, true},
      {"fill with the seed's own colour does nothing", {"rr", ".r"}, true, {0, 0}, {}, kRed, true, false,
       {"rr", ".r"}, false},
      {"right-click fill clears the area of the clicked colour", {"rrb", "r.r"}, true, {1, 0}, {}, kBlue, false,
       false, {"..b", "..r"}, true},
      {"clearing fill on a transparent cell does nothing", {"r.", ".."}, true, {1, 1}, {}, kBlue, false, false,
       {"r.", ".."}, false},
      {"fill off the grid does nothing", {"r."}, true, {5, 0}, {}, kBlue, true, false, {"r."}, false},
  };
  for (const auto& c : cases) {
    ArtImage a = art_of(c.before);
    MirrorLines m;
    m.vertical = c.mirror_vertical;
    const bool changed = c.fill ? flood_fill(a, c.from.first, c.from.second, c.colour, c.paint, m)
                                : paint_line(a, c.from, c.to, c.colour, c.paint, m);
    EXPECT_EQ(rows_of(a), c.after) << c.name;
    EXPECT_EQ(changed, c.changed) << c.name;
  }
}

TEST(DrawingTools, PickGivesOnlyPaintedOnGridColours) {
  const ArtImage a = art_of({"rf."});
  EXPECT_EQ(pick_cell(a, 0, 0), kRed);
  EXPECT_EQ(pick_cell(a, 1, 0), std::nullopt);
  EXPECT_EQ(pick_cell(a, 2, 0), std::nullopt);
  EXPECT_EQ(pick_cell(a, -1, 0), std::nullopt);
  EXPECT_EQ(pick_cell(a, 0, 1), std::nullopt);
}

TEST(CanvasEdits, RecolourAndResize) {
  const ArtImage a = art_of({"rfb", "r.r"});
  // An empty result means that nothing changed; an empty replacement colour means that matching
  // cells are cleared.
  EXPECT_EQ(recoloured(a, kRed, kRed), std::nullopt) << "replacing a colour with itself";
  EXPECT_EQ(recoloured(a, objects::Rgb{1, 2, 3}, std::nullopt), std::nullopt) << "a colour not in the art";
  ASSERT_TRUE(recoloured(a, kRed, std::nullopt));
  EXPECT_EQ(rows_of(*recoloured(a, kRed, std::nullopt)), (std::vector<std::string>{".fb", "..."}));
  EXPECT_EQ(rows_of(*recoloured(a, kRed, kBlue)), (std::vector<std::string>{"bfb", "b.b"}));

  ArtImage half = art_of({"r"});
  half.rgba[3] = 130;  // painted but not opaque
  EXPECT_EQ(recoloured(half, kRed, kBlue)->rgba[3], 255);

  // 4 x 3 to 2 x 5: the left two columns stay, two transparent rows come,
  // the faint cell becomes all zero and painted cells turn opaque.
  ArtImage four = art_of({"rbgr", "fr..", "bfgg"});
  // Four cells fill row 0, so the alpha of row 1, column 0 is byte 4 * 4 + 3 = 19; after the cut
  // to two columns the same cell has its alpha at 2 * 4 + 3 = 11. An alpha of 140 turns the faint
  // cell into a painted one, hence the r in the expected rows.
  four.rgba[4 * 4 + 3] = 140;  // row 1, column 0: painted, not opaque
  const ArtImage cut = resized(four, 2, 5);
  EXPECT_EQ(rows_of(cut), (std::vector<std::string>{"rb", "rr", "b.", "..", ".."}));
  EXPECT_EQ(cut.rgba[2 * 4 + 3], 255);
}

TEST(CanvasEdits, ColoursCountedMostUsedFirst) {
  // Blue and green 5 times each, red 3 times: blue (0, 0, 200) and green
  // (0, 200, 0) tie on count and red, so the smaller green goes first.
  const ArtImage a = art_of({"bbbbb", "ggggg", "rrrf."});
  const ArtColours got = count_colours(a);
  // 5 + 5 + 3 cells; the faint one is not counted.
  EXPECT_EQ(got.painted, 13u);
  EXPECT_EQ(got.colours, (std::vector<objects::Rgb>{kBlue, {0, 200, 0}, kRed}));
}

struct HistoryCase {
  const char* name;
  std::size_t bytes;   // of each snapshot
  std::size_t pushes;
  std::size_t kept;
};

TEST(ArtHistoryLimits, OldestStepsGoFirst) {
  // Two limits apply, 200 steps and 64 MiB in total. Four pictures of 2048 * 2048 * 4 bytes, 16
  // MiB each, meet the second exactly and are kept. The newest step stays even when it alone is
  // over the limit.
  const HistoryCase cases[] = {
      {"201 small pushes keep 200", 16, 201, 200},
      {"64 x 64 pictures hit the count first", 64 * 64 * 4, 230, 200},
      {"2048 x 2048 pictures keep 4 (a fifth would make 80 MiB)", 2048 * 2048 * 4, 6, 4},
      {"one snapshot above 64 MiB stays alone", (std::size_t{64} << 20) + 4, 2, 1},
  };
  for (const auto& c : cases) {
    ArtHistory h;
    for (std::size_t i = 0; i < c.pushes; ++i) {
      ArtImage a;
      // Each snapshot is filled with its push number, so the ends of the list show which ones were
      // dropped: after 230 pushes with 200 kept, the oldest holds 30. The numbers stay distinct in
      // a byte only up to 256 pushes.
      a.rgba.assign(c.bytes, static_cast<std::uint8_t>(i));
      h.push(std::move(a));
    }
    ASSERT_EQ(h.undo.size(), c.kept) << c.name;
    EXPECT_EQ(h.undo.back().rgba[0], static_cast<std::uint8_t>(c.pushes - 1)) << c.name << ": newest kept";
    EXPECT_EQ(h.undo.front().rgba[0], static_cast<std::uint8_t>(c.pushes - c.kept)) << c.name << ": oldest dropped";
  }
}

}  // namespace
}  // namespace pixel_art
