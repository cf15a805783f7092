// The pixel-art window driven frame by frame without a display: the undo
// keys, the size fields and Resize, as a user reaches them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/shell/gui/widgets.h"
#include "app/generators/pixel_art/pixel_art.h"
#include "support/gui_driver.h"

namespace pixel_art {
namespace {

using engine::ButtonState;
using engine::KeyCode;

// Sends keys and clicks as events and runs frames so that the window handles them itself. state()
// reaches the same PixelArtState the window works on, which lets a test prepare or inspect what
// would take many clicks.
struct PixelWindow : gui_test::Driver {
  PixelArtState& state() { return res<PixelArtState>(); }
  void settle(int frames = 3) {
    for (int i = 0; i < frames; ++i) frame();
  }
  void open() {
    write(GeneratePixelArtRequest{});
    settle();
  }
  // A null text stands for a modifier, which has no letter. The typed text goes only with the
  // press, since a release types nothing.
  void send_key(KeyCode code, const char* text, ButtonState s) {
    engine::KeyboardInput k;
    k.key_code = code;
    if (text) k.logical_key = engine::LogicalKey::character(text);
    k.text = s == ButtonState::Pressed && text ? text : "";
    k.state = s;
    k.window = window();
    engine::headless::send(app, k);
  }
  // Holds the modifiers, presses the key, lets everything go.
  void chord(std::initializer_list<KeyCode> modifiers, KeyCode code, const char* text) {
    for (KeyCode m : modifiers) send_key(m, nullptr, ButtonState::Pressed);
    // A frame of its own, so that the modifiers already count as held when the key arrives.
    frame();
    send_key(code, text, ButtonState::Pressed);
    frame();
    send_key(code, text, ButtonState::Released);
    for (KeyCode m : modifiers) send_key(m, nullptr, ButtonState::Released);
    settle(2);
  }
  void click_item(const char* label) {
    const auto r = gui::item_rect("pixel_art", label);
    // A missing label fails the test but returns only from this helper; the calling test goes on.
    ASSERT_TRUE(r) << label;
    click(r->centre_x(), r->centre_y());
    settle();
  }
};

std::uint8_t first_red(const PixelArtState& s) { return s.art ? s.art->rgba[0] : 0; }

// The key is the place on the keyboard and the text is the letter it gives. One case sets them
// apart: the Y key that types "z" has to undo. A red of 9 afterwards means the drawn step stands,
// 0 that it is undone.
struct KeyCase {
  const char* name;
  std::function<void(PixelWindow&)> before;  // after one drawn step (red 9 over red 0)
  std::initializer_list<KeyCode> modifiers;
  KeyCode key;
  const char* text;
  std::uint8_t red_after;
};

TEST(PixelArtUndoKeys, ChordsActOnlyInTheDrawStep) {
  // Takes the drawn step back first, so that the redo chords have something to restore.
  const auto undone = [](PixelWindow& w) { w.state().undo(); };
  const KeyCase cases[] = {
      {"Ctrl+Z undoes", {}, {KeyCode::ControlLeft}, KeyCode::KeyZ, "z", 0},
      {"Caps Lock's Z undoes too", {}, {KeyCode::ControlRight}, KeyCode::KeyZ, "Z", 0},
      {"the letter counts, not the key's place", {}, {KeyCode::ControlLeft}, KeyCode::KeyY, "z", 0},
      {"Ctrl+Shift+Z redoes", undone, {KeyCode::ControlLeft, KeyCode::ShiftLeft}, KeyCode::KeyZ, "Z", 9},
      {"Ctrl+Y redoes", undone, {KeyCode::ControlLeft}, KeyCode::KeyY, "y", 9},
      {"Ctrl+Shift+Y redoes", undone, {KeyCode::ControlLeft, KeyCode::ShiftRight}, KeyCode::KeyY, "Y", 9},
      {"Z without Ctrl does nothing", {}, {}, KeyCode::KeyZ, "z", 9},
      {"nothing at the Stitch step", [](PixelWindow& w) { w.state().step = PixelArtStep::Stitch; },
       {KeyCode::ControlLeft}, KeyCode::KeyZ, "z", 9},
      {"nothing while a size field takes typing", [](PixelWindow& w) { w.click_item("Width"); },
       {KeyCode::ControlLeft}, KeyCode::KeyZ, "z", 9},
  };
  for (const auto& c : cases) {
    // A window for each case, so that neither history nor focus carries over.
    PixelWindow w;
    w.open();
    w.state().new_canvas();
    ArtImage drawn = *w.state().art;
    drawn.rgba[0] = 9;
    drawn.rgba[3] = 255;
    // Replacing the blank canvas puts it into the history, so undo leads from red 9 back to red 0.
    w.state().replace_art(drawn, true);
    w.settle();
    // Cases written with {} hold an empty function, which tests false and must not be called.
    if (c.before) c.before(w);
    w.settle();
    w.chord(c.modifiers, c.key, c.text);
    EXPECT_EQ(first_red(w.state()), c.red_after) << c.name;
    EXPECT_TRUE(w.state().open) << c.name;
  }
}

TEST(PixelArtSizeFields, TypedSizesStayWithinWhatSavingKeeps) {
  PixelWindow w;
  w.open();
  w.click_item("Width");
  w.type("300");
  w.key(KeyCode::Enter);
  w.settle();
  // The field itself takes the limit, so the canvas made from it below is 256 wide without a check
  // of its own.
  EXPECT_EQ(w.state().new_w, 256u);
  w.click_item("New canvas");
  ASSERT_TRUE(w.state().art);
  EXPECT_EQ(w.state().art->w, 256u);
}

TEST(PixelArtSizeFields, WideImportIsCroppedByResize) {
  PixelWindow w;
  w.open();
  w.state().new_canvas();
  w.settle();
  engine::RgbaImage wide;
  wide.width = 300;
  wide.height = 2;
  wide.pixels.assign(300 * 2 * 4, 255);
  apply_import(w.state(), wide);
  w.settle();
  EXPECT_EQ(w.state().new_w, 256u) << "the field clamps the picture's width as soon as it is drawn";
  // Only the field was clamped. The art is still 300 wide until Resize applies the field to it.
  EXPECT_TRUE(w.state().too_large());
  w.click_item("Resize");
  ASSERT_TRUE(w.state().art);
  EXPECT_EQ(w.state().art->w, 256u);
  EXPECT_EQ(w.state().art->h, 2u);
  EXPECT_FALSE(w.state().too_large());
  EXPECT_EQ(w.state().history.undo.size(), 2u) << "the blank canvas and the import";
}

}  // namespace
}  // namespace pixel_art
