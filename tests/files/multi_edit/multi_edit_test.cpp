// Multi-object editing: snapshots, their differences, and a change carried
// to other objects without disturbing what the change did not touch.

#include <gtest/gtest.h>

#include "files/multi_edit/multi_edit.h"
#include "model/objects/object.h"

namespace {

using nlohmann::json;
using objects::DesignObject;
using objects::StitchStyle;

// Builds the shared fixture: a Fill object whose algorithm is Parallel. Fields not set here keep
// the DesignObject defaults, and the tests rely on that: hoop_id and tie_override stay empty and
// so appear as null in a snapshot. The colour 10, 20, 30 is repeated as JSON text in the
// expectations below.
DesignObject fill_object(std::uint32_t id, float spacing, float angle) {
  DesignObject o;
  o.id = id;
  StitchStyle::Fill fill;
  objects::style::Parallel parallel;
  parallel.spacing_mm = spacing;
  parallel.angle_deg = angle;
  fill.algorithm = parallel;
  o.stitch_style = fill;
  o.thread_color = {10, 20, 30};
  return o;
}

// The object must hold a Fill with a Parallel algorithm: the pointer from get_if is dereferenced
// unchecked, and std::get throws for another algorithm. The reference points into the object, so
// copy a value out before changing the object's style.
const objects::style::Parallel& parallel_of(const DesignObject& o) {
  return std::get<objects::style::Parallel>(o.stitch_style.get_if<StitchStyle::Fill>()->algorithm);
}

// Runs the path the tests share: snapshot both objects, then compare the snapshots. The same path
// vector serves as working space for the whole comparison.
std::vector<multi_edit::FieldChange> changes(const DesignObject& before, const DesignObject& after) {
  std::vector<std::string> path;
  std::vector<multi_edit::FieldChange> out;
  multi_edit::diff_fields(multi_edit::snapshot_fields(before), multi_edit::snapshot_fields(after),
                          path, out);
  // diff_fields must hand the path back as it got it, with each name it pushed on the way down
  // removed again.
  EXPECT_TRUE(path.empty());
  return out;
}

TEST(MultiEditSnapshot, HoldsTheSixFields) {
  const json map = multi_edit::snapshot_fields(fill_object(1, 0.4f, 30.0f));
  std::vector<std::string> keys;
  // nlohmann::json keeps object keys sorted, so the expected list is alphabetical, and comparing
  // whole vectors also catches a seventh key.
  for (const auto& item : map.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"force_trim_after", "hoop_id", "stitch_style", "thread_color",
                                            "thread_color_source", "tie_override"}));
  EXPECT_EQ(map["thread_color"], json::parse("[10,20,30]"));
  // An empty optional is present as null, not left out. A change from absent to set therefore has
  // a before value to report.
  EXPECT_TRUE(map["hoop_id"].is_null() && map["tie_override"].is_null());
  EXPECT_TRUE(map["stitch_style"]["Fill"]["algorithm"]["Parallel"].contains("angle_deg"));
}

// One edit and the single change it must produce. The edit is a plain function pointer, so the
// lambdas in the table cannot capture anything. A before or after equal to kAny is left unchecked.
struct DiffCase {
  const char* what;
  void (*edit)(DesignObject&);
  std::vector<std::string> path;
  json before;
  json after;
};

class MultiEditDiff : public ::testing::TestWithParam<DiffCase> {};

TEST_P(MultiEditDiff, YieldsOneChangeAtThePath) {
  const DiffCase& c = GetParam();
  const DesignObject before = fill_object(1, 0.4f, 30.0f);
  // Starting from a copy means that the edit is the only source of differences.
  DesignObject after = before;
  c.edit(after);
  const auto out = changes(before, after);
  // Stops here unless there is exactly one change, because the lines below read out[0].
  ASSERT_EQ(out.size(), 1u) << c.what;
  EXPECT_EQ(out[0].path, c.path) << c.what;
  // Null is a real expectation and is compared; only the discarded marker skips the check.
  if (!c.before.is_discarded()) {
    EXPECT_EQ(out[0].before, c.before) << c.what;
  }
  if (!c.after.is_discarded()) {
    EXPECT_EQ(out[0].after, c.after) << c.what;
  }
}

// Marks a value the case does not pin down. A discarded value is distinct from null, which several
// cases expect literally.
const json kAny = json(json::value_t::discarded);

