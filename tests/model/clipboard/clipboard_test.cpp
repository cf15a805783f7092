// The clipboard: fragments cut from a path or manual points, whole-item
// copies, and where and how pasted copies land.

#include <gtest/gtest.h>

#include "model/clipboard/clipboard.h"
#include "support/model_fixtures.h"

namespace {

reference::ReferenceImage image(std::string name, std::string path) {
  reference::ReferenceImage r;
  r.name = std::move(name);
  r.path = std::move(path);
  return r;
}

using model_ops_test::object;
using model_ops_test::poly;
using model_ops_test::square;
using objects::NodeRef;
using objects::StitchStyle;
using tools::ActiveTool;

// An open path of five segments along x: nodes at x = 0, 10, ..., 50, node
// i Free for odd i, a meta node on segment 3.
objects::Subpath five_segments() {
  objects::Subpath sp = poly({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}}, false);
  // Nodes 1, 3 and 5 become Free while the even ones stay Sharp, so a mode list shifted by one
  // node while cutting would no longer match.
  for (std::size_t i = 1; i < sp.node_modes.size(); i += 2) sp.node_modes[i] = objects::NodeMode::Free;
  sp.meta_nodes.push_back(objects::MetaNode{3, 0.5f, {}});
  return sp;
}

TEST(ExtractNodeRuns, CutsRunsOfConsecutiveNodes) {
  struct Case {
    const char* what;
    bool closed;
    std::vector<NodeRef> nodes;
    std::vector<std::size_t> segments;  // segments of each piece
    std::vector<bool> closed_pieces;
  };
  // A run of k neighbouring nodes yields k - 1 segments, so a node on its own yields nothing. Node
  // 6 does not exist on the open path, which leaves node 5 alone. Only a closed path with every
  // node chosen gives a closed piece with all its segments. Runs do not wrap round the start of a
  // closed path: nodes 4 and 0 are neighbours there but count as two single nodes.
  const Case cases[] = {
      {"nodes 1-3", false, {{0, 1}, {0, 2}, {0, 3}}, {2}, {false}},
      {"nodes 0, 1, 3, 4", false, {{0, 0}, {0, 1}, {0, 3}, {0, 4}}, {1, 1}, {false, false}},
      {"unsorted with duplicates", false, {{0, 3}, {0, 1}, {0, 2}, {0, 3}}, {2}, {false}},
      {"one node alone", false, {{0, 2}}, {}, {}},
      {"last node of an open path", false, {{0, 4}, {0, 5}}, {1}, {false}},
      {"past the end of an open path", false, {{0, 5}, {0, 6}}, {}, {}},
      {"a subpath that does not exist", false, {{3, 0}, {3, 1}}, {}, {}},
      {"every node of a closed path", true, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}, {5}, {true}},
      {"closed path but its last node", true, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, {3}, {false}},
      {"the last and the first node of a closed path", true, {{0, 0}, {0, 4}}, {}, {}},
  };
  for (const Case& c : cases) {
    objects::Subpath sp = five_segments();
    if (c.closed) {
      sp = poly({{0, 0}, {10, 0}, {20, 10}, {10, 20}, {0, 10}}, true);
      ASSERT_EQ(sp.segments.size(), 5u);
    }
    const auto pieces = clipboard::extract_node_runs({sp}, c.nodes);
    ASSERT_EQ(pieces.size(), c.segments.size()) << c.what;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].segments.size(), c.segments[i]) << c.what;
      EXPECT_EQ(pieces[i].closed, c.closed_pieces[i]) << c.what;
      // Modes and anchor properties run parallel to the nodes, so each piece must carry exactly
      // one entry of both for every node.
      EXPECT_EQ(pieces[i].node_modes.size(), pieces[i].node_count()) << c.what;
      EXPECT_EQ(pieces[i].anchor_props.size(), pieces[i].node_count()) << c.what;
    }
  }
}

