#include "algo/qr/generate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/objects/object_list.h"

namespace qr {
namespace {

// A w × w symbol from rows of '#' (dark) and '.' (light).
QrModules symbol_of(const std::vector<std::string>& rows) {
  QrModules m;
  m.width = rows.size();
  for (const auto& r : rows)
    for (const char ch : r) m.modules.push_back(ch == '#' ? 1 : 0);
  return m;
}

// Every module dark except the light ones in `light` (row-major indices).
QrModules filled(std::uint64_t w) {
  QrModules m;
  m.width = w;
  m.modules.assign(w * w, 1);
  for (std::uint64_t i = 0; i < w * w; i += 3) m.modules[i] = 0;
  return m;
}

objects::DesignObject plain(std::uint32_t id, const char* name) {
  return objects::new_object(id, name);
}

// Centre of an object's stitches (the middle of their bounding box).
objects::Vec2 centre_of(const objects::DesignObject& o) {
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const auto& p : o.manual_points) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {(x0 + x1) / 2, (y0 + y1) / 2};
}

const objects::DesignObject* named(const objects::ObjectList& d, const std::string& name) {
  for (const auto& o : d.objects)
    if (o.name == name) return &o;
  return nullptr;
}

TEST(GenerateQrObjects, CentresTheCodeOnTheOrigin) {
  objects::ObjectList design;
  QrParams p;  // 3 mm modules
  generate_qr_objects(p, filled(21), std::nullopt, design);
  ASSERT_EQ(design.objects.size(), 441u);
  const auto* first = named(design, "QR r0 c0");
  const auto* last = named(design, "QR r20 c20");
  ASSERT_TRUE(first && last);
  EXPECT_EQ(centre_of(*first), (objects::Vec2{-30.0f, 30.0f}));
  EXPECT_EQ(centre_of(*last), (objects::Vec2{30.0f, -30.0f}));
  EXPECT_NE(named(design, "QR r0 c12"), nullptr);
}

struct BlockCase {
  const char* name;
  bool stitch_light, foreground_first;
  std::vector<objects::Rgb> colours_in_sewing_order;  // of the first and last object sewn
  std::size_t objects;
};

TEST(GenerateQrObjects, ColourBlocksBySettings) {
  const QrModules m = symbol_of({"#.#", "...", "#.#"});
  const objects::Rgb dark{20, 20, 20}, light{235, 235, 235};
  const BlockCase cases[] = {
      {"both, dark first", true, true, {dark, light}, 9},
      {"both, light first", true, false, {light, dark}, 9},
      {"dark only", false, true, {dark, dark}, 4},
      {"dark only, whatever the order", false, false, {dark, dark}, 4},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    objects::ObjectList design;
    QrParams p;
    p.stitch_light = c.stitch_light;
    p.foreground_first = c.foreground_first;
    generate_qr_objects(p, m, std::nullopt, design);
    ASSERT_EQ(design.objects.size(), c.objects);
    // Sewing runs from the end of the list to its front.
    EXPECT_EQ(design.objects.back().thread_color, c.colours_in_sewing_order[0]);
    EXPECT_EQ(design.objects.front().thread_color, c.colours_in_sewing_order[1]);
    for (const auto& o : design.objects) {
      EXPECT_TRUE(o.stitch_style.is<objects::StitchStyle::Manual>());
      EXPECT_TRUE(o.stale);
      EXPECT_EQ(o.generator_id, design.generators.at(0).id);
    }
  }
}

// Inside a block, an object starts with a jump unless its module touches the
// previous one (by edge or corner).
TEST(GenerateQrObjects, JumpsOnlyBetweenModulesThatDoNotTouch) {
  objects::ObjectList design;
  QrParams p;
  p.stitch_light = false;
  // Dark: (0,0) and (1,1) touch at a corner; (3,3) stands apart.
  generate_qr_objects(p, symbol_of({"#...", ".#..", "....", "...#"}), std::nullopt, design);
  ASSERT_EQ(design.objects.size(), 3u);
  std::vector<std::pair<std::string, bool>> sewn;
  for (auto it = design.objects.rbegin(); it != design.objects.rend(); ++it)
    sewn.emplace_back(it->name, it->manual_points.at(0).jump);
  EXPECT_EQ(sewn, (std::vector<std::pair<std::string, bool>>{{"QR r0 c0", true}, {"QR r1 c1", false},
                                                              {"QR r3 c3", true}}));
  for (const auto& o : design.objects)
    for (std::size_t i = 1; i < o.manual_points.size(); ++i) EXPECT_FALSE(o.manual_points[i].jump);
}

TEST(GenerateQrObjects, CrossKindsMakeOneObjectPerColour) {
  objects::ObjectList design;
  QrParams p;
  p.stitch = CellStitch::Cross;
  generate_qr_objects(p, symbol_of({"#.#", ".#.", "#.#"}), std::nullopt, design);
  ASSERT_EQ(design.objects.size(), 2u);
  EXPECT_EQ(design.objects[1].name, "QR foreground");
  EXPECT_EQ(design.objects[0].name, "QR background");
  EXPECT_EQ(design.objects[0].manual_points.at(0).jump, true);
}

// Update replaces exactly its generator's objects, wherever the user moved
// them, and puts the new ones at the front; the rest keep their order and
// the generator keeps its id.
TEST(GenerateQrObjects, UpdateReplacesExactlyItsGeneratorsObjects) {
  objects::ObjectList design;
  design.next_id = 100;
  design.objects.push_back(plain(1, "plain A"));
  design.objects.push_back(plain(2, "plain B"));
  QrParams p;
  p.stitch_light = false;
  generate_qr_objects(p, symbol_of({"#.", ".#"}), std::nullopt, design);  // generator A
  generate_qr_objects(p, symbol_of({"##", ".."}), std::nullopt, design);  // generator B
  ASSERT_EQ(design.generators.size(), 2u);
  const std::uint32_t a = design.generators[0].id, b = design.generators[1].id;
  // Move one of A's objects behind everything.
  auto it = std::find_if(design.objects.begin(), design.objects.end(),
                         [&](const objects::DesignObject& o) { return o.generator_id == a; });
  ASSERT_NE(it, design.objects.end());
  objects::DesignObject moved = *it;
  design.objects.erase(it);
  design.objects.push_back(moved);
  design.selected = {moved.id, 1};

  std::vector<std::uint32_t> others_before;
  for (const auto& o : design.objects)
    if (o.generator_id != a) others_before.push_back(o.id);

  QrParams changed = p;
  changed.dark = {200, 0, 0};
  generate_qr_objects(changed, symbol_of({"###", "#.#", "###"}), a, design);

  ASSERT_EQ(design.generators.size(), 2u);
  EXPECT_EQ(design.generators[0].id, a);
  EXPECT_EQ(std::get<QrParams>(design.generators[0].source).dark, (objects::Rgb{200, 0, 0}));
  EXPECT_EQ(design.generators[1].id, b);
  ASSERT_EQ(design.objects.size(), 8u + others_before.size());
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(design.objects[i].generator_id, a);
    EXPECT_EQ(design.objects[i].thread_color, (objects::Rgb{200, 0, 0}));
  }
  std::vector<std::uint32_t> others_after;
  for (std::size_t i = 8; i < design.objects.size(); ++i) others_after.push_back(design.objects[i].id);
  EXPECT_EQ(others_after, others_before);
  EXPECT_TRUE(design.selected.empty());
}

