// Whole-design export read back as a machine would read it, the round trip
// through the stitch-file import, and the split into one file per hoop.
#include "files/io/machine_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "embroidery/pattern.h"
#include "files/io/machine_pattern.h"
#include "files/io/stitch_import.h"
#include "support/export_fixtures.h"

namespace io {
namespace {

namespace fs = std::filesystem;
using export_test::fidelity_design;
using export_test::in_sewing_order;
using export_test::sew;
using export_test::stitched;

class ExportDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(TOLVANE_BINARY_DIR) / "tests" / "machine_export" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// The sewn (NORMAL) positions of a pattern in order.
std::vector<std::pair<double, double>> sewn(const embroidery::Pattern& p) {
  std::vector<std::pair<double, double>> out;
  for (const auto& s : p.stitches)
    if (s.flags == embroidery::NORMAL) out.emplace_back(s.x, s.y);
  return out;
}

class FidelityTest : public ExportDir, public ::testing::WithParamInterface<MachineFormat> {};

TEST_P(FidelityTest, ReadBackAsTheMachineReadsIt) {
  const MachineFormat& f = GetParam();
  const objects::ObjectList design = fidelity_design();
  const std::string path = at("design." + std::string(f.extension));
  const auto written = export_machine_files(path, "rose", design, {}, {});
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(*written, std::vector<std::string>{path});

  auto decoded = embroidery::read_file(path);
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(decoded->warning, "");
  const embroidery::Pattern& back = decoded->pattern;
  ASSERT_GT(back.stitches.size(), 2u);

  // No record longer than the pipeline's 12 mm (within every format's own
  // limit); vp3 places each colour block at an absolute position, so the
  // move into a block is bounded by its long form only.
  const int limit = f.extension == "vp3" ? 32767 : 121;
  int stops = 0;
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (std::size_t i = 1; i < back.stitches.size(); ++i) {
    const auto& a = back.stitches[i - 1];
    const auto& b = back.stitches[i];
    EXPECT_LE(std::abs(std::lround((b.x - a.x) * 10)), limit) << f.extension << " record " << i;
    EXPECT_LE(std::abs(std::lround((b.y - a.y) * 10)), limit) << f.extension << " record " << i;
    stops += (b.flags & embroidery::STOP) != 0;
    x0 = std::min(x0, b.x), x1 = std::max(x1, b.x), y0 = std::min(y0, b.y), y1 = std::max(y1, b.y);
  }
  // One pause (the Stop object) and one colour change.
  EXPECT_EQ(stops, 2) << f.extension;
  // Centred on the needle's start.
  EXPECT_LE(std::fabs((x0 + x1) / 2), 0.1 + 1e-9) << f.extension;
  EXPECT_LE(std::fabs((y0 + y1) / 2), 0.1 + 1e-9) << f.extension;

  // The sewn stitches are the built ones, in order, within 0.1 mm: nothing
  // mirrored, nothing lost.
  const auto runs = collect_sewing_runs(design);
  const auto built = build_pattern(runs, design.settings, {}).value();
  const auto want = sewn(built);
  const auto got = sewn(back);
  ASSERT_EQ(got.size(), want.size()) << f.extension;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, 0.1 + 1e-9) << f.extension << " stitch " << i;
    EXPECT_NEAR(got[i].second, want[i].second, 0.1 + 1e-9) << f.extension << " stitch " << i;
  }
  // The L stands upright with its foot to the right. The design spans
  // x 100..170 and y -200..-170, so it moves by (-135, 185): the L's top,
  // corner and foot end land at (-35, 15), (-35, -15) and (-20, -15).
  for (const auto& [x, y] : {std::pair{-35.0, 15.0}, std::pair{-35.0, -15.0}, std::pair{-20.0, -15.0}}) {
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](const auto& p) {
      return std::fabs(p.first - x) <= 0.1 + 1e-9 && std::fabs(p.second - y) <= 0.1 + 1e-9;
    })) << f.extension << " no stitch at " << x << ", " << y;
  }

  // The 40 mm gap between "Long" and "Far" is cut: the move across it
  // follows a trim (formats without a trim record carry it as jumps).
  std::size_t before_gap = 0;
  for (std::size_t i = 1; i < back.stitches.size(); ++i) {
    if (back.stitches[i].flags != embroidery::NORMAL) continue;
    std::size_t j = i + 1;
    while (j < back.stitches.size() && back.stitches[j].flags != embroidery::NORMAL) ++j;
    if (j < back.stitches.size() &&
        std::hypot(back.stitches[j].x - back.stitches[i].x, back.stitches[j].y - back.stitches[i].y) > 35 &&
        std::fabs(back.stitches[j].y - back.stitches[i].y) < 1.0) {
      before_gap = i;
      bool trimmed = false;
      int jumps = 0;
      for (std::size_t k = i + 1; k < j; ++k) {
        trimmed = trimmed || (back.stitches[k].flags & embroidery::TRIM);
        jumps += back.stitches[k].flags == embroidery::JUMP;
      }
      EXPECT_TRUE(trimmed || jumps >= 3) << f.extension;
      break;
    }
  }
  EXPECT_GT(before_gap, 0u) << f.extension;
  if (f.extension == "tap") {
    EXPECT_TRUE(fs::exists(dir_ / "design.edr"));
  }
}

