#include <gtest/gtest.h>

#include "engine/gui_pointer.h"

namespace {

using engine::gui_pointer::ButtonEvent;
using engine::gui_pointer::ButtonQueue;

// A click and a move away that all arrive within one slow frame: the press
// and the release come out one per frame, each where it happened, in order.
TEST(GuiButtonQueue, AClickInOneSlowFrameSpansTwoFramesAtItsOwnPosition) {
  ButtonQueue q;
  q.push({0, true, 35, 24});
  q.push({0, false, 36, 24});
  auto press = q.next();
  ASSERT_TRUE(press);
  EXPECT_TRUE(press->down);
  EXPECT_EQ(press->x, 35);
  auto release = q.next();
  ASSERT_TRUE(release);
  EXPECT_FALSE(release->down);
  EXPECT_EQ(release->x, 36);
  EXPECT_FALSE(q.next());
  EXPECT_TRUE(q.empty());
}

TEST(GuiButtonQueue, UnknownButtonsAndFloodsAreDropped) {
  ButtonQueue q;
  q.push({3, true, 0, 0});  // a side button the toolkit does not read
  q.push({-1, true, 0, 0});
  EXPECT_TRUE(q.empty());
  for (std::size_t i = 0; i < ButtonQueue::kCapacity + 10; ++i) q.push({0, i % 2 == 0, float(i), 0});
  std::size_t n = 0;
  while (auto e = q.next()) {
    EXPECT_EQ(e->x, float(n));  // the oldest are kept, in order
    ++n;
  }
  EXPECT_EQ(n, ButtonQueue::kCapacity);
}

}  // namespace
