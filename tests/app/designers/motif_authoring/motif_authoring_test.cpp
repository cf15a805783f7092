/*
 * Checks motif authoring in both directions: placing a motif into an object list, and turning
 * selected objects into a motif file. The placing half returns a LastImportedMotif record, which
 * open_create compares with the selection to decide whether the motif's own name and frame are
 * reused. The creating half runs on one CreateMotifState: open_create fills it with copies and a
 * frame, build_motif moves the copies so the frame's corner is the origin, and save_created_motif
 * writes the file. The view functions work on the same state and convert between millimetres with
 * y up and pixels with y down. The functions are called directly, without a window, mostly from
 * tables of cases whose text names the failing row.
 */
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/designers/motif_authoring/motif_authoring.h"
#include "app/pickers/motif_preview/motif_preview.h"
#include "app/pickers/object_preview/thumbnail.h"
#include "files/io/motif_file.h"
#include "model/objects/object_list.h"
#include "support/model_fixtures.h"

namespace {

namespace fs = std::filesystem;
using motif_authoring::CreateMotifState;
using motif_authoring::Edge;
using motif_authoring::LastImportedMotif;
using model_ops_test::object;
using model_ops_test::poly;
using objects::Vec2;

// The parts end up behind a shared pointer to a const vector, so whoever holds the motif can read
// its objects but not change them. The default size of 30 x 10 mm serves tests that do not care
// about it.
objects::SatinMotif motif_named(std::string name, std::vector<objects::DesignObject> parts, float length = 30.0f,
                                float width = 10.0f) {
  objects::SatinMotif m;
  m.name = std::move(name);
  m.length_mm = length;
  m.width_mm = width;
  m.objects = std::make_shared<const std::vector<objects::DesignObject>>(std::move(parts));
  return m;
}

// The ids 4, 5 and 6 lie outside those of the designs placed into (1 and 2) and below their next
// id of 10, so an id that was carried over instead of renumbered shows up at once.
std::vector<objects::DesignObject> three_parts() {
  return {object(4, {poly({{0, 0}, {5, 5}}, false)}, "stem"), object(5, {poly({{1, 0}, {2, 8}}, false)}, "leaf"),
          object(6, {poly({{3, 1}, {4, 2}}, false)}, "dot")};
}

// A subpath of a single cubic: a and d are its ends, b and c its control points. The opening test
// uses it to pull the control points far outside the box of the ends.
objects::Subpath one_curve(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  objects::Subpath s;
  s.segments.push_back({a, b, c, d});
  return s;
}

// Front of the list first, which is the reverse of the sewing order.
std::vector<std::string> names_of(const objects::ObjectList& list) {
  std::vector<std::string> out;
  for (const auto& o : list.objects) out.push_back(o.name);
  return out;
}

std::vector<std::uint32_t> ids_of(const objects::ObjectList& list) {
  std::vector<std::uint32_t> out;
  for (const auto& o : list.objects) out.push_back(o.id);
  return out;
}

// Each part is put in front of the one before it, so parts 1, 2, 3 take ids 10, 11, 12 and the
// list reads 12, 11, 10, 1, 2. A second placement takes 13 to 15, goes in front of the first and
// replaces the selection.
TEST(MotifPlacement, CopiesGoInFrontInSewingOrderAndAreSelected) {
  struct Case {
    const char* what;
    std::vector<objects::DesignObject> parts;
    int placements;
    std::vector<std::string> names;
    std::vector<std::uint32_t> ids;      // of the whole list; the design's own are 1 and 2, next id 10
    std::vector<std::uint32_t> selected;  // and the recorded ids
  } const cases[] = {
      {"three parts into a design of two", three_parts(), 1, {"M part 3", "M part 2", "M part 1", "a", "b"},
       {12, 11, 10, 1, 2}, {12, 11, 10}},
      {"placed twice", three_parts(), 2,
       {"M part 3", "M part 2", "M part 1", "M part 3", "M part 2", "M part 1", "a", "b"},
       {15, 14, 13, 12, 11, 10, 1, 2}, {15, 14, 13}},
      {"a motif without objects", {}, 1, {"a", "b"}, {1, 2}, {}},
  };
  for (const auto& c : cases) {
    objects::ObjectList list = model_ops_test::list_of({object(1, {}, "a"), object(2, {}, "b")}, {2});
    // Leaves a gap after the design's own ids 1 and 2, so the copies' ids can only come from this
    // counter.
    list.next_id = 10;
    const objects::SatinMotif m = motif_named("M", c.parts, 24.0f, 8.5f);
    LastImportedMotif last;
    // Overwritten on each round: the record describes the latest placement alone, which is why it
    // is compared with the selection below.
    for (int k = 0; k < c.placements; ++k) last = motif_authoring::place_motif(list, m);
    EXPECT_EQ(names_of(list), c.names) << c.what;
    EXPECT_EQ(ids_of(list), c.ids) << c.what;
    EXPECT_EQ(list.selected, c.selected) << c.what;
    // One id is used up per copy: two placements of three parts end at 10 + 3 * 2 = 16, while a
    // motif without objects leaves the counter at 10.
    EXPECT_EQ(list.next_id, 10u + 3u * static_cast<unsigned>(c.placements) * (c.parts.empty() ? 0u : 1u)) << c.what;
    EXPECT_TRUE(list.changed) << c.what;
    EXPECT_EQ(last.name, "M") << c.what;
    EXPECT_EQ(last.object_ids, c.selected) << c.what;
    EXPECT_EQ(last.length_mm, 24.0f) << c.what;
    EXPECT_EQ(last.width_mm, 8.5f) << c.what;
    // The library's own objects stay as they were.
    for (std::size_t i = 0; i < m.objects->size(); ++i) EXPECT_EQ((*m.objects)[i], c.parts[i]) << c.what;
  }
}

// A fill of the motif guided by another part of it follows that part's
// copy; a guide id from the design the motif came from would name some
// unrelated object here, so it goes.
TEST(MotifPlacement, FillGuidesFollowTheirOwnPartsOnly) {
  // The parts have ids 4, 5 and 6 and are copied as 10, 11 and 12. References to 4 must therefore
  // become 10, and references to 1 must be dropped even though the receiving list does have an
  // object 1.
  std::vector<objects::DesignObject> parts = three_parts();
  parts[0].stitch_style = objects::StitchStyle::Guide{};
  objects::StitchStyle::Fill fill;
  fill.guide_id = 4;             // the motif's own guide
  fill.cut_guide_ids = {4, 1};  // 1 is an object of the design placed into
  parts[1].stitch_style = fill;
  parts[2].stitch_style = objects::StitchStyle::Fill{};
  parts[2].stitch_style.get_if<objects::StitchStyle::Fill>()->guide_id = 1;
  objects::ObjectList list = model_ops_test::list_of({object(1, {}, "a")});
  list.next_id = 10;
  motif_authoring::place_motif(list, motif_named("M", parts));
  // The copies stand in reverse order at the front of the list: index 0 is the third part, index 1
  // the second and index 2 the guide itself.
  const auto* guided = list.objects[1].stitch_style.get_if<objects::StitchStyle::Fill>();
  const auto* stray = list.objects[0].stitch_style.get_if<objects::StitchStyle::Fill>();
  ASSERT_NE(guided, nullptr);
  ASSERT_NE(stray, nullptr);
  EXPECT_EQ(guided->guide_id, 10u);
  EXPECT_EQ(guided->cut_guide_ids, std::vector<std::uint32_t>{10});
  EXPECT_EQ(stray->guide_id, std::nullopt);
}

// A whole number keeps its decimal as well, so 24 is written as 24.0.
TEST(MotifPlacement, SizeSummaryShowsOneDecimal) {
  EXPECT_EQ(motif_authoring::size_summary(motif_named("a", {}, 24.0f, 8.5f)), "24.0 \u00d7 8.5 mm");
  EXPECT_EQ(motif_authoring::size_summary(motif_named("a", {}, 30.0f, 10.0f)), "30.0 \u00d7 10.0 mm");
}

// The rows below fill this by position: both x values come first, then both y values, in
// millimetres with y pointing up.
struct Frame {
  float left, right, bottom, top;
};

// Opening takes the box of the selected objects as the frame and copies them from the back of the
// list to the front, the order they are sewn in. The motif's stored size is used only if the
// selection is exactly the set of recorded ids; {2, 1} matches {1, 2}, so order does not matter.
TEST(MotifCreateOpening, FrameStartsOnTheSelectionsBox) {
  // Its line reaches (50, 50), so the expected frame would grow if Stop objects were counted.
  objects::DesignObject stop = object(7, {poly({{0, 0}, {50, 50}}, false)}, "stop");
  stop.stitch_style = objects::StitchStyle::Stop{};
  objects::DesignObject manual = object(8, {}, "manual");
  // These points stretch the first object's box of 0 to 1 to x 0 to 6 and y -1 to 3, although this
  // object has no subpaths.
  manual.manual_points = {{2, 3, false}, {6, -1, true}};
  const LastImportedMotif leaf{"Leaf", {1, 2}, 24.0f, 8.5f};
  struct Case {
    const char* what;
    std::vector<objects::DesignObject> objects;
    std::vector<std::uint32_t> selected;
    LastImportedMotif last;
    bool opens;
    Frame frame;
    std::string name;
    std::vector<std::string> taken;  // names of the copies, in the order taken
  } const cases[] = {
      {"one object from (5, 5) to (35, 15); control points do not count",
       {object(1, {one_curve({5, 5}, {0, 40}, {50, -30}, {35, 15})})}, {1}, {}, true, {5, 35, 5, 15}, "",
       {"Object 1"}},
      {"a horizontal line is widened 1 mm each way", {object(1, {poly({{0, 3}, {10, 3}}, false)})}, {1}, {}, true,
       {0, 10, 2, 4}, "", {"Object 1"}},
      {"a point is widened both ways", {object(1, {poly({{4, 4}, {4, 4}}, false)})}, {1}, {}, true, {3, 5, 3, 5}, "",
       {"Object 1"}},
      {"copies in sewing order, manual points count, Stop objects left out",
       {object(1, {poly({{0, 0}, {1, 1}}, false)}), stop, manual}, {1, 7, 8}, {}, true, {0, 6, -1, 3}, "",
       {"manual", "Object 1"}},
      {"only Stop objects", {stop}, {7}, {}, false, {}, "", {}},
      {"nothing selected", {object(1, {poly({{0, 0}, {1, 1}}, false)})}, {}, {}, false, {}, "", {}},
      {"objects without geometry", {object(1, {})}, {1}, {}, false, {}, "", {}},
      {"exactly the placed objects take the motif's name and frame",
       {object(1, {poly({{5, 5}, {9, 9}}, false)}), object(2, {poly({{6, 6}, {7, 7}}, false)})}, {2, 1}, leaf, true,
       {0, 24, 0, 8.5f}, "Leaf", {"Object 2", "Object 1"}},
      {"a part of the placed objects does not",
       {object(1, {poly({{5, 5}, {9, 9}}, false)}), object(2, {poly({{6, 6}, {7, 7}}, false)})}, {1}, leaf, true,
       {5, 9, 5, 9}, "", {"Object 1"}},
  };
  for (const auto& c : cases) {
    CreateMotifState s;
    // Stale values from an earlier use of the window. A successful opening must replace all three,
    // while a refused one must leave the name as it was.
    s.name = "old";
    s.zoom = 3.0f;
    s.error = "old error";
    const objects::ObjectList list = model_ops_test::list_of(c.objects, c.selected);
    motif_authoring::open_create(s, list, c.last);
    ASSERT_EQ(s.open, c.opens) << c.what;
    if (!c.opens) {
      EXPECT_EQ(s.name, "old") << c.what << ": the state is left alone";
      continue;
    }
    EXPECT_EQ(s.left, c.frame.left) << c.what;
    EXPECT_EQ(s.right, c.frame.right) << c.what;
    EXPECT_EQ(s.bottom, c.frame.bottom) << c.what;
    EXPECT_EQ(s.top, c.frame.top) << c.what;
    EXPECT_EQ(s.name, c.name) << c.what;
    // Zero rather than the stale 3: opening discards the earlier zoom.
    EXPECT_EQ(s.zoom, 0.0f) << c.what;
    EXPECT_FALSE(s.error) << c.what;
    std::vector<std::string> taken;
    for (const auto& o : s.objects) taken.push_back(o.name);
    EXPECT_EQ(taken, c.taken) << c.what;
  }
}

// The origin is the smaller x and the smaller y of the frame, whichever edge holds them. With
// edges at x 35 and 5 and y 15 and 5 it is (5, 5), so the point (10, 7) moves to (5, 2) just as
// for an unswapped frame. A side of 0.05 mm is too short and gives no motif.
TEST(MotifCreateBuild, TheFramesCornerBecomesTheOrigin) {
  struct Case {
    const char* what;
    Frame frame;
    bool builds;
    float length, width;
    Vec2 first_point;  // of the object starting at (10, 7)
  } const cases[] = {
      {"frame from (5, 5) to (35, 15)", {5, 35, 5, 15}, true, 30, 10, {5, 2}},
      {"Left dragged past Right, Top below Bottom", {35, 5, 15, 5}, true, 30, 10, {5, 2}},
      {"a frame 0.05 mm high", {5, 35, 5, 5.05f}, false, 0, 0, {}},
      {"a frame 0.05 mm long", {5, 5.05f, 5, 15}, false, 0, 0, {}},
  };
  for (const auto& c : cases) {
    CreateMotifState s;
    s.objects = {object(1, {poly({{10, 7}, {20, 9}}, false)})};
    s.name = "  Leaf  ";
    s.left = c.frame.left, s.right = c.frame.right, s.bottom = c.frame.bottom, s.top = c.frame.top;
    const auto m = motif_authoring::build_motif(s);
    ASSERT_EQ(m.has_value(), c.builds) << c.what;
    // A refused frame has no motif to look into; the line above has already checked that this was
    // expected.
    if (!m) continue;
    EXPECT_EQ(m->name, "Leaf") << c.what;
    EXPECT_FLOAT_EQ(m->length_mm, c.length) << c.what;
    EXPECT_FLOAT_EQ(m->width_mm, c.width) << c.what;
    ASSERT_EQ(m->objects->size(), 1u) << c.what;
    EXPECT_EQ((*m->objects)[0].subpaths[0].segments[0].p0, c.first_point) << c.what;
    EXPECT_EQ(s.objects[0].subpaths[0].segments[0].p0, (Vec2{10, 7})) << c.what << ": the copies stay";
  }
}

// Colours are counted once however often they return: red, blue, red is three objects in two
// colours. Each of the two nouns takes its singular on its own.
TEST(MotifCreateCaption, CountsObjectsAndColours) {
  objects::DesignObject red = object(1, {});
  red.thread_color = {200, 0, 0};
  objects::DesignObject blue = object(2, {});
  blue.thread_color = {0, 0, 200};
  const std::string tail = " \u2014 sewn bottom of the layer list first, one colour across every repeat at a time.";
  EXPECT_EQ(motif_authoring::contents_caption({red, red}), "2 objects, 1 colour" + tail);
  EXPECT_EQ(motif_authoring::contents_caption({red}), "1 object, 1 colour" + tail);
  EXPECT_EQ(motif_authoring::contents_caption({red, blue, red}), "3 objects, 2 colours" + tail);
}

// Saving into a fresh folder writes the trimmed name's file with the moved
// objects; a second save of the same name replaces it; an empty frame and a
// reserved name are refused with the reason kept for the window.
TEST(MotifCreateSave, WritesReplacesAndRefuses) {
  // The process id keeps test runs going on at the same time out of each other's folders. The
  // motifs folder itself is not created here, so the first save has to make it.
  const fs::path user = fs::temp_directory_path() / ("tolvane_motif_save_" + std::to_string(::getpid())) / "motifs";
  fs::remove_all(user.parent_path());
  CreateMotifState s;
  s.objects = {object(1, {poly({{10, 7}, {20, 9}}, false)}), object(2, {poly({{12, 8}, {14, 8}}, false)})};
  s.left = 5, s.right = 35, s.bottom = 5, s.top = 15;
  s.name = "  Leaf  ";
  motif::MotifLibrary library;
  const auto first = motif_authoring::save_created_motif(s, library, user);
  ASSERT_TRUE(first) << s.error.value_or("");
  EXPECT_EQ(*first, user / "Leaf.tolvmotif");
  // Read back from disk, so the checks cover what was really written. The second save also gets a
  // library that already lists Leaf.
  library = io::load_motif_library({*first});
  ASSERT_EQ(library.motifs.size(), 1u);
  EXPECT_EQ(library.motifs[0].motif.name, "Leaf");
  EXPECT_EQ(library.motifs[0].motif.objects->size(), 2u);
  EXPECT_EQ((*library.motifs[0].motif.objects)[0].subpaths[0].segments[0].p0, (Vec2{5, 2}));

  // With one object fewer, the count read back tells a replaced file from one left as it was.
  s.objects.pop_back();
  const auto again = motif_authoring::save_created_motif(s, library, user);
  ASSERT_TRUE(again) << s.error.value_or("");
  EXPECT_EQ(*again, *first);
  EXPECT_EQ(io::load_motif_library({*again}).motifs[0].motif.objects->size(), 1u);

  // A frame without height is refused like the thin ones in the build test.
  s.top = s.bottom;
  EXPECT_FALSE(motif_authoring::save_created_motif(s, library, user));
  EXPECT_EQ(s.error, "The frame is empty");
  s.top = 15;
  s.name = "CON";
  // Cleared so that the message checked next must come from the refused name and not from the
  // empty frame.
  s.error.reset();
  EXPECT_FALSE(motif_authoring::save_created_motif(s, library, user));
  EXPECT_NE(s.error.value_or("").find("cannot be used as a file name"), std::string::npos) << s.error.value_or("");
  // A single file proves two things: the second save made no extra copy, and neither refusal left
  // anything behind.
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(user)) files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"Leaf.tolvmotif"});
  fs::remove_all(user.parent_path());
}

