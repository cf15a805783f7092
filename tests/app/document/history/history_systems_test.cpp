// Undo and redo in an application: which keys and requests step, when the
// commit check compares, and the whole road of an undo through the stitch
// regeneration and the file commands.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/document/history/history.h"
#include "app/document/io/design_files.h"
#include "app/document/io/file_commands.h"
#include "app/designers/meander_authoring/designer.h"
#include "app/document/pointer/pointer.h"
#include "app/document/reference/plugin.h"
#include "app/document/stitches/plugin.h"
#include "engine/app.h"
#include "files/history/history.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "support/model_fixtures.h"

namespace {

// Two levels are tested: wanted_step and commit_due called directly with hand-built input, and
// engine::App objects running HistoryPlugin, whose results are read back from the world's
// resources. In an application a step needs a fixed order: change a resource, press an interaction
// key, then call update() so that the commit check compares the design with the baseline. An undo
// is an UndoRequest message or a Ctrl+Z, followed by another update(). The small builders at the
// top supply keys, guides, fills and groups whose ids refer to each other.
objects::BranchGroup group(std::uint32_t id, std::vector<std::uint32_t> members) {
  objects::BranchGroup g;
  g.name = "Branch 1";
  g.member_ids = std::move(members);
  g.id = id;
  return g;
}

using engine::KeyCode;
using engine::LogicalKey;
using model_ops_test::object;
using model_ops_test::poly;
using model_ops_test::square;
using objects::StitchStyle;

// Nothing calls clear() here, so each key counts as pressed in this very frame and not merely as
// held from an earlier one.
engine::ButtonInput<KeyCode> held(const std::vector<KeyCode>& keys) {
  engine::ButtonInput<KeyCode> in;
  for (KeyCode k : keys) in.press(k);
  return in;
}

TEST(WantedStep, KeysAndRequests) {
  struct Case {
    const char* what;
    std::initializer_list<KeyCode> keys;
    const char* letters;
    bool undo_request, redo_request, letters_taken;
    history::Step want;
  };
  using S = history::Step;
  // The key codes hold only modifiers; the letter comes separately as a logical key, so the step
  // follows the character typed and not the key's position. Shift turns z into a redo but leaves y
  // a redo. letters_taken silences the keys alone, requests pass through it, and undo wins
  // whenever both steps are asked for.
  const Case cases[] = {
      {"Ctrl+Z", {KeyCode::ControlLeft}, "z", false, false, false, S::Undo},
      {"Ctrl+Y", {KeyCode::ControlRight}, "y", false, false, false, S::Redo},
      {"Ctrl+Shift+Z", {KeyCode::ControlLeft, KeyCode::ShiftLeft}, "Z", false, false, false, S::Redo},
      {"Ctrl+Shift+Y", {KeyCode::ControlLeft, KeyCode::ShiftRight}, "Y", false, false, false, S::Redo},
      {"Ctrl+Z and Ctrl+Y together", {KeyCode::ControlLeft}, "zy", false, false, false, S::Undo},
      {"Z alone", {}, "z", false, false, false, S::None},
      {"Ctrl alone", {KeyCode::ControlLeft}, "", false, false, false, S::None},
      {"a text field has the keyboard", {KeyCode::ControlLeft}, "z", false, false, true, S::None},
      {"a request while a field has it", {}, "", true, false, true, S::Undo},
      {"both requests", {}, "", true, true, false, S::Undo},
      {"a redo request", {}, "", false, true, false, S::Redo},
  };
  for (const Case& c : cases) {
    const auto keys = held(c.keys);
    std::vector<LogicalKey> logical;
    // One logical key per character: "zy" becomes two keys pressed in the same frame, and ""
    // leaves the list empty.
    for (const char* p = c.letters; *p; ++p) logical.push_back(LogicalKey::character(std::string(1, *p)));
    history::StepInput in;
    // Only the address is stored, so `keys` has to outlive the wanted_step call.
    in.keys = &keys;
    in.logical_pressed = logical;
    in.undo_request = c.undo_request;
    in.redo_request = c.redo_request;
    in.letters_taken = c.letters_taken;
    EXPECT_EQ(history::wanted_step(in), c.want) << c.what;
  }
}

TEST(CommitDue, InteractionsThatEndAStep) {
  struct Case {
    const char* what;
    std::initializer_list<KeyCode> held_keys;
    bool release, touch;
    // The expected answers for the frame of the interaction and for the idle frame after it. A
    // third frame must never be due, whatever the case.
    bool due_now, due_next;
  };
  const Case cases[] = {
      {"a canvas release", {}, true, false, true, false},
      {"an arrow key", {KeyCode::ArrowLeft}, false, false, true, false},
      {"Delete", {KeyCode::Delete}, false, false, true, false},
      {"Page Down", {KeyCode::PageDown}, false, false, true, false},
      {"a Ctrl shortcut settles two frames", {KeyCode::ControlLeft, KeyCode::KeyV}, false, false, true, true},
      {"Home settles two frames", {KeyCode::Home}, false, false, true, true},
      {"an ended touch, two frames", {}, false, true, true, true},
      {"Ctrl alone", {KeyCode::ControlLeft, KeyCode::ShiftLeft}, false, false, false, false},
      {"a letter without Ctrl", {KeyCode::KeyA}, false, false, false, false},
  };
  for (const Case& c : cases) {
    // Fresh for each case but shared by its three calls, because the count of frames still to
    // settle is carried from one call to the next.
    history::History h;
    history::CommitState state;
    const auto keys = held(c.held_keys);
    // The fields are positional: touch ended, canvas release, text field focused, keys. The first
    // three are all bools, so a swapped pair would still compile.
    history::CommitInput in{c.touch, c.release, false, &keys};
    EXPECT_EQ(history::commit_due(h, state, in), c.due_now) << c.what;
    // With no input at all, a frame can be due only through settling left over from the first
    // call. Ctrl+V thus gives true, true, false, and an arrow key true, false, false.
    const engine::ButtonInput<KeyCode> none;
    history::CommitInput next{false, false, false, &none};
    EXPECT_EQ(history::commit_due(h, state, next), c.due_next) << c.what;
    EXPECT_FALSE(history::commit_due(h, state, next)) << c.what;
  }
  // The frame of an undo compares nothing.
  history::History h;
  // Both the release and the Ctrl shortcut in this frame would be due on their own. The flag has
  // to win over them, be used up by this one call, and leave no settle frames, or the frame after
  // the undo would compare after all.
  h.skip_next_commit = true;
  history::CommitState state;
  const auto keys = held({KeyCode::ControlLeft, KeyCode::KeyZ});
  EXPECT_FALSE(history::commit_due(h, state, history::CommitInput{false, true, false, &keys}));
  EXPECT_FALSE(h.skip_next_commit);
  EXPECT_EQ(h.settle_frames, 0);
}

// Typing in a text field: the keys that end a step elsewhere (Backspace, the
// arrows, Home, Ctrl+A) edit the text, and the step ends when the field lets
// go of the keyboard (Enter, a click elsewhere), however it was edited.
TEST(CommitDue, ATextFieldIsOneStepThatEndsWhenItLetsGoOfTheKeyboard) {
  struct Frame {
    std::vector<KeyCode> keys;
    // `field` tells whether a text field has the keyboard in that frame; `release` is a canvas
    // release as in the test above.
    bool field, release;
    bool due;
  };
  struct Case {
    const char* what;
    std::vector<Frame> frames;
  };
  // What makes a frame due is `field` going from true to false. In the first case the click that
  // opens the field is a release and still not due, six frames of editing keys are not due either,
  // Enter's frame is due once, and the idle frame after it is not. The last case shows that a
  // Ctrl+V inside the field starts no settling that could outlast it.
  const Case cases[] = {
      {"typed, corrected, Enter",
       {{{}, true, true, false},
        {{KeyCode::KeyL}, true, false, false},
        {{KeyCode::Backspace}, true, false, false},
        {{KeyCode::ArrowLeft}, true, false, false},
        {{KeyCode::Home}, true, false, false},
        {{KeyCode::ControlLeft, KeyCode::KeyA}, true, false, false},
        {{KeyCode::Enter}, false, false, true},
        {{}, false, false, false}}},
      {"a click elsewhere closes it", {{{KeyCode::Delete}, true, false, false}, {{}, false, true, true}}},
      {"a field that closes with a Ctrl shortcut held still settles no frames",
       {{{KeyCode::ControlLeft, KeyCode::KeyV}, true, false, false}, {{}, false, false, true}, {{}, false, false, false}}},
  };
  for (const Case& c : cases) {
    // These live through all frames of a case: whether a field has just let go can only be told
    // from what the previous call left behind.
    history::History h;
    history::CommitState state;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      const Frame& f = c.frames[i];
      const auto keys = held(f.keys);
      EXPECT_EQ(history::commit_due(h, state, history::CommitInput{false, f.release, f.field, &keys}), f.due)
          << c.what << ", frame " << i;
    }
  }
}

