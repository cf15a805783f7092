/*
 * Pins the default settings, the comparison of records, and the tables that give each enum value
 * its number, stored name, shown name and, for tie patterns, default size and shape. Stored names
 * are also parsed back, so writing and reading must agree. A name outside the tables must give no
 * value instead of a fallback.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/project_settings/settings.h"

using namespace project_settings;

TEST(ProjectSettings, DefaultRecord) {
  const ProjectSettings s;
  EXPECT_TRUE(s.ties.tie_in);
  EXPECT_TRUE(s.ties.tie_off);
  EXPECT_EQ(s.ties.pattern, TiePattern::BackAndForth);
  EXPECT_FLOAT_EQ(s.ties.scale_mm, 0.4f);
  EXPECT_EQ(s.ties.repeats, 2u);
  EXPECT_EQ(s.trim.after, TrimAfter::Auto);
  EXPECT_EQ(s.trim.jump_mm, 0.0f);
  EXPECT_FALSE(s.hoop_alignment_marks);
  // A tie override of an object is the same record with the same defaults.
  EXPECT_EQ(TieSettings{}, s.ties);
}

TEST(ProjectSettings, RecordsCompareByEveryField) {
  ProjectSettings a, b;
  b.ties.repeats = 3;
  EXPECT_NE(a, b);
  // Copying a back before the next change leaves one differing field, so each inequality rests on
  // that field alone.
  b = a;
  b.trim.jump_mm = 2.5f;
  EXPECT_NE(a, b);
  b = a;
  b.hoop_alignment_marks = true;
  EXPECT_NE(a, b);
  b = a;
  EXPECT_EQ(a, b);
}

// The points of one repeat begin with the first move away from the tie point, so (0, 0) appears
// only as a return to it.
struct TieCase {
  TiePattern pattern;
  int value;
  const char* stored;
  const char* shown;
  float default_size;
  std::vector<objects::Vec2> points;
};

TEST(ProjectSettings, TiePatternTable) {
  const std::vector<TieCase> cases = {
      {TiePattern::BackAndForth, 0, "BackAndForth", "Back and forth", 0.4f, {{1, 0}, {0, 0}}},
      {TiePattern::Star, 1, "Star", "Star", 0.3f,
       {{1, 0}, {0, 0}, {-0.5f, 0.866f}, {0, 0}, {-0.5f, -0.866f}, {0, 0}}},
      {TiePattern::Cross, 2, "Cross", "Cross", 0.3f,
       {{0.707f, 0.707f}, {0, 0}, {-0.707f, -0.707f}, {0, 0}, {-0.707f, 0.707f}, {0, 0},
        {0.707f, -0.707f}, {0, 0}}},
      {TiePattern::Triangle, 3, "Triangle", "Triangle", 0.3f,
       {{0.866f, 0.5f}, {0.866f, -0.5f}, {0, 0}}},
      {TiePattern::Zigzag, 4, "Zigzag", "Zigzag", 0.3f,
       {{0.5f, 0.5f}, {1, -0.5f}, {1.5f, 0}, {1, 0.5f}, {0.5f, -0.5f}, {0, 0}}},
  };
  // A pattern added to kAllTiePatterns without a row here fails at once, as the loop below would
  // not notice it.
  ASSERT_EQ(std::size(kAllTiePatterns), cases.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(static_cast<int>(c.pattern), c.value);
    EXPECT_EQ(stored_name(c.pattern), c.stored);
    EXPECT_EQ(display_name(c.pattern), c.shown);
    EXPECT_FLOAT_EQ(default_size_mm(c.pattern), c.default_size);
    EXPECT_EQ(tie_pattern_from_stored(c.stored), c.pattern);
    auto shape = unit_shape(c.pattern);
    // Has to stop the test on a mismatch, because the loop below indexes the expected points by
    // the length of the shape.
    ASSERT_EQ(shape.size(), c.points.size());
    for (std::size_t i = 0; i < shape.size(); ++i) EXPECT_EQ(shape[i], c.points[i]) << i;
    // Every repeat ends back on the tie point, so repeats join up.
    EXPECT_EQ(shape.back(), objects::Vec2(0, 0));
  }
}

TEST(ProjectSettings, TrimAfterTable) {
  struct Case {
    TrimAfter after;
    int value;
    const char* stored;
    const char* shown;
  };
  const Case cases[] = {{TrimAfter::Auto, 0, "Auto", "By length"},
                        {TrimAfter::Always, 1, "Always", "Always"},
                        {TrimAfter::Never, 2, "Never", "Never"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(static_cast<int>(c.after), c.value);
    EXPECT_EQ(stored_name(c.after), c.stored);
    EXPECT_EQ(display_name(c.after), c.shown);
    EXPECT_EQ(trim_after_from_stored(c.stored), c.after);
  }
}

// The whole text must match: a trailing space or another letter case is enough to be refused.
TEST(ProjectSettings, UnknownStoredNamesAreRefused) {
  // Display names, other cases and near misses are not stored names.
  for (const char* name : {"", "Back and forth", "backandforth", "star", "Star ", "By length"})
    EXPECT_FALSE(tie_pattern_from_stored(name).has_value()) << name;
  // "Always" and "Never" cannot stand in this list, since their shown and stored names are the
  // same. Auto is shown as "By length", so that text can.
  for (const char* name : {"", "By length", "auto", "Sometimes", "Never "})
    EXPECT_FALSE(trim_after_from_stored(name).has_value()) << name;
}
