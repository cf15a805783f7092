// The pattern builder: the trim rule, stops and thread changes, jumps inside
// a run, ties, rounding and centring, long moves, thread texts and failures.
#include "files/io/machine_pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>

#include "embroidery/stitch_kinds.h"

namespace io {
namespace {

using stitches::Stitch;

// Owned stitch lists behind the runs' views.
struct Runs {
  // push_back on a deque leaves its existing elements where they are, so the views taken from
  // earlier lists still hold as more runs are added. The views point into this object, so it has
  // to outlive every use of its runs.
  std::deque<std::vector<Stitch>> storage;
  std::vector<SewingRun> runs;
  // Returns a reference into the runs vector so a test can set flags on the new run. The next add
  // may reallocate that vector, so set the flags before adding another run.
  SewingRun& add(std::vector<Stitch> st, objects::Rgb color = {200, 30, 40}) {
    storage.push_back(std::move(st));
    SewingRun r;
    r.stitches = storage.back();
    r.thread_color = color;
    r.name = "Object";
    // Read before the push, so the ids count up from 0 and match the run's index.
    r.object_id = static_cast<std::uint32_t>(runs.size());
    runs.push_back(r);
    return runs.back();
  }
};

// All points share one y, so the distance between two neighbours is just the difference of their x
// values and can be compared with jump_mm by eye. Jump and stop flags keep their defaults.
std::vector<Stitch> along_x(std::initializer_list<float> xs, float y = 0) {
  std::vector<Stitch> out;
  for (float x : xs) out.push_back({x, y});
  return out;
}

// With both ties off, the S letters in the expected strings come from the run's own points alone,
// and the trim rule is the one thing left to vary.
project_settings::ProjectSettings no_ties(project_settings::TrimAfter after, float jump_mm) {
  project_settings::ProjectSettings s;
  s.ties.tie_in = s.ties.tie_off = false;
  s.trim.after = after;
  s.trim.jump_mm = jump_mm;
  return s;
}

// Keeps every point, however close to the one before, so the counts do not depend on the filter's
// threshold.
stitches::ties::ExportSettings no_filter() {
  stitches::ties::ExportSettings e;
  e.filter_tiny_stitches = false;
  return e;
}

// The gap runs from x = 2, the first run's end, to x = 5, the second's start. Auto carries it as a
// jump when jump_mm is 5 and cuts it when jump_mm is 2. A colour change or force_trim_after cuts
// even under Never, while a stop between runs of one colour pauses without a trim.
TEST(BuildPattern, TrimRuleBetweenRuns) {
  using project_settings::TrimAfter;
  const objects::Rgb red{200, 30, 40}, blue{20, 40, 200};
  struct Case {
    const char* name;
    TrimAfter after;
    float jump_mm;
    objects::Rgb second_color;
    bool force_trim, stop_after;
    // One letter for each record of the pattern: J jump, S sewn stitch, T trim, C stop, E end.
    // JJSSTJSSE is the home jump, the jump to 0, stitches to 1 and 2, a trim, the jump to 5,
    // stitches to 6 and 7, then the end.
    const char* kinds;
    std::size_t threads;
  };
  // Two runs 3 mm apart. Home jump, then each run starts with a jump.
  const std::vector<Case> cases = {
      {"auto, gap under jump_mm", TrimAfter::Auto, 5, red, false, false, "JJSSJSSE", 1},
      {"auto, gap over jump_mm", TrimAfter::Auto, 2, red, false, false, "JJSSTJSSE", 1},
      {"always", TrimAfter::Always, 5, red, false, false, "JJSSTJSSE", 1},
      {"never", TrimAfter::Never, 0, red, false, false, "JJSSJSSE", 1},
      {"never, colour change", TrimAfter::Never, 0, blue, false, false, "JJSSTCJSSE", 2},
      {"forced trim", TrimAfter::Never, 5, red, true, false, "JJSSTJSSE", 1},
      {"stop object between", TrimAfter::Auto, 5, red, false, true, "JJSSCJSSE", 2},
      {"stop and colour change: one stop", TrimAfter::Auto, 5, blue, false, true, "JJSSTCJSSE", 2},
  };
  for (const Case& c : cases) {
    Runs r;
    // This reference is used only up to the second add, which may move the runs.
    SewingRun& first = r.add(along_x({0, 1, 2}), red);
    first.force_trim_after = c.force_trim;
    first.stop_after = c.stop_after;
    r.add(along_x({5, 6, 7}), c.second_color);
    const auto p = build_pattern(r.runs, no_ties(c.after, c.jump_mm), no_filter()).value();
    EXPECT_EQ(embroidery::testing::stitch_kinds(p), c.kinds) << c.name;
    // A stop between two red runs also counts as a second thread, so the list follows the stops
    // and not the number of distinct colours.
    EXPECT_EQ(p.threads.size(), c.threads) << c.name;
    // Every STOP advances to a thread of the run that follows it.
    EXPECT_EQ(p.stitches.back().color, static_cast<int>(c.threads) - 1) << c.name;
  }
}

TEST(BuildPattern, JumpsAndStopsInsideARun) {
  struct Case {
    const char* name;
    std::vector<Stitch> stitches;
    const char* kinds;
  };
  // The flag sits on the stitch where the move ends: marking index 2 of 0, 1, 11, 12 makes the
  // move from 1 to 11 the jump.
  auto jump_at = [](std::vector<Stitch> s, std::initializer_list<std::size_t> at) {
    for (std::size_t i : at) s[i].jump = true;
    return s;
  };
  // Here the flagged stitch is sewn first: with index 2 of 0, 1, 2, 3 marked, the C comes after
  // the stitch to 2 and before the one to 3.
  auto stop_at = [](std::vector<Stitch> s, std::size_t i) {
    s[i].stop = true;
    return s;
  };
  const std::vector<Case> cases = {
      {"long jump after a sewn stitch is cut", jump_at(along_x({0, 1, 11, 12}), {2}), "JJSTJSE"},
      {"two jumps in a row: one cut", jump_at(along_x({0, 1, 11, 21, 22}), {2, 3}), "JJSTJJSE"},
      {"short jump is carried", jump_at(along_x({0, 1, 4, 5}), {2}), "JJSJSE"},
      {"stop stitch stops after itself", stop_at(along_x({0, 1, 2, 3}), 2), "JJSSCSE"},
      {"a stop on the first stitch is not looked at", stop_at(along_x({0, 1, 2}), 0), "JJSSE"},
  };
  for (const Case& c : cases) {
    Runs r;
    r.add(c.stitches);
    // The limit of 6 mm lies between the jumps in the cases: 10 mm is cut, 3 mm is carried. In the
    // case with two long jumps the second finds the thread already cut, so no second T appears.
    const auto p = build_pattern(r.runs, no_ties(project_settings::TrimAfter::Auto, 6), no_filter()).value();
    EXPECT_EQ(embroidery::testing::stitch_kinds(p), c.kinds) << c.name;
  }
}

TEST(BuildPattern, TiesOpenAndCloseTheFile) {
  Runs r;
  r.add(along_x({0, 2, 4}));
  project_settings::ProjectSettings s;  // ties in and off, back and forth twice
  // The run itself sews two stitches, as the override below shows with JJSSE; the other S letters
  // are the ties at its start and end.
  const auto p = build_pattern(r.runs, s, no_filter()).value();
  EXPECT_EQ(embroidery::testing::stitch_kinds(p), "JJSSSSSSSSSSE");
  // A run's own tie override wins over the project's ties.
  project_settings::TieSettings none;
  none.tie_in = none.tie_off = false;
  r.runs[0].tie_override = none;
  EXPECT_EQ(embroidery::testing::stitch_kinds(build_pattern(r.runs, s, no_filter()).value()), "JJSSE");
}

TEST(BuildPattern, FilterDropsTinyStitchesAndEmptyRunsAddNothing) {
  Runs r;
  // The default export settings used below leave the filter on. Of the four points after the
  // first, spaced 0.1, 0.1, 0.1 and 0.7 mm, two are sewn.
  r.add(along_x({0, 0.1f, 0.2f, 0.3f, 1.0f}));
  r.add({}, {1, 2, 3});  // a run without stitches: no thread, no stop
  const auto p = build_pattern(r.runs, no_ties(project_settings::TrimAfter::Never, 0), {}).value();
  EXPECT_EQ(embroidery::testing::stitch_kinds(p), "JJSSE");
  EXPECT_EQ(p.threads.size(), 1u);

  Runs empty;
  empty.add({});
  // Default project settings have ties on, yet a run without stitches gets none: just the home
  // jump and the end remain.
  const auto q = build_pattern(empty.runs, {}, {}).value();
  EXPECT_EQ(embroidery::testing::stitch_kinds(q), "JE");
  EXPECT_TRUE(q.threads.empty());
}

TEST(BuildPattern, RoundsToTenthsThenCentresTheStitchesOnly) {
  Runs r;
  // Rounding gives x values 5.0, -5.1 and 5.1. Their bounds are -5.1 to 5.1 with the middle at 0,
  // so centring moves nothing and the rounded values can be checked directly.
  r.add({{5.04f, 1}, {-5.06f, 1}, {5.1f, -1}});
  const auto p = build_pattern(r.runs, no_ties(project_settings::TrimAfter::Auto, 0), no_filter()).value();
  // Home jump, three points, end.
  ASSERT_EQ(p.stitches.size(), 5u);
  EXPECT_EQ(p.stitches[0].x, 0.0);  // home stays home
  EXPECT_DOUBLE_EQ(p.stitches[1].x, 5.0);
  EXPECT_DOUBLE_EQ(p.stitches[2].x, -5.1);
  EXPECT_DOUBLE_EQ(p.stitches[3].x, 5.1);

  Runs shifted;
  // The points span x 2 to 7, middle 4.5, and become -2.5 and 2.5; y goes from 3 to 0. The home
  // jump takes no part in the bounds: counting its 0 would put the middle at 3.5 and give -1.5 and
  // 3.5.
  shifted.add(along_x({2.0f, 7.0f}, 3.0f));
  const auto q = build_pattern(shifted.runs, no_ties(project_settings::TrimAfter::Auto, 0), no_filter()).value();
  EXPECT_DOUBLE_EQ(q.stitches[1].x, -2.5);
  EXPECT_DOUBLE_EQ(q.stitches[2].x, 2.5);
  EXPECT_DOUBLE_EQ(q.stitches[1].y, 0.0);
}

TEST(BuildPattern, NoMoveLongerThanTheLimitEvenFarFromTheOrigin) {
  Runs r;
  // Centred, the stitch runs from x = -15 to 15, so the way from home is 15 mm and not the roughly
  // 860 mm of the raw position.
  r.add({{500, -700}, {530, -700}});  // a 30 mm stitch, far from home
  const auto p = build_pattern(r.runs, no_ties(project_settings::TrimAfter::Auto, 0), no_filter()).value();
  int sewn = 0;
  for (std::size_t i = 1; i < p.stitches.size(); ++i) {
    const auto& a = p.stitches[i - 1];
    const auto& b = p.stitches[i];
    // The limit is on the straight-line distance, not on each axis, and is checked for jumps and
    // the end record as well as sewn stitches.
    EXPECT_LE(std::hypot(b.x - a.x, b.y - a.y), kMaxMoveMm + 1e-9) << i;
    sewn += b.flags == embroidery::NORMAL;
  }
  EXPECT_EQ(sewn, 3);  // 30 mm in three stitches of 10 mm
}

// A run that sews nothing must not count when the gap is measured. From 2 straight to 5 is 3 mm,
// under the 5 mm limit, so no T; going by way of the point at 40 would make moves of 38 and 35 mm
// and call for a cut.
TEST(BuildPattern, RunsThatSewNothingAddNoMoveAndKeepTheirStop) {
  struct Case {
    const char* name;
    std::vector<Stitch> middle;  // the run between two sewn runs 3 mm apart
    bool stop_after;
    const char* kinds;
  };
  // The first position of a run is reached by a jump anyway, so flagging the second leaves this
  // run with nothing sewn.
  std::vector<Stitch> jumps = along_x({1, 2});
  jumps[1].jump = true;
  const std::vector<Case> cases = {
      {"one needle position", along_x({40}), false, "JJSSJSSE"},
      {"only jumps", jumps, false, "JJSSJSSE"},
      {"one needle position before a stop", along_x({40}), true, "JJSSCJSSE"},
  };
  for (const Case& c : cases) {
    Runs r;
    r.add(along_x({0, 1, 2}));
    r.add(c.middle).stop_after = c.stop_after;
    r.add(along_x({5, 6, 7}));
    const auto p = build_pattern(r.runs, no_ties(project_settings::TrimAfter::Auto, 5), no_filter()).value();
    EXPECT_EQ(embroidery::testing::stitch_kinds(p), c.kinds) << c.name;
  }
}

TEST(BuildPattern, RefusesBeforeSplittingWhatNoFileCouldHold) {
  struct Case {
    const char* name;
    std::vector<Stitch> stitches;
    std::string reason;
  };
  // NaN makes every ordered comparison false, so a plain "greater than the limit" test would let
  // it pass; the builder has to refuse it as well as the far stitch.
  const std::string outside = "a stitch lies outside the design area or has no valid position";
  std::vector<Stitch> zigzag_far;  // 2,000 stitches across 900 m: no stitch outside, far too many pieces
  // Each of the 1,999 moves is about 900,000 mm long. To stay within 2,000,000 stitches the pieces
  // would have to be about 900 mm each, while the test above shows 30 mm already being split in
  // three.
  for (int i = 0; i < 2000; ++i) zigzag_far.push_back({i % 2 ? 450'000.0f : -450'000.0f, float(i)});
  const std::vector<Case> cases = {
      {"one stitch 50 km away", {{0, 0}, {5, 0}, {50'000'000.0f, 0}, {6, 0}}, outside},
      {"a needle position that is no number", {{0, 0}, {NAN, 0}, {6, 0}}, outside},
      {"moves that would split past the readers' cap", zigzag_far,
       "the design would need more than 2000000 stitches once its long moves are split"},
  };
  for (const Case& c : cases) {
    Runs r;
    r.add(c.stitches);
    const auto p = build_pattern(r.runs, no_ties(project_settings::TrimAfter::Never, 0), no_filter());
    ASSERT_FALSE(p) << c.name;
    EXPECT_EQ(p.error().message, c.reason) << c.name;
  }
  // The file export words it as the format's own refusal.
  Runs far;
  far.add({{0, 0}, {5, 0}, {50'000'000.0f, 0}});
  const auto dir = std::filesystem::path(TOLVANE_BINARY_DIR) / "tests" / "machine_pattern_far";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "far.dst").string();
  // The same refusal, now wrapped with the path and the format's name in capitals and closed with
  // a full stop.
  const auto written = build_emb_pattern(path, "far", far.runs, {}, {});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "libembroidery could not write " + path + ". The design cannot be saved as DST: " +
                                         outside + ".");
  EXPECT_FALSE(std::filesystem::exists(path));
  std::filesystem::remove_all(dir);
}

