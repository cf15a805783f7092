// Labels cut to their row: the cut is the longest start that fits with its
// ellipsis, the measure walks only what is shown however long the text is,
// and rows copy at most the first few hundred characters of a name.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "app/shell/gui/elide.h"
#include "app/shell/gui/widgets.h"

namespace {

// A measure of fixed-width characters (10 points each, one per byte) that
// counts the characters it walks.
struct CountingMeasure {
  std::size_t* walked;
  std::size_t operator()(std::string_view s, float limit) const {
    std::size_t n = 0;
    while (n < s.size()) {
      ++*walked;
      if (float(n + 1) * 10.0f > limit) break;
      ++n;
    }
    return n;
  }
};

TEST(ElidedTextCut, KeepsWhatFitsAndLeavesRoomForTheEllipsis) {
  struct Case {
    std::string text;
    float avail;
    std::string shown;  // before the ellipsis the caller adds
  };
  const Case cases[] = {
      {"abcdef", 60.0f, "abcdef"},    // fits exactly: whole, no ellipsis
      {"abcdefg", 60.0f, "abcd"},     // 4 x 10 + the ellipsis' 15 fits in 60
      {"abcdefg", 10.0f, ""},         // not even the ellipsis fits
      {"ab\ncd", 100.0f, "ab"},       // one line: the rest is elided
      {"ab\r\ncd", 100.0f, "ab"},
      {"\nabc", 100.0f, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::size_t walked = 0;
    EXPECT_EQ(gui::elided_text_cut(c.text, c.avail, 15.0f, CountingMeasure{&walked}), c.shown);
  }
}

TEST(ElidedTextCut, WalksOnlyWhatIsShownHoweverLongTheText) {
  for (const std::size_t length : {std::size_t{3'000}, std::size_t{30'000}, std::size_t{300'000}}) {
    SCOPED_TRACE(length);
    const std::string text(length, 'N');
    std::size_t walked = 0;
    const std::string_view shown = gui::elided_text_cut(text, 200.0f, 15.0f, CountingMeasure{&walked});
    EXPECT_EQ(shown.size(), 18u);
    // Two measures (the whole width, then the room left by the ellipsis),
    // each stopping one character past what fits.
    EXPECT_LE(walked, 2 * (20u + 1u));
  }
}

// The real toolkit font: the drawn label stays inside its width, and its
// cut is the longest start that fits with the ellipsis.
TEST(DrawTextElided, DrawsTheLongestStartThatFitsWithItsEllipsis) {
  ImGui::CreateContext();
  auto& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(800, 200);
  unsigned char* px = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
  ImGui::NewFrame();
  ImFont* font = ImGui::GetFont();
  const float size = 12.0f;
  const auto width = [&](std::string_view s) { return font->CalcTextSizeA(size, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x; };
  struct Case {
    std::string text;
    float avail;
  };
  const Case cases[] = {
      {"Rose centre", 400.0f},
      {std::string(100'000, 'N'), 150.0f},
      {"Wide WWWWWWWWWWWWWWWWWW and narrow iiiiiiiiiiiiiiiiiiiiiii", 120.0f},
      {std::string(300'000, 'A'), 30.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const int before = dl->VtxBuffer.Size;
    gui::draw_text_elided(dl, ImVec2(10.0f, 20.0f), 10.0f + c.avail, c.text, IM_COL32_WHITE, size);
    float right = 10.0f;
    for (int i = before; i < dl->VtxBuffer.Size; ++i) right = std::max(right, dl->VtxBuffer[i].pos.x);
    EXPECT_LE(right, 10.0f + c.avail + 0.5f);
    // Recompute the cut the slow way: the longest start whose width with
    // the ellipsis fits.
    std::string_view kept = c.text;
    if (width(c.text) > c.avail) {
      const float room = c.avail - width(gui::kEllipsis);
      std::size_t keep = 0;
      while (keep < c.text.size() && width(kept.substr(0, keep + 1)) <= room) ++keep;
      kept = kept.substr(0, keep);
    }
    // Every visible glyph is one quad of 4 vertices (spaces draw none), the
    // ellipsis one more.
    const auto visible = std::count_if(kept.begin(), kept.end(), [](char ch) { return ch != ' '; }) +
                         (kept.size() < c.text.size() ? 1 : 0);
    EXPECT_EQ(dl->VtxBuffer.Size - before, int(visible) * 4);
  }
  ImGui::EndFrame();
  ImGui::DestroyContext();
}

TEST(DisplayLabel, KeepsTheFirstCharactersOfALongName) {
  struct Case {
    std::string text;
    std::size_t max_chars;
    std::string want;
  };
  const Case cases[] = {
      {"Rose centre", 256, "Rose centre"},
      {std::string(256, 'N'), 256, std::string(256, 'N')},
      {std::string(100'000, 'N'), 256, std::string(256, 'N') + "\xE2\x80\xA6"},
      // Whole UTF-8 sequences: three two-byte characters kept of four.
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\xA6"},
      {"", 256, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    EXPECT_EQ(gui::display_label(c.text, c.max_chars), c.want);
  }
}

}  // namespace
