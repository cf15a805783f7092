// The stitch preview as a system over several frames: a frame whose inputs
// were left as they were draws the same picture as the one before, and any
// write of the design or the view is drawn in the next frame.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/shell/lines/lines.h"
#include "app/drawing/preview/preview.h"
#include "engine/app.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"

namespace {

// One object of three stitches, the last reached by a jump.
objects::ObjectList jump_design() {
  objects::ObjectList list;
  objects::DesignObject o = objects::new_object(1, "o");
  o.stitches = {{0, 0, false, false, false}, {2, 0, false, false, false}, {6, 0, true, false, false}};
  list.objects.push_back(o);
  list.next_id = 2;
  return list;
}

struct FramesApp {
  engine::App app;
  FramesApp() {
    app.world().insert_resource(jump_design());
    objects::ViewSettings view;
    view.view_mode = objects::ViewMode::Preview;
    view.show_jump_stitches = true;
    app.world().insert_resource(view);
    app.world().insert_resource(objects::LightingSettings{});
    app.world().insert_resource(objects::DisplaySettings{});
    app.world().insert_resource(objects::ThreadTextureSettings{});
    app.world().insert_resource(lines::Lines2d{});
    app.add_systems(engine::Schedule::Update,
                    engine::chain(engine::system("clear", [](engine::Ctx& c) {
                                    auto buf = c.res_mut<lines::Lines2d>();
                                    buf->clear_segments();
                                    buf->ribbon_order.clear();
                                  }),
                                  engine::system("preview::draw_stitch_preview", &preview::draw_stitch_preview)));
  }
  const lines::Lines2d& buf() { return app.world().res<lines::Lines2d>(); }
  std::vector<lines::LineSegment> jumps() {
    const auto it = buf().segments.find(lines::layer_key(1.5f));
    return it == buf().segments.end() ? std::vector<lines::LineSegment>{} : it->second;
  }
};

TEST(StitchPreviewFrames, StillFramesRepeatThePictureAndWritesShowAtOnce) {
  struct Step {
    const char* name;
    std::function<void(engine::World&)> edit;  // before the frame; none leaves everything be
    std::size_t jump_lines;
    float jump_end_x;  // canvas units of the first jump line's end, when there is one
    bool repainted;    // a ribbon layer restarted in the frame
  };
  constexpr float kPerMm = 3.7795f;
  const Step steps[] = {
      {"first frame", {}, 1, 6 * kPerMm, true},
      {"nothing changed", {}, 1, 6 * kPerMm, false},
      {"nothing changed again", {}, 1, 6 * kPerMm, false},
      {"stitches moved",
       [](engine::World& w) {
         for (auto& s : w.res_mut<objects::ObjectList>()->objects[0].stitches) s.x += 1.0f;
       },
       1, 7 * kPerMm, true},
      {"still after the move", {}, 1, 7 * kPerMm, false},
      {"jumps hidden", [](engine::World& w) { w.res_mut<objects::ViewSettings>()->show_jump_stitches = false; }, 0, 0,
       false},
      {"still with jumps hidden", {}, 0, 0, false},
      {"thread thicker", [](engine::World& w) { w.res_mut<objects::DisplaySettings>()->thread_thickness_mm = 0.8f; },
       0, 0, true},
  };
  FramesApp f;
  for (const Step& s : steps) {
    if (s.edit) s.edit(f.app.world());
    f.app.update();
    const auto jumps = f.jumps();
    ASSERT_EQ(jumps.size(), s.jump_lines) << s.name;
    if (!jumps.empty()) {
      EXPECT_FLOAT_EQ(jumps[0].end.x, s.jump_end_x) << s.name;
    }
    EXPECT_EQ(!f.buf().ribbon_order.empty(), s.repainted) << s.name;
  }
}

}  // namespace