TEST(GenerateQrObjects, GenerateTwiceMakesTwoCodes) {
  objects::ObjectList design;
  const QrModules m = symbol_of({"#.", ".#"});
  generate_qr_objects(QrParams{}, m, std::nullopt, design);
  generate_qr_objects(QrParams{}, m, std::nullopt, design);
  ASSERT_EQ(design.generators.size(), 2u);
  EXPECT_NE(design.generators[0].id, design.generators[1].id);
  EXPECT_EQ(design.objects.size(), 8u);
  // Entry ids come from the object counter: no object shares one.
  for (const auto& o : design.objects) {
    EXPECT_NE(o.id, design.generators[0].id);
    EXPECT_NE(o.id, design.generators[1].id);
  }
}

// Sizes beyond the window's ranges (a damaged saved code) are brought into
// them before anything is built: a module of 1e9 mm sews as 20 mm with at
// most 200 row steps, never billions of points.
TEST(GenerateQrObjects, SizesAreKeptToTheWindowsRanges) {
  struct Case {
    const char* name;
    float module, spacing, pull;
    float half_reach;         // how far the stitches reach from the module centre
    std::size_t points;       // per module
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"huge module, tiny spacing, huge pull", 1e9f, 1e-9f, 1e9f, 11.0f, 402},
      {"tiny module, huge spacing, negative pull", 1e-6f, 1e9f, -5.0f, 0.4f, 4},
      {"not numbers: the start values", nan, nan, nan, 1.5f, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    objects::ObjectList design;
    QrParams p;
    p.module_mm = c.module;
    p.spacing_mm = c.spacing;
    p.pull_comp_mm = c.pull;
    generate_qr_objects(p, symbol_of({"#"}), std::nullopt, design);
    ASSERT_EQ(design.objects.size(), 1u);
    const auto& pts = design.objects[0].manual_points;
    EXPECT_EQ(pts.size(), c.points);
    float reach = 0.0f;
    for (const auto& q : pts) reach = std::max({reach, std::abs(q.x), std::abs(q.y)});
    EXPECT_FLOAT_EQ(reach, c.half_reach);
    const auto& saved = std::get<QrParams>(design.generators.at(0).source);
    EXPECT_TRUE(saved.module_mm >= kModuleMin && saved.module_mm <= kModuleMax);
    EXPECT_TRUE(saved.spacing_mm >= kSpacingMin && saved.spacing_mm <= kSpacingMax);
    EXPECT_TRUE(saved.pull_comp_mm >= kPullCompMin && saved.pull_comp_mm <= kPullCompMax);
  }
}

TEST(QrResultLine, Table) {
  struct Case {
    const char* name;
    CellStitch stitch;
    bool stitch_light;
    float module;
    std::string expected;
  };
  const QrModules m = symbol_of({"#.#", "...", "#.#"});
  const Case cases[] = {
      {"satin, all stitched", CellStitch::Satin, true, 3.0f, "3\u00D73 modules \u00B7 9\u00D79 mm \u00B7 9 squares"},
      {"dark only counts dark modules", CellStitch::Satin, false, 3.0f,
       "3\u00D73 modules \u00B7 9\u00D79 mm \u00B7 4 squares"},
      {"cross", CellStitch::Cross, true, 1.6f, "3\u00D73 modules \u00B7 5\u00D75 mm \u00B7 9 crosses"},
      {"plus", CellStitch::Plus, true, 2.0f, "3\u00D73 modules \u00B7 6\u00D76 mm \u00B7 9 pluses"},
      {"both", CellStitch::CrossPlus, true, 2.0f, "3\u00D73 modules \u00B7 6\u00D76 mm \u00B7 9 stars"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QrParams p;
    p.stitch = c.stitch;
    p.stitch_light = c.stitch_light;
    p.module_mm = c.module;
    EXPECT_EQ(result_line(p, m), c.expected);
  }
}

}  // namespace
}  // namespace qr