TEST_P(FidelityTest, ReimportGivesOneObjectPerColourBlock) {
  const MachineFormat& f = GetParam();
  const objects::ObjectList design = fidelity_design();
  const std::string path = at("design." + std::string(f.extension));
  ASSERT_TRUE(export_machine_files(path, "rose", design, {}, {}));

  const auto file = read_stitch_file(path);
  ASSERT_TRUE(file) << file.error().message;
  const auto* blocks = &file->blocks;
  // Red L; red Long and Far after the pause; blue.
  ASSERT_EQ(blocks->size(), 3u) << f.extension;

  // The sewn points, block by block, are the built ones within 0.1 mm.
  const auto built = build_pattern(collect_sewing_runs(design), design.settings, {}).value();
  const auto want = sewn(built);
  std::size_t k = 0;
  for (const ImportedBlock& b : *blocks)
    for (const auto& p : b.points) {
      if (p.jump) continue;
      ASSERT_LT(k, want.size()) << f.extension;
      EXPECT_NEAR(p.x, want[k].first, 0.1 + 1e-4) << f.extension << " point " << k;
      EXPECT_NEAR(p.y, want[k].second, 0.1 + 1e-4) << f.extension << " point " << k;
      ++k;
    }
  EXPECT_EQ(k, want.size()) << f.extension;

  // Colours as far as the format holds them.
  const auto& c = *blocks;
  if (f.extension == "vp3" || f.extension == "xxx" || f.extension == "tap") {
    EXPECT_EQ(c[0].color, export_test::kRed);
    EXPECT_EQ(c[1].color, export_test::kRed);
    EXPECT_EQ(c[2].color, export_test::kBlue);
  } else if (f.extension == "pes" || f.extension == "jef" || f.extension == "hus") {
    EXPECT_EQ(c[0].color, c[1].color) << f.extension;
    EXPECT_NE(c[1].color, c[2].color) << f.extension;
  }

  // Imported into a design with the camera at 0, 0: three Manual objects
  // around the origin, the file's first block sewn first.
  objects::ObjectList into;
  const auto ids = add_imported_objects(into, *blocks, {0, 0});
  ASSERT_EQ(into.objects.size(), 3u);
  EXPECT_EQ(into.objects[2].name, "Imported 1");
  EXPECT_TRUE(into.objects[2].stitch_style.is<objects::StitchStyle::Manual>());
  EXPECT_EQ(into.selected, std::vector<std::uint32_t>{ids.back()});
}

TEST_P(FidelityTest, NothingToSewStillWritesAFileThatReadsBack) {
  // No run: no thread and no stitch, END at the home position; the write is
  // still made and the file reads back without stitches.
  const std::string path = at("empty." + std::string(GetParam().extension));
  const auto written = export_machine_files(path, "rose", objects::ObjectList{}, {}, {});
  ASSERT_TRUE(written) << written.error().message;
  auto back = embroidery::read_file(path);
  ASSERT_TRUE(back) << back.error().message;
  for (const auto& s : back->pattern.stitches) EXPECT_NE(s.flags, embroidery::NORMAL);
  const auto blocks = read_stitch_file(path);
  ASSERT_FALSE(blocks);
  EXPECT_EQ(blocks.error().message, "Imported embroidery file contained no stitches: " + path);
}

INSTANTIATE_TEST_SUITE_P(Formats, FidelityTest, ::testing::ValuesIn(MACHINE_FORMATS),
                         [](const auto& info) { return std::string(info.param.extension); });