objects::DesignObject guide(std::uint32_t id) {
  auto o = object(id, {poly({{-5, 0}, {60, 20}}, false)});
  o.stitch_style = StitchStyle::Guide{};
  return o;
}

// A fill can depend on a guide in two ways, by guide_id or by being listed in cut_guide_ids. With
// neither, it is independent of all guides.
objects::DesignObject filled(std::uint32_t id, float x, std::optional<std::uint32_t> guide_id,
                           std::vector<std::uint32_t> cuts = {}) {
  auto o = object(id, {square(x, 0, 10)});
  StitchStyle::Fill f;
  f.guide_id = guide_id;
  f.cut_guide_ids = std::move(cuts);
  o.stitch_style = f;
  return o;
}

// A headless editor: the design, the history, the stitch regeneration, the
// keyboard and a canvas pointer driven by the test.
class HistoryApp : public ::testing::Test {
 protected:
  void SetUp() override {
    auto manual = object(7, {});
    manual.stitch_style = StitchStyle::Manual{};
    manual.manual_points = {{0, 30, false}, {5, 30, false}, {9, 34, false}};
    // Ids are the index plus one: guide 1, fill 2 that follows it, fill 3 that is cut by it, fill
    // 4 without a guide, paths 5 and 6 that form the group, and manual object 7. The tests address
    // objects both by index and by id, so a new object belongs at the end.
    std::vector<objects::DesignObject> objs = {guide(1), filled(2, 0, 1), filled(3, 20, std::nullopt, {1}),
                                               filled(4, 40, std::nullopt), object(5, {poly({{0, 50}, {20, 50}}, false)}),
                                               object(6, {poly({{0, 55}, {20, 55}}, false)}), manual};
    // Everything starts stale so that the first update stitches the whole design; later changes of
    // stitch_generation then come from the test's own actions.
    for (auto& o : objs) o.stale = true;
    objects::ObjectList list = model_ops_test::list_of(std::move(objs));
    list.branch_groups.push_back(group(8, {5, 6}));
    list.branch_groups[0].stale = true;
    app_.insert_resource(std::move(list));
    app_.insert_resource(hoop::Hoops{});
    app_.insert_resource(engine::ButtonInput<KeyCode>{});
    app_.insert_resource(engine::ButtonInput<LogicalKey>{});
    app_.insert_resource(pointer::CanvasPointer{});
    app_.add_plugin<stitches::StitchPlugin>();
    // Without a ComputePool in the world, stitching has no pool to hand its work to. The tests
    // rely on that, since they expect finished stitches after a fixed number of updates.
    app_.world().remove_resource<engine::ComputePool>();
    app_.add_systems(engine::Schedule::Update,
                     engine::system("stitches::resample_stitches", &stitches::resample_stitches));
    app_.add_plugin<history::HistoryPlugin>();
    // This frame gives the history its baseline. Without one, a test's first edit would have
    // nothing to be compared with.
    app_.update();
  }
  // One frame in which an arrow key goes down (an interaction that commits).
  void frame_with_arrow() {
    // The caller's edit must already be in the world, as the commit check compares during this
    // update. Releasing and clearing afterwards keeps the press from counting again in the next
    // frame, which would commit at a moment the test did not choose.
    app_.world().res_mut<engine::ButtonInput<KeyCode>>()->press(KeyCode::ArrowLeft);
    app_.update();
    auto keys = app_.world().res_mut<engine::ButtonInput<KeyCode>>();
    keys->release(KeyCode::ArrowLeft);
    keys->clear();
  }
  const objects::ObjectList& list() { return app_.world().res<objects::ObjectList>(); }
  const history::History& hist() { return app_.world().res<history::History>(); }
  std::uint32_t generation(std::uint32_t id) { return list().objects[*list().index_of(id)].stitch_generation; }

