// Stitch-file import: colour blocks of a read pattern, the new Manual
// objects, their centring and order, and unreadable files.
#include "files/io/stitch_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace io {
namespace {

namespace fs = std::filesystem;
using embroidery::END;
using embroidery::JUMP;
using embroidery::NORMAL;
using embroidery::STOP;
using embroidery::TRIM;

// Sends every stitch through add_stitch_abs, where a STOP also moves on to the next thread. The
// threads are set before the first stitch is added.
embroidery::Pattern pattern(std::initializer_list<std::tuple<double, double, int>> stitches,
                            std::vector<embroidery::Thread> threads) {
  embroidery::Pattern p;
  p.threads = std::move(threads);
  for (const auto& [x, y, f] : stitches) p.add_stitch_abs(x, y, f, true);
  return p;
}

const embroidery::Thread kA{10, 20, 30, "a", ""}, kB{40, 50, 60, "b", ""}, kC{70, 80, 90, "c", ""};

TEST(PatternBlocks, BlocksFromStopsAndThreads) {
  struct Case {
    const char* name;
    embroidery::Pattern p;
    // Points expected in each block, in file order; colors runs parallel to it.
    std::vector<std::size_t> sizes;
    std::vector<objects::Rgb> colors;
  };
  // In the first case the jump and the stitch before the first stop make 2 points, the next stop
  // closes a block of 1, and the end closes one of 2. Stops and the end add no point themselves. A
  // pattern without stitches gives no block at all, not an empty one.
  const std::vector<Case> cases = {
      {"three colours with stops between",
       pattern({{1, 1, JUMP}, {2, 1, NORMAL}, {2, 1, STOP}, {3, 3, NORMAL}, {3, 3, STOP}, {4, 4, NORMAL},
                {5, 4, NORMAL}, {5, 4, END}},
               {kA, kB, kC}),
       {2, 1, 2},
       {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}},
      {"a stop splits the same thread",
       [] {
         auto p = pattern({{1, 1, NORMAL}, {2, 2, NORMAL}, {3, 3, NORMAL}}, {kA});
         // Inserted directly, so the thread index stays 0 on both sides. Position 2 counts the
         // home node at the front: home, (1, 1), STOP, (2, 2), (3, 3), which gives blocks of 1 and
         // 2 points.
         p.stitches.insert(p.stitches.begin() + 2, {STOP, 1.5, 1.5, 0});  // no thread advance
         return p;
       }(),
       {1, 2},
       {{10, 20, 30}, {10, 20, 30}}},
      {"only jumps", pattern({{1, 1, JUMP}, {2, 2, JUMP}, {3, 3, TRIM}}, {kA}), {3}, {{10, 20, 30}}},
      {"no threads: black", pattern({{1, 1, NORMAL}, {2, 2, STOP}, {3, 3, NORMAL}}, {}), {1, 1}, {{}, {}}},
      {"nothing after the end", pattern({{1, 1, NORMAL}, {1, 1, END}, {4, 4, NORMAL}}, {kA}), {1}, {{10, 20, 30}}},
      {"empty", pattern({}, {kA}), {}, {}},
  };
  for (const Case& c : cases) {
    const auto blocks = pattern_blocks(c.p);
    std::vector<std::size_t> sizes;
    std::vector<objects::Rgb> colors;
    for (const auto& b : blocks) {
      sizes.push_back(b.points.size());
      colors.push_back(b.color);
    }
    // Comparing whole lists also catches a wrong number of blocks, with no indexing into a list
    // that may be too short.
    EXPECT_EQ(sizes, c.sizes) << c.name;
    EXPECT_EQ(colors, c.colors) << c.name;
  }
  // Trims and jumps become jump points; the home node is left out.
  const auto only_jumps = pattern_blocks(pattern({{1, 1, JUMP}, {2, 2, TRIM}, {3, 3, NORMAL}}, {kA}));
  // Must stop the test on failure, since the lines below index three points.
  ASSERT_EQ(only_jumps[0].points.size(), 3u);
  EXPECT_TRUE(only_jumps[0].points[0].jump);
  EXPECT_TRUE(only_jumps[0].points[1].jump);
  EXPECT_FALSE(only_jumps[0].points[2].jump);
  EXPECT_EQ(only_jumps[0].points[0].x, 1.0f);
}

TEST(AddImportedObjects, OrderNamesSelectionAndCentre) {
  objects::ObjectList d;
  d.objects.push_back(objects::new_object(0, "existing"));
  // Set well above the existing id 0, so the ids expected below can only have come from this
  // counter.
  d.next_id = 5;
  std::vector<ImportedBlock> blocks(3);
  // No single block covers the whole extent of 10 by 20; the expected positions hold only if the
  // three are centred together and keep their places relative to each other.
  blocks[0].points = {{0, 0, true}, {10, 0, false}};
  blocks[1].points = {{10, 20, false}};
  blocks[2].points = {{0, 20, false}};
  blocks[2].color = {1, 2, 3};
  // A camera at canvas (377.95, -188.975) px is the view centre (100, -50) mm.
  const auto ids = add_imported_objects(d, blocks, {100, -50});
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{5, 6, 7}));
  EXPECT_EQ(d.next_id, 8u);
  ASSERT_EQ(d.objects.size(), 4u);
  // Appended at the end (sewn first), the file's first block last.
  EXPECT_EQ(d.objects[0].name, "existing");
  // The blocks are stored in reverse because the list is sewn from its back: Imported 1 stands
  // last and is sewn first, which keeps the file's order.
  EXPECT_EQ(d.objects[1].name, "Imported 3");
  EXPECT_EQ(d.objects[2].name, "Imported 2");
  EXPECT_EQ(d.objects[3].name, "Imported 1");
  EXPECT_EQ(d.selected, std::vector<std::uint32_t>{7});
  // The last block of the file, not the last entry of the list.
  const objects::DesignObject& last = d.objects[1];
  EXPECT_TRUE(last.stitch_style.is<objects::StitchStyle::Manual>());
  EXPECT_TRUE(last.stale);
  EXPECT_EQ(last.thread_color, (objects::Rgb{1, 2, 3}));
  EXPECT_EQ(last.random_seed, 2654435769u);
  EXPECT_FALSE(last.thread_color_source);
  // The points spanned (0..10, 0..20): their middle (5, 10) moves to (100, -50).
  EXPECT_EQ(d.objects[3].manual_points[0].x, 95.0f);
  // The shift is (100 - 5, -50 - 10) = (95, -60), so the first block's point (0, 0) lands on (95,
  // -60). The values are whole numbers that a float holds exactly, so they can be compared for
  // equality.
  EXPECT_EQ(d.objects[3].manual_points[0].y, -60.0f);
  EXPECT_TRUE(d.objects[3].manual_points[0].jump);
  EXPECT_EQ(last.manual_points[0].x, 95.0f);
  // The third block's point (0, 20) takes the same shift: 20 - 60 = -40.
  EXPECT_EQ(last.manual_points[0].y, -40.0f);
}

