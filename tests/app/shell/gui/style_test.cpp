// Style equality: compares what the fields hold, never the padding bytes
// between them.

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstring>
#include <functional>
#include <new>

#include "app/shell/gui/gui.h"

namespace {

// A style built in memory that held `fill` in every byte before, so padding
// bytes differ between two styles built over different fills.
struct StyleIn {
  alignas(gui::Style) unsigned char bytes[sizeof(gui::Style)];
  gui::Style* style;
  explicit StyleIn(unsigned char fill) {
    std::memset(bytes, fill, sizeof bytes);
    style = new (bytes) gui::Style();
  }
  ~StyleIn() { style->~Style(); }
  StyleIn(const StyleIn&) = delete;
  StyleIn& operator=(const StyleIn&) = delete;
};

TEST(GuiStyle, EqualFieldsCompareEqualWhateverThePaddingHolds) {
  StyleIn zeros(0x00), ones(0xFF);
  EXPECT_TRUE(*zeros.style == *ones.style);
}

TEST(GuiStyle, ADifferenceInAnyKindOfToolkitFieldIsSeen) {
  const std::function<void(ImGuiStyle&)> changes[] = {
      [](ImGuiStyle& s) { s.Alpha = 0.5f; },
      [](ImGuiStyle& s) { s.ItemSpacing.y += 1.0f; },
      [](ImGuiStyle& s) { s.WindowMenuButtonPosition = ImGuiDir_Right; },
      [](ImGuiStyle& s) { s.AntiAliasedFill = !s.AntiAliasedFill; },
      [](ImGuiStyle& s) { s.CircleTessellationMaxError += 0.25f; },
      [](ImGuiStyle& s) { s.Colors[ImGuiCol_COUNT - 1].w = 0.125f; },
      [](ImGuiStyle& s) { s.Colors[ImGuiCol_Text].x = 0.5f; },
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    gui::Style a, b;
    changes[i](b.imgui);
    EXPECT_FALSE(a == b) << "change " << i;
  }
}

}  // namespace