// The cases show how deep a path goes. One changed colour byte reports the whole three-number
// array at thread_color, since arrays are not entered. A changed angle goes five names down. A
// switch from Fill to Running stops at stitch_style, because the two sides have different keys
// below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MultiEditDiff,
    ::testing::Values(
        DiffCase{"red byte", [](DesignObject& o) { o.thread_color.r = 200; }, {"thread_color"},
                 json::parse("[10,20,30]"), json::parse("[200,20,30]")},
        DiffCase{"tie override set", [](DesignObject& o) { o.tie_override.emplace(); }, {"tie_override"},
                 json(nullptr), kAny},
        DiffCase{"hoop from absent to 2", [](DesignObject& o) { o.hoop_id = 2; }, {"hoop_id"}, json(nullptr),
                 json(2)},
        DiffCase{"one fill parameter",
                 [](DesignObject& o) {
                   // Edits the angle inside the existing variant. Assigning a new style with
                   // another variant would end the path at stitch_style instead.
                   std::get<objects::style::Parallel>(o.stitch_style.get_if<StitchStyle::Fill>()->algorithm)
                       .angle_deg = 60.0f;
                 },
                 {"stitch_style", "Fill", "algorithm", "Parallel", "angle_deg"}, json(30.0), json(60.0)},
        DiffCase{"style variant", [](DesignObject& o) { o.stitch_style = StitchStyle::Running{}; },
                 {"stitch_style"}, kAny, kAny}),
    [](const auto& info) {
      // GoogleTest does not accept spaces in parameter names, so "red byte" becomes "red_byte".
      // The names must also stay unique within the suite.
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(MultiEditDiffRules, SameObjectTwiceHasNoChange) {
  const DesignObject o = fill_object(1, 0.4f, 30.0f);
  EXPECT_TRUE(changes(o, o).empty());
}

TEST(MultiEditDiffRules, NumbersOfDifferentKindsDiffer) {
  // The library's own == calls 2 and 2.0 equal, so same_value has to compare the kind of number as
  // well.
  EXPECT_FALSE(multi_edit::same_value(json(2), json(2.0)));
  EXPECT_FALSE(multi_edit::same_value(json(5u), json(-5) ));
  EXPECT_TRUE(multi_edit::same_value(json::parse(R"({"a":[1,2.5]})"), json::parse(R"({"a":[1,2.5]})")));
  std::vector<std::string> path;
  std::vector<multi_edit::FieldChange> out;
  // The parser stores 2 as an integer and 2.0 as a float, so this pair gives one change only if
  // diff_fields compares as strictly as same_value.
  multi_edit::diff_fields(json::parse(R"({"a":2})"), json::parse(R"({"a":2.0})"), path, out);
  EXPECT_EQ(out.size(), 1u);
}

// An angle changed on the primary reaches the other fills; each keeps its
// own spacing because the change is written into each object's own snapshot.
TEST(MultiEditApply, AngleChangeKeepsEachSpacing) {
  // The spacings all differ, so a copied style would show. Object 3 starts at 10 degrees, not at
  // the primary's 30: a target need not hold the change's before value for a parameter to reach
  // it.
  std::vector<DesignObject> objs = {fill_object(1, 0.3f, 30.0f), fill_object(2, 0.5f, 30.0f),
                                    fill_object(3, 0.7f, 10.0f)};
  DesignObject edited = objs[0];
  std::get<objects::style::Parallel>(edited.stitch_style.get_if<StitchStyle::Fill>()->algorithm).angle_deg =
      75.0f;
  const auto out = changes(objs[0], edited);
  ASSERT_EQ(out.size(), 1u);
  for (std::size_t i = 1; i < objs.size(); ++i) {
    // Taken by value before the call, since parallel_of returns a reference into the object that
    // apply_changes rewrites.
    const float spacing = parallel_of(objs[i]).spacing_mm;
    EXPECT_TRUE(multi_edit::apply_changes(objs[i], out));
    EXPECT_EQ(parallel_of(objs[i]).angle_deg, 75.0f);
    EXPECT_EQ(parallel_of(objs[i]).spacing_mm, spacing);
    EXPECT_TRUE(objs[i].stale);
  }
}

TEST(MultiEditApply, ChangesThatDoNotFitAreSkipped) {
  const DesignObject primary = fill_object(1, 0.3f, 30.0f);
  DesignObject edited = primary;
  std::get<objects::style::Parallel>(edited.stitch_style.get_if<StitchStyle::Fill>()->algorithm).angle_deg =
      75.0f;
  const auto angle = changes(primary, edited);

  // A running object has no fill angle: nothing is written.
  DesignObject running;
  running.stitch_style = StitchStyle::Running{};
  // The path runs through Fill, which a Running snapshot lacks. The result is false and the stale
  // flag stays clear, so a change that finds no place leaves no trace.
  EXPECT_FALSE(multi_edit::apply_changes(running, angle));
  EXPECT_TRUE(running.stitch_style.is<StitchStyle::Running>());
  EXPECT_FALSE(running.stale);

  // A switch of variant reaches only objects that had the primary's variant.
  DesignObject to_running = primary;
  to_running.stitch_style = StitchStyle::Running{};
  const auto variant = changes(primary, to_running);
  // Spacing and angle differ from the primary's 0.3 and 30, so the match is on the kind of style
  // and not on equal contents.
  DesignObject other_fill = fill_object(2, 0.6f, 5.0f);
  EXPECT_TRUE(multi_edit::apply_changes(other_fill, variant));
  EXPECT_TRUE(other_fill.stitch_style.is<StitchStyle::Running>());
  DesignObject zigzag;
  zigzag.stitch_style = StitchStyle::Zigzag{};
  // The change starts from a Fill and this object is a Zigzag, so its style is kept.
  EXPECT_FALSE(multi_edit::apply_changes(zigzag, variant));
  EXPECT_TRUE(zigzag.stitch_style.is<StitchStyle::Zigzag>());
}

TEST(MultiEditApply, NonStyleFieldsReadBackAndUnreadableValuesKeepTheField) {
  DesignObject target = fill_object(2, 0.5f, 30.0f);
  const StitchStyle style_before = target.stitch_style;
  // Built by hand to mix values that read with one that does not: 256 is one above the largest
  // colour byte. The tie value names only tie_in, so a partial object must read too.
  std::vector<multi_edit::FieldChange> out = {
      {{"hoop_id"}, json(nullptr), json(2)},
      {{"tie_override"}, json(nullptr), json::parse(R"({"tie_in":false})")},
      {{"force_trim_after"}, json(false), json(true)},
      {{"thread_color"}, json::parse("[10,20,30]"), json::parse("[256,0,0]")},
  };
  EXPECT_TRUE(multi_edit::apply_changes(target, out));
  EXPECT_EQ(target.hoop_id, std::optional<std::uint32_t>(2));
  ASSERT_TRUE(target.tie_override);
  EXPECT_FALSE(target.tie_override->tie_in);
  EXPECT_TRUE(target.force_trim_after);
  EXPECT_EQ(target.thread_color, (objects::Rgb{10, 20, 30}));  // 256 does not read
  // The style was not among the changes and must come through the snapshot and back unaltered.
  EXPECT_TRUE(target.stitch_style == style_before);
  // Ties, trims and hoops alone do not ask for new stitches; a colour change
  // does, even when its value did not read.
  DesignObject quiet = fill_object(3, 0.5f, 30.0f);
  // The same changes without out[3], the colour, which is the one that would set the stale flag.
  EXPECT_TRUE(multi_edit::apply_changes(quiet, {out[0], out[1], out[2]}));
  EXPECT_FALSE(quiet.stale);
}

}  // namespace