TEST(ExtractNodeRuns, APieceKeepsItsSegmentsModesAndMetaNodes) {
  const objects::Subpath sp = five_segments();
  const auto pieces = clipboard::extract_node_runs({sp}, std::vector<NodeRef>{{0, 1}, {0, 2}, {0, 3}});
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].segments[0], sp.segments[1]);
  EXPECT_EQ(pieces[0].segments[1], sp.segments[2]);
  EXPECT_EQ(pieces[0].node_modes, (std::vector<objects::NodeMode>{objects::NodeMode::Free, objects::NodeMode::Sharp,
                                                                   objects::NodeMode::Free}));
  EXPECT_TRUE(pieces[0].meta_nodes.empty());  // segment 3 is not in nodes 1..3
  // A piece that starts at node 3 takes the meta node as its segment 0.
  const auto from3 = clipboard::extract_node_runs({sp}, std::vector<NodeRef>{{0, 3}, {0, 4}});
  ASSERT_EQ(from3.size(), 1u);
  ASSERT_EQ(from3[0].meta_nodes.size(), 1u);
  EXPECT_EQ(from3[0].meta_nodes[0].seg_idx, 0u);
  // Short mode lists are padded with Smooth.
  objects::Subpath short_modes = sp;
  // Two entries are left, for nodes 0 and 1. The piece holds nodes 1 to 3, so its first mode is
  // copied and the other two are filled in; the emptied anchor list is likewise filled up to
  // three.
  short_modes.node_modes.resize(2);
  short_modes.anchor_props.clear();
  const auto padded = clipboard::extract_node_runs({short_modes}, std::vector<NodeRef>{{0, 1}, {0, 2}, {0, 3}});
  EXPECT_EQ(padded[0].node_modes[2], objects::NodeMode::Smooth);
  EXPECT_EQ(padded[0].anchor_props.size(), 3u);
}

objects::DesignObject manual_object(std::uint32_t id, std::size_t points) {
  objects::DesignObject o = object(id, {});
  o.stitch_style = StitchStyle::Manual{};
  // Point i lies at x = i, so a copied point's x shows which index it came from.
  for (std::size_t i = 0; i < points; ++i) o.manual_points.push_back({float(i), 0.0f, false});
  return o;
}

TEST(CopyFragment, ManualPointsWithAGapBecomeAJump) {
  const objects::DesignObject m = manual_object(1, 9);
  // The indices are sorted and 40, past the nine points, is dropped, leaving 2, 3 and 7. Points 2
  // and 3 are neighbours and stay joined; 7 does not follow 3, so it is marked as a jump. The
  // first point has nothing before it in the fragment and gets no jump. When no index is valid
  // there is no fragment at all.
  const auto f = clipboard::copy_fragment(m, {}, std::vector<std::uint64_t>{7, 3, 2, 40});
  ASSERT_TRUE(f);
  const auto& pts = std::get<clipboard::FragmentPoints>(f->items);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_FLOAT_EQ(pts[2].x, 7.0f);
  EXPECT_FALSE(pts[0].jump);
  EXPECT_FALSE(pts[1].jump);
  EXPECT_TRUE(pts[2].jump);
  EXPECT_FALSE(clipboard::copy_fragment(m, {}, std::vector<std::uint64_t>{40}));
}

TEST(Copy, TheEditToolCutsAFragmentAndFallsBackToTheWholeObject) {
  objects::ObjectList list = model_ops_test::list_of({object(1, {five_segments()}, "Leaf")}, {1});
  list.node_selection = {{0, 1}, {0, 2}, {0, 3}};
  reference::ReferenceImageList refs;
  clipboard::Clipboard board;
  // Nodes 1 to 3 form a run, so the clipboard holds a fragment and no whole objects. Each later
  // copy on the same board replaces what was there, so the two kinds of content never mix.
  clipboard::copy(board, list, refs, ActiveTool::Edit);
  ASSERT_TRUE(board.fragment);
  EXPECT_TRUE(board.objects.empty());
  EXPECT_EQ(board.fragment->name, "Leaf");
  // A single node is no fragment: the whole object is copied.
  list.node_selection = {{0, 2}};
  clipboard::copy(board, list, refs, ActiveTool::Edit);
  EXPECT_FALSE(board.fragment);
  EXPECT_EQ(board.objects.size(), 1u);
  // Another tool never cuts.
  list.node_selection = {{0, 1}, {0, 2}};
  clipboard::copy(board, list, refs, ActiveTool::Select);
  EXPECT_FALSE(board.fragment);
  // Nothing selected empties the clipboard.
  list.selected.clear();
  clipboard::copy(board, list, refs, ActiveTool::Select);
  EXPECT_FALSE(board.has_content());
}

