// The stitches plugin in an application: the arc-table cache it makes
// exist, and the regeneration system on the compute pool against a serial
// run, with a guide edit and deferral while the button is held.

#include <gtest/gtest.h>

#include <bit>

#include "algo/stitches/arc_table.h"
#include "app/document/pointer/pointer.h"
#include "app/document/stitches/plugin.h"
#include "engine/app.h"
#include "engine/tasks.h"
#include "model/objects/object_list.h"
#include "model/preferences/editor_settings.h"
#include "support/model_fixtures.h"

namespace {

using model_ops_test::object;
using model_ops_test::poly;
using model_ops_test::square;
using objects::StitchStyle;

// An open line that climbs 20 units from left to right. Its style makes it a guide that fills
// refer to by id.
objects::DesignObject guide(std::uint32_t id, float y) {
  auto o = object(id, {poly({{-5, y}, {60, y + 20}}, false)});
  o.stitch_style = StitchStyle::Guide{};
  return o;
}

// 200 mixed objects: running lines, zigzags, beans, plain and guided fills.
objects::ObjectList mixed_design() {
  std::vector<objects::DesignObject> objs;
  // The guide comes first, so the edit further down can reach it as objects[0]. Its id of 1000
  // lies outside the 1 to 200 used by the other objects.
  objs.push_back(guide(1000, 0));
  objs.back().stale = true;
  for (std::uint32_t i = 0; i < 200; ++i) {
    // A grid of 20 columns and 10 rows with a step of 12, for instance i = 45 at x = 60, y = 24.
    const float x = float(i % 20) * 12.0f, y = float(i / 20) * 12.0f;
    objects::DesignObject o = object(i + 1, {poly({{x, y}, {x + 10, y + 3}, {x + 5, y + 9}}, false)});
    // The remainder picks the kind, giving 40 objects of each: 0 keeps the style that object()
    // set, 3 is a plain fill and 4 a fill that follows the guide.
    switch (i % 5) {
      case 1: o.stitch_style = StitchStyle::Zigzag{}; break;
      case 2: o.stitch_style = StitchStyle::Bean{}; break;
      case 3:
      case 4: {
        StitchStyle::Fill f;
        if (i % 5 == 4) f.guide_id = 1000;
        o.stitch_style = f;
        o.subpaths = {square(x, y, 10)};
        break;
      }
      default: break;
    }
    o.stale = true;
    objs.push_back(std::move(o));
  }
  return model_ops_test::list_of(std::move(objs));
}

// Equal bit for bit, flag for flag.
bool same_bits(const std::vector<stitches::Stitch>& a, const std::vector<stitches::Stitch>& b) {
  // Has to come first, since the loop reads b by a's indices. The coordinates are then compared as
  // bits because == would take 0.0 and -0.0 as equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<std::uint32_t>(a[i].x) != std::bit_cast<std::uint32_t>(b[i].x) ||
        std::bit_cast<std::uint32_t>(a[i].y) != std::bit_cast<std::uint32_t>(b[i].y) || a[i].jump != b[i].jump ||
        a[i].travel != b[i].travel || a[i].stop != b[i].stop)
      return false;
  return true;
}

engine::App regen_app(bool pool) {
  engine::App app;
  if (pool) app.insert_resource(engine::ComputePool(4));
  app.add_plugin<stitches::StitchPlugin>();
  // The plugin puts a pool in place when there is none, so the serial app can lose it only after
  // the plugin was added. Removing it earlier would leave both apps running on a pool.
  if (!pool) app.world().remove_resource<engine::ComputePool>();
  app.insert_resource(mixed_design());
  app.add_systems(engine::Schedule::Update, engine::system("stitches::resample_stitches", &stitches::resample_stitches));
  return app;
}

