// The GUI pass asks for one more frame while an auto-sized window has not
// yet taken the size of what it shows: a window whose contents grow takes
// its new size only in the pass after, and an idle loop that slept after the
// first would leave it clipped until the next input.

#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/gui_pass.h"

namespace {

struct HeadlessContext {
  HeadlessContext() { engine::gui_pass::create(engine::gui_pass::Backend::Headless); }
  ~HeadlessContext() { engine::gui_pass::destroy(); }
};

// One pass showing an auto-sized window of `lines` lines; returns whether
// the pass asks for another, and the window's height through `height`.
bool pass(int lines, float* height) {
  engine::gui_pass::begin({800, 600, 1.0f, 1.0f / 60.0f});
  ImGui::SetNextWindowPos(ImVec2(10, 10));
  ImGui::Begin("dialog", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
  for (int i = 0; i < lines; ++i) ImGui::TextUnformatted("The update couldn't be installed.");
  *height = ImGui::GetWindowHeight();
  ImGui::End();
  return engine::gui_pass::end();
}

// Runs passes while the GUI asks for them (bounded); returns how many ran.
int settle(int lines, float* height) {
  int n = 1;
  while (pass(lines, height)) {
    if (++n > 10) break;
  }
  return n;
}

}  // namespace

TEST(GuiSettle, GrownContentsGetThePassThatResizesTheWindow) {
  HeadlessContext ctx;
  float h1 = 0, h2 = 0, h3 = 0;
  EXPECT_LE(settle(2, &h1), 5);
  // Nothing changes: a pass asks for no other.
  EXPECT_FALSE(pass(2, &h1));
  // The contents grow: the pass that first shows them must ask for the one
  // that sizes the window to them, and the loop then comes to rest.
  const int passes = settle(6, &h2);
  EXPECT_GE(passes, 2);
  EXPECT_LE(passes, 5);
  EXPECT_FALSE(pass(6, &h3));
  EXPECT_GT(h3, h1 + 3 * ImGui::GetTextLineHeight());
  EXPECT_FLOAT_EQ(h2, h3);
}