TEST(ReadStitchFile, FailuresNameTheFile) {
  const fs::path dir = fs::path(TOLVANE_BINARY_DIR) / "tests" / "stitch_import";
  // Clears what an earlier run left behind; the missing-file case relies on missing.pes not being
  // there.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string garbage = (dir / "broken.dst").string();
  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // read. Its 18 characters are far fewer than the header needs.
  std::ofstream(garbage) << "not a machine file";
  const std::string empty = (dir / "empty.tap").string();
  // The length is given because the bytes begin with zeros, which would otherwise end the string
  // at once.
  std::ofstream(empty, std::ios::binary) << std::string("\x00\x00\xF3", 3);  // only the end record

  struct Case {
    std::string path, message;
  };
  // picture.png is never written, yet its message concerns the file type, so the extension is
  // judged before the file is opened. The last path needs its explicit length of 7 to keep the
  // zero byte, whose position is counted from 0.
  const std::vector<Case> cases = {
      // Our text, then the reader's reason.
      {garbage, "Failed to read embroidery file: " + garbage +
                    ". This DST file cannot be read: it is shorter than the 512-byte header."},
      {(dir / "missing.pes").string(), "Failed to read embroidery file: " + (dir / "missing.pes").string() +
                                           ". \"missing.pes\" is not a readable file."},
      {(dir / "picture.png").string(),
       "Failed to read embroidery file: " + (dir / "picture.png").string() +
           ". \"picture.png\" is not an embroidery machine file this program knows (pes, dst, jef, vp3, exp, xxx, "
           "hus, tap or edr)."},
      {empty, "Imported embroidery file contained no stitches: " + empty},
      {std::string("a\0b.dst", 7), "Invalid import path: nul byte found in provided data at position: 1"},
  };
  for (const Case& c : cases) {
    const auto r = read_stitch_file(c.path);
    // Leaves the test if a read succeeds, because the next line asks for an error that would not
    // exist.
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error().message, c.message);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace io

namespace io {
namespace {

TEST(ReadStitchFile, DamagedFileGivesItsBeginningAndAWarning) {
  // A directory of its own, so that this test and the one above can run at the same time without
  // deleting each other's files.
  const fs::path dir = fs::path(TOLVANE_BINARY_DIR) / "tests" / "stitch_import_damaged";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A dst header and stitch records, cut inside a record and without END.
  std::string bytes(512, ' ');
  // Replaces three characters with three, so the header stays exactly 512 bytes long.
  bytes.replace(0, 3, "LA:");
  bytes[124] = '\x1A';
  for (int i = 0; i < 10; ++i) bytes += std::string("\x01\x00\x03", 3);  // +0.1 mm in x, sewn
  // Two bytes of a three-byte record. The ten whole records before it give the ten points expected
  // below, and this remainder gives none.
  bytes += std::string("\x01\x00", 2);
  const std::string path = (dir / "cut.dst").string();
  std::ofstream(path, std::ios::binary) << bytes;
  const auto r = read_stitch_file(path);
  // Damage is not a failure here: the read succeeds, keeps the stitches before the cut and reports
  // the problem in warning.
  ASSERT_TRUE(r) << r.error().message;
  ASSERT_EQ(r->blocks.size(), 1u);
  EXPECT_EQ(r->blocks[0].points.size(), 10u);
  // Looks for one word only, so the rest of the warning may be reworded without touching this
  // test.
  EXPECT_NE(r->warning.find("damaged"), std::string::npos) << r->warning;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace io
