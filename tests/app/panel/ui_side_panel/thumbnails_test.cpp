// The layer rows' stitch thumbnails: the preview runs cut at jumps and
// colour blocks, the painted picture (size, background, stitch pixels in
// their colour, y up), and the cache that repaints only on a changed stitch
// generation or colour and releases the textures of objects that are gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "app/shell/gui/gui.h"
#include "app/pickers/object_preview/thumbnail.h"
#include "app/panel/ui_side_panel/thumbnails.h"
#include "engine/gui.h"
#include "engine/gui_pass.h"
#include "model/objects/object_list.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"

namespace {

using objects::DesignObject;
using objects::Rgb;
using objects::Vec2;
using object_preview::PreviewRun;
using stitches::ColorBlock;
using stitches::Stitch;

// kFallback matches neither the default thread colour nor a block's, so a run in it shows that
// neither was used.
constexpr Rgb kRed{200, 20, 20}, kBlue{20, 40, 200}, kFallback{9, 9, 9};

DesignObject with_stitches(std::uint32_t id, std::vector<Stitch> st, std::vector<ColorBlock> blocks = {},
                           Rgb thread = kRed) {
  DesignObject o = model_ops_test::object(id, {});
  o.stitches = std::move(st);
  o.color_blocks = std::move(blocks);
  o.thread_color = thread;
  return o;
}

ColorBlock block(std::uint64_t first, std::uint64_t count, Rgb c) {
  ColorBlock b;
  b.first_stitch = first;
  b.stitch_count = count;
  b.color = c;
  return b;
}

Stitch stitch_at(float x, float y, bool jump = false) {
  Stitch s;
  s.x = x;
  s.y = y;
  s.jump = jump;
  return s;
}

// Pixels are four bytes each, row by row, and alpha is left out of the result. With width 96,
// pixel (8, 48) starts at byte (48 * 96 + 8) * 4 = 18464. x and y must lie inside the picture, as
// nothing here checks them.
std::array<std::uint8_t, 3> pixel(const object_preview::ColorImage& im, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(im.width) + static_cast<std::size_t>(x)) * 4;
  return {im.rgba[i], im.rgba[i + 1], im.rgba[i + 2]};
}
std::array<std::uint8_t, 3> rgb(Rgb c) { return {c.r, c.g, c.b}; }