// The margin is taken off both sides and the tighter direction decides. Across, (520 - 56) / 100 =
// 4.64; down, (260 - 56) / 20 = 10.2; so 4.64 wins.
TEST(MotifFrameCanvas, FitLeavesAMarginOf28Pixels) {
  CreateMotifState s;
  s.bounds = {0, 0, 100, 20};
  s.left = 0, s.right = 100, s.bottom = 0, s.top = 20;
  motif_authoring::fit_view(s, 520, 260);
  EXPECT_FLOAT_EQ(s.zoom, 4.64f);
  EXPECT_EQ(s.view_center, (Vec2{50, 10}));
  // Objects without extent and a 2 x 2 mm frame: the frame decides.
  CreateMotifState point;
  // Bounds of zero size would give no usable scale. The frame's 2 mm gives (520 - 56) / 2 = 232
  // across and (260 - 56) / 2 = 102 down, and the smaller is taken.
  point.bounds = {4, 4, 4, 4};
  point.left = 3, point.right = 5, point.bottom = 3, point.top = 5;
  motif_authoring::fit_view(point, 520, 260);
  EXPECT_FLOAT_EQ(point.zoom, 102.0f);
}

// The limit is inclusive: x 62 is 12 pixels from Right and still takes it, while 13 pixels takes
// nothing. The point (-45, 17) is 5 from Left and 3 from Bottom, so Bottom wins; at (-45, 15) both
// are 5 away and Left is preferred. An edge can also be taken from outside the frame.
TEST(MotifFrameCanvas, ADragTakesTheNearestEdgeWithin12Pixels) {
  // Zoom 1, centred on the origin: Left at x -50, Right at 50, Bottom at
  // screen y +20 (below the centre), Top at -20.
  CreateMotifState s;
  s.zoom = 1.0f;
  s.left = -50, s.right = 50, s.bottom = -20, s.top = 20;
  struct Case {
    const char* what;
    float px, py;
    Edge edge;
  } const cases[] = {
      {"13 pixels from every edge", -37, 7, Edge::None},
      {"on Left", -50, 0, Edge::Left},
      {"12 pixels right of Right", 62, 0, Edge::Right},
      {"5 from Left, 3 from Bottom", -45, 17, Edge::Bottom},
      {"equally near Left and Bottom", -45, 15, Edge::Left},
      {"near Top", 0, -25, Edge::Top},
  };
  for (const auto& c : cases) EXPECT_EQ(motif_authoring::pick_edge(s, c.px, c.py), c.edge) << c.what;
}

