// Files made to break the editor, each opened the way the editor opens it:
// designs through the open command with every object stitched again after,
// pictures through the reference-picture loader. The design fuzz runner
// starts from the same folder.

#include <gtest/gtest.h>
#include <unistd.h>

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
#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/fill/pantograph.h"
#include "algo/stitches/regen.h"
#include "app/document/io/design_files.h"
#include "app/document/reference/plugin.h"
#include "files/io/meander_file.h"
#include "files/io/svg_import.h"
#include "app/panel/ui_side_panel/panel_model.h"
#include "app/panel/ui_side_panel/thumbnails.h"
#include "app/pickers/object_preview/thumbnail.h"
#include "app/shell/gui/elide.h"
#include "app/shell/hdri/hdri.h"
#include "app/drawing/text_box/relayout.h"
#include "engine/app.h"
#include "files/font/store.h"
#include "files/io/machine_export.h"
#include "files/io/machine_pattern.h"
#include "files/io/sewing_runs.h"
#include "model/objects/object_list.h"
#include "model/objects/style_ranges.h"

namespace {

namespace fs = std::filesystem;

fs::path hostile(const char* name) { return fs::path(TOLVANE_SOURCE_DIR) / "tests/fixtures/hostile" / name; }

// Opens the design with the editor's open command, then, as the editor's
// frame does, sets the text boxes in their fonts when asked (a box whose
// font is missing lays out nothing, with its reason), rebuilds the outlines
// of shape objects and stitches every object again; the list as it is then.
// open_as_editor stops before the stitching.
objects::ObjectList open_as_editor(const fs::path& path, bool lay_out_text = false) {
  engine::App app;
  io::insert_design_resources(app.world());
  const auto opened = io::open_design(app.world(), path);
  EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().message);
  auto& list = *app.world().res_mut<objects::ObjectList>();
  if (lay_out_text) {
    text_box::layout::LayoutFonts fonts;
    text_box::regenerate_text_boxes(list, app.world().res<font::FontStore>(), false, fonts);
  }
  shape::regenerate_dirty_shapes(list);
  return list;
}