TEST(PasteFragment, WithNothingSelectedANewObjectTakesThePieces) {
  objects::ObjectList list = model_ops_test::list_of({object(1, {five_segments()}, "Leaf")}, {1});
  list.node_selection = {{0, 1}, {0, 2}, {0, 3}};
  list.objects[0].thread_color = {1, 2, 3};
  reference::ReferenceImageList refs;
  clipboard::Clipboard board;
  clipboard::copy(board, list, refs, ActiveTool::Edit);
  // With no object selected there is no target to extend, so the paste makes a new object at the
  // front of the list, using the name and thread colour remembered from the source. Its first node
  // was at (10,0) and lands at (15,5), as pasting without a pointer shifts by 5 in x and y. The
  // node selection is renumbered to the nodes of the new subpath.
  list.selected.clear();
  clipboard::paste(board, list, refs, false, std::nullopt);
  ASSERT_EQ(list.objects.size(), 2u);
  const objects::DesignObject& made = list.objects.front();
  EXPECT_EQ(made.name, "Leaf copy");
  EXPECT_EQ(made.thread_color, (objects::Rgb{1, 2, 3}));
  ASSERT_EQ(made.subpaths.size(), 1u);
  EXPECT_FLOAT_EQ(made.subpaths[0].segments[0].p0.x, 15.0f);
  EXPECT_FLOAT_EQ(made.subpaths[0].segments[0].p0.y, 5.0f);
  EXPECT_EQ(list.selected, std::vector<std::uint32_t>{made.id});
  EXPECT_EQ(list.node_selection, (std::vector<NodeRef>{{0, 0}, {0, 1}, {0, 2}}));
  EXPECT_TRUE(made.stale);
}

TEST(PasteFragment, ACompatibleSelectedObjectTakesThePiecesAsExtraSubpaths) {
  objects::ObjectList list = model_ops_test::list_of({object(1, {five_segments()})}, {1});
  list.node_selection = {{0, 0}, {0, 1}};
  reference::ReferenceImageList refs;
  clipboard::Clipboard board;
  clipboard::copy(board, list, refs, ActiveTool::Edit);
  // The source is still selected and can hold the pieces, so it becomes the target itself and no
  // object is added. The piece is appended as subpath 1, and the node selection moves from subpath
  // 0 to the new one.
  clipboard::paste(board, list, refs, true, std::nullopt);
  ASSERT_EQ(list.objects.size(), 1u);
  ASSERT_EQ(list.objects[0].subpaths.size(), 2u);
  EXPECT_EQ(list.objects[0].subpaths[1].segments[0], list.objects[0].subpaths[0].segments[0]);  // in place
  EXPECT_EQ(list.node_selection, (std::vector<NodeRef>{{1, 0}, {1, 1}}));
}

TEST(PasteFragment, ManualPointsJumpOnlyWhenTheTargetHadPoints) {
  for (const bool has_points : {false, true}) {
    objects::ObjectList list = model_ops_test::list_of({manual_object(1, 4), manual_object(2, has_points ? 2 : 0)}, {1});
    list.selected_manual_points = {1, 2};
    reference::ReferenceImageList refs;
    clipboard::Clipboard board;
    clipboard::copy(board, list, refs, ActiveTool::Edit);
    list.selected = {2};
    clipboard::paste(board, list, refs, true, std::nullopt);
    const auto& pts = list.objects[1].manual_points;
    ASSERT_EQ(pts.size(), has_points ? 4u : 2u);
    // Two points are pasted, so the second from the end is the first of them: index 2 after two
    // existing points, index 0 in an empty target. It jumps only when points stand before it,
    // because otherwise a stitch would join the old points to the new ones.
    EXPECT_EQ(pts[pts.size() - 2].jump, has_points);
    EXPECT_EQ(list.selected_manual_points.size(), 2u);
  }
}

TEST(PasteFragment, ASatinRailPastesAsANewSatinColumnWithAnEmptySecondRail) {
  objects::DesignObject satin = object(1, {five_segments(), poly({{0, 5}, {50, 5}}, false)});
  satin.stitch_style = StitchStyle::SatinColumn{};
  objects::ObjectList list = model_ops_test::list_of({satin}, {1});
  list.node_selection = {{0, 0}, {0, 1}};
  reference::ReferenceImageList refs;
  clipboard::Clipboard board;
  clipboard::copy(board, list, refs, ActiveTool::Edit);
  // The satin object is still selected, yet it does not take the piece as an extra subpath. A new
  // object is put in front of it instead, with the copied rail as subpath 0 and a subpath without
  // segments as its second rail. Code that reads satin rails must therefore cope with an empty
  // one.
  clipboard::paste(board, list, refs, true, std::nullopt);
  ASSERT_EQ(list.objects.size(), 2u);
  ASSERT_EQ(list.objects[0].subpaths.size(), 2u);
  EXPECT_TRUE(list.objects[0].subpaths[1].segments.empty());
}