  engine::App app_;
};

TEST_F(HistoryApp, AnUndoneGuideMoveReStitchesOnlyTheGuideItsFillsManualObjectsAndGroups) {
  ASSERT_TRUE(hist().baseline);
  EXPECT_FALSE(hist().can_undo());
  {
    // The enclosing block ends the mutable handle before update() runs systems that use the same
    // list.
    auto l = app_.world().res_mut<objects::ObjectList>();
    // All four control points move by 3, so the guide keeps its shape and its start goes from y =
    // 0 to y = 3; the undo has to bring back 0.
    for (auto& s : l->objects[0].subpaths[0].segments) {
      s.p0.y += 3;
      s.p1.y += 3;
      s.p2.y += 3;
      s.p3.y += 3;
    }
    l->objects[0].stale = true;
  }
  frame_with_arrow();
  ASSERT_EQ(hist().undo_stack.size(), 1u);
  // Taken after the edit's own frame, so the differences below count only the stitching that the
  // undo causes.
  std::map<std::uint32_t, std::uint32_t> before;
  for (const auto& o : list().objects) before[o.id] = o.stitch_generation;

  app_.world().write_message(history::UndoRequest{});
  app_.update();
  app_.update();  // the regeneration may come before the undo in a frame
  EXPECT_FALSE(hist().can_undo());
  EXPECT_TRUE(hist().can_redo());
  EXPECT_FLOAT_EQ(list().objects[0].subpaths[0].segments[0].p0.y, 0.0f);
  // The guide itself, fill 2 through guide_id, fill 3 through cut_guide_ids, and manual object 7.
  // Fill 4 and paths 5 and 6 must keep their generation.
  const std::set<std::uint32_t> restitched = {1, 2, 3, 7};
  for (const auto& o : list().objects) {
    EXPECT_FALSE(o.stale) << o.id;
    EXPECT_FALSE(o.stitches.empty() && !o.is_guide()) << o.id;
    // Exactly one more, not at least one: stitching an object again in the second update would
    // fail here too.
    EXPECT_EQ(o.stitch_generation - before[o.id], restitched.contains(o.id) ? 1u : 0u) << o.id;
  }
  // The group's members 5 and 6 were not stitched again, yet the group must still end up with
  // combined stitches and no stale mark.
  EXPECT_FALSE(list().branch_groups[0].stale);
  EXPECT_FALSE(list().branch_groups[0].combined_stitches.empty());
}

