/*
 * Checks how a quantised picture becomes design objects. A small helper turns rows of digits into
 * parameters with one palette index per cell, generation writes objects and a generator entry into
 * an object list, and the tests read that list back. The list is stored against the sewing order:
 * its last object is sewn first, so several checks walk it backwards. Passing no generator id adds
 * a new entry, while passing an existing id replaces that generator's objects and keeps its entry.
 * Satin makes one object per cell, the cross kinds one per colour.
 */
#include "algo/pixel_art/generate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/objects/object_list.h"

namespace pixel_art {
namespace {

constexpr objects::Rgb kInk{10, 20, 30}, kPaper{250, 240, 230}, kLeaf{0, 160, 0};

// A quantised picture from rows of palette digits ('.' empty); the rgba
// bytes are not read by generation.
PixelArtParams quantised_art(const std::vector<std::string>& rows, std::vector<PixelPaletteEntry> palette) {
  // The width comes from the first row alone, so the rows must be equally long; otherwise the
  // number of indices would differ from w * h and generation would build nothing. There must be at
  // least one row.
  PixelArtParams p;
  p.w = static_cast<std::uint32_t>(rows[0].size());
  p.h = static_cast<std::uint32_t>(rows.size());
  p.rgba.assign(std::size_t{p.w} * p.h * 4, 0);
  p.palette = std::move(palette);
  for (const auto& r : rows)
    for (const char ch : r)
      p.indices.push_back(ch == '.' ? std::nullopt : std::optional<std::uint8_t>(static_cast<std::uint8_t>(ch - '0')));
  return p;
}

// Source and target start out equal, so an entry is sewn in its own colour unless a test changes
// the target.
PixelPaletteEntry thread(objects::Rgb c, bool skip = false) { return {c, c, skip}; }

std::vector<std::string> names_in_sewing_order(const objects::ObjectList& d) {
  std::vector<std::string> names;
  for (auto it = d.objects.rbegin(); it != d.objects.rend(); ++it) names.push_back(it->name);
  return names;
}

TEST(CrossStitchName, HexDigitsUpperCaseZeroPadded) {
  EXPECT_EQ(cross_stitch_name({26, 43, 60}), "Cross stitch #1A2B3C");
  EXPECT_EQ(cross_stitch_name({0, 5, 255}), "Cross stitch #0005FF");
}

TEST(GeneratePixelArt, CrossKindsTakeOneIdPerColourEvenWithoutObject) {
  // Entry 1 has no cells: its id is taken all the same.
  PixelArtParams p = quantised_art({"0.", ".2"}, {thread(kInk), thread(kPaper), thread(kLeaf)});
  p.stitch = CellStitch::Cross;
  objects::ObjectList design;
  // Ids are handed out from 10: the generator takes 10 and the three palette colours 11, 12 and
  // 13. The counter therefore ends at 14, although no object carries 12.
  design.next_id = 10;
  generate_pixel_art_objects(p, std::nullopt, design);
  ASSERT_EQ(design.generators.size(), 1u);
  EXPECT_EQ(design.generators[0].id, 10u);
  ASSERT_EQ(design.objects.size(), 2u);
  // Index 1 is the back of the list and so the first colour sewn, kInk; its 10, 20, 30 read 0A141E
  // in hex.
  EXPECT_EQ(design.objects[1].id, 11u);
  EXPECT_EQ(design.objects[1].name, "Cross stitch #0A141E");
  EXPECT_EQ(design.objects[0].id, 13u);
  EXPECT_EQ(design.objects[0].thread_color, kLeaf);
  for (const auto& o : design.objects) EXPECT_EQ(o.generator_id, std::optional<std::uint32_t>(10));
  EXPECT_EQ(design.next_id, 14u);
}

struct ColourCase {
  const char* name;
  std::vector<PixelPaletteEntry> palette;
  std::vector<objects::Rgb> colours;  // of the objects in sewing order
};

TEST(GeneratePixelArt, PaletteTargetsMakeTheColours) {
  // The source stays kInk and only the target becomes kPaper, so the case that uses this entry
  // shows that colours are merged by target, not by source.
  PixelPaletteEntry ink_as_paper = thread(kInk);
  ink_as_paper.target = kPaper;
  const ColourCase cases[] = {
      {"every entry its own colour", {thread(kInk), thread(kPaper), thread(kLeaf)}, {kInk, kPaper, kLeaf}},
      {"equal targets are sewn as one colour", {ink_as_paper, thread(kPaper), thread(kLeaf)}, {kPaper, kLeaf}},
      {"a skipped entry adds nothing, even sharing a target", {thread(kInk), thread(kPaper), thread(kInk, true)},
       {kInk, kPaper}},
  };
  for (const auto& c : cases) {
    // Each of the three palette entries has two cells here, so a colour missing from the result
    // was merged or skipped, not just unused.
    PixelArtParams p = quantised_art({"012", "210"}, c.palette);
    p.stitch = CellStitch::CrossPlus;
    objects::ObjectList design;
    generate_pixel_art_objects(p, std::nullopt, design);
    std::vector<objects::Rgb> got;
    for (auto it = design.objects.rbegin(); it != design.objects.rend(); ++it) got.push_back(it->thread_color);
    EXPECT_EQ(got, c.colours) << c.name;
  }
}

TEST(GeneratePixelArt, SatinCellsNamedCentredAndJoined) {
  // One colour: (0, 0) and (1, 1) touch at a corner, (1, 3) is two columns
  // away from both.
  PixelArtParams p = quantised_art({"0...", ".0.0"}, {thread(kInk)});
  objects::ObjectList design;
  generate_pixel_art_objects(p, std::nullopt, design);
  ASSERT_EQ(design.objects.size(), 3u);
  const auto names = names_in_sewing_order(design);
  for (const auto& o : design.objects) {
    ASSERT_FALSE(o.manual_points.empty());
    // The first object has no stitch before it and must jump. The other cell of the touching pair
    // must not, which holds only if the pair is sewn back to back and the far cell comes last.
    const bool first = o.name == names.front();
    const bool far_cell = o.name == "PX r1 c3";
    EXPECT_EQ(o.manual_points[0].jump, first || far_cell) << o.name;
    EXPECT_TRUE(o.stale);
  }
  // Cell (0, 0) of a 4 x 2 grid of 2 mm cells has its centre at (-3, 1).
  for (const auto& o : design.objects) {
    if (o.name != "PX r0 c0") continue;
    // The bounds start inverted, so the first point sets all four of them.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const auto& pt : o.manual_points) {
      x0 = std::min(x0, pt.x), x1 = std::max(x1, pt.x), y0 = std::min(y0, pt.y), y1 = std::max(y1, pt.y);
    }
    // The grid spans -4 to 4 in x and -2 to 2 in y, with row 0 at the top because y points up.
    // Taking the middle of the bounds cancels any pull compensation, which lengthens both ends of
    // a stitch equally.
    EXPECT_FLOAT_EQ((x0 + x1) / 2, -3.0f);
    EXPECT_FLOAT_EQ((y0 + y1) / 2, 1.0f);
  }
}

TEST(GeneratePixelArt, CheckerboardAlternatesTheSatinDirection) {
  for (const bool checkerboard : {true, false}) {
    PixelArtParams p = quantised_art({"00"}, {thread(kInk)});
    p.checkerboard = checkerboard;
    objects::ObjectList design;
    generate_pixel_art_objects(p, std::nullopt, design);
    for (const auto& o : design.objects) {
      // Vertical stitches keep x along each stitch.
      const bool vertical = o.manual_points[0].x == o.manual_points[1].x;
      // Without the checkerboard both cells are vertical; with it, column 0 turns horizontal and
      // only column 1 stays vertical.
      EXPECT_EQ(vertical, !checkerboard || o.name == "PX r0 c1") << o.name << " checkerboard " << checkerboard;
    }
  }
}

TEST(GeneratePixelArt, UpdateReplacesOnlyItsOwnObjectsAndKeepsTheId) {
  objects::ObjectList design;
  design.objects.push_back(objects::new_object(design.take_id(), "mine old 1"));
  design.objects.push_back(objects::new_object(design.take_id(), "other"));
  design.objects.push_back(objects::new_object(design.take_id(), "mine old 2"));
  design.objects.push_back(objects::new_object(design.take_id(), "other part"));
  const std::uint32_t mine = design.take_id(), theirs = design.take_id();
  // The generator's own objects sit at positions 0 and 2 with a foreign one between them, so they
  // have to be found by generator id and not as one contiguous run.
  design.objects[0].generator_id = mine;
  design.objects[2].generator_id = mine;
  design.objects[3].generator_id = theirs;
  // The other generator is registered first, which puts the updated one second; the checks below
  // expect it to keep that place.
  design.set_generator(theirs, PixelArtParams{});
  design.set_generator(mine, PixelArtParams{});
  // One selected object is about to be replaced and the other survives, yet the whole selection is
  // expected to be empty afterwards.
  design.selected = {design.objects[0].id, design.objects[1].id};

  PixelArtParams p = quantised_art({"0", "0"}, {thread(kLeaf)});
  generate_pixel_art_objects(p, mine, design);

  ASSERT_EQ(design.objects.size(), 4u);
  // New objects go to the front of the list, and the cell sewn last, row 1, comes before row 0.
  EXPECT_EQ(design.objects[0].name, "PX r1 c0");
  EXPECT_EQ(design.objects[1].name, "PX r0 c0");
  EXPECT_EQ(design.objects[2].name, "other");
  EXPECT_EQ(design.objects[3].name, "other part");
  EXPECT_EQ(design.objects[0].generator_id, std::optional<std::uint32_t>(mine));
  ASSERT_EQ(design.generators.size(), 2u);
  EXPECT_EQ(design.generators[0].id, theirs);
  EXPECT_EQ(design.generators[1].id, mine);
  EXPECT_EQ(std::get<PixelArtParams>(design.generators[1].source), p);
  EXPECT_TRUE(design.selected.empty());
  EXPECT_TRUE(design.changed);
}

struct NothingCase {
  const char* name;
  std::vector<std::optional<std::uint8_t>> indices;
};

TEST(GeneratePixelArt, UnquantisedPictureBuildsNothing) {
  // A 2 x 2 picture needs exactly four indices; these cases have none, three and five.
  const NothingCase cases[] = {{"no indices", {}}, {"too few", {0, 0, 0}}, {"too many", {0, 0, 0, 0, 0}}};
  for (const auto& c : cases) {
    PixelArtParams p = quantised_art({"00", "00"}, {thread(kInk)});
    p.indices = c.indices;
    objects::ObjectList design;
    generate_pixel_art_objects(p, std::nullopt, design);
    EXPECT_TRUE(design.objects.empty() && design.generators.empty()) << c.name;
    // The counter has not moved, so the picture must be rejected before any id is taken.
    EXPECT_EQ(design.next_id, 0u) << c.name;
  }
}

TEST(GeneratePixelArt, IndicesPastThePaletteAreEmptyCells) {
  for (const CellStitch kind : {CellStitch::Satin, CellStitch::Cross}) {
    PixelArtParams p = quantised_art({"0", "0"}, {thread(kInk), thread(kPaper), thread(kLeaf)});
    // The palette has three entries, so 200 points at none of them and only the cell in row 0 is
    // left to sew.
    p.indices[1] = 200;
    p.stitch = kind;
    objects::ObjectList design;
    generate_pixel_art_objects(p, std::nullopt, design);
    ASSERT_EQ(design.objects.size(), 1u);
    if (kind == CellStitch::Satin) {
      EXPECT_EQ(design.objects[0].name, "PX r0 c0");
    }
  }
}

}  // namespace
}  // namespace pixel_art
