/*
 * Exercises the entity store: spawning, despawning and changing components directly or through
 * queued commands, then queries, change ticks and transforms. Direct calls on the World take
 * effect at once, while those made through commands() wait for apply_commands or for a point
 * between systems, and many tests check the state on both sides of that point. Handle carries a
 * number that tells entities apart in query results, and MainCamera is an empty marker used for
 * filtering. Tests that involve scheduling run the same operations inside an App.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/components.h"
#include "test_support.h"

namespace {

using engine::App;
using engine::Ctx;
using engine::Entity;
using engine::Schedule;
using engine::system;
using engine::Transform;
using engine::Visibility;

struct MainCamera {};
struct Handle {
  int index = 0;
};

// Returns the indices in the query's own iteration order, unsorted, so callers can check that
// order. A query item begins with the entity, followed by the requested components.
std::vector<int> handle_indices(engine::World& w) {
  std::vector<int> out;
  for (auto [e, h] : w.query<const Handle>()) out.push_back(h.index);
  return out;
}

TEST(Entities, SpawnAndDespawnAreDeferredToTheNextSafePoint) {
  engine::World w;
  Entity e = w.commands().spawn(Handle{1}, Transform{}).id();
  // The id is known at once but the entity does not exist yet.
  EXPECT_FALSE(w.contains(e));
  EXPECT_FALSE(w.has<Handle>(e));
  w.apply_commands();
  EXPECT_TRUE(w.contains(e));
  EXPECT_TRUE(w.has<Handle>(e));
  EXPECT_TRUE(w.has<Transform>(e));
  EXPECT_FALSE(w.has<MainCamera>(e));
  w.commands().despawn(e);
  // The despawn is only queued here, so the entity still exists until the next apply.
  EXPECT_TRUE(w.contains(e));
  w.apply_commands();
  EXPECT_FALSE(w.contains(e));
  EXPECT_FALSE(w.has<Handle>(e));
  EXPECT_EQ(w.get<Handle>(e), nullptr);
}

TEST(Entities, ReservedIdCanBeStoredBeforeItsSpawnIsApplied) {
  struct Owner {
    Entity sprite;
  };
  App app;
  app.init_resource<Owner>();
  // The chain puts "check" after "make" and lets the commands of "make" take effect in between, so
  // the entity is complete for "check" within the same update.
  app.add_systems(Schedule::Update, engine::chain(system("make",
                                                         [](Ctx& c) {
                                                           // Keeps the spawn to one time, however often the
                                                           // schedule runs.
                                                           if (c.first_run()) {
                                                             Entity e = c.commands().reserve();
                                                             // Storing the id before the spawn is queued works
                                                             // because reserve() settles the id at once.
                                                             c.res_mut<Owner>()->sprite = e;
                                                             c.commands().spawn_reserved(e, Handle{5});
                                                             EXPECT_FALSE(c.contains(e));
                                                           }
                                                         }),
                                                  system("check", [](Ctx& c) {
                                                    Entity e = c.res<Owner>().sprite;
                                                    ASSERT_TRUE(c.has<Handle>(e));
                                                    EXPECT_EQ(c.get<Handle>(e)->index, 5);
                                                  })));
  app.update();
}

TEST(Entities, DespawningADeadOrReservedEntityIsASilentNoOp) {
  engine_test::ThrowOnFatal guard;  // nothing here may be fatal
  engine::World w;
  Entity e = w.spawn(Handle{1});
  // The direct despawn reports whether it removed a living entity: true the first time, false for
  // the same id afterwards.
  EXPECT_TRUE(w.despawn(e));
  EXPECT_FALSE(w.despawn(e));
  w.commands().despawn(e);
  w.commands().despawn(e);
  w.commands().despawn(Entity::placeholder());
  w.apply_commands();
  // A reserved id despawned before its spawn is applied never appears.
  Entity r = w.commands().spawn(Handle{2}).id();
  // Returns false because the entity does not exist yet, but the call still cancels the pending
  // spawn: the apply below creates nothing and the count stays 0.
  EXPECT_FALSE(w.despawn(r));
  w.apply_commands();
  EXPECT_FALSE(w.contains(r));
  EXPECT_EQ(w.entity_count(), 0u);
}

TEST(Entities, StaleIdsDoNotReachAnEntityThatReusesTheIndex) {
  engine::World w;
  Entity old = w.spawn(Handle{1});
  w.despawn(old);
  Entity fresh = w.spawn(Handle{2});
  // The premise of the test: unless the index is reused, the checks below would not show that a
  // stale id is told apart from its successor.
  ASSERT_EQ(fresh.index, old.index);
  // The indices match, so the ids must differ in something besides the index.
  EXPECT_NE(fresh, old);
  EXPECT_FALSE(w.contains(old));
  EXPECT_FALSE(w.has<Handle>(old));
  EXPECT_EQ(w.get<Handle>(old), nullptr);
  EXPECT_FALSE(w.get_mut<Handle>(old));
  EXPECT_FALSE(w.insert(old, Transform{}));
  EXPECT_FALSE(w.despawn(old));
  EXPECT_TRUE(w.contains(fresh));
  EXPECT_EQ(w.get<Handle>(fresh)->index, 2);
  // The bit form has to keep everything that equality looks at, not just the index.
  EXPECT_EQ(Entity::from_bits(fresh.to_bits()), fresh);
}

TEST(Entities, InsertReplacesAndIsIgnoredOnceTheEntityIsGone) {
  engine::World w;
  Entity e = w.spawn(Handle{1});
  w.commands().insert(e, Handle{2});
  w.commands().insert(e, MainCamera{});
  w.apply_commands();
  EXPECT_EQ(w.get<Handle>(e)->index, 2);
  EXPECT_TRUE(w.has<MainCamera>(e));
  // Despawned earlier in the same batch: the insert is dropped quietly.
  w.commands().despawn(e);
  // Commands apply in the order they were queued, so the entity is already gone when this one is
  // reached.
  w.commands().insert(e, Handle{3});
  w.apply_commands();
  EXPECT_FALSE(w.contains(e));
  EXPECT_TRUE(w.remove<MainCamera>(e) == false);
}

TEST(Entities, RemoveComponent) {
  engine::World w;
  Entity e = w.spawn(Handle{1}, MainCamera{});
  w.commands().remove<MainCamera>(e);
  w.apply_commands();
  EXPECT_FALSE(w.has<MainCamera>(e));
  EXPECT_TRUE(w.has<Handle>(e));
  // Removing a component the entity no longer has returns false and is not an error.
  EXPECT_FALSE(w.remove<MainCamera>(e));
}

TEST(Queries, IterateInSpawnOrderStablyAcrossFrames) {
  engine::World w;
  std::vector<Entity> es;
  for (int i = 0; i < 6; ++i) es.push_back(w.spawn(Handle{i}));
  // Of indices 0 to 5, 1 and 3 go, which leaves 0, 2, 4, 5; the two later spawns then follow as 10
  // and 11.
  w.despawn(es[1]);
  w.despawn(es[3]);
  // Reuses freed indices but comes last in iteration.
  w.spawn(Handle{10});
  w.spawn(Handle{11});
  EXPECT_EQ(handle_indices(w), (std::vector<int>{0, 2, 4, 5, 10, 11}));
  // Asking again without a change in between must give the same order.
  EXPECT_EQ(handle_indices(w), (std::vector<int>{0, 2, 4, 5, 10, 11}));
  // Replacing a component does not move the entity.
  w.insert(es[0], Handle{100});
  EXPECT_EQ(handle_indices(w), (std::vector<int>{100, 2, 4, 5, 10, 11}));
}

TEST(Queries, FiltersByMarkersAndComponents) {
  engine::World w;
  Entity cam = w.spawn(Transform{}, MainCamera{});
  Entity a = w.spawn(Transform{}, Handle{1});
  // The filters below look at whether a Visibility component is present, not at its value, so
  // Hidden counts as having one.
  Entity b = w.spawn(Transform{}, Handle{2}, Visibility::Hidden);
  // Has no Transform, which is why the Transform query finds 3 entities and the unrestricted one
  // 4.
  w.spawn(Handle{3});

  EXPECT_EQ(w.query<Transform>().size(), 3u);
  EXPECT_EQ(w.query<Transform>().with<MainCamera>().entities(), (std::vector<Entity>{cam}));
  EXPECT_EQ(w.query<Transform>().without<MainCamera>().entities(), (std::vector<Entity>{a, b}));
  // Both a and b carry the two requested components; b drops out because it has a Visibility.
  EXPECT_EQ((w.query<Transform, const Handle>().without<Visibility>().entities()), (std::vector<Entity>{a}));
  EXPECT_EQ((w.query<>().with<Handle, Visibility>().entities()), (std::vector<Entity>{b}));
  EXPECT_EQ(w.query<>().size(), 4u);

  // Writing through a query item changes the component.
  for (auto [e, t, h] : w.query<Transform, const Handle>()) t.translation.z = float(h.index);
  // The loop copied b's handle index, 2, into its z.
  EXPECT_EQ(w.get<Transform>(b)->translation.z, 2.0f);
  auto item = w.query<const Handle>().get(b);
  ASSERT_TRUE(item);
  // Element 0 of the item is the entity, so the first requested component sits at 1.
  EXPECT_EQ(std::get<1>(*item).index, 2);
  // The entity is alive but has no Handle, so it does not match and the result is empty.
  EXPECT_FALSE(w.query<const Handle>().get(cam));
}

TEST(Queries, SingleNeedsExactlyOneMatch) {
  engine::World w;
  // No match gives an empty result, and so do two matches at the end of the test; neither is
  // fatal.
  EXPECT_FALSE(w.query<Transform>().with<MainCamera>().single());
  Entity cam = w.spawn(Transform::from_xyz(1, 2, 3), MainCamera{});
  w.spawn(Transform{});  // not a camera
  auto one = w.query<Transform>().with<MainCamera>().single();
  ASSERT_TRUE(one);
  EXPECT_EQ(std::get<0>(*one), cam);
  EXPECT_EQ(std::get<1>(*one).translation.y, 2.0f);
  EXPECT_EQ(w.query<>().with<MainCamera>().single_entity(), cam);
  w.spawn(Transform{}, MainCamera{});
  EXPECT_FALSE(w.query<Transform>().with<MainCamera>().single());
  EXPECT_FALSE(w.query<>().with<MainCamera>().single_entity());
}

TEST(Queries, MutableAccessMarksTheComponentReadDoesNot) {
  engine::World w;
  Entity e = w.spawn(Transform{});
  // The starting tick. No frame passes in this test, so the increases below come from the accesses
  // alone.
  auto t0 = w.component_changed_tick<Transform>(e);
  for (auto [x, t] : w.query<const Transform>()) (void)t;
  EXPECT_EQ(w.component_changed_tick<Transform>(e), t0);
  // Obtaining the mutable handle does not mark the component yet. set_if_neq compares first, and
  // as the value is equal it writes nothing, returns false and leaves the tick alone.
  auto m = w.get_mut<Transform>(e);
  EXPECT_TRUE(m.set_if_neq(Transform{}) == false);
  EXPECT_EQ(w.component_changed_tick<Transform>(e), t0);
  // Going through the arrow marks the component.
  m->rotation = 1.0f;
  EXPECT_GT(w.component_changed_tick<Transform>(e), t0);
  auto t1 = w.component_changed_tick<Transform>(e);
  // A query for a non-const component marks it on iteration, even though the body writes nothing.
  // Code that only reads should ask for const, or change detection reports false changes.
  for (auto [x, t] : w.query<Transform>()) (void)t;
  EXPECT_GT(w.component_changed_tick<Transform>(e), t1);
}

TEST(Queries, SystemsSeeStartupSpawnsInTheirFirstUpdate) {
  struct Count {
    std::vector<std::size_t> cameras;
  };
  App app;
  app.init_resource<Count>();
  // The spawn is queued during Startup and must be applied before First runs in the same update,
  // or the first count would be 0. The second count stays 1 because Startup runs once.
  app.add_systems(Schedule::Startup, system("spawn_camera", [](Ctx& c) { c.commands().spawn(Transform{}, MainCamera{}); }));
  app.add_systems(Schedule::First, system("count", [](Ctx& c) {
                    c.res_mut<Count>()->cameras.push_back(c.query<>().with<MainCamera>().size());
                  }));
  app.update();
  app.update();
  EXPECT_EQ(app.world().res<Count>().cameras, (std::vector<std::size_t>{1, 1}));
}

TEST(Components, TransformMapsLocalPointsToWorld) {
  struct Case {
    Transform t;
    engine::Vec3 in, out;
  };
  // A rounded value, so rotated coordinates miss whole numbers slightly and are compared with a
  // tolerance.
  const float half_pi = 1.5707963f;
  Case cases[] = {
      {Transform{}, {1, 2, 3}, {1, 2, 3}},
      {Transform::from_xyz(10, -5, 2), {1, 1, 0}, {11, -4, 2}},
      {Transform{{0, 0, 0}, half_pi, {1, 1, 1}}, {1, 0, 0}, {0, 1, 0}},
      {Transform{{1, 1, 0}, half_pi, {2, 3, 1}}, {1, 1, 0}, {-2, 3, 0}},
  };
  // The last case fixes the order scale, rotate, translate: (1, 1) scales to (2, 3), turns a
  // quarter counter-clockwise to (-3, 2) and moves to (-2, 3). Rotating before scaling would give
  // (-1, 4).
  for (auto& c : cases) {
    auto p = c.t.transform_point(c.in);
    EXPECT_NEAR(p.x, c.out.x, 1e-5);
    EXPECT_NEAR(p.y, c.out.y, 1e-5);
    EXPECT_NEAR(p.z, c.out.z, 1e-5);
  }
  EXPECT_TRUE(engine::is_visible(Visibility::Inherited));
  EXPECT_TRUE(engine::is_visible(Visibility::Visible));
  EXPECT_FALSE(engine::is_visible(Visibility::Hidden));
}

}  // namespace