// The point under the pointer is the centre plus the offset divided by the zoom, with y reversed:
// 10 + 40 / 2 = 30 and 5 - 30 / 2 = -10. After one notch the zoom is 2.4, so the centre's x must
// become 30 - 40 / 2.4, about 13.33.
TEST(MotifFrameCanvas, ZoomKeepsThePointUnderThePointerWithinItsRange) {
  struct Case {
    const char* what;
    float factor;
    int times;
    float zoom;
  } const cases[] = {
      {"one notch in", 1.2f, 1, 2.4f},
      {"many notches in", 1.5f, 200, 5000.0f},
      {"many notches out", 0.5f, 200, 0.05f},
  };
  for (const auto& c : cases) {
    CreateMotifState s;
    s.zoom = 2.0f;
    s.view_center = {10, 5};
    // The pointer 40 pixels right of and 30 below the centre: over (30, -10).
    for (int k = 0; k < c.times; ++k) motif_authoring::zoom_about(s, c.factor, 40, 30);
    EXPECT_FLOAT_EQ(s.zoom, c.zoom) << c.what;
    // This must hold at the limits of 0.05 and 5000 too: notches that no longer change the zoom
    // may not move the centre either. The tolerance allows for rounding over 200 steps.
    EXPECT_NEAR(s.view_center.x + 40 / s.zoom, 30.0f, 1e-3f) << c.what;
    EXPECT_NEAR(s.view_center.y - 30 / s.zoom, -10.0f, 1e-3f) << c.what;
  }
}