TEST(Paste, CopiesLandInFrontInReverseAndAreSelectedInClipboardOrder) {
  objects::ObjectList list = model_ops_test::list_of(
      {object(2, {square(0, 0, 4)}), object(5, {square(10, 0, 4)}), object(9, {square(20, 0, 4)})}, {5, 2, 9});
  list.next_id = 20;
  reference::ReferenceImageList refs;
  clipboard::Clipboard board;
  clipboard::copy(board, list, refs, ActiveTool::Select);
  // The clipboard follows the selection order 5, 2, 9, not the list order, and ids are given out
  // in that order: 20, 21 and 22. Each copy is inserted at the front, so the last one, the copy of
  // 9, ends up at index 0 and the copy of 5 at index 2. The new selection keeps the clipboard
  // order, which makes the copy of 5 primary as 5 was before.
  clipboard::paste(board, list, refs, false, std::nullopt);
  ASSERT_EQ(list.objects.size(), 6u);
  EXPECT_EQ(list.objects[0].name, "Object 9 copy");
  EXPECT_EQ(list.objects[1].name, "Object 2 copy");
  EXPECT_EQ(list.objects[2].name, "Object 5 copy");
  EXPECT_EQ(list.selected, (std::vector<std::uint32_t>{20, 21, 22}));
  EXPECT_EQ(list.objects[2].id, 20u);  // the copy of 5 is primary
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(list.objects[i].stale);
}

TEST(Paste, WithoutAPointerEveryPasteLandsFiveMillimetresOff) {
  objects::ObjectList list = model_ops_test::list_of({object(1, {square(0, 0, 4)})}, {1});
  reference::ReferenceImageList refs;
  clipboard::Clipboard board;
  clipboard::copy(board, list, refs, ActiveTool::Select);
  clipboard::paste(board, list, refs, false, std::nullopt);
  // The shift is measured from the copied original, not from the last paste, so both copies lie at
  // (5,5) and do not step on to (10,10). Pasting leaves the clipboard as it was.
  clipboard::paste(board, list, refs, false, std::nullopt);
  ASSERT_EQ(list.objects.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(list.objects[i].subpaths[0].segments[0].p0.x, 5.0f);
    EXPECT_FLOAT_EQ(list.objects[i].subpaths[0].segments[0].p0.y, 5.0f);
  }
  EXPECT_NE(list.objects[0].id, list.objects[1].id);
  // In place: exactly on top; at the pointer: the centre under it.
  clipboard::paste(board, list, refs, true, objects::Vec2{100, 100});
  EXPECT_EQ(list.objects[0].subpaths, list.objects.back().subpaths);
  // The square runs from 0 to 4, so its centre is (2,2). Bringing that under (100,100) moves
  // everything by 98, and the corner at 0 lands at 98.
  clipboard::paste(board, list, refs, false, objects::Vec2{100, 100});
  EXPECT_FLOAT_EQ(list.objects[0].subpaths[0].segments[0].p0.x, 98.0f);
}

TEST(Paste, TheCentreIsTheBoxOfControlPointsNotOfTheCurve) {
  objects::Subpath bulge;
  bulge.segments.push_back({{0, 0}, {0, 30}, {10, 30}, {10, 0}});
  objects::ObjectList list = model_ops_test::list_of({object(1, {bulge})}, {1});
  reference::ReferenceImageList refs;
  clipboard::Clipboard board;
  clipboard::copy(board, list, refs, ActiveTool::Select);
  // The control points reach y = 30, so the middle of their box is 15. The curve itself rises only
  // to three quarters of that, 22.5, and its own box would be centred at 11.25.
  EXPECT_FLOAT_EQ(board.center.x, 5.0f);
  EXPECT_FLOAT_EQ(board.center.y, 15.0f);
}