namespace {

TEST(MultiEditApply, HoopValuesThatDoNotFitKeepTheHoop) {
  // The last member is the hoop expected afterwards. Each object starts at 7, a number no case
  // offers, so 7 at the end means that the value was refused.
  struct Case {
    const char* what;
    nlohmann::json value;
    std::optional<std::uint32_t> hoop;
  };
  // Signed and unsigned integers both read, as JSON keeps them as separate kinds. 4294967296 is
  // one more than 32 bits can hold and must not wrap to 0. The float 2.0 is refused even though it
  // is whole.
  const Case cases[] = {{"null clears", nullptr, std::nullopt},
                        {"signed 3", 3, 3u},
                        {"unsigned 4", 4u, 4u},
                        {"negative", -1, 7u},
                        {"above 32 bits", 4294967296ull, 7u},
                        {"float", 2.0, 7u},
                        {"text", "2", 7u}};
  for (const Case& c : cases) {
    objects::DesignObject o;
    o.hoop_id = 7;
    // The result is true even for the refused values: it does not tell whether the new value could
    // be read.
    EXPECT_TRUE(multi_edit::apply_changes(o, {{{"hoop_id"}, nlohmann::json(7), c.value}})) << c.what;
    EXPECT_EQ(o.hoop_id, c.hoop) << c.what;
  }
}

}  // namespace
