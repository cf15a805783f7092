// The undo history on plain records: commits by fingerprint, the cap of the
// undo stack, undo and redo round trips, and what a restore keeps of the
// live stitches and reference images.

#include <gtest/gtest.h>

#include "files/history/history.h"
#include "support/model_fixtures.h"

namespace {

reference::ReferenceImage image(std::string name, std::string path) {
  reference::ReferenceImage r;
  r.name = std::move(name);
  r.path = std::move(path);
  return r;
}

objects::BranchGroup group(std::uint32_t id, std::vector<std::uint32_t> members) {
  objects::BranchGroup g;
  g.name = "Branch 1";
  g.member_ids = std::move(members);
  g.id = id;
  return g;
}

using model_ops_test::object;
using model_ops_test::poly;
using model_ops_test::square;
using objects::StitchStyle;

objects::DesignObject guide(std::uint32_t id, float y) {
  auto o = object(id, {poly({{0, y}, {50, y + 10}}, false)});
  o.stitch_style = StitchStyle::Guide{};
  return o;
}

objects::DesignObject fill(std::uint32_t id, float x, std::optional<std::uint32_t> guide_id,
                           std::vector<std::uint32_t> cuts = {}) {
  auto o = object(id, {square(x, 0, 10)});
  StitchStyle::Fill f;
  f.guide_id = guide_id;
  f.cut_guide_ids = std::move(cuts);
  o.stitch_style = f;
  return o;
}

// As if stitched: a cache, not stale, a regeneration count.
void stitch_all(objects::ObjectList& list) {
  for (auto& o : list.objects) {
    o.stitches = {{1.0f, 2.0f}, {3.0f, 4.0f}};
    o.stale = false;
    o.stitch_generation = 7;
  }
  for (auto& g : list.branch_groups) {
    g.combined_stitches = {{1.0f, 1.0f}};
    g.stale = false;
  }
}

void move_object(objects::ObjectList& list, std::size_t i, float dx) {
  for (auto& sp : list.objects[i].subpaths)
    for (auto& s : sp.segments) {
      s.p0.x += dx;
      s.p1.x += dx;
      s.p2.x += dx;
      s.p3.x += dx;
    }
}

TEST(History, TheFirstCommitOnlyTakesTheBaseline) {
  history::History h;
  objects::ObjectList list = model_ops_test::list_of({object(1, {square(0, 0, 5)})});
  reference::ReferenceImageList refs;
  EXPECT_FALSE(history::commit_if_changed(h, list, refs));
  ASSERT_TRUE(h.baseline);
  EXPECT_FALSE(h.can_undo());
  // Unchanged: nothing more.
  EXPECT_FALSE(history::commit_if_changed(h, list, refs));
  EXPECT_FALSE(h.can_undo());
}

TEST(History, OneHundredAndOneEditsKeepTheLastHundredSteps) {
  history::History h;
  objects::ObjectList list = model_ops_test::list_of({object(1, {square(0, 0, 5)})});
  reference::ReferenceImageList refs;
  history::commit_if_changed(h, list, refs);
  for (int i = 1; i <= 101; ++i) {
    move_object(list, 0, 1.0f);
    EXPECT_TRUE(history::commit_if_changed(h, list, refs));
  }
  EXPECT_EQ(h.undo_stack.size(), history::kMaxUndo);
  // Undo everything: the oldest reachable state is after the first edit.
  while (history::undo(h, list, refs)) {
  }
  EXPECT_FLOAT_EQ(list.objects[0].subpaths[0].segments[0].p0.x, 1.0f);
  EXPECT_EQ(h.redo_stack.size(), 100u);
}

TEST(History, WhatDoesAndDoesNotMakeAStep) {
  struct Case {
    const char* what;
    void (*edit)(objects::ObjectList&, reference::ReferenceImageList&);
    bool step;
  };
  const Case cases[] = {
      {"selection", [](objects::ObjectList& l, reference::ReferenceImageList&) { l.selected = {2}; }, false},
      {"node selection", [](objects::ObjectList& l, reference::ReferenceImageList&) { l.node_selection = {{0, 1}}; },
       false},
      {"id counter", [](objects::ObjectList& l, reference::ReferenceImageList&) { l.next_id += 5; }, false},
      {"stale flag and caches",
       [](objects::ObjectList& l, reference::ReferenceImageList&) {
         l.objects[0].stale = true;
         l.objects[0].stitches.clear();
         l.objects[0].stitch_generation = 99;
       },
       false},
      {"reference selection", [](objects::ObjectList&, reference::ReferenceImageList& r) { r.selected = 0; },
       false},
      {"reference sprite", [](objects::ObjectList&, reference::ReferenceImageList& r) { r.images[0].sprite = 4; },
       false},
      {"object moved", [](objects::ObjectList& l, reference::ReferenceImageList&) { move_object(l, 0, 2.0f); },
       true},
      {"object renamed", [](objects::ObjectList& l, reference::ReferenceImageList&) { l.objects[1].name = "x"; },
       true},
      {"project settings",
       [](objects::ObjectList& l, reference::ReferenceImageList&) { l.settings.ties.tie_in = !l.settings.ties.tie_in; },
       true},
      {"branch group", [](objects::ObjectList& l, reference::ReferenceImageList&) { l.branch_groups[0].expanded = true; },
       true},
      {"text box", [](objects::ObjectList& l, reference::ReferenceImageList&) { l.text_boxes[0].text = "B"; }, true},
      {"reference moved",
       [](objects::ObjectList&, reference::ReferenceImageList& r) { r.images[0].position_mm.x += 1.0f; }, true},
  };
  for (const Case& c : cases) {
    objects::ObjectList list = model_ops_test::list_of({object(1, {square(0, 0, 5)}), object(2, {square(9, 0, 5)})});
    list.branch_groups.push_back(group(3, {1, 2}));
    list.text_boxes.push_back(text_box::TextBox{});
    reference::ReferenceImageList refs;
    refs.images.push_back(image("a.png", "/p/a.png"));
    history::History h;
    history::commit_if_changed(h, list, refs);
    c.edit(list, refs);
    EXPECT_EQ(history::commit_if_changed(h, list, refs), c.step) << c.what;
  }
}

TEST(History, UndoAndRedoRoundTripAndANewEditDropsTheRedoSteps) {
  history::History h;
  objects::ObjectList list = model_ops_test::list_of({object(1, {square(0, 0, 5)})});
  reference::ReferenceImageList refs;
  history::commit_if_changed(h, list, refs);
  const objects::ObjectList start = list;
  move_object(list, 0, 3.0f);
  history::commit_if_changed(h, list, refs);
  move_object(list, 0, 4.0f);
  history::commit_if_changed(h, list, refs);
  const auto at = [&] { return list.objects[0].subpaths[0].segments[0].p0.x; };
  EXPECT_FLOAT_EQ(at(), 7.0f);

  ASSERT_TRUE(history::undo(h, list, refs));
  EXPECT_FLOAT_EQ(at(), 3.0f);
  EXPECT_TRUE(h.skip_next_commit);
  ASSERT_TRUE(history::undo(h, list, refs));
  EXPECT_FLOAT_EQ(at(), 0.0f);
  EXPECT_EQ(list.objects[0].subpaths, start.objects[0].subpaths);
  EXPECT_FALSE(history::undo(h, list, refs));
  ASSERT_TRUE(history::redo(h, list, refs));
  EXPECT_FLOAT_EQ(at(), 3.0f);

  // An interaction that changes nothing keeps the redo step.
  EXPECT_FALSE(history::commit_if_changed(h, list, refs));
  EXPECT_TRUE(h.can_redo());
  // A new edit drops it.
  move_object(list, 0, 1.0f);
  EXPECT_TRUE(history::commit_if_changed(h, list, refs));
  EXPECT_FALSE(h.can_redo());
  EXPECT_FALSE(history::redo(h, list, refs));
}

TEST(History, UndoFirstCommitsAnEditThatNoInteractionCommitted) {
  history::History h;
  objects::ObjectList list = model_ops_test::list_of({object(1, {square(0, 0, 5)})});
  reference::ReferenceImageList refs;
  history::commit_if_changed(h, list, refs);
  list.objects[0].name = "typed in a field";
  ASSERT_TRUE(history::undo(h, list, refs));
  EXPECT_EQ(list.objects[0].name, "Object 1");
  ASSERT_TRUE(history::redo(h, list, refs));
  EXPECT_EQ(list.objects[0].name, "typed in a field");
}

TEST(History, UndoPutsBackTheSelectionAndCounterOfTheStep) {
  history::History h;
  objects::ObjectList list = model_ops_test::list_of({object(1, {square(0, 0, 5)}), object(2, {square(9, 0, 5)})});
  list.selected = {2};
  list.next_id = 10;
  reference::ReferenceImageList refs;
  history::commit_if_changed(h, list, refs);
  list.selected = {1};
  list.next_id = 11;
  move_object(list, 0, 1.0f);
  history::commit_if_changed(h, list, refs);
  history::undo(h, list, refs);
  EXPECT_EQ(list.selected, std::vector<std::uint32_t>{2});
  EXPECT_EQ(list.next_id, 10u);
}

// A step is found again as it was left: the selection made after the last
// commit goes along into the step that an undo or redo leaves (also an undo
// with nothing to undo), so undoing and redoing everything ends where the
// user began, selection included.
TEST(History, UndoAndRedoLeaveAStepWithTheSelectionItHad) {
  history::History h;
  objects::ObjectList list = model_ops_test::list_of({object(1, {square(0, 0, 5)}), object(2, {square(9, 0, 5)})});
  reference::ReferenceImageList refs;
  refs.images.push_back(image("a.png", "/p/a.png"));
  history::commit_if_changed(h, list, refs);
  move_object(list, 0, 1.0f);
  list.selected = {1};
  history::commit_if_changed(h, list, refs);
  // Selected after the commit: no step of its own.
  list.selected = {2};
  list.node_selection = {{0, 1}};
  refs.selected = 0;
  EXPECT_FALSE(history::commit_if_changed(h, list, refs));
  ASSERT_TRUE(history::undo(h, list, refs));
  EXPECT_TRUE(list.selected.empty());
  EXPECT_FALSE(refs.selected);
  ASSERT_TRUE(history::redo(h, list, refs));
  EXPECT_EQ(list.selected, std::vector<std::uint32_t>{2});
  EXPECT_EQ(list.node_selection, (std::vector<objects::NodeRef>{{0, 1}}));
  EXPECT_EQ(refs.selected, std::optional<std::size_t>(0));

  // At the newest step with nothing to redo, a redo still keeps the
  // selection for the undo that follows an edit.
  list.selected = {1};
  EXPECT_FALSE(history::redo(h, list, refs));
  move_object(list, 1, 1.0f);
  list.selected.clear();
  ASSERT_TRUE(history::commit_if_changed(h, list, refs));
  ASSERT_TRUE(history::undo(h, list, refs));
  EXPECT_EQ(list.selected, std::vector<std::uint32_t>{1});
}

// Guide 1, fills 2 (guided by 1), 3 (cut by 1), 4 (guided by 5), guide 5,
// running 6, manual 7, branch group over 6.
objects::ObjectList guided_design() {
  auto manual = object(7, {});
  manual.stitch_style = StitchStyle::Manual{};
  manual.manual_points = {{0, 0, false}, {1, 1, false}};
  objects::ObjectList list = model_ops_test::list_of(
      {guide(1, 0), fill(2, 0, 1), fill(3, 20, std::nullopt, {1}), fill(4, 40, 5), guide(5, 30),
       object(6, {poly({{0, 50}, {10, 50}}, false)}), manual});
  list.branch_groups.push_back(group(8, {6}));
  return list;
}

TEST(Restore, AnUndoneGuideMoveReStitchesTheGuideItsFillsManualObjectsAndGroups) {
  history::History h;
  objects::ObjectList list = guided_design();
  reference::ReferenceImageList refs;
  stitch_all(list);
  history::commit_if_changed(h, list, refs);
  move_object(list, 0, 5.0f);
  list.objects[0].stale = true;
  history::commit_if_changed(h, list, refs);
  stitch_all(list);  // the regeneration ran
  ASSERT_TRUE(history::undo(h, list, refs));

  struct Want {
    std::uint32_t id;
    bool stale;
  };
  const Want wants[] = {{1, true}, {2, true}, {3, true}, {4, false}, {5, false}, {6, false}, {7, true}};
  for (const Want& w : wants) {
    const auto i = list.index_of(w.id);
    ASSERT_TRUE(i) << w.id;
    const objects::DesignObject& o = list.objects[*i];
    EXPECT_EQ(o.stale, w.stale) << w.id;
    EXPECT_EQ(o.stitches.empty(), w.stale) << w.id;
    EXPECT_EQ(o.stitch_generation, 7u) << w.id;  // counters carry over either way
  }
  EXPECT_TRUE(list.branch_groups[0].stale);
  EXPECT_FLOAT_EQ(list.objects[0].subpaths[0].segments[0].p0.x, 0.0f);
}

TEST(Restore, DeletedObjectsComeBackStaleAndAddedOnesGo) {
  history::History h;
  objects::ObjectList list = guided_design();
  reference::ReferenceImageList refs;
  stitch_all(list);
  history::commit_if_changed(h, list, refs);
  list.remove_at(*list.index_of(6));
  list.objects.insert(list.objects.begin(), object(20, {square(70, 0, 4)}));
  history::commit_if_changed(h, list, refs);
  stitch_all(list);
  history::undo(h, list, refs);
  EXPECT_FALSE(list.index_of(20));
  const auto back = list.index_of(6);
  ASSERT_TRUE(back);
  EXPECT_TRUE(list.objects[*back].stale);
  EXPECT_EQ(list.objects[*back].stitch_generation, 7u);  // as stored
  EXPECT_FALSE(list.objects[*list.index_of(4)].stale);
  // A live object that was stale at the undo stays stale.
  history::redo(h, list, refs);
  stitch_all(list);
  list.objects[*list.index_of(4)].stale = true;
  history::undo(h, list, refs);
  EXPECT_TRUE(list.objects[*list.index_of(4)].stale);
}

TEST(Restore, ReferenceImagesArePairedByPathInOrder) {
  history::History h;
  objects::ObjectList list;
  reference::ReferenceImageList refs;
  refs.images = {image("a", "/same.png"), image("b", "/same.png"),
                 image("c", "/c.png")};
  refs.images[0].sprite = 10;
  refs.images[1].sprite = 11;
  refs.images[2].sprite = 12;
  refs.selected = 2;
  history::commit_if_changed(h, list, refs);
  // Move the first, delete the last (its sprite queued by the delete).
  refs.images[0].position_mm.x = 9.0f;
  refs.remove_queue.emplace_back(12, 2);
  refs.images.pop_back();
  refs.selected.reset();
  history::commit_if_changed(h, list, refs);
  refs.remove_queue.clear();  // the visuals took it off

  history::undo(h, list, refs);
  ASSERT_EQ(refs.images.size(), 3u);
  EXPECT_FLOAT_EQ(refs.images[0].position_mm.x, 0.0f);
  EXPECT_EQ(refs.images[0].sprite, std::optional<std::uint64_t>(10));
  EXPECT_EQ(refs.images[1].sprite, std::optional<std::uint64_t>(11));
  EXPECT_FALSE(refs.images[2].sprite);  // loaded again from its path
  EXPECT_EQ(refs.selected, std::optional<std::size_t>(2));

  // Redo removes it again: a record without a partner queues its sprite.
  refs.images[2].sprite = 13;
  history::redo(h, list, refs);
  ASSERT_EQ(refs.images.size(), 2u);
  ASSERT_EQ(refs.remove_queue.size(), 1u);
  EXPECT_EQ(refs.remove_queue[0].first, 13u);
  EXPECT_FALSE(refs.selected);
}

TEST(Snapshot, HoldsNoStitchCachesAndFingerprintsLeaveThemOut) {
  objects::ObjectList list = guided_design();
  stitch_all(list);
  reference::ReferenceImageList refs;
  const history::Snapshot s = history::take_snapshot(list, refs);
  EXPECT_TRUE(s.design.objects.empty());
  ASSERT_EQ(s.objects.size(), list.objects.size());
  for (const auto& o : s.objects) EXPECT_TRUE(o->head->stitches.empty());
  EXPECT_TRUE(s.design.branch_groups[0].combined_stitches.empty());
  ASSERT_EQ(s.object_fingerprints.size(), list.objects.size());
  objects::DesignObject bare = list.objects[1];
  bare.stitches.clear();
  bare.stale = true;
  bare.stitch_generation = 0;
  EXPECT_EQ(history::object_fingerprint(bare), s.object_fingerprints[1].second);
  EXPECT_NE(history::object_fingerprint(list.objects[2]), s.object_fingerprints[1].second);
}

// The check through kept records gives the document fingerprint the full
// encoding gives, after each kind of edit; and an edit always changes it.
TEST(KeptRecords, FingerprintAgreesWithTheFullEncodingAfterEachEdit) {
  struct Case {
    const char* what;
    void (*edit)(objects::ObjectList&);
  };
  const Case cases[] = {
      {"nothing", [](objects::ObjectList&) {}},
      {"a manual point moved", [](objects::ObjectList& l) { l.objects[6].manual_points[1].x += 0.5f; }},
      {"a manual point's jump", [](objects::ObjectList& l) { l.objects[6].manual_points[0].jump = true; }},
      // Equal as numbers, told apart by the fingerprint (and the file).
      {"a manual point's zero turned negative", [](objects::ObjectList& l) { l.objects[6].manual_points[0].x = -0.0f; }},
      {"a manual point added", [](objects::ObjectList& l) { l.objects[6].manual_points.push_back({2, 2, false}); }},
      {"a node moved", [](objects::ObjectList& l) { l.objects[1].subpaths[0].segments[0].p1.y += 1.0f; }},
      {"a name", [](objects::ObjectList& l) { l.objects[2].name = "Renamed"; }},
      {"a fill's guide", [](objects::ObjectList& l) {
         l.objects[3].stitch_style.get_if<StitchStyle::Fill>()->guide_id = 1;
       }},
      {"hidden", [](objects::ObjectList& l) { l.objects[5].visible = false; }},
      {"removed", [](objects::ObjectList& l) { l.remove_at(4); }},
      {"reordered", [](objects::ObjectList& l) { std::swap(l.objects[0], l.objects[3]); }},
      {"an id repeated", [](objects::ObjectList& l) { l.objects.push_back(l.objects[2]); }},
      {"a repeated id's copy edited", [](objects::ObjectList& l) {
         l.objects.push_back(l.objects[2]);
         l.objects.back().name = "Twin";
       }},
  };
  reference::ReferenceImageList refs;
  for (const Case& c : cases) {
    objects::ObjectList list = guided_design();
    stitch_all(list);
    history::KeptObjects kept;
    const auto before = history::snapshot_fingerprint(list, {}, kept);
    c.edit(list);
    // Caches and flags of regeneration are no edit.
    list.objects[0].stitches.clear();
    list.objects[0].stale = true;
    const auto through_kept = history::snapshot_fingerprint(list, {}, kept);
    const auto full = history::snapshot_fingerprint(list, {});
    EXPECT_EQ(through_kept.value, full.value) << c.what;
    EXPECT_EQ(through_kept.objects, full.objects) << c.what;
    EXPECT_EQ(through_kept.value != before.value, std::string(c.what) != "nothing") << c.what;
    // Checked again with nothing changed, the kept records still agree.
    EXPECT_EQ(history::snapshot_fingerprint(list, {}, kept).value, full.value) << c.what;
  }
}

// Snapshots share the records of unchanged objects: a hundred one-point
// edits of one object hold one record of each other object.
TEST(KeptRecords, SnapshotsShareUnchangedObjects) {
  history::History h;
  objects::ObjectList list = guided_design();
  reference::ReferenceImageList refs;
  stitch_all(list);
  history::commit_if_changed(h, list, refs);
  for (int k = 0; k < 5; ++k) {
    list.objects[6].manual_points[0].x += 1.0f;
    ASSERT_TRUE(history::commit_if_changed(h, list, refs)) << k;
  }
  ASSERT_EQ(h.undo_stack.size(), 5u);
  for (const history::Snapshot& s : h.undo_stack) {
    ASSERT_EQ(s.objects.size(), list.objects.size());
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(s.objects[i].get(), h.baseline->objects[i].get()) << i;
    EXPECT_NE(s.objects[6].get(), h.baseline->objects[6].get());
    EXPECT_TRUE(s.objects[6]->head->stitches.empty());
  }
  // Stepping back through them restores each state and its records.
  for (int k = 5; k-- > 0;) {
    ASSERT_TRUE(history::undo(h, list, refs));
    EXPECT_FLOAT_EQ(list.objects[6].manual_points[0].x, float(k));
  }
  // An edit after the undos is seen through the records the undo left.
  list.objects[6].manual_points[1].y = 9.0f;
  EXPECT_TRUE(history::commit_if_changed(h, list, refs));
  EXPECT_FALSE(h.can_redo());
}

// A few points edited in a large manual object: the new record holds new
// copies of only the chunks they are in, and restores every point.
TEST(KeptRecords, ManualPointsAreSharedByChunk) {
  history::History h;
  objects::ObjectList list = guided_design();
  auto& points = list.objects[6].manual_points;
  points.clear();
  for (std::size_t k = 0; k < 3 * history::kPointChunk + 10; ++k) points.push_back({float(k), 0.0f, k % 7 == 0});
  reference::ReferenceImageList refs;
  history::commit_if_changed(h, list, refs);
  const history::SharedObject before = h.baseline->objects[6];
  ASSERT_EQ(before->points.size(), 4u);
  points[history::kPointChunk + 5].y = 1.0f;
  ASSERT_TRUE(history::commit_if_changed(h, list, refs));
  const history::SharedObject after = h.baseline->objects[6];
  EXPECT_EQ(after->head, before->head);
  for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(after->points[c] == before->points[c], c != 1) << c;
  EXPECT_EQ(after->object().manual_points, points);
  // A point added at the end: a new last chunk only.
  points.push_back({-1.0f, -1.0f, false});
  ASSERT_TRUE(history::commit_if_changed(h, list, refs));
  const history::SharedObject longer = h.baseline->objects[6];
  for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(longer->points[c], after->points[c]) << c;
  EXPECT_NE(longer->points[3], after->points[3]);
  ASSERT_TRUE(history::undo(h, list, refs));
  ASSERT_TRUE(history::undo(h, list, refs));
  EXPECT_EQ(list.objects[6].manual_points, before->object().manual_points);
}

}  // namespace
