// The wizard's step panel in the assembled editor, driven without a window:
// clicks on the palette list, the checkbox that only shows without the split
// view, and the undo keys of the Refine step.
#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/generators/convert_image/narrow_row.h"
#include "app/generators/convert_image/state.h"
#include "app/generators/convert_image/wizard_parts.h"
#include "app/shell/gui/widgets.h"
#include "engine/gui_pass.h"
#include "support/gui_driver.h"

namespace convert_image {
namespace {

const Rgb kPanelRed{255, 0, 0}, kPanelGreen{0, 160, 0}, kPanelBlue{0, 0, 255};

// The editor with the wizard open on `step` over a white 2 × 2 picture whose
// grid is built (nothing is due): three colours, red, green and blue, and
// the grid's labels.
struct WizardPanel : gui_test::Driver {
  explicit WizardPanel(WizardStep step, bool split_view = true) {
    ConvertImageState& s = state();
    RgbaImage picture;
    picture.width = picture.height = 2;
    picture.pixels.assign(16, 255);
    s.work = picture;
    s.source = std::make_shared<const RgbaImage>(std::move(picture));
    s.has_source = true;
    s.crop = s.grid_crop = CropRect{0, 0, 2, 2};
    ++s.preview_version;
    s.open = true;
    s.step = step;
    s.split_view = split_view;
    s.palette = {kPanelRed, kPanelGreen, kPanelBlue};
    for (const Rgb& c : s.palette) s.colours.push_back(ColourEntry::picked(c));
    s.colour_roles.assign(3, ConvertRole::TatamiFill);
    s.colour_angles.assign(3, 0.0f);
    s.labels.assign(4, PixelLabel::of(0));
    settle();
  }
  ConvertImageState& state() { return res<ConvertImageState>(); }
  // Frames until the dialog stops moving: it is centred once its size is
  // known, a few frames after it opens.
  void settle() {
    std::optional<gui::Rect> last;
    for (int i = 0; i < 60; ++i) {
      frame();
      const auto now = gui::item_rect(kWizardId, "Cancel");
      if (now && last && now->min_x == last->min_x && now->min_y == last->min_y) return;
      last = now;
    }
    ADD_FAILURE() << "the wizard never settled";
  }
  // Types `text` into the number field at `r` and presses Enter: a click
  // opens the field for typing with its text selected.
  void enter(const gui::Rect& r, const char* text) {
    frame(1000);  // no double click
    click(r.centre_x(), r.centre_y());
    type(text);
    engine::gui_pass::feed_headless_key(ImGuiKey_Enter, true);
    frame();
    engine::gui_pass::feed_headless_key(ImGuiKey_Enter, false);
    frame();
  }
  bool shows(std::string_view label) { return gui::item_rect(kWizardId, label).has_value(); }
  void press(std::string_view label) {
    const auto r = gui::item_rect(kWizardId, label);
    ASSERT_TRUE(r) << label;
    click(r->centre_x(), r->centre_y());
    frame();
  }
};

struct PaletteClickCase {
  const char* what;
  const char* label;
  std::vector<Rgb> palette;
  std::uint8_t first_skip;
};

TEST(ConvertImageStepPanel, PaletteRowsRemoveAndSkipTheirOwnColour) {
  const PaletteClickCase cases[] = {
      {"Remove on the second row", "Remove 2", {kPanelRed, kPanelBlue}, 0},
      {"Remove on the last row", "Remove 3", {kPanelRed, kPanelGreen}, 0},
      {"Skip on the first row", "Skip 1", {kPanelRed, kPanelGreen, kPanelBlue}, 1},
      {"Clear", "Clear", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WizardPanel w(WizardStep::Colours);
    w.press(c.label);
    EXPECT_EQ(w.state().palette, c.palette);
    ASSERT_FALSE(w.state().colours.empty());
    EXPECT_EQ(w.state().colours[0].skip, c.first_skip);
  }
}

struct OriginalBoxCase {
  WizardStep step;
  bool split_view;
  bool shown;
};

TEST(ConvertImageStepPanel, ShowTheOriginalOnlyWithoutTheSplitView) {
  const OriginalBoxCase cases[] = {
      {WizardStep::Colours, true, false},
      {WizardStep::Colours, false, true},
      {WizardStep::Refine, true, false},
      {WizardStep::Refine, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << int(c.step) << ", split view " << c.split_view);
    WizardPanel w(c.step, c.split_view);
    EXPECT_EQ(w.shows("Show the original"), c.shown);
    EXPECT_TRUE(w.shows("Remove 1") == (c.step == WizardStep::Colours));
  }
}

TEST(ConvertImageStepPanel, CtrlZAndCtrlYInOneFrameRedo) {
  WizardPanel w(WizardStep::Refine);
  ConvertImageState& s = w.state();
  s.undo_strokes = {{{0, PixelLabel::of(2)}}};
  s.redo_strokes = {{{1, PixelLabel::of(1)}}};
  w.frame();
  // Ctrl held, Z and Y going down in the same frame.
  engine::gui_pass::feed_headless_modifiers(true, false, false, false);
  engine::gui_pass::feed_headless_key(ImGuiKey_Z, true);
  engine::gui_pass::feed_headless_key(ImGuiKey_Y, true);
  w.frame();
  engine::gui_pass::feed_headless_key(ImGuiKey_Z, false);
  engine::gui_pass::feed_headless_key(ImGuiKey_Y, false);
  engine::gui_pass::feed_headless_modifiers(false, false, false, false);
  w.frame();
  EXPECT_EQ(s.redo_strokes.size(), 0u);
  EXPECT_EQ(s.undo_strokes.size(), 2u);
  EXPECT_EQ(s.labels[0], PixelLabel::of(0));  // the older stroke stays done
  EXPECT_EQ(s.labels[1], PixelLabel::of(1));
}

struct NarrowWidthCase {
  const char* typed;
  float stored;
};

TEST(ConvertImageStepPanel, NarrowRowExplainsItselfAndHoldsTheWidthInRange) {
  WizardPanel w(WizardStep::Stitching);
  const auto box = gui::item_rect(kNarrowRowId, "Narrow shapes to satin columns");
  ASSERT_TRUE(box);
  // Resting on the check box shows both parts of its hover text.
  w.move(box->centre_x(), box->centre_y());
  std::optional<std::string> hover;
  for (int i = 0; i < 200 && !hover; ++i) {
    w.frame(50);
    hover = gui::hover_text_shown();
  }
  EXPECT_EQ(hover.value_or(""),
            "Rebuild every filled shape narrower than this as satin columns, the same as Convert to satin column "
            "would.\n\nEach one is sewn and checked first: a shape that branches, or that the automatic rungs do "
            "not cover cleanly, stays a fill. Use Convert to satin column on it afterwards to cut it up by hand.");

  // The width takes no typing while the row is off.
  const auto field = gui::item_rect(kNarrowRowId, "Widest shape");
  ASSERT_TRUE(field);
  w.enter(*field, "9");
  EXPECT_FALSE(w.state().narrow_to_satin);
  EXPECT_EQ(w.state().satin_max_width_mm, 5.0f);

  w.click(box->centre_x(), box->centre_y());
  w.frame();
  ASSERT_TRUE(w.state().narrow_to_satin);
  const NarrowWidthCase cases[] = {{"20", 12.0f}, {"0.1", 0.5f}, {"3.5", 3.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    w.enter(*field, c.typed);
    EXPECT_FLOAT_EQ(w.state().satin_max_width_mm, c.stored);
  }
}

}  // namespace
}  // namespace convert_image