hoop::HoopFrame frame(std::uint32_t id, float cx, float cy, float w, float h) {
  hoop::HoopFrame f;
  f.id = id;
  f.center_mm = {cx, cy};
  f.width_mm = w;
  f.height_mm = h;
  return f;
}

TEST(AlignmentMarks, OverlapDecidesWhereTheCrossesGo) {
  // Centres 80 mm apart: the overlap is 20 wide and 100 high, so the
  // crosses sit on its middle line in x, 8 mm from its low and high ends.
  const auto m = alignment_marks(frame(1, 0, 0, 100, 100), frame(2, 80, 0, 100, 100));
  ASSERT_TRUE(m);
  ASSERT_EQ(m->size(), 14u);
  const float offsets[7][2] = {{-3, 0}, {0, 0}, {3, 0}, {0, 0}, {0, 3}, {0, 0}, {0, -3}};
  for (int i = 0; i < 14; ++i) {
    const float cy = i < 7 ? -42.0f : 42.0f;
    EXPECT_FLOAT_EQ((*m)[i].x, 40.0f + offsets[i % 7][0]) << i;
    EXPECT_FLOAT_EQ((*m)[i].y, cy + offsets[i % 7][1]) << i;
    EXPECT_EQ((*m)[i].jump, i == 7) << i;
  }
  // Wide overlap: along its middle line in y, left cross first.
  const auto wide = alignment_marks(frame(1, 0, 0, 100, 100), frame(2, 0, 70, 100, 100));
  ASSERT_TRUE(wide);
  EXPECT_FLOAT_EQ((*wide)[1].x, -42.0f);
  EXPECT_FLOAT_EQ((*wide)[1].y, 35.0f);
  // 16 mm of overlap is enough, 15.9 mm is not, and apart is nothing.
  EXPECT_TRUE(alignment_marks(frame(1, 0, 0, 100, 100), frame(2, 84, 0, 100, 100)));
  EXPECT_FALSE(alignment_marks(frame(1, 0, 0, 100, 100), frame(2, 84.1f, 0, 100, 100)));
  EXPECT_FALSE(alignment_marks(frame(1, 0, 0, 100, 100), frame(2, 300, 0, 100, 100)));
}

TEST(HoopFilePath, StemNumberAndExtension) {
  EXPECT_EQ(hoop_file_path("/designs/rose.PES", 1), "/designs/rose_hoop1.PES");
  EXPECT_EQ(hoop_file_path("/designs/rose.pes.dst", 12), "/designs/rose.pes_hoop12.dst");
  EXPECT_EQ(hoop_file_path("/designs/rose", 2), "/designs/rose_hoop2");
  EXPECT_EQ(hoop_file_path("/designs/.pes", 3), "/designs/.pes_hoop3");
}

TEST(HoopSplitError, NamesUpToEightObjects) {
  objects::ObjectList d;
  for (std::uint32_t id = 1; id <= 9; ++id) d.objects.push_back(objects::new_object(id, "O" + std::to_string(id)));
  const std::string tail =
      "\n\nMove or resize a hoop so each object sits wholly inside one, or pick another hoop for it in the Object tab.";
  const std::string head = " in no hoop, so the design can't be split into hoop files:\n\n";
  auto ids = [](std::uint32_t n) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = 1; i <= n; ++i) v.push_back(i);
    return v;
  };
  EXPECT_EQ(hoop_split_error(d, ids(1)), "1 object fits" + head + "\u201CO1\u201D" + tail);
  const std::vector<std::uint32_t> two{2, 42};
  EXPECT_EQ(hoop_split_error(d, two), "2 objects fit" + head + "\u201CO2\u201D, object 42" + tail);
  std::string eight;
  for (int i = 1; i <= 8; ++i) eight += (i > 1 ? ", " : "") + std::string("\u201CO") + std::to_string(i) + "\u201D";
  EXPECT_EQ(hoop_split_error(d, ids(8)), "8 objects fit" + head + eight + tail);
  EXPECT_EQ(hoop_split_error(d, ids(9)), "9 objects fit" + head + eight + ", and 1 more" + tail);
}

class MultiHoopTest : public ExportDir {};

