// Files made to break the editor, each opened the way the editor opens it:
// designs through the open command with every object stitched again after,
// pictures through the reference-picture loader. The design fuzz runner
// starts from the same folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "algo/shape/regenerate.h"
#include "algo/stitches/fill/pantograph.h"
#include "algo/stitches/regen.h"
#include "app/document/io/design_files.h"
#include "app/document/reference/plugin.h"
#include "files/io/meander_file.h"
#include "files/io/svg_import.h"
#include "app/panel/ui_side_panel/panel_model.h"
#include "app/shell/gui/elide.h"
#include "app/shell/hdri/hdri.h"
#include "engine/app.h"
#include "model/objects/object_list.h"

namespace {

namespace fs = std::filesystem;

fs::path hostile(const char* name) { return fs::path(TOLVANE_SOURCE_DIR) / "tests/fixtures/hostile" / name; }

// Opens the design with the editor's open command, then, as the editor's
// frame does, rebuilds the outlines of shape objects and stitches every
// object again; the list as it is then.
objects::ObjectList open_and_stitch(const fs::path& path) {
  engine::App app;
  io::insert_design_resources(app.world());
  const auto opened = io::open_design(app.world(), path);
  EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().message);
  auto& list = *app.world().res_mut<objects::ObjectList>();
  shape::regenerate_dirty_shapes(list);
  for (auto& o : list.objects) o.stale = true;
  stitches::ArcTableCache cache;
  stitches::ResampleCost costs;
  stitches::resample_design(list, cache, costs, false, nullptr);
  return list;
}

void stitches_are_finite(const objects::ObjectList& list) {
  for (const auto& o : list.objects)
    for (const auto& s : o.stitches) ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y)) << o.id;
}

// The design's one object sews more than `least` stitches.
void one_object_sews(const fs::path& path, std::size_t least) {
  const objects::ObjectList list = open_and_stitch(path);
  ASSERT_EQ(list.objects.size(), 1u);
  EXPECT_GT(list.objects[0].stitches.size(), least);
  stitches_are_finite(list);
}

void zigzag_is_sewn(const fs::path& path) { one_object_sews(path, 50); }

void generator_ids_are_unique(const fs::path& path) {
  const objects::ObjectList list = open_and_stitch(path);
  std::unordered_set<std::uint32_t> ids;
  for (const auto& g : list.generators) EXPECT_TRUE(ids.insert(g.id).second) << g.id;
  EXPECT_GT(ids.size(), 2u);
  // Every object still names an entry that exists.
  for (const auto& o : list.objects) {
    if (o.generator_id) {
      EXPECT_TRUE(ids.count(*o.generator_id)) << o.id;
    }
  }
  stitches_are_finite(list);
}

void loads_and_stitches(const fs::path& path) { stitches_are_finite(open_and_stitch(path)); }

void picture_is_refused_with(const fs::path& path, const std::string& reason) {
  const auto picture = reference::load_picture(path);
  ASSERT_FALSE(picture);
  EXPECT_EQ(picture.error().reason, reason);
  EXPECT_NE(picture.error().message.find(path.filename().string()), std::string::npos) << picture.error().message;
}

void picture_is_refused(const fs::path& path) {
  picture_is_refused_with(path, "the file is too small for the picture it declares");
}

void png_chunk_is_refused(const fs::path& path) {
  picture_is_refused_with(path, "damaged PNG picture: a chunk runs past the end of the file");
}

// A lighting map read by the lighting loader: refused with the reason the
// user is shown.
void lighting_map_is_refused(const fs::path& path) {
  const auto map = hdri::load_environment_file(path);
  ASSERT_FALSE(map);
  EXPECT_EQ(map.error().message, "the file is too small for the picture it declares");
}