TEST(PreviewRuns, CutAtJumpsAndColourBlocks) {
  struct Case {
    const char* what;
    DesignObject object;
    std::vector<std::size_t> lengths;  // points per run
    std::vector<Rgb> colours;
  };
  // Jumps sit on stitches 0, 2 and 4, so the runs are {0, 1}, {2, 3} and {4}. The jump on stitch 0
  // has nothing before it to cut and adds no empty run.
  const std::vector<Stitch> five{stitch_at(0, 0, true), stitch_at(1, 0), stitch_at(2, 0, true), stitch_at(3, 0), stitch_at(4, 0, true)};
  const Case cases[] = {
      {"one block, two jumps after stitch 0: three runs, the jump starts each",
       with_stitches(1, five, {block(0, 5, kBlue)}), {2, 2, 1}, {kBlue, kBlue, kBlue}},
      {"no blocks: the fallback colour", with_stitches(1, five), {2, 2, 1}, {kFallback, kFallback, kFallback}},
      {"block boundary and jump on one stitch cut once; stitches past the last block stay in it",
       with_stitches(1, five, {block(0, 2, kRed), block(2, 1, kBlue)}), {2, 2, 1}, {kRed, kBlue, kBlue}},
      {"boundary inside a run",
       with_stitches(1, {stitch_at(0, 0), stitch_at(1, 0), stitch_at(2, 0), stitch_at(3, 0)}, {block(0, 3, kRed), block(3, 1, kBlue)}), {3, 1},
       {kRed, kBlue}},
      {"no stitches: the flattened outline in the fallback colour",
       [] {
         // The block is there to be ignored: with no stitches for it to colour, the outline takes
         // the fallback and not the block's red.
         DesignObject o = with_stitches(1, {}, {block(0, 1, kRed)});
         o.subpaths = {model_ops_test::poly({{0, 0}, {5, 0}, {5, 5}}, false)};
         return o;
       }(),
       {3}, {kFallback}},
      {"neither stitches nor segments: nothing", with_stitches(1, {}), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto runs = object_preview::collect_preview_runs(c.object, kFallback);
    ASSERT_EQ(runs.size(), c.lengths.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
      EXPECT_EQ(runs[r].points.size(), c.lengths[r]) << r;
      EXPECT_EQ(runs[r].color, c.colours[r]) << r;
    }
  }
  // The second and third runs begin at the jump stitches.
  const auto runs = object_preview::collect_preview_runs(with_stitches(1, five), kFallback);
  EXPECT_FLOAT_EQ(runs[1].points[0].x, 2.0f);
  EXPECT_FLOAT_EQ(runs[2].points[0].x, 4.0f);
}

TEST(RenderThumbnail, StitchesInTheirColourOnTheBackground) {
  // A horizontal red line: scaled by its width alone, across the middle.
  const DesignObject line = with_stitches(1, {stitch_at(0, 0), stitch_at(10, 0)});
  const DesignObject* one[] = {&line};
  const auto im = ui_side_panel::render_thumbnail(kRed, one);
  ASSERT_EQ(im.width, 96);
  ASSERT_EQ(im.height, 96);
  ASSERT_EQ(im.rgba.size(), 96u * 96u * 4u);
  // The line has no height of its own and is centred, which puts it at row 96 / 2 = 48. The probed
  // columns cover both ends and the middle; the four points after them lie off the line.
  for (int x : {8, 48, 87}) EXPECT_EQ(pixel(im, x, 48), rgb(kRed)) << x;
  for (auto [x, y] : {std::pair{2, 2}, {48, 20}, {48, 76}, {93, 93}})
    EXPECT_EQ(pixel(im, x, y), (std::array<std::uint8_t, 3>{245, 239, 230})) << x << "," << y;
  EXPECT_EQ(im.rgba[3], 255);

  // A light thread gets the dark background.
  const Rgb light{250, 250, 200};
  const DesignObject pale = with_stitches(2, {stitch_at(0, 0), stitch_at(10, 0)}, {}, light);
  const DesignObject* p1[] = {&pale};
  const auto dark = ui_side_panel::render_thumbnail(light, p1);
  EXPECT_EQ(pixel(dark, 2, 2), (std::array<std::uint8_t, 3>{32, 25, 20}));
  EXPECT_EQ(pixel(dark, 48, 48), rgb(light));
}

// The third stitch repeats the point (0, 5) as a jump and opens the blue block. A cut at a block
// boundary shares no point between the runs, so without the repeat the blue run would be the
// single point (0, 10), with no line to draw.
TEST(RenderThumbnail, ColourBlocksAndYUp) {
  // A vertical line, red from y 0 to 5, blue from 5 to 10: design y grows
  // upwards in the picture, so blue is at the top.
  const DesignObject o =
      with_stitches(1, {stitch_at(0, 0), stitch_at(0, 5), stitch_at(0, 5, true), stitch_at(0, 10)}, {block(0, 2, kRed), block(2, 2, kBlue)});
  const DesignObject* one[] = {&o};
  const auto im = ui_side_panel::render_thumbnail(kRed, one);
  // Rows count downwards from the top, so row 15 is the upper part of the line, design y between 5
  // and 10, and row 80 the lower, red part.
  EXPECT_EQ(pixel(im, 48, 15), rgb(kBlue));
  EXPECT_EQ(pixel(im, 48, 80), rgb(kRed));

  // Two objects in one picture share one fit: side by side.
  const DesignObject a = with_stitches(1, {stitch_at(0, 0), stitch_at(0, 10)}, {}, kRed);
  const DesignObject b = with_stitches(2, {stitch_at(10, 0), stitch_at(10, 10)}, {block(0, 2, kBlue)}, kRed);
  const DesignObject* two[] = {&a, &b};
  const auto both = ui_side_panel::render_thumbnail(kRed, two);
  // The lines are 10 mm apart and share one 10 by 10 mm box, which puts them near the left and
  // right edges with background between. Fitted one by one, both would land in the middle column.
  EXPECT_EQ(pixel(both, 6, 48), rgb(kRed));
  EXPECT_EQ(pixel(both, 89, 48), rgb(kBlue));
  EXPECT_EQ(pixel(both, 48, 48), (std::array<std::uint8_t, 3>{245, 239, 230}));

  // Nothing to draw: the plain background.
  const DesignObject empty = with_stitches(3, {});
  const DesignObject* none[] = {&empty};
  const auto plain = ui_side_panel::render_thumbnail(kRed, none);
  EXPECT_EQ(pixel(plain, 48, 48), (std::array<std::uint8_t, 3>{245, 239, 230}));
}

// Keeps the GUI host alive for the length of a test. Declare it before the cache: locals are
// destroyed in reverse order, so the cache and its texture handles are gone before the host is.
struct HeadlessGui {
  HeadlessGui() { engine::gui_pass::create(engine::gui_pass::Backend::Headless); }
  ~HeadlessGui() { engine::gui_pass::destroy(); }
};

// A line of n points has n - 1 segments. The subtraction is unsigned, so each line must hold at
// least one point; an empty one would wrap to a huge count.
std::size_t segment_count(const std::vector<object_preview::ThumbnailPath>& paths) {
  std::size_t n = 0;
  for (const auto& p : paths)
    for (const auto& line : p.lines) n += line.size() - 1;
  return n;
}

// Copies of a run, either way round or off by far less than a pixel, are
// stroked once: the paths are those of the run alone.
TEST(ThumbnailPaths, RepeatedRunsAreStrokedOnce) {
  // Four points make three segments, and each case must come down to these three, even the 600
  // segments of the 200 copies.
  const PreviewRun zig{{{0, 0}, {4, 3}, {8, 0}, {12, 3}}, kRed};
  const auto reversed = [](PreviewRun r) {
    std::reverse(r.points.begin(), r.points.end());
    return r;
  };
  // The run is 12 mm wide in a 96 pixel picture, at most 8 pixels per mm, so a shift of 0.00001 mm
  // moves the copy by less than 0.0001 pixels.
  const auto nudged = [](PreviewRun r) {
    for (auto& p : r.points) p.y += 1e-5f;
    return r;
  };
  struct Case {
    const char* what;
    std::vector<PreviewRun> runs;
  };
  const Case cases[] = {
      {"the run given 200 times", std::vector<PreviewRun>(200, zig)},
      {"the run and its reverse", {zig, reversed(zig)}},
      {"the run and a copy 0.00001 mm off", {zig, nudged(zig)}},
      {"the run drawn there and back in one run",
       {PreviewRun{{{0, 0}, {4, 3}, {8, 0}, {12, 3}, {8, 0}, {4, 3}, {0, 0}}, kRed}}},
  };
  const std::vector<PreviewRun> once{zig};
  const auto expect = object_preview::thumbnail_paths(once, 96, 96, 6.0f);
  ASSERT_EQ(segment_count(expect), 3u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto paths = object_preview::thumbnail_paths(c.runs, 96, 96, 6.0f);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(segment_count(paths), 3u);
    ASSERT_FALSE(paths[0].lines.empty());
    EXPECT_NEAR(paths[0].lines[0][0].x, expect[0].lines[0][0].x, 0.01);
  }
  // The same run in another colour is stroked in that colour as well.
  PreviewRun blue = zig;
  blue.color = kBlue;
  // The geometry is the same, but repeats are only dropped within one colour, so red and blue each
  // get a path.
  EXPECT_EQ(object_preview::thumbnail_paths(std::vector<PreviewRun>{zig, blue}, 96, 96, 6.0f).size(), 2u);
}

// A run of 200,000 stitches going every way over a 100 mm square strokes
// at most the budget of segments, spread over the whole picture.
TEST(ThumbnailPaths, ManyStitchesKeepToTheBudget) {
  PreviewRun run{{}, kRed};
  // A fixed seed gives the same points on each run. next() steps a 32-bit generator that wraps on
  // overflow, takes its top 24 bits, which a float holds exactly, and scales them to a value from
  // 0 to just below 100.
  std::uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24) * 100.0f;
  };
  for (int i = 0; i < 200'000; ++i) run.points.push_back({next(), next()});
  const auto paths = object_preview::thumbnail_paths(std::vector<PreviewRun>{run}, 96, 96, 6.0f);
  ASSERT_EQ(paths.size(), 1u);
  // The upper limit is the budget itself; the lower one catches a thinning that leaves half of it
  // or more unused.
  EXPECT_LE(segment_count(paths), object_preview::kMaxThumbnailSegments);
  EXPECT_GT(segment_count(paths), object_preview::kMaxThumbnailSegments / 2);
  // lo and hi start far outside the picture, so the first point replaces both. The limits after
  // the loop ask for strokes close to both the left and right edges.
  double lo = 1e9, hi = -1e9;
  for (const auto& line : paths[0].lines)
    for (const auto& p : line) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
  EXPECT_LT(lo, 7.0);
  EXPECT_GT(hi, 89.0);
}