TEST_F(MultiHoopTest, OneFilePerUsedHoopWithMarks) {
  // Three hoops in a row; the middle one receives nothing.
  const std::vector<hoop::HoopFrame> hoops = {frame(11, 0, 0, 100, 100), frame(12, 500, 0, 100, 100),
                                              frame(13, 80, 0, 100, 100)};
  auto d = in_sewing_order({stitched(1, "left", export_test::kRed, sew({{-40, 0}, {-20, 10}}, 2)),
                            stitched(2, "right", export_test::kBlue, sew({{100, 0}, {120, 10}}, 2))});
  d.settings.hoop_alignment_marks = true;
  const auto written = export_machine_files(at("rose.PES"), "rose", d, hoops, {});
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(*written, (std::vector<std::string>{at("rose_hoop1.PES"), at("rose_hoop3.PES")}));
  EXPECT_FALSE(fs::exists(dir_ / "rose.PES"));

  for (const std::string& p : *written) EXPECT_TRUE(fs::is_regular_file(p)) << p;

  // Hoop 1's file ends with the marks in its last colour; hoop 3's starts
  // with them in its first colour; both at the same place on the fabric.
  const auto runs = collect_sewing_runs(d);
  const auto files = split_into_hoop_files(at("rose.PES"), "rose", d, runs, hoops);
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 2u);
  const auto& first = (*files)[0].runs;
  const auto& second = (*files)[1].runs;
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(first[0].name, "left");
  EXPECT_EQ(first[1].name, "Alignment marks");
  EXPECT_EQ(first[1].object_id, kAlignmentMarkId);
  EXPECT_EQ(first[1].thread_color, export_test::kRed);
  EXPECT_EQ(second[0].name, "Alignment marks");
  EXPECT_EQ(second[0].thread_color, export_test::kBlue);
  EXPECT_EQ(second[1].name, "right");
  ASSERT_EQ(first[1].stitches.size(), 14u);
  // Hoop 1 is centred at 0, hoop 3 at 80: the same crosses, 80 mm apart in
  // each hoop's own frame; the overlap is 20 x 100 so they stand at x = 40.
  for (std::size_t i = 0; i < 14; ++i) {
    EXPECT_FLOAT_EQ(first[1].stitches[i].x, second[0].stitches[i].x + 80.0f) << i;
    EXPECT_FLOAT_EQ(first[1].stitches[i].y, second[0].stitches[i].y) << i;
  }
  EXPECT_FLOAT_EQ(first[1].stitches[1].x, 40.0f);
  // The objects' own stitches moved into their hoop's frame.
  EXPECT_FLOAT_EQ(second[1].stitches[0].x, 100.0f - 80.0f);

  // Without the setting, no marks.
  d.settings.hoop_alignment_marks = false;
  const auto plain = split_into_hoop_files(at("rose.PES"), "rose", d, runs, hoops);
  ASSERT_TRUE(plain);
  EXPECT_EQ((*plain)[0].runs.size(), 1u);
  EXPECT_EQ((*plain)[1].runs.size(), 1u);
}

TEST_F(MultiHoopTest, HoopFilesHoldTheirObjectsInHoopCoordinates) {
  const std::vector<hoop::HoopFrame> hoops = {frame(1, 0, 0, 100, 100), frame(2, 200, 0, 100, 100)};
  const auto d = in_sewing_order({stitched(1, "only", export_test::kRed, sew({{190, -5}, {210, 5}}, 2))});
  const auto written = export_machine_files(at("rose.dst"), "rose", d, hoops, {});
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, std::vector<std::string>{at("rose_hoop2.dst")});
  // Only one hoop is used, so no marks even when asked for.
  auto marked = d;
  marked.settings.hoop_alignment_marks = true;
  const auto runs = collect_sewing_runs(marked);
  const auto files = split_into_hoop_files(at("rose.dst"), "rose", marked, runs, hoops);
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 1u);
  ASSERT_EQ((*files)[0].runs.size(), 1u);
  EXPECT_FLOAT_EQ((*files)[0].runs[0].stitches[0].x, -10.0f);
}