// A design whose long name or text opens whole; the list row shows its first
// few hundred characters.
void long_texts_open_whole(const fs::path& path) {
  const objects::ObjectList list = open_and_stitch(path);
  std::size_t longest = 0;
  for (const auto& o : list.objects) {
    longest = std::max(longest, o.name.size());
    EXPECT_LE(gui::display_label(o.name).size(), gui::kLabelChars + 3);
  }
  for (const auto& t : list.text_boxes) {
    longest = std::max(longest, t.text.size());
    EXPECT_LE(ui_side_panel::text_box_label(t.text).size(), gui::kLabelChars + 3);
  }
  EXPECT_GE(longest, 100'000u);
  stitches_are_finite(list);
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every fill with a contour underlay sews one.
void contour_underlay_is_sewn(const fs::path& path) {
  const objects::ObjectList list = open_and_stitch(path);
  std::size_t fills = 0;
  for (const auto& o : list.objects) {
    const auto* fill = o.stitch_style.get_if<objects::StitchStyle::Fill>();
    if (!fill || !fill->underlay.contour) continue;
    ++fills;
    EXPECT_GT(o.stitches.size(), 20u) << o.id;
  }
  EXPECT_GT(fills, 0u);
  stitches_are_finite(list);
}

// The meander fill of the design sews its tile across the shape.
void meander_is_sewn(const fs::path& path) { one_object_sews(path, 100); }

// A tile file read as the library reads it, repeated over a 20 mm square.
void tile_fills_a_square(const fs::path& path) {
  const auto tile = io::read_meander_file_text(file_text(path));
  ASSERT_TRUE(tile.ok()) << tile.error().message;
  const std::vector<std::vector<objects::Vec2>> square{{{0, 0}, {20, 0}, {20, 20}, {0, 20}}};
  const auto st = stitches::fill::pantograph::pantograph_fill(square, objects::FillRule::NonZero, tile.value(), {});
  EXPECT_GT(st.size(), 100u);
  for (const auto& s : st) ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
}

// Imported with narrow shapes turned into satin columns: the copies of one
// shape on one spot come out alike.
void svg_is_narrowed(const fs::path& path) {
  objects::ObjectList list;
  io::SvgImportOptions options;
  options.narrow_to_satin = true;
  const auto imported = io::import_svg(file_text(path), list, io::SvgCenterOn{}, options);
  ASSERT_TRUE(imported.ok()) << imported.error().message;
  ASSERT_GE(list.objects.size(), 1000u);
  std::set<std::string> shapes;
  for (const auto& o : list.objects) {
    std::string key = std::to_string(o.stitch_style.index());
    for (const auto& sp : o.subpaths)
      key.append(reinterpret_cast<const char*>(sp.segments.data()), sp.segments.size() * sizeof(sp.segments[0]));
    shapes.insert(key);
  }
  EXPECT_EQ(list.objects.size() % 10, 0u);
  EXPECT_EQ(shapes.size(), list.objects.size() / 10);
}

TEST(HostileFiles, EachOpensOrIsRefusedCleanly) {
  struct Case {
    const char* file;
    std::function<void(const fs::path&)> check;
  };
  const Case cases[] = {
      // A patterned zigzag whose corners leave rows without a sample.
      {"zigzag-pattern-corner.tlvds", zigzag_is_sewn},
      // 189 generator entries under two ids.
      {"duplicate-generator-ids.tlvds", generator_ids_are_unique},
      // Objects whose outlines cost seconds and hundreds of megabytes when
      // stitched as they are saved; their shapes replace those outlines.
      {"slow-parallel-fill.tlvds", loads_and_stitches},
      {"slow-parallel-fill-far-subpath.tlvds", loads_and_stitches},
      {"slow-guard-runs-500mb.tlvds", loads_and_stitches},
      // 56 bytes claiming 16133 x 5090 pixels.
      {"claims-16133x5090.webp", picture_is_refused},
      // Repeated geometry: a fill's hole running 300 and 581 times over one
      // curve under a contour underlay; a meander tile of 3,000 nodes on one
      // point, in a design and as a tile file; one shape placed 1,000 times
      // by <use>, ten times on each of 100 spots, narrowed to satin.
      {"design_fill_contour_underlay_300_coincident_segments.tlvds", contour_underlay_is_sewn},
      {"design_fuzz_case18526_contour_underlay_hang.tlvds", contour_underlay_is_sewn},
      {"design_meander_tile_3000_coincident_nodes.tlvds", meander_is_sewn},
      {"meander_3000_coincident_nodes.tolvmeander", tile_fills_a_square},
      {"svg_1000_paths_narrow_to_satin_slow.svg", svg_is_narrowed},
      // Run-length lighting maps that hung the old decoder: a zero-length
      // run, a good map cut after 120 bytes, a fuzzed header.
      {"hdr_rle_zero_count_hang.hdr", lighting_map_is_refused},
      {"hdr_truncated_rle64.hdr", lighting_map_is_refused},
      {"hdr_fuzz_case153_hang.hdr", lighting_map_is_refused},
      // 49 bytes whose text chunk claims 2 GiB.
      {"png_text_chunk_claims_2GiB.png", png_chunk_is_refused},
      // 1,986 bytes of lossless WebP claiming 16384 x 7812 pixels.
      {"webp_lossless_claims_16384x7812.webp", picture_is_refused},
      // A text box of 300,000 characters; an object name of 100,000.
      {"design_text_box_300k_chars.tlvds", long_texts_open_whole},
      {"design_object_name_100k_chars.tlvds", long_texts_open_whole},
  };
  std::set<std::string> listed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    listed.insert(c.file);
    const fs::path path = hostile(c.file);
    ASSERT_TRUE(fs::is_regular_file(path));
    c.check(path);
  }
  // A file added to the folder gets its case here.
  for (const auto& entry : fs::directory_iterator(hostile("")))
    EXPECT_TRUE(listed.count(entry.path().filename().string())) << "no case for " << entry.path();
}

}  // namespace