// The creation window's preview column: three repeats of the motif scaled
// to a 6 mm column, between 12 and 160 mm long, sewn as a satin column.
TEST(MotifCreatePreview, SampleColumnIsThreeRepeatsLong) {
  // A 30 x 10 mm motif scaled to a width of 6 mm is 18 mm long, and three repeats make 54. A
  // length of 0.5 mm would give 0.9 and is raised to 12. Without a width there is no scale to work
  // out and the column takes the upper limit of 160.
  struct Case {
    const char* what;
    std::optional<objects::SatinMotif> motif;
    float length;
    bool sews;  // a motif without width places nothing
  } const cases[] = {
      {"no motif", std::nullopt, 36.0f, true},
      {"30 x 10 mm", motif_named("a", three_parts(), 30.0f, 10.0f), 54.0f, true},
      {"no width", motif_named("a", three_parts(), 30.0f, 0.0f), 160.0f, false},
      {"very short", motif_named("a", three_parts(), 0.5f, 10.0f), 12.0f, true},
  };
  for (const auto& c : cases) {
    const objects::DesignObject o = motif_preview::motif_swatch_object(c.motif, {60, 60, 60});
    EXPECT_EQ(o.name, "motif swatch") << c.what;
    ASSERT_EQ(o.subpaths.size(), 2u) << c.what;
    // The two rails of the column, each starting with a cubic; at() throws if a rail has no
    // segment, which fails the test instead of reading past the end.
    const objects::CubicSegment rail1 = o.subpaths[0].segments.at(0), rail2 = o.subpaths[1].segments.at(0);
    EXPECT_EQ(rail1.p0, (Vec2{0, 0})) << c.what;
    EXPECT_FLOAT_EQ(rail1.p3.x, c.length) << c.what;
    // The rail's bow grows with its length: 0.12 * 54 = 6.48 mm for the second case.
    EXPECT_FLOAT_EQ(rail1.p1.y, 0.12f * c.length) << c.what;
    EXPECT_FLOAT_EQ(rail2.p0.y, 6.0f) << c.what;
    EXPECT_FLOAT_EQ(rail2.p3.x, c.length) << c.what;
    EXPECT_EQ(!o.stitches.empty(), c.sews) << c.what;
    const auto* column = o.stitch_style.get_if<objects::StitchStyle::SatinColumn>();
    ASSERT_NE(column, nullptr) << c.what;
    // The style keeps a motif even if it sews nothing, as in the case without width.
    EXPECT_EQ(column->motif.has_value(), c.motif.has_value()) << c.what;
  }
}

// An object without geometry must still give a full image of the requested size, with the
// background in every pixel.
TEST(MotifCreatePreview, AnObjectWithNothingToDrawGivesThePlainBackground) {
  objects::DesignObject empty = object(1, {});
  empty.thread_color = {255, 255, 255};  // a light thread: the dark background
  const auto image = object_preview::object_swatch_image(empty, 20, 10, 1.6f);
  // Has to hold before the loop, which reads four bytes per pixel by index.
  ASSERT_EQ(image.rgba.size(), 20u * 10u * 4u);
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    ASSERT_EQ(image.rgba[i], 32) << i;
    ASSERT_EQ(image.rgba[i + 1], 25) << i;
    ASSERT_EQ(image.rgba[i + 2], 20) << i;
  }
  // Both images share size and thread colour, so only the drawn square can make them differ.
  const auto drawn = object_preview::object_swatch_image(object(1, {model_ops_test::square(0, 0, 4)}), 20, 10, 1.6f);
  EXPECT_NE(drawn.rgba, object_preview::object_swatch_image(object(1, {}), 20, 10, 1.6f).rgba);
}

}  // namespace
