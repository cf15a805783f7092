// Live stitch styles through the value form: every kind and fill algorithm
// comes back equal, and its value holds exactly the keys of its variant.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "files/io/convert.h"
#include "files/io/value.h"

namespace {

using nlohmann::json;
using objects::StitchKind;
using objects::StitchStyle;

// Only the member names are collected, so a member that holds null counts the same as one with a
// value. The set makes the later comparison independent of order.
std::set<std::string> keys_of(const json& object) {
  std::set<std::string> keys;
  for (const auto& item : object.items()) keys.insert(item.key());
  return keys;
}

// One row of the expected value form. An empty key set selects the check for a plain JSON string;
// a non-empty one selects the check for an object with the variant name as its single key.
struct KindCase {
  StitchKind kind;
  const char* variant;
  std::set<std::string> keys;  // empty: a bare name
};

// The key sets are exact, so adding, renaming or dropping a saved field means changing its row
// here. SatinColumn and Motif list no motif key because that member is left out while it is unset,
// whereas other unset members appear as null.
const KindCase kKinds[] = {
    {StitchKind::Running, "Running", {"spacing_mm", "random_fraction", "redwork"}},
    {StitchKind::Bean, "Bean", {"spacing_mm", "repeat_count", "random_fraction", "redwork"}},
    {StitchKind::Zigzag, "Zigzag", {"spacing_mm", "width_mm", "pull_comp_mm", "max_stitch_mm", "pattern", "align"}},
    {StitchKind::WideRun,
     "WideRun",
     {"rows", "row_spacing_mm", "stitch_mm", "stagger_fraction", "stagger_repeats", "pattern", "pattern_scale",
      "pattern_row_repeat", "max_stitch_mm"}},
    {StitchKind::Fill,
     "Fill",
     {"algorithm", "inset_mm", "use_inset", "underlay", "guide_id", "cut_guide_ids", "fill_rule", "gradient"}},
    {StitchKind::Guide, "Guide", {}},
    {StitchKind::Stop, "Stop", {}},
    {StitchKind::SatinColumn,
     "SatinColumn",
     {"spacing_mm", "pull_comp_mm", "max_stitch_mm", "short_stitches", "underlay", "pattern"}},
    {StitchKind::Manual, "Manual", {}},
    {StitchKind::Applique,
     "Applique",
     {"placement_spacing_mm", "tackdown", "tackdown_spacing_mm", "tackdown_width_mm", "border_spacing_mm",
      "border_width_mm", "border_pull_comp_mm"}},
    {StitchKind::Decorative,
     "Decorative",
     {"pattern_name", "pattern_points", "pattern", "interpolate", "size_mm", "width_mult", "curve_step_mm",
      "min_stitch_mm", "flip", "gap_mm"}},
    {StitchKind::Motif, "Motif", {"width_mm", "align"}},
};

// Runs the whole chain live style, saved record, JSON value, saved record, live style. If reading
// fails, the EXPECT records it with the JSON text and a default style is returned, so the caller's
// loop goes on to the next case.
StitchStyle through_value(const StitchStyle& live) {
  const json v = io::to_value(io::stitch_style_to_saved(live));
  auto back = io::from_value<io::SavedStitchStyle>(v);
  EXPECT_TRUE(back.ok()) << v.dump();
  return back.ok() ? io::saved_to_stitch_style(std::move(back.value())) : StitchStyle{};
}

TEST(ValueLiveStyles, EveryKindComesBackWithItsKeys) {
  for (const KindCase& c : kKinds) {
    const StitchStyle live = objects::default_style(c.kind);
    EXPECT_TRUE(through_value(live) == live) << c.variant;
    const json v = io::to_value(io::stitch_style_to_saved(live));
    if (c.keys.empty()) {
      EXPECT_EQ(v, json(c.variant));
    } else {
      // This must stop the test rather than just record a failure: v is const, and indexing a
      // const json object with a missing key is undefined behaviour.
      ASSERT_TRUE(v.is_object() && v.size() == 1 && v.contains(c.variant)) << v.dump();
      EXPECT_EQ(keys_of(v[c.variant]), c.keys) << c.variant;
    }
  }
}

TEST(ValueLiveStyles, EveryFillAlgorithmComesBackWithItsKeys) {
  using objects::FillAlgorithm;
  struct AlgorithmCase {
    FillAlgorithm algorithm;
    const char* variant;
    std::set<std::string> keys;
  };
  // Every algorithm is default-constructed here, so the expected keys are those written when
  // nothing was set by hand.
  const AlgorithmCase cases[] = {
      {FillAlgorithm::Parallel{},
       "Parallel",
       {"spacing_mm", "angle_deg", "stitch_mm", "min_stitch_mm", "max_stitch_mm", "stagger_fraction",
        "stagger_repeats", "random_fraction", "pattern", "pattern_scale", "pattern_row_repeat", "max_link_mm"}},
      {FillAlgorithm::Circular{},
       "Circular",
       {"spacing_mm", "stitch_mm", "min_stitch_mm", "max_stitch_mm", "seam_offset_deg"}},
      {FillAlgorithm::Spiral{}, "Spiral", {"spacing_mm", "stitch_mm", "min_stitch_mm", "max_stitch_mm"}},
      {FillAlgorithm::Meander{},
       "Meander",
       {"spacing_mm", "stitch_mm", "wiggle", "pattern", "pattern_scale", "angle_deg", "max_link_mm"}},
      {FillAlgorithm::Satin{}, "Satin", {"spacing_mm", "angle_deg", "pull_comp_mm", "max_stitch_mm"}},
  };
  for (const AlgorithmCase& c : cases) {
    // The other fill settings keep their defaults, which leaves the algorithm as the one thing
    // that differs between cases.
    StitchStyle::Fill fill;
    fill.algorithm = c.algorithm;
    const StitchStyle live = fill;
    EXPECT_TRUE(through_value(live) == live) << c.variant;
    // The indexed value is a temporary, so the algorithm part is copied out of it. On a non-const
    // json a missing key is inserted as null, so a lost member reaches the next assertion as null
    // and fails there.
    const json algorithm = io::to_value(io::stitch_style_to_saved(live))["Fill"]["algorithm"];
    ASSERT_TRUE(algorithm.contains(c.variant)) << algorithm.dump();
    EXPECT_EQ(keys_of(algorithm[c.variant]), c.keys) << c.variant;
  }
}

}  // namespace