objects::ObjectList open_and_stitch(const fs::path& path, bool lay_out_text = false) {
  objects::ObjectList list = open_as_editor(path, lay_out_text);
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

// Style lengths far beyond any hoop (pull compensation of 10^39 mm, an
// underlay inset of 1.8 x 10^19 mm) come back within the editor's ranges:
// every style already sits in them, the design sews near where it is drawn,
// and a machine file of it is written.
void styles_in_range_and_exported(const fs::path& path) {
  const objects::ObjectList list = open_and_stitch(path, true);
  stitches_are_finite(list);
  std::size_t sewn = 0;
  for (const auto& o : list.objects) {
    objects::StitchStyle clamped = o.stitch_style;
    objects::clamp_style_ranges(clamped);
    EXPECT_TRUE(clamped == o.stitch_style) << o.name;
    sewn += o.stitches.size();
  }
  EXPECT_GT(sewn, 100u);
  const auto runs = io::collect_sewing_runs(list);
  const auto built = io::build_pattern(runs, list.settings, {});
  ASSERT_TRUE(built.ok()) << built.error().message;
  const embroidery::Pattern& pattern = built.value();
  ASSERT_GT(pattern.stitches.size(), 100u);
  for (const auto& s : pattern.stitches) ASSERT_TRUE(std::abs(s.x) < 1000.0 && std::abs(s.y) < 1000.0) << s.x << ", " << s.y;
  const fs::path dst = fs::temp_directory_path() / ("tolvane hostile " + std::to_string(::getpid()) + ".dst");
  const auto written = io::export_machine_files(dst.string(), "out", list, {}, {});
  EXPECT_TRUE(written.ok()) << written.error().message;
  std::error_code ec;
  EXPECT_GT(fs::file_size(dst, ec), 512u);
  fs::remove(dst, ec);
}

// Pixel-art entries that claim 256 x 256 cells and give none hold none.
void pixel_art_holds_what_is_given(const fs::path& path) {
  const objects::ObjectList list = open_and_stitch(path);
  ASSERT_GT(list.generators.size(), 1000u);
  for (const auto& g : list.generators) {
    const auto* art = std::get_if<pixel_art::PixelArtParams>(&g.source);
    ASSERT_NE(art, nullptr);
    EXPECT_TRUE(art->rgba.empty() && art->indices.empty()) << g.id;
  }
}

template <class T>
void expect_unique_ids(const std::vector<T>& records, const char* kind) {
  std::unordered_set<std::uint32_t> ids;
  for (const auto& r : records) EXPECT_TRUE(ids.insert(r.id).second) << kind << " " << r.id;
}

// A design whose ids reach 4294967295 with repeats: every record keeps an
// id of its own, the text boxes' lettering too, and the next object the
// editor makes takes an id no record bears.
void ids_are_unique_at_the_top(const fs::path& path) {
  objects::ObjectList list = open_and_stitch(path, true);
  expect_unique_ids(list.objects, "object");
  expect_unique_ids(list.generators, "generator entry");
  expect_unique_ids(list.text_boxes, "text box");
  expect_unique_ids(list.branch_groups, "branch group");
  for (const auto& o : list.objects) {
    if (!o.generator_id) continue;
    const bool named = std::any_of(list.generators.begin(), list.generators.end(),
                                   [&](const auto& g) { return g.id == *o.generator_id; });
    EXPECT_TRUE(named) << o.id;
  }
  for (int i = 0; i < 3; ++i) list.add_new_object();
  expect_unique_ids(list.objects, "object");
  stitches_are_finite(list);
}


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

// Guided fills under scribbled, closed and spiral guides whose sewing took
// seconds: the fill sews (its guide sews nothing of its own), stitched as
// the editor stitches an object, and its report says whether it was
// capped (none of these fixtures is: the 1.6 m rectangle at its 2.4 mm rows
// holds fewer needles than the rows' bound).
void guided_fill_is_sewn(const fs::path& path, bool capped) {
  objects::ObjectList list = open_as_editor(path);
  ASSERT_FALSE(list.objects.empty());
  stitches::ArcTableCache cache;
  const stitches::GuidePolylines guides = stitches::sample_guide_polylines(list, cache);
  const stitches::GenerationReport report = stitches::generate_object_stitches(list.objects[0], cache, guides);
  EXPECT_EQ(report.capped, capped);
  EXPECT_GT(list.objects[0].stitches.size(), 100u);
  stitches_are_finite(list);
}
void guided_fill_is_sewn_whole(const fs::path& path) { guided_fill_is_sewn(path, false); }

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

// The design as the open command leaves it, before anything is stitched.
objects::ObjectList open_only(const fs::path& path) {
  engine::App app;
  io::insert_design_resources(app.world());
  const auto opened = io::open_design(app.world(), path);
  EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().message);
  return app.world().res<objects::ObjectList>();
}

// A fill whose hole is given 30 times over: the side panel's thumbnail of
// its outline (as the first frame draws it, before the stitches are in) is
// the picture of the same outline with the hole given once, and shows it.
void repeated_hole_thumbnail_as_once(const fs::path& path) {
  const objects::ObjectList list = open_only(path);
  ASSERT_EQ(list.objects.size(), 1u);
  objects::DesignObject repeated = list.objects[0];
  repeated.stitches.clear();
  ASSERT_GT(repeated.subpaths.size(), 20u);
  objects::DesignObject once = repeated;
  const auto same = [](const objects::Subpath& a, const objects::Subpath& b) { return a.segments == b.segments; };
  once.subpaths.erase(std::unique(once.subpaths.begin() + 1, once.subpaths.end(), same), once.subpaths.end());
  ASSERT_EQ(once.subpaths.size(), 2u);
  // Drawn from as many points as the outline with the hole once.
  const auto points = [](const objects::DesignObject& d) {
    std::size_t n = 0;
    for (const auto& line : object_preview::object_polylines(d)) n += line.size();
    return n;
  };
  EXPECT_EQ(points(repeated), points(once));
  const objects::DesignObject* r[] = {&repeated};
  const objects::DesignObject* o[] = {&once};
  const auto colour = ui_side_panel::thumbnail_color(repeated);
  const auto picture = ui_side_panel::render_thumbnail(colour, r);
  EXPECT_TRUE(picture.rgba == ui_side_panel::render_thumbnail(colour, o).rgba);
  std::size_t drawn = 0;
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
    drawn += picture.rgba[i] == colour.r && picture.rgba[i + 1] == colour.g && picture.rgba[i + 2] == colour.b;
  EXPECT_GT(drawn, 150u);
}