TEST_F(HistoryApp, HoopEditsMakeNoStepAndUndoLeavesTheHoops) {
  // A snapshot is taken from the objects and the reference images only, so the commit check runs
  // in the next frame and finds no difference.
  app_.world().res_mut<hoop::Hoops>()->hoops.push_back(hoop::HoopFrame{});
  frame_with_arrow();
  EXPECT_FALSE(hist().can_undo());
  app_.world().res_mut<objects::ObjectList>()->objects[3].name = "renamed";
  frame_with_arrow();
  ASSERT_TRUE(hist().can_undo());
  app_.world().write_message(history::UndoRequest{});
  app_.update();
  // The hoop was added before the undone rename. A restore that also put hoops back to the
  // starting state could give 0 here.
  EXPECT_EQ(app_.world().res<hoop::Hoops>().hoops.size(), 1u);
  EXPECT_EQ(list().objects[3].name, "Object 4");
}

// The meander designer has its own undo: while it is open Ctrl+Z is its
// own, but an undo request (the Edit menu, the command bar, a two-finger
// tap) still steps the design; closed, Ctrl+Z is the design's again.
TEST_F(HistoryApp, OnlyTheLetterKeysStayWithTheMeanderDesignerWhileItIsOpen) {
  app_.insert_resource(meander_authoring::MeanderDesignerState{});
  // It has to run before the undo system so that the hold already applies to letters pressed in
  // the same frame.
  app_.add_systems(engine::Schedule::Update,
                   engine::system("history::hold_letter_shortcuts",
                                  &history::hold_letter_shortcuts<meander_authoring::MeanderDesignerState>)
                       .before("history::handle_undo_redo"));
  // Three separate commits, so the undo stack holds "Object 4", "one" and "two" while the live
  // name is "three".
  for (const char* name : {"one", "two", "three"}) {
    app_.world().res_mut<objects::ObjectList>()->objects[3].name = name;
    frame_with_arrow();
  }
  struct Case {
    const char* what;
    bool open;
    bool request;
    const char* name_after;
  } const cases[] = {
      {"Ctrl+Z, the designer open", true, false, "three"},
      {"an undo request, the designer open", true, true, "two"},
      {"Ctrl+Z, the designer closed", false, false, "one"},
  };
  for (const Case& c : cases) {
    app_.world().res_mut<meander_authoring::MeanderDesignerState>()->open = c.open;
    app_.update();
    if (c.request) {
      app_.world().write_message(history::UndoRequest{});
    } else {
      // Both inputs are needed: Ctrl is read from the key codes and the z from the logical keys.
      app_.world().res_mut<engine::ButtonInput<KeyCode>>()->press(KeyCode::ControlLeft);
      app_.world().res_mut<engine::ButtonInput<KeyCode>>()->press(KeyCode::KeyZ);
      app_.world().res_mut<engine::ButtonInput<LogicalKey>>()->press(LogicalKey::character("z"));
    }
    app_.update();
    auto keys = app_.world().res_mut<engine::ButtonInput<KeyCode>>();
    keys->release(KeyCode::ControlLeft);
    keys->release(KeyCode::KeyZ);
    keys->clear();
    // A z left pressed would reach the next case as well and could step the design a second time.
    app_.world().res_mut<engine::ButtonInput<LogicalKey>>()->reset_all();
    EXPECT_EQ(list().objects[3].name, c.name_after) << c.what;
  }
}

