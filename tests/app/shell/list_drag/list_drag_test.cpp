#include <gtest/gtest.h>

#include <vector>

#include "app/shell/list_drag/list_drag.h"

using list_drag::RowRect;

TEST(ListDrag, Start) {
  struct Case {
    const char* what;
    bool touch;
    float dx, dy;
    double held;
    bool starts;
  };
  const Case cases[] = {
      {"mouse 5 pt", false, 5, 0, 1.0, false},   {"mouse 7 pt", false, 7, 0, 0.0, true},
      {"mouse 6 pt exactly", false, 0, 6, 0.0, false}, {"touch 0.3 s", true, 0, 0, 0.3, false},
      {"touch 0.35 s", true, 0, 0, 0.35, true},  {"touch moved 10 pt", true, 10, 0, 0.5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(list_drag::starts_drag(c.touch, 100, 100, 100 + c.dx, 100 + c.dy, c.held), c.starts);
  }
}

TEST(ListDrag, AutoScroll) {
  // Visible area 100..400.
  EXPECT_NEAR(list_drag::auto_scroll(100, 400, 118, 0.016f), -5.6f, 1e-4);   // 18 pt below the top
  EXPECT_NEAR(list_drag::auto_scroll(100, 400, 118, 0.5f), -35.0f, 1e-3);    // frame capped at 0.1 s
  EXPECT_NEAR(list_drag::auto_scroll(100, 400, 50, 0.1f), -70.0f, 1e-3);     // above the top: full speed
  EXPECT_NEAR(list_drag::auto_scroll(100, 400, 382, 0.016f), 5.6f, 1e-4);    // 18 pt above the bottom
  EXPECT_EQ(list_drag::auto_scroll(100, 400, 250, 0.016f), 0.0f);
}

TEST(ListDrag, DropSlot) {
  // Rows of 10 pt: 0..10, 10..20, 20..30.
  std::vector<RowRect> rows{{0, 0, 100, 10, true}, {0, 10, 100, 20, true}, {0, 20, 100, 30, true}};
  struct Case {
    float y;
    std::size_t slot;
  };
  for (const Case c : {Case{-5, 0}, Case{4, 0}, Case{5, 0}, Case{6, 1}, Case{24, 2}, Case{26, 3}, Case{99, 3}}) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(list_drag::drop_slot(rows, c.y), c.slot);  // halfway lands in the upper gap
  }
  // Rows that are not droppable never get a gap in front of them.
  rows[1].droppable = false;
  rows[2].droppable = false;
  EXPECT_EQ(list_drag::drop_slot(rows, 12), 0u);
  EXPECT_EQ(list_drag::drop_slot(rows, 20), 3u);
  EXPECT_EQ(list_drag::drop_slot(std::vector<RowRect>{}, 0), 0u);
}

TEST(ListDrag, ReleaseAndLanding) {
  EXPECT_FALSE(list_drag::release(2, 2));  // the gap above itself
  EXPECT_FALSE(list_drag::release(2, 3));  // the gap below itself
  EXPECT_EQ(list_drag::release(2, 0), (list_drag::Drop{2, 0}));
  EXPECT_EQ(list_drag::landing_index(0, 3, 3), 2u);
  EXPECT_EQ(list_drag::landing_index(2, 0, 3), 0u);
  EXPECT_EQ(list_drag::landing_index(0, 9, 3), 2u);
  std::vector<int> v{0, 1, 2, 3};
  list_drag::move_item(v, 3, 0);
  EXPECT_EQ(v, (std::vector<int>{3, 0, 1, 2}));
}
