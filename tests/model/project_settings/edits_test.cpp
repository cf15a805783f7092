/*
 * Checks the rules behind editing tie and trim settings: what a change of pattern does to the
 * size, which sentence describes a trim rule, and how the tie preview is scaled and placed. Each
 * case passes plain values to a free function, so nothing carries over between cases.
 */
#include <gtest/gtest.h>

#include "model/project_settings/edits.h"

namespace {

using namespace project_settings;

// The size follows the pattern only if it matches the old pattern's default within a small
// tolerance. So 0.40005 counts as 0.4 and becomes 0.3, but 0.4 on a star, whose default is 0.3,
// stays.
TEST(PickPattern, CarriesTheDefaultSizeOnlyWhenUnchanged) {
  struct Case {
    const char* name;
    TiePattern from;
    float size;
    TiePattern to;
    float want_size;
  };
  const Case cases[] = {
      {"back and forth 0.4 to star", TiePattern::BackAndForth, 0.4f, TiePattern::Star, 0.3f},
      {"star 0.3 back to back and forth", TiePattern::Star, 0.3f, TiePattern::BackAndForth, 0.4f},
      {"star 0.3 to cross keeps 0.3", TiePattern::Star, 0.3f, TiePattern::Cross, 0.3f},
      {"a changed size stays", TiePattern::BackAndForth, 0.5f, TiePattern::Star, 0.5f},
      {"within the tolerance", TiePattern::BackAndForth, 0.40005f, TiePattern::Zigzag, 0.3f},
      {"a loaded star at 0.4 is a changed size", TiePattern::Star, 0.4f, TiePattern::Triangle, 0.4f},
  };
  for (const Case& c : cases) {
    TieSettings t;
    t.pattern = c.from;
    t.scale_mm = c.size;
    pick_pattern(t, c.to);
    EXPECT_EQ(t.pattern, c.to) << c.name;
    EXPECT_FLOAT_EQ(t.scale_mm, c.want_size) << c.name;
  }
}

// Limits of zero, below zero or as tiny as 1e-7 share one text. 12.25 is exact in binary, so one
// decimal is a tie that goes to the even digit, 12.2.
TEST(TrimRuleSummary, OneLinePerRule) {
  struct Case {
    TrimAfter after;
    float jump;
    const char* text;
  };
  const Case cases[] = {
      {TrimAfter::Auto, 0.0f, "Every jump is cut."},
      {TrimAfter::Auto, -2.0f, "Every jump is cut."},
      {TrimAfter::Auto, 1e-7f, "Every jump is cut."},
      {TrimAfter::Auto, 3.0f, "Jumps up to 3.0mm are carried, not cut."},
      {TrimAfter::Auto, 12.25f, "Jumps up to 12.2mm are carried, not cut."},
      {TrimAfter::Always, 3.0f, "Every object is cut off from the next one."},
      {TrimAfter::Never, 0.0f, "Never cut between objects. Gaps inside one, and colour changes, still cut."},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_rule_summary({c.after, c.jump}), c.text);
}

TEST(TiePreview, ShapeRepeatedCentredAndNeverBelowOnePointPerUnit) {
  // Back and forth in a 400 x 46 strip: A 0, B 1, E 0.5 -> K = min(392/2.4, 38/1.1).
  const TiePreview p = tie_preview(TiePattern::BackAndForth, 2, 0, 0, 400, 46);
  // The height is the tighter limit: 38/1.1 is about 34.5, 392/2.4 about 163.
  EXPECT_FLOAT_EQ(p.scale, 38.0f / 1.1f);
  EXPECT_FLOAT_EQ(p.start.x, 200.0f - 0.5f * p.scale);
  EXPECT_FLOAT_EQ(p.start.y, 23.0f);
  ASSERT_EQ(p.points.size(), 4u);
  EXPECT_FLOAT_EQ(p.points[0].x, p.start.x + p.scale);
  EXPECT_FLOAT_EQ(p.points[3].x, p.start.x);
  // Zero repeats draw the shape once, five draw it five times.
  EXPECT_EQ(tie_preview(TiePattern::Star, 0, 0, 0, 400, 46).points.size(), 6u);
  EXPECT_EQ(tie_preview(TiePattern::Star, 5, 0, 0, 400, 46).points.size(), 30u);
  // Positive y is drawn upwards.
  const TiePreview t = tie_preview(TiePattern::Triangle, 1, 0, 0, 400, 46);
  EXPECT_LT(t.points[0].y, t.start.y);
  // A tiny strip still scales by one point per unit.
  EXPECT_FLOAT_EQ(tie_preview(TiePattern::Cross, 1, 0, 0, 5, 5).scale, 1.0f);
}

}  // namespace