TEST_F(HistoryApp, NewAndOpenEmptyBothStacks) {
  // Two commits and one undo leave one step on each stack, so the checks that follow can tell that
  // both were emptied.
  const auto edit_and_undo = [&] {
    app_.world().res_mut<objects::ObjectList>()->objects[0].name = "one";
    frame_with_arrow();
    app_.world().res_mut<objects::ObjectList>()->objects[0].name = "two";
    frame_with_arrow();
    app_.world().write_message(history::UndoRequest{});
    app_.update();
    ASSERT_TRUE(hist().can_undo());
    ASSERT_TRUE(hist().can_redo());
  };
  edit_and_undo();
  // The stacks are checked before any update, so the reset itself must empty them and not a system
  // in the next frame.
  io::reset_to_new_design(app_.world());
  EXPECT_FALSE(hist().can_undo());
  EXPECT_FALSE(hist().can_redo());
  // The next frame takes the new design as its baseline without making a step; otherwise an undo
  // could bring the old design back.
  app_.update();
  EXPECT_TRUE(hist().baseline);
  EXPECT_FALSE(hist().can_undo());

  app_.world().res_mut<objects::ObjectList>()->objects.push_back(object(1, {square(0, 0, 3)}));
  frame_with_arrow();
  app_.world().res_mut<objects::ObjectList>()->objects[0].name = "x";
  frame_with_arrow();
  app_.world().write_message(history::UndoRequest{});
  app_.update();
  ASSERT_TRUE(hist().can_redo());
  const auto text = io::design_to_json(list(), app_.world().res<reference::ReferenceImageList>(),
                                       app_.world().res<hoop::Hoops>(), font::FontStore{});
  ASSERT_TRUE(text);
  // The text is the live design's own, so opening it changes next to nothing in the content. The
  // stacks must be emptied because a file was opened, not because a difference was found.
  ASSERT_TRUE(io::apply_design_text(app_.world(), text.value()));
  EXPECT_FALSE(hist().can_undo());
  EXPECT_FALSE(hist().can_redo());
}

}  // namespace

