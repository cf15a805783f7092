/*
 * Draws one single card and one pair of cards in a fixed ImGui window and checks what they store,
 * report and where they lie. draw_cards lets the cards edit the Values resource and appends each
 * card call's return value to a vector there, one entry per drawn frame. The tests run frames and
 * send input through the driver, then read the same resource back. The last test calls the
 * number-format helpers directly and needs no window.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include <vector>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/ui_widgets/cards.h"
#include "engine/ctx.h"
#include "support/gui_driver.h"

namespace {

// The values the test window's cards edit and what they reported.
struct Values {
  float size = 5.0f;  // outside 0.1..3 at first
  float left = 1.0f;
  std::uint64_t right = 2;
  std::vector<bool> single_changed;
  std::vector<bool> pair_changed;
  bool bold = false;
};

void draw_cards(engine::Ctx& ctx) {
  // A frame without a ready gui context adds no entry, so entry 0 of each vector comes from the
  // first frame that really drew the cards.
  if (!gui::context_ready()) return;
  auto v = ctx.res_mut<Values>();
  ImGui::SetNextWindowPos(ImVec2(20, 20));
  ImGui::SetNextWindowSize(ImVec2(400, 300));
  ImGui::Begin("cards", nullptr, ImGuiWindowFlags_NoSavedSettings);
  v->bold = ui_widgets::has_bold_family();
  ui_widgets::bold_text("Title");
  v->single_changed.push_back(ui_widgets::section_card(ui_widgets::FloatCard{"Size", &v->size, 0.1f, 3.0f, 0.05, " mm"}));
  v->pair_changed.push_back(ui_widgets::section_card_pair(ui_widgets::FloatCard{"Left", &v->left, 0.0f, 10.0f, 0.1, ""},
                                                          ui_widgets::CountCard{"Right", &v->right, 1, 5, 0.05, ""}));
  ImGui::End();
}

struct Cards : gui_test::Driver {
  Cards()
      : Driver([](engine::App& app) {
          app.insert_resource(Values{});
          app.add_systems(engine::Schedule::Update, engine::system("test::draw_cards", &draw_cards).in_set(UiSet::Menu));
        }) {}
  Values& v() { return res<Values>(); }
  gui::Rect card(std::string_view caption) {
    // A missing card is recorded as a failure, but the test goes on with an empty rectangle
    // instead of reading an empty optional.
    const auto r = gui::item_rect("ui_widgets.card", caption);
    EXPECT_TRUE(r.has_value()) << caption;
    return r.value_or(gui::Rect{});
  }
};

TEST(SectionCard, ClampsWhenShownAndReportsTheChangeOnce) {
  Cards c;
  // Two entries are needed because the first and the last must differ: the first draw brings 5
  // down to 3 and reports a change, a later one finds 3 in range and reports none.
  ASSERT_GE(c.v().single_changed.size(), 2u);
  EXPECT_FLOAT_EQ(c.v().size, 3.0f);
  EXPECT_TRUE(c.v().single_changed[0]);
  EXPECT_FALSE(c.v().single_changed.back());
}

TEST(SectionCard, TypingBeyondTheRangeStoresTheBound) {
  Cards c;
  const gui::Rect r = c.card("Size");
  c.click(r.centre_x(), r.centre_y());
  c.key(engine::KeyCode::KeyA);
  // Clears the old number so that it does not mix with the typed one. The typed 0.01 lies below
  // the minimum of 0.1, so 0.1 is stored.
  for (int i = 0; i < 8; ++i) c.key(engine::KeyCode::Backspace);
  c.type("0.01");
  c.key(engine::KeyCode::Enter);
  EXPECT_FLOAT_EQ(c.v().size, 0.1f);
}

TEST(SectionCardPair, EqualColumnsAndAChangeOnTheRightCounts) {
  Cards c;
  const gui::Rect left = c.card("Left"), right = c.card("Right");
  EXPECT_LT(left.max_x, right.min_x);
  EXPECT_FLOAT_EQ(left.min_y, right.min_y);
  // The right column starts about half way across the window's content.
  EXPECT_NEAR(right.min_x - left.min_x, (400 - 16) / 2.0f, 12.0f);
  // Drops the reports of earlier frames, so the last entry can only come from the frame drawn
  // after the change below.
  c.v().pair_changed.clear();
  c.v().right = 9;  // clamped to 5 when shown
  c.frame();
  EXPECT_EQ(c.v().right, 5u);
  ASSERT_FALSE(c.v().pair_changed.empty());
  // The left value stays at 1, inside 0 to 10, so this report comes from the right card alone.
  EXPECT_TRUE(c.v().pair_changed.back());
}

TEST(BoldText, TheBoldFamilyIsLiveOnceTheThemeIsComplete) {
  Cards c;
  EXPECT_TRUE(c.v().bold);
  EXPECT_TRUE(gui::has_family("Bold"));
  // Family names are matched with their case.
  EXPECT_FALSE(gui::has_family("bold"));
}

TEST(DragFormat, DecimalsFollowTheSpeed) {
  EXPECT_EQ(gui::decimals_for_speed(1.0), 0);
  EXPECT_EQ(gui::decimals_for_speed(0.1), 1);
  EXPECT_EQ(gui::decimals_for_speed(0.05), 2);
  // Three decimals is the expected limit here, although a step of 0.0001 would need four to show.
  EXPECT_EQ(gui::decimals_for_speed(0.0001), 3);
  EXPECT_EQ(gui::drag_format(" mm", 1), "%.1f mm");
  // The suffix becomes part of a printf format, so a literal percent sign has to be doubled.
  // Below, -1 decimals selects the integer format.
  EXPECT_EQ(gui::drag_format("%", 0), "%.0f%%");
  EXPECT_EQ(gui::drag_format("", -1), "%d");
}

}  // namespace