TEST(ThumbnailCache, RepaintsOnlyOnChangedStitchesOrColour) {
  HeadlessGui gui;
  object_preview::ObjectPreviewCache cache;
  DesignObject o = with_stitches(7, {stitch_at(0, 0), stitch_at(10, 0)});
  o.stitch_generation = 3;
  const ImTextureID first = ui_side_panel::object_thumbnail(cache, o);
  ASSERT_NE(first, ImTextureID());
  ASSERT_EQ(cache.entries.count(7u), 1u);
  EXPECT_EQ(cache.entries.at(7u).texture.name(), "obj_preview_7");
  EXPECT_EQ(cache.entries.at(7u).texture.size().x, 96.0f);
  EXPECT_EQ(cache.entries.at(7u).content_stamp, 3u);
  EXPECT_EQ(engine::gui_host::texture_count(), 1u);

  // The steps run in order on the same object, so changes pile up and each is judged against the
  // texture of the step before. The lambdas capture nothing, which lets them be stored as plain
  // function pointers.
  struct Step {
    const char* what;
    void (*change)(DesignObject&);
    bool repaint;
  };
  const Step steps[] = {
      {"nothing changed: the same texture", [](DesignObject&) {}, false},
      {"a name or visibility change is no reason", [](DesignObject& d) { d.name = "Renamed"; d.visible = false; }, false},
      {"new stitches", [](DesignObject& d) { ++d.stitch_generation; }, true},
      {"new thread colour, same stitches", [](DesignObject& d) { d.thread_color = kBlue; }, true},
      {"a gradient fill takes its middle colour",
       [](DesignObject& d) {
         // Halfway between black and (200, 100, 50) is (100, 50, 25), the colour checked after the
         // loop. It takes precedence over the thread colour, still blue from the step before.
         objects::StitchStyle::Fill fill;
         fill.gradient = objects::FillGradient{};
         fill.gradient->stops = {{0.0f, Rgb{0, 0, 0}, {}}, {1.0f, Rgb{200, 100, 50}, {}}};
         d.stitch_style = fill;
       },
       true},
  };
  ImTextureID current = first;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change(o);
    const ImTextureID now = ui_side_panel::object_thumbnail(cache, o);
    EXPECT_EQ(now != current, s.repaint);
    current = now;
    EXPECT_EQ(cache.entries.size(), 1u);
    EXPECT_EQ(engine::gui_host::texture_count(), 1u);  // a replaced picture is released
  }
  EXPECT_EQ(cache.entries.at(7u).color, (Rgb{100, 50, 25}));
  EXPECT_EQ(ui_side_panel::thumbnail_color(o), (Rgb{100, 50, 25}));
}