TEST(StitchPlugin, KeepsACacheThatIsAlreadyThere) {
  engine::App app;
  stitches::ArcTableCache cache;
  // A marker entry: if build replaced an existing cache, the count below would fall to 0.
  cache.entries[{7, 0}] = {};
  app.insert_resource(std::move(cache));
  stitches::StitchPlugin plugin;
  plugin.build(app);
  // Building a second time must be harmless too and keep the same entry.
  plugin.build(app);
  EXPECT_EQ(app.world().res<stitches::ArcTableCache>().entries.size(), 1u);
  EXPECT_TRUE(app.world().contains_resource<engine::ComputePool>());
}

TEST(ResampleStitches, OnThePoolTheSameStitchesAsSerially) {
  auto parallel = regen_app(true);
  auto serial = regen_app(false);
  // Makes sure that the comparison really is between a pooled and a serial run.
  ASSERT_FALSE(serial.world().contains_resource<engine::ComputePool>());
  parallel.update();
  serial.update();
  const auto& a = parallel.world().res<objects::ObjectList>();
  const auto& b = serial.world().res<objects::ObjectList>();
  std::size_t total = 0;
  for (std::size_t i = 0; i < a.objects.size(); ++i) {
    EXPECT_FALSE(a.objects[i].stale);
    ASSERT_EQ(a.objects[i].stitches.size(), b.objects[i].stitches.size()) << i;
    // Exact equality is demanded, not closeness: the number of threads must not influence a single
    // coordinate or flag.
    EXPECT_TRUE(same_bits(a.objects[i].stitches, b.objects[i].stitches)) << i;
    total += a.objects[i].stitches.size();
  }
  // Guards against a hollow success, since two apps that both made no stitches would also compare
  // as equal.
  EXPECT_GT(total, 5000u);

  // Editing the guide re-stitches it and the 40 fills that follow it, in the
  // same frame, and nothing else.
  auto edit = [](engine::App& app) {
    auto list = app.world().res_mut<objects::ObjectList>();
    list->objects[0].subpaths = {poly({{-5, 4}, {60, 30}}, false)};
    // Only the guide is marked stale. The fills that name it in guide_id must be found and redone
    // by the system itself.
    list->objects[0].stale = true;
    app.update();
  };
  edit(parallel);
  edit(serial);
  std::size_t regenerated = 0;
  for (std::size_t i = 0; i < a.objects.size(); ++i) {
    // The first update brought each object to generation 1, so a 2 marks those stitched again. The
    // comparison adds 1 or 0 to the count.
    regenerated += a.objects[i].stitch_generation == 2;
    EXPECT_EQ(a.objects[i].stitches, b.objects[i].stitches) << i;
  }
  // The guide itself and the 40 fills with i % 5 == 4. A higher number would mean that unrelated
  // objects were redone.
  EXPECT_EQ(regenerated, 41u);
}

TEST(ResampleStitches, DeferralNeedsThePointerWithTheLeftButtonHeld) {
  struct Case {
    const char* what;
    bool pointer, held, settings, setting_on;
    bool want;
  } cases[] = {
      {"held, no settings: the setting counts as on", true, true, false, true, true},
      {"held, setting off", true, true, true, false, false},
      {"held, setting on", true, true, true, true, true},
      {"not held", true, false, true, true, false},
      {"no pointer", false, true, true, true, false},
  };
  for (const auto& c : cases) {
    pointer::CanvasPointer p;
    if (c.held) p.buttons.press(engine::MouseButton::Left);
    // The right button is down in every case, including the ones that expect false, so a check for
    // just any button would fail.
    p.buttons.press(engine::MouseButton::Right);
    preferences::EditorSettings s;
    s.defer_slow_restitch = c.setting_on;
    // A missing pointer or missing settings are passed as null. Without a pointer nothing is
    // deferred, while without settings the deferral stays on.
    EXPECT_EQ(stitches::defer_slow_objects(c.pointer ? &p : nullptr, c.settings ? &s : nullptr), c.want) << c.what;
  }
}

}  // namespace
