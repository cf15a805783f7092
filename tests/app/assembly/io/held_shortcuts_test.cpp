// Undo and redo in the assembled editor while one of the windows that keep
// their own undo is open (the meander designer, the image conversion
// wizard, the satin conversion dialog, the pixel-art editor): Ctrl+Z and
// Ctrl+Y are that window's, while Undo and Redo asked for from the Edit
// menu or the command bar (the requests they write; the window's backdrop
// keeps the pointer from them) still reach the design.

#include <gtest/gtest.h>

#include "app/designers/meander_authoring/designer.h"
#include "app/document/history/requests.h"
#include "app/generators/convert_image/state.h"
#include "app/windows/satin_modal/satin_modal.h"
#include "files/history/history.h"
#include "model/objects/object_list.h"
#include "model/pixel_art/state.h"
#include "support/gui_driver.h"

namespace {

using engine::ButtonState;
using engine::KeyCode;
using engine::LogicalKey;

struct HeldKeysEditor : gui_test::Driver {
  const history::History& hist() { return res<history::History>(); }
  void settle() {
    for (int i = 0; i < 4; ++i) frame();
  }
  // Ctrl+<letter>, as the driver presses it, and the frames after.
  void ctrl(KeyCode code, const char* text) {
    gui_test::Driver::ctrl(code, text);
    settle();
  }
  // A triangle with the pen ("Create Bezier", the toolbar's top "Add"
  // button): one undo step a click.
  void draw_triangle() {
    click(26, 492);
    move(26, 440);
    for (const auto& [x, y] : {std::pair{500.0f, 300.0f}, {640, 310}, {560, 420}, {500, 300}}) {
      click(x, y);
      frame();
    }
    key(KeyCode::Escape);
    settle();
    click(860, 470);
    settle();
  }
};

template <class State>
void set_window_open(HeldKeysEditor& e, bool open) {
  e.res<State>().open = open;
}

TEST(HeldShortcuts, RequestsUndoWhileAWindowKeepsTheLetterShortcuts) {
  struct Case {
    const char* window;
    void (*open)(HeldKeysEditor&, bool);
  };
  const Case cases[] = {
      {"the meander designer", &set_window_open<meander_authoring::MeanderDesignerState>},
      {"the image conversion wizard", &set_window_open<convert_image::ConvertImageState>},
      {"the satin conversion dialog", &set_window_open<satin_modal::SatinConvertState>},
      {"the pixel-art editor", &set_window_open<pixel_art::PixelArtState>},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    HeldKeysEditor e;
    e.draw_triangle();
    const std::size_t steps = e.hist().undo_stack.size();
    ASSERT_GE(steps, 3u);
    c.open(e, true);
    e.settle();

    e.ctrl(KeyCode::KeyZ, "z");
    e.ctrl(KeyCode::KeyY, "y");
    EXPECT_EQ(e.hist().undo_stack.size(), steps) << "Ctrl+Z reached the design";
    EXPECT_TRUE(e.hist().redo_stack.empty()) << "Ctrl+Y reached the design";

    e.write(history::UndoRequest{});
    e.settle();
    e.write(history::UndoRequest{});
    e.settle();
    EXPECT_EQ(e.hist().undo_stack.size(), steps - 2);
    e.write(history::RedoRequest{});
    e.settle();
    EXPECT_EQ(e.hist().undo_stack.size(), steps - 1);

    // Once the window is closed, Ctrl+Z is the design's again.
    c.open(e, false);
    e.settle();
    e.ctrl(KeyCode::KeyZ, "z");
    EXPECT_EQ(e.hist().undo_stack.size(), steps - 2);
  }
}

}  // namespace