TEST(Paste, GuidesOfPastedFillsNameTheirCopiesOrAGuideOfThisDesign) {
  objects::DesignObject g = object(1, {poly({{0, 0}, {10, 0}}, false)});
  g.stitch_style = StitchStyle::Guide{};
  auto filled = [](std::uint32_t id, std::uint32_t guide) {
    objects::DesignObject f = object(id, {square(0, 0, 5)});
    StitchStyle::Fill fill;
    fill.guide_id = guide;
    fill.cut_guide_ids = {guide};
    f.stitch_style = fill;
    return f;
  };
  struct Case {
    const char* what;
    std::vector<std::uint32_t> copied;
    bool target_design_has_guide;
    std::optional<std::uint32_t> want;  // the guide id of the pasted fill, by role
  };
  // Fill 2 names guide 1. Ids in the target design are fresh from 50.
  objects::ObjectList source = model_ops_test::list_of({g, filled(2, 1)});
  reference::ReferenceImageList refs;
  {
    // Guide copied along: the fill names the guide's copy.
    source.selected = {1, 2};
    clipboard::Clipboard board;
    clipboard::copy(board, source, refs, ActiveTool::Select);
    objects::ObjectList target = model_ops_test::list_of({});
    target.next_id = 50;
    // The guide is copied first and gets id 50, the fill gets 51. Both references of the fill,
    // guide_id and the entry in cut_guide_ids, must be changed from 1 to 50. The fill is inserted
    // last and so is found at index 0.
    clipboard::paste(board, target, refs, true, std::nullopt);
    const auto& fill = *target.objects[0].stitch_style.get_if<StitchStyle::Fill>();
    EXPECT_EQ(fill.guide_id, std::optional<std::uint32_t>(50));
    EXPECT_EQ(fill.cut_guide_ids, std::vector<std::uint32_t>{50});
  }
  {
    // Fill alone into the same design: it keeps naming the guide there.
    source.selected = {2};
    clipboard::Clipboard board;
    clipboard::copy(board, source, refs, ActiveTool::Select);
    objects::ObjectList same = source;
    clipboard::paste(board, same, refs, true, std::nullopt);
    EXPECT_EQ(same.objects[0].stitch_style.get_if<StitchStyle::Fill>()->guide_id, std::optional<std::uint32_t>(1));
    // Into another design where id 1 is an ordinary object: cleared.
    objects::ObjectList other = model_ops_test::list_of({object(1, {square(0, 0, 2)})});
    // The same clipboard is pasted again into a different list. An object with id 1 exists there,
    // but matching the id is not enough: it must also be a guide, or both references are dropped.
    clipboard::paste(board, other, refs, true, std::nullopt);
    const auto& fill = *other.objects[0].stitch_style.get_if<StitchStyle::Fill>();
    EXPECT_FALSE(fill.guide_id);
    EXPECT_TRUE(fill.cut_guide_ids.empty());
  }
}

TEST(Paste, TextBoxesAndReferenceImagesGetNewIdsAndTheSelection) {
  objects::ObjectList list = model_ops_test::list_of({object(1, {square(0, 0, 4)})});
  text_box::TextBox box;
  box.id = 3;
  box.rect_origin = {10, 10};
  box.rect_size = {20, 10};
  box.lettering_index = 4;  // where a file placed the original's lettering
  list.text_boxes.push_back(box);
  list.editing_text_box = 3;
  list.objects[0].text_box_id = 3;  // laid out by the box: not copied itself
  list.next_id = 10;
  reference::ReferenceImageList refs;
  refs.images.push_back(image("a", "/a.png"));
  refs.images[0].sprite = 4;
  refs.images[0].pixel_size = std::pair<std::uint32_t, std::uint32_t>{100, 100};
  refs.selected = 0;
  clipboard::Clipboard board;
  // No object is selected; the text box is copied because it is being edited, and the image
  // because it is selected in its own list. One copy can thus hold several kinds of item.
  clipboard::copy(board, list, refs, ActiveTool::Select);
  EXPECT_TRUE(board.objects.empty());
  ASSERT_EQ(board.text_boxes.size(), 1u);
  clipboard::paste(board, list, refs, false, std::nullopt);
  ASSERT_EQ(list.text_boxes.size(), 2u);
  EXPECT_EQ(list.text_boxes[1].id, 10u);
  EXPECT_EQ(list.editing_text_box, std::optional<std::uint32_t>(10));
  EXPECT_FLOAT_EQ(list.text_boxes[1].rect_origin.x, 15.0f);
  EXPECT_TRUE(list.text_boxes[1].needs_layout);
  EXPECT_FALSE(list.text_boxes[1].lettering_index);  // a copy lays out in front
  ASSERT_EQ(refs.images.size(), 2u);
  // The sprite stays with the original image and the copy starts without one, while the pixel size
  // is carried over. The copy is appended, so the selected index moves from 0 to 1.
  EXPECT_FALSE(refs.images[1].sprite);
  EXPECT_EQ(refs.images[1].pixel_size, refs.images[0].pixel_size);
  EXPECT_EQ(refs.selected, std::optional<std::size_t>(1));
  // Pasting objects only clears the reference selection.
  list.selected = {1};
  list.editing_text_box.reset();
  list.objects[0].text_box_id.reset();
  refs.selected.reset();
  // The text box and image are deselected first, so this copy replaces the clipboard with the
  // object alone. Image 0 is selected again only afterwards, so that it is the paste, which brings
  // no image, that clears the selection.
  clipboard::copy(board, list, refs, ActiveTool::Select);
  refs.selected = 0;
  clipboard::paste(board, list, refs, false, std::nullopt);
  EXPECT_FALSE(refs.selected);
}

}  // namespace