TEST(ThumbnailCache, TextBoxesAndPruning) {
  HeadlessGui gui;
  object_preview::ObjectPreviewCache cache;
  DesignObject a = with_stitches(1, {stitch_at(0, 0), stitch_at(5, 0)});
  DesignObject b = with_stitches(2, {stitch_at(0, 3), stitch_at(5, 3)});
  DesignObject c = with_stitches(3, {stitch_at(0, 6), stitch_at(5, 6)});
  a.stitch_generation = 4;
  b.stitch_generation = 6;
  b.text_box_id = c.text_box_id = 9;
  c.stitch_generation = 1;
  objects::ObjectList list = model_ops_test::list_of({a, b, c});
  text_box::TextBox box;
  box.id = 9;
  list.text_boxes.push_back(box);
  // The fold over the text box's objects in list order: (0*961 + 2*31 + 6)
  // * 961 + 3*31 + 1.
  EXPECT_EQ(ui_side_panel::text_box_stamp(list, 9), (2u * 31u + 6u) * 961u + 3u * 31u + 1u);

  const DesignObject* members[] = {&list.objects[1], &list.objects[2]};
  const ImTextureID tb = ui_side_panel::text_box_thumbnail(cache, list, 9, kRed, members);
  EXPECT_EQ(ui_side_panel::text_box_thumbnail(cache, list, 9, kRed, members), tb);
  // Object 3's generation goes from 1 to 2 and the stamp from 65442 to 65443, which is enough to
  // repaint.
  ++list.objects[2].stitch_generation;
  EXPECT_NE(ui_side_panel::text_box_thumbnail(cache, list, 9, kRed, members), tb);
  for (const auto& o : list.objects) ui_side_panel::object_thumbnail(cache, o);
  // Three objects and one text box. Both kinds are stored under their bare id in the same cache,
  // so a text box must not share an id with an object.
  EXPECT_EQ(cache.entries.size(), 4u);
  EXPECT_EQ(engine::gui_host::texture_count(), 4u);

  // Ids still in the design keep their pictures.
  ui_side_panel::prune_thumbnails(cache, list);
  EXPECT_EQ(cache.entries.size(), 4u);
  // Object 1 and the text box go: their entries and textures are freed.
  list.objects.erase(list.objects.begin());
  list.text_boxes.clear();
  // Objects 2 and 3 still carry text_box_id 9, yet entry 9 has to go: what counts is the list of
  // text boxes, not the ids on the objects.
  ui_side_panel::prune_thumbnails(cache, list);
  EXPECT_EQ(cache.entries.size(), 2u);
  EXPECT_EQ(cache.entries.count(1u), 0u);
  EXPECT_EQ(cache.entries.count(9u), 0u);
  EXPECT_EQ(engine::gui_host::texture_count(), 2u);
}