// A 20 mm fill square one of whose points lies 10 m away, on a line the
// outline runs back over: sewn as the square alone, every stitch on the
// square, and as with the point 1 m away: the same stitches, or (a circular
// fill, whose centre is the mean of the outline's points) as much thread
// within 2%.
void far_point_sews_the_square(const fs::path& path, bool same_stitches) {
  objects::ObjectList list = open_and_stitch(path);
  ASSERT_EQ(list.objects.size(), 1u);
  const auto far = list.objects[0].stitches;
  EXPECT_GT(far.size(), 50u);
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  bool moved = false;
  for (auto& sp : list.objects[0].subpaths)
    for (auto& seg : sp.segments)
      for (objects::Vec2* p : {&seg.p0, &seg.p1, &seg.p2, &seg.p3}) {
        for (float* v : {&p->x, &p->y})
          if (std::fabs(*v) > 5000.0f) {
            *v = std::copysign(1000.0f, *v);
            moved = true;
          }
        if (std::fabs(p->x) < 900.0f && std::fabs(p->y) < 900.0f) {
          x0 = std::min(x0, p->x), y0 = std::min(y0, p->y);
          x1 = std::max(x1, p->x), y1 = std::max(y1, p->y);
        }
      }
  ASSERT_TRUE(moved);
  for (const auto& s : far) {
    ASSERT_TRUE(s.x >= x0 - 0.5f && s.x <= x1 + 0.5f && s.y >= y0 - 0.5f && s.y <= y1 + 0.5f) << s.x << ", " << s.y;
  }
  list.objects[0].stale = true;
  stitches::ArcTableCache cache;
  stitches::ResampleCost costs;
  stitches::resample_design(list, cache, costs, false, nullptr);
  const auto& near = list.objects[0].stitches;
  if (!same_stitches) {
    // The circular fill's stitches shorten near its centre, so their count
    // moves with the centre more than the thread does: the thread sewn is
    // what must stay the same.
    auto thread = [](const std::vector<stitches::Stitch>& st) {
      double mm = 0.0;
      for (std::size_t i = 1; i < st.size(); ++i) mm += std::hypot(st[i].x - st[i - 1].x, st[i].y - st[i - 1].y);
      return mm;
    };
    EXPECT_NEAR(thread(far), thread(near), 0.02 * thread(near));
    return;
  }
  ASSERT_EQ(far.size(), near.size());
  for (std::size_t i = 0; i < far.size(); ++i)
    EXPECT_TRUE(far[i].x == near[i].x && far[i].y == near[i].y && far[i].jump == near[i].jump) << i;
}

// A fill whose outline is one ring of 100 random corners, crossing itself
// hundreds of times, under the even-odd rule: one layer of rows 0.3 mm
// apart over its 1,050 mm² is about 3.5 m of thread, with the underlay and
// links under 7 m (the outline followed as it stood sewed 325 m).
void scribble_is_sewn_once(const fs::path& path) {
  const objects::ObjectList list = open_and_stitch(path);
  ASSERT_EQ(list.objects.size(), 1u);
  const auto& st = list.objects[0].stitches;
  double thread = 0.0;
  for (std::size_t i = 1; i < st.size(); ++i)
    if (!st[i].jump) thread += std::hypot(st[i].x - st[i - 1].x, st[i].y - st[i - 1].y);
  EXPECT_GT(thread, 3000.0);
  EXPECT_LT(thread, 7000.0);
  EXPECT_LT(st.size(), 15000u);
}

