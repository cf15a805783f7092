// Designs whose values parse fine but would cost minutes or gigabytes later:
// coordinates far away, sizes beyond any hoop. Each crafted file loads
// repaired, every coordinate within the loader's range.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "embroidery/pattern.h"
#include "files/autosave/recovery.h"
#include "files/io/codec.h"
#include "files/io/convert.h"
#include "files/io/design.h"
#include "files/io/stitch_import.h"
#include "support/model_fixtures.h"

namespace {

// A small design whose one object has a node at the marker coordinate
// 1.25 (and a manual point and fill centre there), written by the editor.
std::string design_with_marker() {
  objects::DesignObject o = model_ops_test::object(1, {model_ops_test::poly({{0, 0}, {1.25f, 7}, {9, 2}}, false)});
  o.manual_points.push_back({1.25f, 3.0f, false});
  o.fill_center = objects::Vec2{1.25f, 4.0f};
  objects::ObjectList list = model_ops_test::list_of({o});
  auto text = io::design_to_json(list, reference::ReferenceImageList{}, hoop::Hoops{}, font::FontStore{});
  EXPECT_TRUE(text.ok());
  return text.ok() ? text.value() : std::string();
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

bool within_range(objects::Vec2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) <= io::kMaxCoordinateMm &&
         std::abs(p.y) <= io::kMaxCoordinateMm;
}

TEST(HostileDesign, CoordinatesAreClampedOnLoad) {
  struct Case {
    const char* what;
    const char* marker;  // replaces 1.25
    float loaded;        // the x that comes back
  };
  const Case cases[] = {
      {"an ordinary value stays", "500.5", 500.5f},
      {"the range's end stays", "10000", 10000.0f},
      {"one kilometre", "1000000", 10000.0f},
      {"far below", "-1e6", -10000.0f},
      {"the largest float", "3.4e38", 10000.0f},
      {"beyond the float range", "1e300", 10000.0f},
      {"beyond the float range below", "-1e300", -10000.0f},
  };
  const std::string base = design_with_marker();
  ASSERT_NE(base.find("1.25"), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto parsed = io::parse_save_file(replace_all(base, "1.25", c.marker));
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const io::LiveDesign live = io::rebuild_objects(std::move(parsed.value()));
    ASSERT_EQ(live.design.objects.size(), 1u);
    const objects::DesignObject& o = live.design.objects[0];
    ASSERT_FALSE(o.subpaths.empty());
    for (const auto& sp : o.subpaths)
      for (const auto& seg : sp.segments)
        for (objects::Vec2 p : {seg.p0, seg.p1, seg.p2, seg.p3}) EXPECT_TRUE(within_range(p)) << p.x << ", " << p.y;
    EXPECT_EQ(o.subpaths[0].segments[0].p3.x, c.loaded);
    ASSERT_EQ(o.manual_points.size(), 1u);
    EXPECT_EQ(o.manual_points[0].x, c.loaded);
    ASSERT_TRUE(o.fill_center);
    EXPECT_EQ(o.fill_center->x, c.loaded);
  }
}

// Values outside the objects that size later work: a text box's size and
// spacings (its letters are laid out from them), a hoop's size, a
// reference's opacity. Each crafted value comes back within the range its
// editor allows.
TEST(HostileDesign, TextBoxHoopAndReferenceValuesAreRepairedOnLoad) {
  io::SaveFile file;
  io::SavedTextBox box;
  box.id = 1;
  box.text = "Ab";
  box.size_mm = 71.4375f;
  box.letter_spacing_mm = 2.71875f;
  box.line_spacing_mm = 3.28125f;
  box.pull_comp_mm = 0.1171875f;
  file.text_boxes.push_back(box);
  file.hoops.push_back({1, "Hoop", 123.4375f, 98.5f, {0, 0}, {}, true});
  file.references.push_back({"/pictures/a.png", 0.6171875f, {0, 0}, {1, 1}, 0.0f, true, false});
  const std::string base = io::write_save_file(file).value();

  using Read = float (*)(const io::LiveDesign&);
  const Read size = [](const io::LiveDesign& d) { return d.design.text_boxes.at(0).size_mm; };
  const Read letters = [](const io::LiveDesign& d) { return d.design.text_boxes.at(0).letter_spacing_mm; };
  const Read lines = [](const io::LiveDesign& d) { return d.design.text_boxes.at(0).line_spacing_mm; };
  const Read pull = [](const io::LiveDesign& d) { return d.design.text_boxes.at(0).pull_comp_mm; };
  const Read width = [](const io::LiveDesign& d) { return d.hoops.at(0).width_mm; };
  const Read opacity = [](const io::LiveDesign& d) { return d.references.at(0).opacity; };
  struct Case {
    const char* what;
    const char* marker;
    const char* value;
    Read read;
    float loaded;
  };
  const Case cases[] = {
      {"a text size as written stays", "71.4375", "71.4375", size, 71.4375f},
      {"a text size of a kilometre", "71.4375", "1e6", size, 120.0f},
      {"a text size beyond the float range", "71.4375", "1e300", size, 120.0f},
      {"a text size below zero", "71.4375", "-3", size, 1.0f},
      {"letter spacing far out", "2.71875", "3.4e38", letters, 10.0f},
      {"line spacing far below", "3.28125", "-1e9", lines, -5.0f},
      {"pull compensation of a metre", "0.1171875", "1000", pull, 1.0f},
      {"a hoop a kilometre wide", "123.4375", "1e6", width, 10000.0f},
      {"a hoop of negative width", "123.4375", "-40", width, 0.0f},
      {"an opacity of 55", "0.6171875", "55", opacity, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(base.find(c.marker), std::string::npos);
    auto parsed = io::parse_save_file(replace_all(base, c.marker, c.value));
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const io::LiveDesign live = io::rebuild_objects(std::move(parsed.value()));
    EXPECT_EQ(c.read(live), c.loaded);
  }
}

// A design that embeds a stitch font the library would refuse is refused
// with a message naming the font; the same design with a sound font opens.
TEST(HostileDesign, AnEmbeddedFontWithHostileMetricsRefusesTheDesign) {
  io::SaveFile file;
  font::TolvFont f;
  f.name = "Script";
  f.em_mm = 12.375f;
  f.glyphs.push_back({});
  f.glyphs[0].character = U'a';
  f.glyphs[0].right_bound = 6.6875f;
  file.embedded_fonts.push_back({"/fonts/script.tolvfont", f});
  const std::string base = io::write_save_file(file).value();
  struct Case {
    const char* what;
    const char* marker;
    const char* value;
    const char* user_text;  // empty: opens
  };
  const Case cases[] = {
      {"a sound font", "6.6875", "6.6875", ""},
      {"an em of a thousandth of a millimetre", "12.375", "0.001",
       "This design embeds the stitch font \u201cScript\u201d, which cannot be used: the stitch font's em size "
       "(em_mm) must lie between 0.1 and 1000 millimetres."},
      {"a letter a kilometre wide", "6.6875", "1e6",
       "This design embeds the stitch font \u201cScript\u201d, which cannot be used: the stitch font's letter "
       "\u201ca\u201d has bounds, baseline or connectors that are no numbers or lie more than 10 em from its "
       "origin."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(base.find(c.marker), std::string::npos);
    auto parsed = io::parse_save_file(replace_all(base, c.marker, c.value));
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    auto fonts = io::take_embedded_fonts(parsed.value());
    EXPECT_EQ(fonts.ok(), *c.user_text == '\0');
    if (!fonts.ok()) {
      EXPECT_EQ(fonts.error().user_text, c.user_text);
    }
  }
}

// Manual points as a machine-file import brings them in: rows of 1,000
// stitches 0.1 mm apart.
objects::ObjectList imported_stitches(std::size_t points) {
  io::ImportedBlock block;
  block.color = {200, 30, 40};
  block.points.reserve(points);
  for (std::size_t i = 0; i < points; ++i)
    block.points.push_back({float(i % 1000) * 0.1f + 0.05f, float(i / 1000) * 0.1f + 0.05f, i % 97 == 0});
  objects::ObjectList list;
  std::vector<io::ImportedBlock> blocks;
  blocks.push_back(std::move(block));
  io::add_imported_objects(list, std::move(blocks), {0.0f, 0.0f});
  return list;
}

// The guard that refuses an import the reader could not open again, with
// the message the user sees (the most stitches a machine file may hold fit
// within the import's share of the cap: see the next tests).
TEST(HostileDesign, TheImportGuardRefusesWhatTheReaderWouldNotOpen) {
  struct Case {
    const char* what;
    std::size_t points;
    double share;
    const char* refusal;  // empty: the import fits
  };
  const Case cases[] = {
      {"ten stitches", 10, io::kImportDesignShare, ""},
      {"200,000 stitches within a tenth of the cap", 200'000, 0.1, ""},
      {"200,000 stitches within a fortieth of the cap", 200'000, 0.025,
       "the design would be larger than 3 MiB, more than the editor could open again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fits = io::check_objects_fit(imported_stitches(c.points), c.share);
    EXPECT_EQ(fits.ok(), *c.refusal == '\0');
    if (!fits.ok()) {
      EXPECT_EQ(fits.error().message, c.refusal);
    }
  }
}

// The guard measures objects one at a time: its sum must never fall below
// the size of the document that holds those objects, or an import would
// slip through that the editor then cannot save. Each list is checked
// against a ceiling one byte under that document (refused) and a little
// over it (accepted).
TEST(HostileDesign, TheImportGuardMeasuresTheDocumentItWouldWrite) {
  struct Case {
    const char* what;
    std::vector<objects::DesignObject> objects;
  };
  objects::DesignObject named = model_ops_test::object(7, {model_ops_test::circle(3, 4, 5)}, "a \"quoted\" name \u00e9");
  named.manual_points.push_back({1.5f, -2.25f, true});
  std::vector<objects::DesignObject> many;
  for (std::uint32_t id = 1; id <= 40; ++id)
    many.push_back(model_ops_test::object(id, {model_ops_test::square(float(id), 0, 2)}));
  const Case cases[] = {
      {"no objects", {}},
      {"one object", {model_ops_test::object(1, {model_ops_test::square(0, 0, 10)})}},
      {"escaped name, points", {named}},
      {"forty objects", many},
  };
  const double cap = double(io::kMaxDesignFileBytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const objects::ObjectList list = model_ops_test::list_of(c.objects);
    io::SaveFile objects_only;
    objects_only.objects = io::objects_to_saved(list.objects);
    const auto document = io::write_save_file(objects_only);
    ASSERT_TRUE(document.ok());
    const double size = double(document.value().size());
    EXPECT_FALSE(io::check_objects_fit(list, (size - 1.0) / cap).ok());
    EXPECT_TRUE(io::check_objects_fit(list, (size + double(c.objects.size()) + 8.0) / cap).ok());
  }
}

// The largest design a machine-file import makes is saved, opens again with
// every stitch, and its recovery copy is offered after a crash.
TEST(HostileDesign, TheLargestImportSavesOpensAndIsOfferedForRecovery) {
  const objects::ObjectList list = imported_stitches(embroidery::kMaxReadStitches);
  ASSERT_TRUE(io::check_objects_fit(list, io::kImportDesignShare).ok());
  const auto document = io::design_to_json(list, reference::ReferenceImageList{}, hoop::Hoops{}, font::FontStore{});
  ASSERT_TRUE(document.ok());
  EXPECT_GT(document.value().size(), std::size_t{32} << 20);  // beyond what the reader once opened
  ASSERT_TRUE(io::check_writable_design(document.value()).ok());

  auto parsed = io::parse_save_file(document.value());
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  ASSERT_EQ(parsed.value().objects.size(), 1u);
  EXPECT_EQ(parsed.value().objects[0].manual_points.size(), embroidery::kMaxReadStitches);

  const std::filesystem::path folder = std::filesystem::path(TOLVANE_BINARY_DIR) / "hostile_design_recovery";
  std::filesystem::remove_all(folder);
  const autosave::RecoveryFiles crashed{folder, "crashed1"};
  ASSERT_TRUE(autosave::write_copy(crashed, document.value(), {"big.tlvds", 100}).ok());
  auto offer = autosave::find_orphan(folder, "mine");
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->files.id, "crashed1");
  EXPECT_TRUE(offer->bytes == document.value());
  offer.reset();
  std::filesystem::remove_all(folder);
}

}  // namespace
