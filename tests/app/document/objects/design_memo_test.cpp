/*
 * Checks that the remembered selection bounds never lag behind the design, whether it is written
 * between frames or in the middle of a running system. Each case builds an app around the
 * two-square design, with a reader system that appends every result to MemoReads. Two quiet
 * updates give the memo a value that can go stale, then the edit is made and a third update reads
 * again. The last result must match the table and a fresh computation.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "app/document/objects/design_memo.h"
#include "app/document/objects/plugin.h"
#include "engine/app.h"
#include "model/objects/object_list.h"
#include "support/model_fixtures.h"

namespace {

using objects::Bounds;
using objects::ObjectList;

// Two squares of side 2 at x = 0 and x = 10, the first one selected.
ObjectList two_squares() {
  ObjectList list;
  list.objects = {model_ops_test::object(1, {model_ops_test::square(0, 0, 2)}),
                  model_ops_test::object(2, {model_ops_test::square(10, 0, 2)})};
  // The selection holds object ids, not indices: 1 is the square at x = 0.
  list.selected = {1};
  return list;
}

// All four points of each segment move together, so the shape is kept and its left edge shifts by
// exactly dx.
void move_first(ObjectList& l, float dx) {
  for (auto& s : l.objects[0].subpaths)
    for (auto& g : s.segments)
      for (objects::Vec2* p : {&g.p0, &g.p1, &g.p2, &g.p3}) p->x += dx;
}

// The bounds read by a system that first runs `before` on the design, reads,
// then runs `between` and reads again (in the same frame).
struct MemoReads {
  std::vector<std::optional<Bounds>> seen;
};

TEST(DesignMemo, SelectionBoundsFollowEveryWriteOfTheDesign) {
  struct Case {
    const char* name;
    std::function<void(ObjectList&)> between_frames;  // through a marked write
    std::function<void(ObjectList&)> inside_system;   // written in the reading system, then read again
    std::optional<float> min_x_last;                  // of the last read
  };
  const Case cases[] = {
      {"nothing written", {}, {}, 0.0f},
      {"moved between frames", [](ObjectList& l) { move_first(l, 3.0f); }, {}, 3.0f},
      {"selection changed between frames", [](ObjectList& l) { l.selected = {2}; }, {}, 10.0f},
      {"selection emptied", [](ObjectList& l) { l.selected.clear(); }, {}, std::nullopt},
      {"moved twice inside one system", [](ObjectList& l) { move_first(l, 1.0f); },
       [](ObjectList& l) { move_first(l, 1.0f); }, 2.0f},
  };
  for (const Case& c : cases) {
    engine::App app;
    app.add_plugin<objects::ObjectsPlugin>();
    app.world().insert_resource(two_squares());
    app.world().insert_resource(MemoReads{});
    const Case* current = &c;
    bool edit_now = false;
    app.add_systems(engine::Schedule::Update, engine::system("reader", [&](engine::Ctx& ctx) {
                      // Recording a read should not count as a change of the resource, so change
                      // detection is bypassed here.
                      auto& reads = ctx.res_mut<MemoReads>().bypass_change_detection();
                      reads.seen.push_back(objects::memo_selection_bounds(ctx.world()));
                      // The third update of "moved twice" reads 0, 1 and 2 in a single system run.
                      // A memo that noticed only the first write of a run would still answer 1 at
                      // the end.
                      if (edit_now && current->inside_system) {
                        current->between_frames(*ctx.res_mut<ObjectList>());
                        reads.seen.push_back(objects::memo_selection_bounds(ctx.world()));
                        current->inside_system(*ctx.res_mut<ObjectList>());
                        reads.seen.push_back(objects::memo_selection_bounds(ctx.world()));
                      }
                    }));
    app.update();
    app.update();
    // A case with an inside_system edit has its first move made by the reader. Making it here as
    // well would move the square three times and end at 3 instead of 2.
    if (c.between_frames && !c.inside_system) c.between_frames(*app.world().res_mut<ObjectList>());
    edit_now = true;
    app.update();
    const auto& seen = app.world().res<MemoReads>().seen;
    ASSERT_FALSE(seen.empty()) << c.name;
    // The first read comes before any edit, so it sees the square at x = 0 in every case.
    ASSERT_EQ(seen[0].has_value(), true) << c.name;
    EXPECT_FLOAT_EQ(seen[0]->min_x, 0.0f) << c.name;
    ASSERT_EQ(seen.back().has_value(), c.min_x_last.has_value()) << c.name;
    if (c.min_x_last) {
      EXPECT_FLOAT_EQ(seen.back()->min_x, *c.min_x_last) << c.name;
      // The table gives only the left edge; this compares the whole box with one computed without
      // the memo.
      EXPECT_EQ(seen.back(), objects::selection_bounds(app.world().res<ObjectList>())) << c.name;
    }
  }
}

}  // namespace