namespace {

// Undo over reference images shown by sprites: the restore takes the sprites
// of records that are gone off the canvas (those already waiting for removal
// too) and gives every kept sprite the marker of its record's new place.
TEST(HistoryReferences, UndoDespawnsSpritesOfGoneRecordsAndRenumbersTheMarkers) {
  // HistoryPlugin is the only plugin here, so nothing loads images and a restored record without a
  // sprite can be seen as the undo left it.
  engine::App app;
  app.insert_resource(engine::ButtonInput<KeyCode>{});
  app.insert_resource(engine::ButtonInput<LogicalKey>{});
  app.add_plugin<history::HistoryPlugin>();
  engine::World& w = app.world();
  auto record = [](const char* path) {
    reference::ReferenceImage r;
    r.name = path;
    r.path = path;
    return r;
  };
  auto sprite = [&](std::size_t index) { return w.spawn(reference::ReferenceImageMarker{index}); };
  // The markers of A, C and D match their places in the live list. B still carries 2 from before
  // its deletion, the same number as D, so a marker's index alone does not identify a record.
  const engine::Entity a = sprite(1), b = sprite(2), c = sprite(0), d = sprite(2);

  // The step to undo to: A, B, C. The live list since: B was deleted (its
  // sprite still waits in the queue), the rest reordered to C, A and D added.
  reference::ReferenceImageList before;
  before.images = {record("a.png"), record("b.png"), record("c.png")};
  before.selected = 1;
  reference::ReferenceImageList live;
  live.images = {record("c.png"), record("a.png"), record("d.png")};
  live.images[0].sprite = c.to_bits();
  live.images[1].sprite = a.to_bits();
  live.images[2].sprite = d.to_bits();
  live.remove_queue = {{b.to_bits(), 1}};
  {
    history::History h;
    h.undo_stack.push_back(history::take_snapshot(objects::ObjectList{}, before));
    // The baseline equals the live list, so the frame of the undo has no uncommitted change. It
    // must be taken before `live` is moved into the world.
    h.baseline = history::take_snapshot(objects::ObjectList{}, live);
    w.insert_resource(std::move(h));
  }
  w.insert_resource(objects::ObjectList{});
  w.insert_resource(std::move(live));

  w.write_message(history::UndoRequest{});
  app.update();

  const auto& refs = w.res<reference::ReferenceImageList>();
  ASSERT_EQ(refs.images.size(), 3u);
  EXPECT_EQ(refs.images[0].path, "a.png");
  // The step's own records never had a sprite set, so A's and C's must come from the matching
  // records of the live list.
  EXPECT_EQ(refs.images[0].sprite, a.to_bits());
  EXPECT_FALSE(refs.images[1].sprite);  // loaded again from its path
  EXPECT_EQ(refs.images[2].sprite, c.to_bits());
  EXPECT_EQ(refs.selected, std::optional<std::size_t>(1));
  EXPECT_TRUE(refs.remove_queue.empty());
  EXPECT_FALSE(w.contains(b));
  EXPECT_FALSE(w.contains(d));
  // Asserted first because the markers are read from these two entities next. A goes from place 1
  // to 0 and C from 0 to 2.
  ASSERT_TRUE(w.contains(a) && w.contains(c));
  EXPECT_EQ(w.get<reference::ReferenceImageMarker>(a)->index, 0u);
  EXPECT_EQ(w.get<reference::ReferenceImageMarker>(c)->index, 2u);
}

}  // namespace