// A text box whose pull compensation of 1 mm adds to its stitch font's own
// of 1 mm: the letters carry at most the style's 1 mm, and some carry that.
void lettering_pull_comp_in_range(const fs::path& path) {
  const objects::ObjectList list = open_and_stitch(path, true);
  float most = 0.0f;
  std::size_t letters = 0;
  for (const auto& o : list.objects) {
    if (!o.text_box_id) continue;
    ++letters;
    float pc = 0.0f;
    if (const auto* z = o.stitch_style.get_if<objects::StitchStyle::Zigzag>()) pc = z->pull_comp_mm;
    if (const auto* sc = o.stitch_style.get_if<objects::StitchStyle::SatinColumn>()) pc = sc->pull_comp_mm;
    if (const auto* ap = o.stitch_style.get_if<objects::StitchStyle::Applique>()) pc = ap->border_pull_comp_mm;
    EXPECT_LE(pc, 1.0f) << o.name;
    most = std::max(most, pc);
    EXPECT_GT(o.stitches.size(), 10u) << o.name;
  }
  EXPECT_GT(letters, 0u);
  EXPECT_EQ(most, 1.0f);
  stitches_are_finite(list);
}

void webp_is_refused_as_damaged(const fs::path& path) { picture_is_refused_with(path, "damaged WebP picture"); }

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
      // Style lengths with no bound in the file: a stitch-font glyph's pull
      // compensation of 1e39, a satin fill's of 2^31 - 1, a satin
      // underlay's inset of 1.8e19.
      {"design_font_glyph_pullcomp_1e39.tlvds", styles_in_range_and_exported},
      {"design_fill_satin_pullcomp_2147483647.tlvds", styles_in_range_and_exported},
      {"design_satin_underlay_inset_1.8e19.tlvds", styles_in_range_and_exported},
      // 5000 pixel-art entries of 256 x 256 cells, none of them given.
      {"design_pixelart_generators_5000.tlvds", pixel_art_holds_what_is_given},
      // A text box and an object at the largest id, with generator entries
      // and objects sharing ids.
      {"design_textbox_id_4294967295_duplicate_generator_ids.tlvds", ids_are_unique_at_the_top},
      {"design_object_id_4294967295_duplicate_object_ids.tlvds", ids_are_unique_at_the_top},
      // A fill's hole given 30 times over (its 300 segments on one curve
      // each time): the side panel drew every copy on the frame.
      {"design_fill_hole_300_coincident_segments_x30.tlvds", repeated_hole_thumbnail_as_once},
      // A satin and a circular fill square with one point moved 10 m away
      // along the line of its edge: the rows and circles were scanned out
      // to it.
      {"design_satin_fill_open_outline_point_10m_away.tlvds",
       [](const fs::path& p) { far_point_sews_the_square(p, true); }},
      {"design_circular_fill_point_10m_away.tlvds", [](const fs::path& p) { far_point_sews_the_square(p, false); }},
      {"design_fill_scribbled_ring_100_points.tlvds", scribble_is_sewn_once},
      // Guided fills found by fuzzing to take seconds to sew.
      {"design_guided_scribbled_guide_13s.tlvds", guided_fill_is_sewn_whole},
      {"design_guided_two_rings_8s.tlvds", guided_fill_is_sewn_whole},
      {"design_guided_spiral_guide_3s.tlvds", guided_fill_is_sewn_whole},
      {"design_guided_closed_guide_end_point_hang.tlvds", guided_fill_is_sewn_whole},
      // A guided fill 1.6 m across under a 623-node guide (128,000
      // stitches at its 2.4 mm rows): sewn whole, not capped.
      {"design_guided_huge_rect_623_node_guide_hang.tlvds", [](const fs::path& p) { guided_fill_is_sewn(p, false); }},
      // 16,000 bytes of lossless WebP claiming 16384 x 7812 pixels, damaged
      // after its header: refused as damaged (the picture's 500 MB were
      // reserved and cleared first).
      {"webp_lossless_claims_16384x7812_padded_16000B.webp", webp_is_refused_as_damaged},
      // A text box's pull compensation added to its letters' own.
      {"design_text_box_and_glyph_pullcomp_sum_2mm.tlvds", lettering_pull_comp_in_range},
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
