/*
 * Builds small App instances whose systems append their names to a shared Log resource, runs whole
 * frames and compares the recorded names with the expected sequence. run_frame empties the log,
 * updates the app and hands back a copy, so each of its results covers exactly one frame; Log has
 * to be added with init_resource before that. Two parameterised tables hold functions that add
 * systems to a fresh App: one for constraints that resolve to an order, one for constraints that
 * form a cycle. The single tests cover command visibility, run conditions, piped systems, local
 * state and systems added between frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app.h"
#include "test_support.h"

namespace {

using engine::App;
using engine::Ctx;
using engine::Schedule;
using engine::system;
using engine_test::FatalCalled;
using engine_test::ThrowOnFatal;

// Every system appends its name here when it runs.
struct Log {
  // Grows in run order, so comparing it with a literal list checks both which systems ran and in
  // what sequence.
  std::vector<std::string> names;
};

// The one string is both the label that before() and after() refer to and the text that gets
// logged. The closure copies it because the system runs in later frames, when the caller's
// temporary string is gone.
engine::Systems logger(const std::string& name) {
  return system(name, [name](Ctx& c) { c.res_mut<Log>()->names.push_back(name); });
}

// Clears before the update, so names of an earlier frame cannot leak into the result, and returns
// by value, so the next call's clear() does not touch a result already taken. The world must
// already hold a Log.
std::vector<std::string> run_frame(App& app) {
  app.world().res_mut<Log>()->names.clear();
  app.update();
  return app.world().res<Log>().names;
}

using Names = std::vector<std::string>;

// The names are added in neither alphabetical nor reverse alphabetical order, so sorting by name
// in either direction would fail here. The second frame shows that the order does not drift.
TEST(Schedule, UnconstrainedSystemsRunInInsertionOrder) {
  App app;
  app.init_resource<Log>();
  app.add_systems(Schedule::Update, logger("c"));
  app.add_systems(Schedule::Update, logger("a"));
  app.add_systems(Schedule::Update, logger("b"));
  EXPECT_EQ(run_frame(app), (Names{"c", "a", "b"}));
  EXPECT_EQ(run_frame(app), (Names{"c", "a", "b"}));
}

TEST(Schedule, SchedulesRunInFrameOrderAndStartupOnlyOnce) {
  App app;
  app.init_resource<Log>();
  // Added in scrambled order on purpose.
  app.add_systems(Schedule::Last, logger("last"));
  app.add_systems(Schedule::Update, logger("update"));
  app.add_systems(Schedule::First, logger("first"));
  app.add_systems(Schedule::PostUpdate, logger("post"));
  app.add_systems(Schedule::Startup, logger("startup"));
  app.add_systems(Schedule::PreUpdate, logger("pre"));
  // The log is cleared only at the start of run_frame, so start-up systems appear in the first
  // frame's list, ahead of First. In the second frame the same list is expected without them.
  EXPECT_EQ(run_frame(app), (Names{"startup", "first", "pre", "update", "post", "last"}));
  EXPECT_EQ(run_frame(app), (Names{"first", "pre", "update", "post", "last"}));
}

}  // namespace

namespace {

// The enumerators serve directly as set labels in in_set(), before(), after() and chain_sets(); no
// set has to be declared first.
enum class Ui { Menu, SidePanels, Bottom };
enum class Other { Menu };  // same value as Ui::Menu, different set

// Plain functions rather than closures, because the cases below use their addresses as labels.
void fn_a(Ctx& c) { c.res_mut<Log>()->names.push_back("fn_a"); }
void fn_b(Ctx& c) { c.res_mut<Log>()->names.push_back("fn_b"); }

// One row of the ordering table: add() receives an App that holds only an empty Log, and expected
// is the full log of one frame.
struct OrderCase {
  const char* what;
  // A plain function pointer is enough because the lambdas in the table capture nothing; a
  // capturing lambda would not convert to it.
  void (*add)(App&);
  Names expected;
};

class Ordering : public ::testing::TestWithParam<OrderCase> {};

TEST_P(Ordering, ResolvesToExpectedSequence) {
  App app;
  app.init_resource<Log>();
  // All systems and set rules are in place before the first frame, so the order of the calls
  // inside add() matters only as insertion order.
  GetParam().add(app);
  EXPECT_EQ(run_frame(app), GetParam().expected) << GetParam().what;
  // The order is the same every frame.
  EXPECT_EQ(run_frame(app), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ordering,
    ::testing::Values(
        OrderCase{"after a system added later",
                  [](App& a) {
                    // "y" does not exist yet at this call. The label must therefore be looked up
                    // when the order is resolved and not when the constraint is stated.
                    a.add_systems(Schedule::Update, logger("x").after("y"));
                    a.add_systems(Schedule::Update, logger("y"));
                  },
                  {"y", "x"}},
        OrderCase{"before a system added earlier",
                  [](App& a) {
                    a.add_systems(Schedule::Update, logger("x"));
                    // "y" is inserted second but runs first: a constraint outranks insertion
                    // order.
                    a.add_systems(Schedule::Update, logger("y").before("x"));
                  },
                  {"y", "x"}},
        OrderCase{"constraint on a missing system is ignored",
                  [](App& a) {
                    // No system is called "nobody" and no system is in Ui::Bottom, so neither
                    // constraint has anything to act on and insertion order x, y remains.
                    a.add_systems(Schedule::Update, logger("x").after("nobody"));
                    a.add_systems(Schedule::Update, logger("y").before(Ui::Bottom));
                  },
                  {"x", "y"}},
        OrderCase{"function labels",
                  [](App& a) {
                    // The constraint names the function's address, while the system itself is
                    // registered as "B". A system can thus be found by its function as well as by
                    // its name.
                    a.add_systems(Schedule::Update, system("A", fn_a).after(&fn_b));
                    a.add_systems(Schedule::Update, system("B", fn_b));
                  },
                  {"fn_b", "fn_a"}},
        OrderCase{"chain keeps listed order against insertion order",
                  [](App& a) {
                    a.add_systems(Schedule::Update, logger("z"));
                    // The links give c before b before a, and y must precede c. The unconstrained
                    // z was inserted first and keeps its place, so the result is z, y, c, b, a.
                    a.add_systems(Schedule::Update, engine::chain(logger("c"), logger("b"), logger("a")));
                    a.add_systems(Schedule::Update, logger("y").before("c"));
                  },
                  {"z", "y", "c", "b", "a"}},
        OrderCase{"nested chains flatten",
                  [](App& a) {
                    // The inner chain takes one link of the outer one: a comes before b and c, and
                    // d after both, while b still precedes c.
                    a.add_systems(Schedule::Update,
                                  engine::chain(logger("a"), engine::chain(logger("b"), logger("c")), logger("d")));
                    a.add_systems(Schedule::Update, logger("first").before("a"));
                  },
                  {"first", "a", "b", "c", "d"}},
        OrderCase{"chain around an unordered group",
                  [](App& a) {
                    // Only the group as a whole is a link, so both members run between a and d.
                    // Between c and b there is no constraint, so they keep the order in which they
                    // are listed.
                    a.add_systems(Schedule::Update,
                                  engine::chain(logger("a"), engine::group(logger("c"), logger("b")), logger("d")));
                    a.add_systems(Schedule::Update, logger("free"));
                  },
                  {"a", "c", "b", "d", "free"}},
        OrderCase{"chain() on a group",
                  [](App& a) {
                    a.add_systems(Schedule::Update, logger("late").after("q"));
                    // chain() turns the group's listing into an order, p before q. "late" was
                    // inserted first but waits for q, which gives p, q, late.
                    a.add_systems(Schedule::Update, engine::group(logger("p"), logger("q")).chain());
                  },
                  {"p", "q", "late"}},
        OrderCase{"chained sets order their members",
                  [](App& a) {
                    // Members are inserted in the reverse of the set order, so insertion order
                    // alone would put bottom first.
                    a.add_systems(Schedule::Update, logger("bottom").in_set(Ui::Bottom));
                    a.add_systems(Schedule::Update, logger("side").in_set(Ui::SidePanels));
                    a.add_systems(Schedule::Update, logger("menu1").in_set(Ui::Menu));
                    a.add_systems(Schedule::Update, logger("menu2").in_set(Ui::Menu));
                    // Chaining sets orders every member of one set before every member of the
                    // next. Within Ui::Menu nothing is said, so menu1 and menu2 stay in insertion
                    // order.
                    a.chain_sets(Schedule::Update, {Ui::Menu, Ui::SidePanels, Ui::Bottom});
                    // A constraint on a set holds for all its members: theme precedes both menu
                    // systems, and bar below follows everything in Ui::Bottom, even though both
                    // are added after the sets were chained.
                    a.add_systems(Schedule::Update, logger("theme").before(Ui::Menu));
                    a.add_systems(Schedule::Update, logger("bar").after(Ui::Bottom));
                    a.add_systems(Schedule::Update, logger("free"));
                  },
                  {"theme", "menu1", "menu2", "side", "bottom", "bar", "free"}},
        OrderCase{"sets of different enum types with equal values are distinct",
                  [](App& a) {
                    // Both Menu enumerators have the value 0, so a set label needs the enum type
                    // as well as the number. "x" is inserted first and waits for "other"; "ui" has
                    // no constraint of its own and leads by insertion order.
                    a.add_systems(Schedule::Update, logger("x").after(Other::Menu));
                    a.add_systems(Schedule::Update, logger("ui").in_set(Ui::Menu));
                    a.add_systems(Schedule::Update, logger("other").in_set(Other::Menu));
                  },
                  {"ui", "other", "x"}},
        OrderCase{"set configured after a system",
                  [](App& a) {
                    a.add_systems(Schedule::Update, logger("inside").in_set(Ui::Menu));
                    a.add_systems(Schedule::Update, logger("s"));
                    // The rule arrives after "inside" has already joined the set and still applies
                    // to it, so it moves behind "s" although it was inserted first.
                    a.configure_sets(Schedule::Update, engine::configure_set(Ui::Menu).after("s"));
                  },
                  {"s", "inside"}},
        OrderCase{"nested set inherits its parent's order",
                  [](App& a) {
                    a.add_systems(Schedule::Update, logger("inner").in_set(Other::Menu));
                    a.add_systems(Schedule::Update, logger("side").in_set(Ui::SidePanels));
                    // "inner" belongs to Ui::Bottom only by way of Other::Menu. The chain below
                    // puts Ui::Bottom before Ui::SidePanels, and that order passes down through
                    // the nested set to "inner".
                    a.configure_sets(Schedule::Update, engine::configure_set(Other::Menu).in_set(Ui::Bottom));
                    a.chain_sets(Schedule::Update, {Ui::Bottom, Ui::SidePanels});
                  },
                  {"inner", "side"}},
        OrderCase{"systems of one plugin ordered after another plugin's",
                  [](App& a) {
                    // Refers to a system that the other plugin registers. Labels are shared across
                    // the whole schedule, so neither plugin needs to know the other's type.
                    struct Later : engine::Plugin {
                      void build(App& app) override {
                        app.add_systems(Schedule::Update, logger("later::sync").after("early::resample"));
                      }
                    };
                    struct Early : engine::Plugin {
                      void build(App& app) override {
                        app.add_systems(Schedule::Update, logger("early::regenerate").before("early::resample"));
                        app.add_systems(Schedule::Update, logger("early::resample"));
                      }
                    };
                    // Later is added first on purpose: its constraint has to wait for a label that
                    // Early supplies with the next call.
                    a.add_plugin(Later{});
                    a.add_plugin(Early{});
                  },
                  {"early::regenerate", "early::resample", "later::sync"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Schedule, SystemOrderReportsResolvedNames) {
  App app;
  app.init_resource<Log>();
  app.add_systems(Schedule::PostUpdate, logger("b").after("a"));
  app.add_systems(Schedule::PostUpdate, logger("a"));
  // No frame has run at this point, so asking for the order must resolve the constraints by
  // itself.
  EXPECT_EQ(app.system_order(Schedule::PostUpdate), (Names{"a", "b"}));
  EXPECT_TRUE(app.system_order(Schedule::Last).empty());
}

struct CycleCase {
  const char* what;
  void (*add)(App&);
};

class Cycles : public ::testing::TestWithParam<CycleCase> {};

// The guard turns a fatal error into an exception for the length of the test. It is declared
// before the App and so is destroyed after it, which keeps the throwing handler in place while the
// App is torn down.
TEST_P(Cycles, AreFatal) {
  ThrowOnFatal guard;
  App app;
  app.init_resource<Log>();
  // Stands outside the try block: adding contradictory constraints has to succeed, and the cycle
  // is to be reported by update().
  GetParam().add(app);
  try {
    app.update();
    FAIL() << "no fatal for " << GetParam().what;
  } catch (const FatalCalled& e) {
    // Looks only for the word "cycle", so the rest of the message can change without breaking the
    // test.
    EXPECT_NE(std::string(e.what()).find("cycle"), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cycles,
    ::testing::Values(CycleCase{"two systems",
                                [](App& a) {
                                  a.add_systems(Schedule::Update, logger("x").after("y"));
                                  a.add_systems(Schedule::Update, logger("y").after("x"));
                                }},
                      CycleCase{"chain against a before",
                                [](App& a) {
                                  a.add_systems(Schedule::Update, engine::chain(logger("x"), logger("y")));
                                  // The chain gives x before y; z after y and before x closes the
                                  // loop x, y, z, x. No two systems contradict each other
                                  // directly.
                                  a.add_systems(Schedule::Update, logger("z").after("y").before("x"));
                                }},
                      CycleCase{"set chain against a member's constraint",
                                [](App& a) {
                                  a.add_systems(Schedule::Update, logger("m").in_set(Ui::Menu));
                                  // The loop appears only once sets are expanded to members: the
                                  // chained sets put m before b, while b asks to run before m.
                                  a.add_systems(Schedule::Update, logger("b").in_set(Ui::Bottom).before("m"));
                                  a.chain_sets(Schedule::Update, {Ui::Menu, Ui::Bottom});
                                }},
                      CycleCase{"in the start-up schedule",
                                [](App& a) {
                                  // Start-up systems are due in the first frame, so the same
                                  // update() call has to report a cycle among them.
                                  a.add_systems(Schedule::Startup, logger("x").before("x2"));
                                  a.add_systems(Schedule::Startup, logger("x2").before("x"));
                                }}));

TEST(Schedule, CommandsOfAChainLinkAreVisibleToTheNextLink) {
  struct Marker {};
  App app;
  app.init_resource<Log>();
  app.add_systems(Schedule::Update,
                  engine::chain(system("spawn", [](Ctx& c) { c.commands().spawn(Marker{}); }),
                                system("count", [](Ctx& c) {
                                  c.res_mut<Log>()->names.push_back(std::to_string(c.query<Marker>().size()));
                                })));
  // The entity is spawned through deferred commands, so a count of 1 in the first frame shows that
  // they were applied between the two links; otherwise it would be 0. The entity survives the
  // frame, which makes the next count 2.
  EXPECT_EQ(run_frame(app), (Names{"1"}));
  EXPECT_EQ(run_frame(app), (Names{"2"}));
}

TEST(Schedule, RunConditionsGateEveryFrame) {
  struct Enabled {
    bool on = false;
  };
  App app;
  app.init_resource<Log>().init_resource<Enabled>();
  app.add_systems(Schedule::Update,
                  engine::group(logger("gated1"), logger("gated2")).run_if([](Ctx& c) { return c.res<Enabled>().on; }));
  app.add_systems(Schedule::Update, logger("always"));
  EXPECT_EQ(run_frame(app), (Names{"always"}));
  // Nothing is added again after the switch, so the condition must be evaluated anew in each
  // frame. It was stated once on the group and gates both members, while "always" runs regardless.
  app.world().res_mut<Enabled>()->on = true;
  EXPECT_EQ(run_frame(app), (Names{"gated1", "gated2", "always"}));
}

// The local counter starts at zero and survives between frames, so the returned values are 10, 20
// and so on.
int produce(Ctx& c) {
  int& calls = c.local<int>();
  return ++calls * 10;
}
void consume(Ctx& c, int value) {
  int& own = c.local<int>();  // separate from produce's local of the same type
  own += 1;
  // Logs the piped value and this function's own run count, "10/1" in the first frame. If both
  // functions shared one int, it would already stand at 2 here and the log would read "10/2".
  c.res_mut<Log>()->names.push_back(std::to_string(value) + "/" + std::to_string(own));
}

TEST(Schedule, PipedSystemFeedsOutputAndRunsAsOneUnit) {
  App app;
  app.init_resource<Log>();
  app.add_systems(Schedule::Update, engine::pipe("theme", produce, consume).before("menu"));
  app.add_systems(Schedule::Update, logger("menu"));
  // Both functions label the piped unit.
  app.add_systems(Schedule::Update, logger("after_consume").after(&consume).before(&produce));
  // Has to exist before the update that hits the cycle. It lives to the end of the test, so a
  // fatal error in the second App would surface as an exception too.
  ThrowOnFatal guard;
  EXPECT_THROW(app.update(), FatalCalled);  // after consume yet before produce: a cycle

  App ok;
  ok.init_resource<Log>();
  // Naming the second function still places "early" before the whole unit, because nothing can be
  // scheduled between produce and consume. The fresh App also starts both local counters from zero
  // again.
  ok.add_systems(Schedule::Update, logger("early").before(&consume));
  ok.add_systems(Schedule::Update, engine::pipe("theme", produce, consume).before("menu"));
  ok.add_systems(Schedule::Update, logger("menu"));
  EXPECT_EQ(run_frame(ok), (Names{"early", "10/1", "menu"}));
  EXPECT_EQ(run_frame(ok), (Names{"early", "20/2", "menu"}));
}

TEST(Schedule, PipedSystemWithoutOutput) {
  App app;
  app.init_resource<Log>();
  // The first function returns nothing, so the second takes only the context. The two still run in
  // sequence as one system.
  app.add_systems(Schedule::Update, engine::pipe("p", fn_a, [](Ctx& c) { c.res_mut<Log>()->names.push_back("tail"); }));
  EXPECT_EQ(run_frame(app), (Names{"fn_a", "tail"}));
}

TEST(Schedule, ExclusiveSystemGetsTheWorld) {
  struct Icon {
    int size = 0;
  };
  App app;
  app.init_resource<Log>();
  // This system takes the World itself and not a Ctx, and inserts the resource on the spot. Icon
  // is never initialised elsewhere, so the chain is what guarantees that it exists when "read"
  // asks for it.
  app.add_systems(Schedule::Update, engine::chain(system("icon", [](engine::World& w) { w.insert_resource(Icon{32}); }),
                                                  system("read", [](Ctx& c) {
                                                    c.res_mut<Log>()->names.push_back(
                                                        std::to_string(c.res<Icon>().size));
                                                  })));
  EXPECT_EQ(run_frame(app), (Names{"32"}));
}

TEST(Schedule, LocalStateIsPerSystemInstance) {
  App app;
  app.init_resource<Log>();
  // The same closure is registered twice below. Its state lives in the system's local and not in
  // the closure, so each registration counts 1, 2 on its own.
  auto counter = [](Ctx& c) {
    int& n = c.local<int>();
    ++n;
    c.res_mut<Log>()->names.push_back(std::to_string(n));
  };
  app.add_systems(Schedule::Update, system("one", counter));
  // The condition asks for a local of the same type but is true whatever it finds. It is there to
  // show that this does not disturb the system's own count.
  app.add_systems(Schedule::Update, system("two", counter).run_if([](Ctx& c) { return c.local<int>() == 0 || true; }));
  EXPECT_EQ(run_frame(app), (Names{"1", "1"}));
  EXPECT_EQ(run_frame(app), (Names{"2", "2"}));
}

TEST(Schedule, SystemsAddedAfterAFrameJoinTheOrder) {
  App app;
  app.init_resource<Log>();
  app.add_systems(Schedule::Update, logger("a"));
  EXPECT_EQ(run_frame(app), (Names{"a"}));
  // The order was already resolved for the first frame, so a later addition has to cause it to be
  // worked out again; "b" then runs ahead of the older "a".
  app.add_systems(Schedule::Update, logger("b").before("a"));
  EXPECT_EQ(run_frame(app), (Names{"b", "a"}));
}

TEST(Schedule, MainThreadPinIsAcceptedAndRuns) {
  App app;
  app.init_resource<Log>();
  app.add_systems(Schedule::Update, logger("dialog").on_main_thread());
  EXPECT_EQ(run_frame(app), (Names{"dialog"}));
}

}  // namespace