TEST(ThreadTexts, FromPaletteOrName) {
  SewingRun r;
  r.name = "Rose";
  EXPECT_EQ(thread_texts(r).description, "Rose");
  EXPECT_EQ(thread_texts(r).catalog_number, "");
  // With a colour source the run's name is no longer used: the description joins the third field
  // and the second with a space, and the number becomes the catalog text.
  r.thread_color_source = objects::ColorSource{20, "N", "P"};
  EXPECT_EQ(thread_texts(r).description, "P N");
  EXPECT_EQ(thread_texts(r).catalog_number, "20");
  // The explicit length keeps the zero byte and what follows; built from the literal alone, the
  // string would end at "Ro".
  const std::string with_nul("Ro\0se", 5);
  r.thread_color_source.reset();
  r.name = with_nul;
  // A name holding a zero byte gives an empty description, not the part before the byte.
  EXPECT_EQ(thread_texts(r).description, "");
}

class BuildFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(TOLVANE_BINARY_DIR) / "tests" / "machine_pattern";
    // Files left by an interrupted run could otherwise decide the exists checks in either
    // direction.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    runs_.add(along_x({0, 2, 4}));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string at(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
  Runs runs_;
};

TEST_F(BuildFileTest, TapGetsItsColourFileOthersDoNot) {
  // The extension is matched without regard to case, and the colour file takes the same stem with
  // a lower-case edr.
  ASSERT_TRUE(build_emb_pattern(at("rose.TAP"), "rose", runs_.runs, {}, {}));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "rose.TAP"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "rose.edr"));
  ASSERT_TRUE(build_emb_pattern(at("tulip.dst"), "tulip", runs_.runs, {}, {}));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "tulip.edr"));
}