TEST(ThumbnailCache, StoreReturnsTheReplacedEntry) {
  object_preview::ObjectPreviewCache cache;
  object_preview::PreviewEntry e;
  e.content_stamp = 1;
  EXPECT_FALSE(ui_side_panel::store_thumbnail(cache, 5, e).has_value());
  e.content_stamp = 2;
  // e already has stamp 2 when this call is made, so getting 1 back shows that the cache held its
  // own copy of the first entry.
  const auto old = ui_side_panel::store_thumbnail(cache, 5, e);
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->content_stamp, 1u);
  EXPECT_EQ(cache.entries.at(5u).content_stamp, 2u);
}

// In the assembled editor: the Stitches list makes one picture per object
// row (none for a Stop), keeps it while nothing changes, and frees it when
// the object is deleted.
TEST(ThumbnailPanel, RowsMakeAndFreeTheirPictures) {
  DesignObject line = model_ops_test::object(4, {model_ops_test::poly({{0, 0}, {30, 0}, {30, 10}}, false)}, "Line");
  line.stitches = {stitch_at(0, 0), stitch_at(30, 0), stitch_at(30, 10)};
  DesignObject stop = model_ops_test::object(5, {}, "Stop");
  stop.stitch_style = objects::StitchStyle::Stop{};
  gui_test::Driver baseline([](engine::App& app) { app.world().insert_resource(model_ops_test::list_of({})); });
  // The editor may hold textures of its own, so the counts below are taken relative to this one,
  // read while the design is empty.
  const std::size_t icons = engine::gui_host::texture_count();
  baseline.app.world().res_mut<objects::ObjectList>()->objects = {stop};
  baseline.frame();
  baseline.frame();
  EXPECT_EQ(engine::gui_host::texture_count(), icons);  // a Stop row has no picture

  baseline.app.world().res_mut<objects::ObjectList>()->objects = {stop, line};
  baseline.frame();
  baseline.frame();
  EXPECT_EQ(engine::gui_host::texture_count(), icons + 1);
  for (int i = 0; i < 5; ++i) baseline.frame();
  EXPECT_EQ(engine::gui_host::texture_count(), icons + 1);

  // Assigning the objects without the line stands in for deleting it; the panel notices within the
  // next two frames and frees the picture.
  baseline.app.world().res_mut<objects::ObjectList>()->objects = {stop};
  baseline.frame();
  baseline.frame();
  EXPECT_EQ(engine::gui_host::texture_count(), icons);
}

}  // namespace