TEST_F(MultiHoopTest, ObjectsInNoHoopWriteNothing) {
  const std::vector<hoop::HoopFrame> hoops = {frame(1, 0, 0, 100, 100), frame(2, 200, 0, 100, 100)};
  const auto d = in_sewing_order({stitched(7, "Rose", export_test::kRed, sew({{90, 0}, {110, 0}}, 2))});
  const auto r = export_machine_files(at("rose.dst"), "rose", d, hoops, {});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("in no hoop"), std::string::npos);
  EXPECT_NE(r.error().message.find("\u201CRose\u201D"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(MultiHoopTest, OneHoopOrNoneWritesTheChosenPathInDesignCoordinates) {
  const auto d = in_sewing_order({stitched(1, "far", export_test::kRed, sew({{900, 0}, {910, 0}}, 2))});
  for (std::size_t n : {0u, 1u}) {
    const std::vector<hoop::HoopFrame> hoops(n, frame(1, 0, 0, 100, 100));
    const auto r = export_machine_files(at("one.exp"), "rose", d, hoops, {});
    ASSERT_TRUE(r) << n;
    EXPECT_EQ(*r, std::vector<std::string>{at("one.exp")});
  }
}

TEST_F(MultiHoopTest, NothingToSewInSeveralHoopsWritesNoFile) {
  const std::vector<hoop::HoopFrame> hoops = {frame(1, 0, 0, 100, 100), frame(2, 200, 0, 100, 100)};
  const auto r = export_machine_files(at("rose.dst"), "rose", objects::ObjectList{}, hoops, {});
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
}

TEST_F(MultiHoopTest, AFailedHoopFileStopsTheExport) {
  const std::vector<hoop::HoopFrame> hoops = {frame(1, 0, 0, 100, 100), frame(2, 200, 0, 100, 100)};
  const auto d = in_sewing_order({stitched(1, "a", export_test::kRed, sew({{0, 0}, {10, 0}}, 2)),
                                  stitched(2, "b", export_test::kRed, sew({{200, 0}, {210, 0}}, 2))});
  // A folder stands where the second hoop's file would go.
  fs::create_directories(dir_ / "rose_hoop2.dst");
  const auto r = export_machine_files(at("rose.dst"), "rose", d, hoops, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "libembroidery could not write " + at("rose_hoop2.dst") +
                                  ". The design cannot be saved: \"rose_hoop2.dst\" cannot be replaced (Is a directory).");
  EXPECT_TRUE(fs::is_regular_file(dir_ / "rose_hoop1.dst"));  // earlier files stay
}

// The label a machine lists each file by: the design's own file stem, with
// the hoop number on hoop files.
TEST(MachineLabel, DesignStemOrUntitled) {
  struct Case {
    const char* what;
    std::optional<fs::path> design_file;
    std::string want;
  };
  const Case cases[] = {
      {"no file yet", std::nullopt, "Untitled"},
      {"a saved design", fs::path("/home/ann/rose.tlvds"), "rose"},
      {"only the last extension goes", fs::path("/d/tea.rose.tlvds"), "tea.rose"},
      {"a name without extension", fs::path("/d/tulip"), "tulip"},
      {"a folder, no file name", fs::path("/d/"), "Untitled"},
      {"a long stem is kept whole here", fs::path("/d/a_much_longer_design_name.tlvds"),
       "a_much_longer_design_name"},
  };
  for (const Case& c : cases) EXPECT_EQ(design_label(c.design_file), c.want) << c.what;
}

TEST(MachineLabel, HoopFilesKeepTheirNumberInsideTheField) {
  struct Case {
    std::string label;
    std::size_t hoop;
    std::string want;
  };
  const Case cases[] = {
      {"rose", 1, "rose_hoop1"},
      {"Untitled", 3, "Untitled_hoop3"},
      {"a_much_longer_design_name", 2, "a_much_lon_hoop2"},
      {"sixteen_chars_ok", 12, "sixteen_c_hoop12"},
      {"Ros\xC3\xA9", 4, "Ros__hoop4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hoop_label(c.label, c.hoop), c.want) << c.label;
    EXPECT_LE(hoop_label(c.label, c.hoop).size(), 16u) << c.label;
  }
}

// The label as it lands in the written file (dst: "LA:" at offset 0).
std::string dst_label(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(20, '\0');
  in.read(head.data(), 20);
  return head;
}

TEST_F(MultiHoopTest, EachFileCarriesTheDesignLabel) {
  const auto d = in_sewing_order({stitched(1, "a", export_test::kRed, sew({{0, 0}, {10, 0}}, 2)),
                                  stitched(2, "b", export_test::kRed, sew({{200, 0}, {210, 0}}, 2))});
  // One hoop: the design's label, whatever the file is called.
  ASSERT_TRUE(export_machine_files(at("export-1.dst"), "tea rose", d, {}, {}));
  EXPECT_EQ(dst_label(at("export-1.dst")), "LA:tea rose        \r");
  // Two hoops: the label with the hoop's number.
  const std::vector<hoop::HoopFrame> hoops = {frame(1, 0, 0, 100, 100), frame(2, 200, 0, 100, 100)};
  ASSERT_TRUE(export_machine_files(at("export.dst"), "tea rose", d, hoops, {}));
  EXPECT_EQ(dst_label(at("export_hoop1.dst")), "LA:tea rose_hoop1  \r");
  EXPECT_EQ(dst_label(at("export_hoop2.dst")), "LA:tea rose_hoop2  \r");
}

// A design in two hoops, each part a dense zigzag column the fabric pulls.
objects::ObjectList two_hoop_columns() {
  std::vector<objects::DesignObject> objects;
  for (int part = 0; part < 2; ++part) {
    const float x0 = part == 0 ? -30.0f : 100.0f;
    std::vector<stitches::Stitch> column;
    for (int i = 0; i < 120; ++i)
      column.push_back({x0 + (i % 2 ? 6.0f : 0.0f), -20.0f + 0.4f * static_cast<float>(i)});
    objects.push_back(stitched(static_cast<std::uint32_t>(part + 1), part ? "right" : "left",
                               part ? export_test::kBlue : export_test::kRed, column));
  }
  auto d = in_sewing_order(std::move(objects));
  d.settings.hoop_alignment_marks = true;
  return d;
}

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The pull compensation worked out once and written in several formats gives
// each format the very files it gets when compensated on its own.
TEST_F(MultiHoopTest, PreparedOnceWritesWhatEachFormatWritesAlone) {
  const std::vector<hoop::HoopFrame> hoops = {frame(11, 0, 0, 100, 100), frame(12, 80, 0, 100, 100)};
  const auto d = two_hoop_columns();
  stitches::ties::ExportSettings settings;
  settings.pull_compensation = true;
  const auto prepared = prepare_export(d, hoops, settings);
  ASSERT_TRUE(prepared) << prepared.error().message;
  EXPECT_FALSE(prepared->export_settings.pull_compensation);
  const auto runs = collect_sewing_runs(d);
  for (const char* ext : {"dst", "pes", "exp"}) {
    const auto once = write_prepared_export(*prepared, at(std::string("once.") + ext), "rose");
    ASSERT_TRUE(once) << ext;
    const auto alone = split_into_hoop_files(at(std::string("alone.") + ext), "rose", d, runs, hoops);
    ASSERT_TRUE(alone);
    ASSERT_EQ(once->size(), alone->size()) << ext;
    for (std::size_t f = 0; f < alone->size(); ++f) {
      const HoopFile& file = (*alone)[f];
      ASSERT_TRUE(build_emb_pattern(file.path, file.label, file.runs, d.settings, settings));
      EXPECT_EQ(bytes_of((*once)[f]), bytes_of(file.path)) << (*once)[f];
      EXPECT_FALSE(bytes_of(file.path).empty());
    }
  }
}

// The preparation reports its progress across the hoop files, rising to 1;
// a stop at any report ends it as cancelled.
TEST_F(MultiHoopTest, PrepareReportsProgressAndStops) {
  const std::vector<hoop::HoopFrame> hoops = {frame(11, 0, 0, 100, 100), frame(12, 80, 0, 100, 100)};
  const auto d = two_hoop_columns();
  stitches::ties::ExportSettings settings;
  settings.pull_compensation = true;
  std::vector<float> seen;
  ASSERT_TRUE(prepare_export(d, hoops, settings, {}, [&](float f) {
    seen.push_back(f);
    return true;
  }));
  ASSERT_GE(seen.size(), 4u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 1.0f);
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float f) { return f > 0.0f && f < 0.5f; }));
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float f) { return f > 0.5f && f < 1.0f; }));
  for (const std::size_t stop_at : {std::size_t{0}, seen.size() / 2}) {
    std::size_t calls = 0;
    const auto r = prepare_export(d, hoops, settings, {}, [&](float) { return calls++ < stop_at; });
    ASSERT_FALSE(r) << stop_at;
    EXPECT_EQ(r.error().message, kExportCancelled) << stop_at;
  }
}

}  // namespace
}  // namespace io
