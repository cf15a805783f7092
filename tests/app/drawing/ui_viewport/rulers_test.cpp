/*
 * Checks the numbers and texts behind the viewport's rulers and position readout, without drawing.
 * The step tests divide one constant by a camera scale to get points per millimetre, from which
 * ruler_steps picks label and tick distances. The label and readout tests pass millimetres and
 * compare exact strings. The last test follows the box recorded for a readout from one call to the
 * next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/drawing/ui_viewport/rulers.h"

namespace {

using objects::RulerUnit;
using ui_viewport::format_length;
using ui_viewport::format_ruler_label;
using ui_viewport::merge_readout;
using ui_viewport::readout_lines;
using ui_viewport::ruler_steps;

// Screen points per millimetre at camera scale 1. A larger camera scale is further out: at 2 a
// millimetre takes 3.7795 / 2 = 1.89 points.
constexpr float kPx = 3.7795f;

TEST(RulerSteps, FollowZoomUnitAndGrid) {
  struct Case {
    float camera_scale;
    RulerUnit unit;
    float grid;
    float label_mm;
    float minor_mm;
    bool minor_drawn;
  };
  // At scale 1 a label step must reach 55 / 3.7795 = 14.6 mm, so 25 mm is taken. Minor ticks are
  // not drawn when under 7 points apart (0.5 mm at scale 0.6 is 3.1 points) or when no finer than
  // the labels (5 mm against 5 mm at scale 0.1).
  const Case cases[] = {
      {1.0f, RulerUnit::Mm, 5.0f, 25.0f, 5.0f, true},
      {0.5f, RulerUnit::Mm, 5.0f, 10.0f, 5.0f, true},
      {0.1f, RulerUnit::Mm, 5.0f, 5.0f, 5.0f, false},
      {1.0f, RulerUnit::Inch, 5.0f, 25.4f, 3.175f, true},
      {2.0f, RulerUnit::Inch, 5.0f, 50.8f, 6.35f, true},
      // So far out that no table entry reaches 55 points: the last one.
      {200.0f, RulerUnit::Mm, 5.0f, 2500.0f, 5.0f, false},
      {200.0f, RulerUnit::Inch, 5.0f, 2540.0f, 1270.0f, true},
      // The minor step follows the grid, clamped to 0.5 .. 100 mm.
      {0.05f, RulerUnit::Mm, 0.2f, 5.0f, 0.5f, true},
      {0.6f, RulerUnit::Mm, 0.2f, 10.0f, 0.5f, false},
      {20.0f, RulerUnit::Mm, 250.0f, 500.0f, 100.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.camera_scale << " unit " << int(c.unit) << " grid " << c.grid);
    const auto s = ruler_steps(kPx / c.camera_scale, c.unit, c.grid);
    EXPECT_NEAR(s.label_mm, c.label_mm, 1e-3);
    EXPECT_NEAR(s.minor_mm, c.minor_mm, 1e-3);
    EXPECT_EQ(s.minor_drawn, c.minor_drawn);
  }
}

TEST(RulerSteps, LabelsAtLeast55PointsApart) {
  for (float scale = 0.002f; scale < 300.0f; scale *= 1.37f) {
    for (RulerUnit unit : {RulerUnit::Mm, RulerUnit::Inch}) {
      const float ppm = kPx / scale;
      const auto s = ruler_steps(ppm, unit, 5.0f);
      const float last = unit == RulerUnit::Mm ? 2500.0f : 2540.0f;
      // The coarsest step may fall short of 55 points, as nothing larger is left to take.
      EXPECT_TRUE(s.label_mm * ppm >= 55.0f || std::fabs(s.label_mm - last) < 1e-3) << scale;
      if (s.minor_drawn) {
        EXPECT_GE(s.minor_mm * ppm, 7.0f);
        EXPECT_LT(s.minor_mm, s.label_mm);
      }
    }
  }
}

TEST(EdgeRulerLabel, Texts) {
  struct Case {
    float mm;
    RulerUnit unit;
    const char* text;
  };
  // Values past the 32-bit integer range stop at its ends, and NaN reads as 0.
  const Case cases[] = {
      {25.0f, RulerUnit::Mm, "25"},          {24.9996f, RulerUnit::Mm, "25"},
      {10.5f, RulerUnit::Mm, "10.5"},        {-50.0f, RulerUnit::Mm, "-50"},
      {0.0f, RulerUnit::Mm, "0"},            {12.7f, RulerUnit::Inch, "0.5"},
      {3.175f, RulerUnit::Inch, "0.125"},    {6.35f, RulerUnit::Inch, "0.25"},
      {9.525f, RulerUnit::Inch, "0.375"},    {25.4f, RulerUnit::Inch, "1"},
      {-25.4f, RulerUnit::Inch, "-1"},       {1e12f, RulerUnit::Mm, "2147483647"},
      {-1e12f, RulerUnit::Mm, "-2147483648"}, {std::numeric_limits<float>::quiet_NaN(), RulerUnit::Mm, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_ruler_label(c.mm, c.unit), c.text) << c.mm;
}

TEST(RulerReadout, Lines) {
  const objects::Bounds box{10.0f, 20.0f, 30.0f, 60.0f};
  const auto mouse = readout_lines(objects::Vec2(12.34f, -5.0f), true, box, RulerUnit::Mm);
  // One line for the mouse, three for the selection. The box's middle is at (10 + 30) / 2 = 20 and
  // (20 + 60) / 2 = 40; its size is 30 - 10 = 20 by 60 - 20 = 40.
  ASSERT_EQ(mouse.size(), 4u);
  EXPECT_EQ(mouse[0], "X 12.3mm   Y -5.0mm");
  EXPECT_EQ(mouse[1], "Selected:");
  EXPECT_EQ(mouse[2], "X 20.0mm   Y 40.0mm");
  EXPECT_EQ(mouse[3], "W 20.0mm   H 40.0mm");

  const auto touch = readout_lines(objects::Vec2(1, 1), false, box, RulerUnit::Mm);
  ASSERT_EQ(touch.size(), 3u);
  EXPECT_EQ(touch[0], "Selected:");
  EXPECT_TRUE(readout_lines(objects::Vec2(1, 1), false, std::nullopt, RulerUnit::Mm).empty());
  EXPECT_TRUE(readout_lines(std::nullopt, true, std::nullopt, RulerUnit::Mm).empty());

  const auto inches = readout_lines(objects::Vec2(25.4f, 50.8f), true, std::nullopt, RulerUnit::Inch);
  ASSERT_EQ(inches.size(), 1u);
  EXPECT_EQ(inches[0], "X 1.00in   Y 2.00in");
  // 12.25 is exact in binary, so this is a true tie, and it goes to the even digit.
  EXPECT_EQ(format_length(12.25f, RulerUnit::Mm), "12.2");
}

TEST(RulerReadout, RecordedBoxOnlyGrowsInPlace) {
  const gui::Rect small{38, 38, 100, 60};
  const gui::Rect wide{38, 38, 120, 55};
  // Same corner and same kind of content: the record covers both.
  auto r = merge_readout(ui_viewport::ReadoutRecord{small, true}, wide, true);
  EXPECT_EQ(r.box, (gui::Rect{38, 38, 120, 60}));
  EXPECT_TRUE(r.selection);
  // The selection appeared or went: start again from the current box.
  r = merge_readout(ui_viewport::ReadoutRecord{small, false}, wide, true);
  EXPECT_EQ(r.box, wide);
  // The canvas moved: start again.
  const gui::Rect moved{54, 38, 90, 50};
  // The moved box is smaller both ways, so a size kept from the old record would show.
  EXPECT_EQ(merge_readout(ui_viewport::ReadoutRecord{small, true}, moved, true).box, moved);
  EXPECT_EQ(merge_readout(std::nullopt, small, false).box, small);
}

}  // namespace
