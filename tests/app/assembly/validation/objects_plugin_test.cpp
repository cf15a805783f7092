/*
 * Runs the objects and validation plugins in a bare engine app and reads back the resources they
 * leave in its world. The first tests need no frame: they add the plugin and compare resources at
 * once. The message and recount tests call update(), since systems run there, and tell a seen
 * change from an unseen one by the way the object list is written. The last test needs no app and
 * swaps the engine's fatal handler for one that throws.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "engine/app.h"
#include "engine/fatal.h"
#include "model/objects/object_list.h"
#include "app/document/objects/plugin.h"
#include "model/objects/resources.h"
#include "model/validation/validation.h"
#include "app/assembly/validation/plugin.h"

using namespace objects;

TEST(ObjectsPlugin, InsertsDefaults) {
  engine::App app;
  app.add_plugin<ObjectsPlugin>();
  auto& w = app.world();
  EXPECT_EQ(w.res<ObjectList>(), ObjectList{});
  // A fresh list already has its own changed flag set, before anything has been edited.
  EXPECT_TRUE(w.res<ObjectList>().changed);
  EXPECT_FLOAT_EQ(w.res<DisplaySettings>().thread_thickness_mm, 0.4f);
  EXPECT_TRUE(w.res<ThreadTextureSettings>().enabled);
  EXPECT_FALSE(w.res<LightDragState>().active);
  EXPECT_FALSE(w.res<LightOrbitState>().bounds.has_value());
  EXPECT_EQ(w.res<LightOrbitState>().phase, 0.0f);
  EXPECT_EQ(w.res<SelectScaleState>().handle, 255);
  EXPECT_TRUE(w.res<SelectScaleState>().snapshots.empty());
  EXPECT_EQ(w.res<SelectRotateState>().handle, 255);
  EXPECT_FALSE(w.res<SelectHandleMode>().rotate);
  EXPECT_FALSE(w.res<BoxSelectRect>().active);
  const auto& n = w.res<NodeTransformState>();
  EXPECT_FALSE(n.box_enabled);
  EXPECT_FALSE(n.rotate_mode);
  EXPECT_EQ(n.rotate_corner, 255);
  EXPECT_EQ(n.scale_handle, 255);

  const auto& v = w.res<ViewSettings>();
  // The largest 64-bit value, so the simulation position starts beyond the end of any real design
  // rather than at its first stitch.
  EXPECT_EQ(v.sim_position, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(v.sim_step, 10u);
  EXPECT_EQ(v.sim_speed, 1.0f);
  EXPECT_EQ(v.sim_carry, 0.0f);
  EXPECT_EQ(v.grid_spacing_mm, 5.0f);
  EXPECT_EQ(v.view_mode, ViewMode::Technical);
  // The flags are joined into one expectation, so a failure here says that some flag is on but not
  // which one.
  EXPECT_FALSE(v.show_needle_crosses || v.show_jump_stitches || v.show_path_lines ||
               v.show_path_outline || v.show_all_guides || v.sim_playing || v.depth_debug);
  EXPECT_TRUE(v.opaque_fills && v.show_rulers && v.show_grid && v.show_axes);
  EXPECT_EQ(v.ruler_unit, RulerUnit::Mm);

  const auto& l = w.res<LightingSettings>();
  // Pairs each value with its name, so that a failure in the loop below tells which setting is
  // off.
  struct Number {
    const char* key;
    float value;
    float expected;
  };
  const Number numbers[] = {
      {"lighting_intensity", l.lighting_intensity, 0.6f},
      {"lighting_position_x", l.lighting_position_x, -40.0f},
      {"lighting_position_y", l.lighting_position_y, -40.0f},
      {"lighting_height", l.lighting_height, 50.0f},
      {"lighting_env_spin_speed", l.lighting_env_spin_speed, 15.0f},
      {"lighting_env_diffuse", l.lighting_env_diffuse, 1.0f},
      {"lighting_env_specular", l.lighting_env_specular, 0.8f},
      {"lighting_env_roughness", l.lighting_env_roughness, 0.35f},
      {"lighting_point_orbit_speed", l.lighting_point_orbit_speed, 0.6f},
      {"lighting_point_orbit_freq_x", l.lighting_point_orbit_freq_x, 3.0f},
      {"lighting_point_orbit_freq_y", l.lighting_point_orbit_freq_y, 2.0f},
      {"lighting_point_orbit_phase", l.lighting_point_orbit_phase, 1.5707964f},
      {"lighting_env_rotation", l.lighting_env_rotation, 0.0f},
  };
  // EXPECT_EQ on floats is exact, so a default must be the very same float as in the table, not
  // just close to it.
  for (const auto& c : numbers) EXPECT_EQ(c.value, c.expected) << c.key;
  EXPECT_TRUE(l.lighting_enabled);
  EXPECT_FALSE(l.lighting_env_mode || l.lighting_env_spin || l.lighting_point_orbit ||
               l.lighting_point_orbit_show_path || l.lighting_light_show_marker);
}

// Both resources go in before the plugin, and both differ from the defaults: a spacing of 12
// instead of 5, and one object instead of none. A plugin that inserted its defaults
// unconditionally would overwrite them.
TEST(ObjectsPlugin, KeepsResourcesInsertedEarlier) {
  engine::App app;
  ViewSettings v;
  v.grid_spacing_mm = 12.0f;
  app.insert_resource(v);
  ObjectList design;
  design.add_new_object();
  app.insert_resource(design);
  app.add_plugin<ObjectsPlugin>();
  EXPECT_EQ(app.world().res<ViewSettings>().grid_spacing_mm, 12.0f);
  EXPECT_EQ(app.world().res<ObjectList>().objects.size(), 1u);
}

TEST(ObjectsPlugin, RegistersEditGeneratorRequest) {
  engine::App app;
  app.add_plugin<ObjectsPlugin>();
  std::vector<std::uint32_t> seen;
  app.add_systems(engine::Schedule::Update, engine::system("writer", [](engine::Ctx& c) {
                    // Without the first_run() guard the second update would send another 42 and
                    // the final comparison would fail.
                    if (c.first_run()) c.write(EditGeneratorRequest{42});
                  }));
  app.add_systems(engine::Schedule::Update, engine::system("reader", [&seen](engine::Ctx& c) {
                                              for (const auto& m : c.read<EditGeneratorRequest>())
                                                seen.push_back(m.id);
                                            }).after("writer"));
  app.update();
  // The second update shows that a message already read is not handed to the same reader again:
  // seen still holds a single 42.
  app.update();
  EXPECT_EQ(seen, std::vector<std::uint32_t>{42});
}

namespace {

// The first `jumps` stitches become jumps, so jumps must not exceed stitches, or the loop would
// index past the end.
ObjectList one_object(std::size_t stitches, std::size_t jumps) {
  ObjectList l;
  l.add_new_object();
  l.objects[0].stitches.resize(stitches);
  for (std::size_t i = 0; i < jumps; ++i) l.objects[0].stitches[i].jump = true;
  return l;
}

}  // namespace

TEST(ValidationPlugin, RecountsOnlyWhenTheDesignChanged) {
  engine::App app;
  app.add_plugin<ObjectsPlugin>();
  app.add_plugin<validation::ValidationPlugin>();
  auto& w = app.world();
  EXPECT_EQ(w.res<validation::ValidationResults>(), validation::ValidationResults{});

  // Replaces the list without marking it as changed, so the recount below comes from the system's
  // first run and not from this write.
  w.res_mut<ObjectList>().bypass_change_detection() = one_object(100, 3);
  app.update();  // first run: the object list counts as changed
  // Of 100 stitches 3 are jumps, which leaves 97. The second pair counts the selection, and it is
  // the same because add_new_object selected the object.
  EXPECT_EQ(w.res<validation::ValidationResults>(), (validation::ValidationResults{97, 3, 97, 3}));

  // A write that the change detection does not see is not recounted.
  w.res_mut<ObjectList>().bypass_change_detection().objects[0].stitches.resize(10);
  app.update();
  EXPECT_EQ(w.res<validation::ValidationResults>().design_stitches, 97u);

  // Any write access counts as a change, whatever was written.
  w.res_mut<ObjectList>()->selected.clear();
  app.update();
  // Now the shortened list is counted: 10 stitches, the first 3 still jumps, give 7 and 3. The
  // cleared selection gives 0 and 0.
  EXPECT_EQ(w.res<validation::ValidationResults>(), (validation::ValidationResults{7, 3, 0, 0}));
}

namespace {
// A type of its own, so that EXPECT_THROW cannot mistake another runtime_error for the fatal call.
struct FatalCalled : std::runtime_error {
  using std::runtime_error::runtime_error;
};
void throw_on_fatal(std::string_view message, const std::source_location&) {
  throw FatalCalled(std::string(message));
}
}  // namespace

TEST(ObjectList, TextBoxMembersOfAnInvalidIndexIsABrokenInvariant) {
  auto previous = engine::set_fatal_handler(&throw_on_fatal);
  ObjectList l;
  l.add_new_object();
  // The list holds one object, so index 1 is the first invalid one.
  EXPECT_THROW(text_box_members(l.objects, 1), FatalCalled);
  // The handler is global to the process and later tests need the earlier one back. EXPECT_THROW
  // does not leave the test on failure, so this line is reached either way.
  engine::set_fatal_handler(previous);
}