TEST_F(BuildFileTest, FailuresAreReadable) {
  const auto unknown = build_emb_pattern(at("rose.abc"), "rose", runs_.runs, {}, {});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, "libembroidery could not write " + at("rose.abc") +
                                         ". \"rose.abc\" is not an embroidery machine file this program knows (pes, "
                                         "dst, jef, vp3, exp, xxx, hus, tap or edr).");
  // A missing folder is reported, not created.
  const auto missing = build_emb_pattern(at("no/such/dir/rose.dst"), "rose", runs_.runs, {}, {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "libembroidery could not write " + at("no/such/dir/rose.dst") +
                                         ". The design cannot be saved: \"rose.dst\" cannot be written in its folder.");
  // The format's own limit comes after our text: 600 colours do not fit the
  // 255 colour blocks of a PES file.
  Runs many;
  for (int i = 0; i < 600; ++i)
    many.add(along_x({0, 1, 2}, float(i)), {std::uint8_t(i % 256), std::uint8_t(i / 256), 7});
  const auto blocks = build_emb_pattern(at("rose.pes"), "rose", many.runs, {}, {});
  ASSERT_FALSE(blocks);
  EXPECT_EQ(blocks.error().message, "libembroidery could not write " + at("rose.pes") +
                                        ". The design cannot be saved as PES: it has more than 255 color blocks.");
  // The refused export leaves nothing behind at its path.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "rose.pes"));
  // Nine bytes with the zero at index 4, the position the message names. A C file call would read
  // this path as just "rose", so it has to be refused before any file is opened.
  const auto nul = build_emb_pattern(std::string("rose\0.dst", 9), "rose", runs_.runs, {}, {});
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().message, "Invalid export path: nul byte found in provided data at position: 4");
}

}  // namespace
}  // namespace io
