// Undo and redo in the assembled editor, driven without a window: seeded
// random runs of edits interleaved with undo and redo, checked after every
// step against a list of the saved states the user went through. The edits
// go through the editor's own systems (keys, clicks, the pen, the relayout
// of text boxes, the stitch regeneration, the reference loader), so a system
// that changes a restored design afterwards shows up as a wrong state or a
// lost redo.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/document/history/history.h"
#include "app/panel/ui_side_panel/panel_model.h"
#include "files/font/store.h"
#include "files/history/history.h"
#include "files/io/design.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "model/reference/reference.h"
#include "model/shape/shape_def.h"
#include "model/text_box/edit.h"
#include "model/tools/active_tool.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"
#include "support/picture_files.h"

namespace {

using engine::ButtonState;
using engine::KeyCode;
using engine::LogicalKey;
using objects::ObjectList;
using objects::StitchStyle;
using tools::ActiveTool;

struct TempDir {
  std::filesystem::path path;
  std::string appdata = std::getenv("APPDATA") ? std::getenv("APPDATA") : "";
  TempDir() {
    path = std::filesystem::temp_directory_path() /
           ("tolvane_history_" + std::to_string(std::random_device{}()) + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    ::setenv("APPDATA", appdata.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// The editor opened on a design with a plain path, a text box and a
// reference picture.
struct PropertyEditor : gui_test::Driver {
  explicit PropertyEditor(const std::filesystem::path& picture)
      : gui_test::Driver([picture](engine::App& app) {
          ObjectList list = model_ops_test::list_of(
              {model_ops_test::object(1, {model_ops_test::poly({{-30, -20}, {-10, -25}, {-5, -5}}, false)})});
          text_box::TextBox box = text_box::new_text_box(2, -20, 20, 60, 12);
          box.text = "Ab";
          list.text_boxes.push_back(box);
          list.next_id = 3;
          list.pending_new_bezier = false;
          app.world().insert_resource(std::move(list));
          reference::ReferenceImageList refs;
          reference::ReferenceImage r;
          r.name = "scan.png";
          r.path = picture.string();
          refs.images.push_back(r);
          app.world().insert_resource(std::move(refs));
        }) {
    settle();
  }

  ObjectList& list() { return res<ObjectList>(); }
  reference::ReferenceImageList& refs() { return res<reference::ReferenceImageList>(); }
  const history::History& hist() { return res<history::History>(); }

  // What Ctrl+S would write.
  std::string saved() {
    auto text = io::design_to_json(list(), refs(), res<hoop::Hoops>(), res<::font::FontStore>());
    EXPECT_TRUE(text);
    return text ? text.value() : std::string();
  }
  // Whether the document changed: the saved form leaves out things an edit
  // can change (the place of a text box's lettering among the objects).
  std::uint64_t document() {
    return history::snapshot_fingerprint(list(), history::reference_entries(refs())).value;
  }

  void settle(int frames = 3) {
    for (int i = 0; i < frames; ++i) frame();
  }
  void send_key(KeyCode code, const char* text, ButtonState state) {
    engine::KeyboardInput k;
    k.key_code = code;
    if (text) k.logical_key = LogicalKey::character(text);
    k.state = state;
    k.window = window();
    engine::headless::send(app, k);
  }
  // A key typed with modifiers held, frame by frame as a hand does.
  void chord(std::initializer_list<KeyCode> held, KeyCode code, const char* text) {
    for (KeyCode m : held) {
      send_key(m, nullptr, ButtonState::Pressed);
      frame();
    }
    send_key(code, text, ButtonState::Pressed);
    frame();
    send_key(code, text, ButtonState::Released);
    frame();
    for (KeyCode m : held) {
      send_key(m, nullptr, ButtonState::Released);
      frame();
    }
  }
  // A click on the empty end of the menu bar: the mouse release a user
  // makes after an edit in the side panel, which ends the step.
  void click_off() { click(1000, 8); }
};

// A point on the canvas, clear of the toolbar, the panel and the bars.
std::pair<float, float> canvas_point(std::mt19937& rng) {
  return {300.0f + static_cast<float>(rng() % 500), 150.0f + static_cast<float>(rng() % 300)};
}

std::uint32_t pick_object(PropertyEditor& e, std::mt19937& rng) {
  // Lettering belongs to its text box.
  std::vector<std::uint32_t> ids;
  for (const auto& o : e.list().objects)
    if (!o.text_box_id) ids.push_back(o.id);
  return ids.empty() ? 0 : ids[rng() % ids.size()];
}

void select_one(PropertyEditor& e, std::mt19937& rng) {
  if (const std::uint32_t id = pick_object(e, rng)) {
    e.list().reset_selection_to(id);
    e.frame();
  }
}

objects::DesignObject* object_by_id(ObjectList& l, std::uint32_t id) {
  const auto i = l.index_of(id);
  return i ? &l.objects[*i] : nullptr;
}

struct Action {
  const char* name;
  std::function<void(PropertyEditor&, std::mt19937&)> run;
};

// Edits as the side panel makes them (writing the design directly), each
// followed by the click that ends the step, and edits made with keys and the
// pen on the canvas.
const std::vector<Action>& edits() {
  static const std::vector<Action> table = {
      {"add a path",
       [](PropertyEditor& e, std::mt19937& rng) {
         ObjectList& l = e.list();
         l.add_new_object();
         const float x = static_cast<float>(rng() % 60) - 30.0f, y = static_cast<float>(rng() % 40) - 20.0f;
         l.primary()->subpaths = {model_ops_test::square(x, y, 4.0f + static_cast<float>(rng() % 8))};
         l.primary()->stale = true;
         e.click_off();
       }},
      {"add a shape",
       [](PropertyEditor& e, std::mt19937& rng) {
         const float x = static_cast<float>(rng() % 60) - 30.0f, y = static_cast<float>(rng() % 40) - 20.0f;
         const shape::ShapeKind kinds[] = {shape::kind::Rectangle{8, 5, 1}, shape::kind::Star{5, 2, 5},
                                           shape::kind::Heart{7, 6}};
         e.list().add_shape_object(shape::ShapeDef{kinds[rng() % 3], {x, y}, 0.3f}, {200, 20, 20}, std::nullopt);
         e.click_off();
       }},
      {"rename",
       [](PropertyEditor& e, std::mt19937& rng) {
         if (auto* o = object_by_id(e.list(), pick_object(e, rng))) o->name = "Name " + std::to_string(rng() % 1000);
         e.click_off();
       }},
      {"change the stitch style",
       [](PropertyEditor& e, std::mt19937& rng) {
         if (auto* o = object_by_id(e.list(), pick_object(e, rng))) {
           const StitchStyle styles[] = {StitchStyle::Running{}, StitchStyle::Zigzag{}, StitchStyle::Fill{},
                                         StitchStyle::Manual{}, StitchStyle::Bean{}};
           o->stitch_style = styles[rng() % std::size(styles)];
           o->stale = true;
         }
         e.click_off();
       }},
      {"edit the text box's text",
       [](PropertyEditor& e, std::mt19937& rng) {
         if (!e.list().text_boxes.empty()) {
           text_box::TextBox& b = e.list().text_boxes.front();
           b.text = std::string(1, static_cast<char>('A' + rng() % 26)) + "x";
           b.needs_layout = true;
         }
         e.click_off();
       }},
      {"move the reference picture",
       [](PropertyEditor& e, std::mt19937& rng) {
         if (!e.refs().images.empty()) {
           e.refs().images.front().position_mm.x += static_cast<float>(1 + rng() % 9);
           e.refs().images.front().position_mm.y -= 2.5f;
         }
         e.click_off();
       }},
      {"nudge with an arrow key",
       [](PropertyEditor& e, std::mt19937& rng) {
         select_one(e, rng);
         e.key(rng() % 2 ? KeyCode::ArrowRight : KeyCode::ArrowUp);
       }},
      {"delete with the Delete key",
       [](PropertyEditor& e, std::mt19937& rng) {
         select_one(e, rng);
         e.key(KeyCode::Delete);
       }},
      {"reorder with Page Up or Page Down",
       [](PropertyEditor& e, std::mt19937& rng) {
         select_one(e, rng);
         e.key(rng() % 2 ? KeyCode::PageUp : KeyCode::PageDown);
       }},
      {"click with the pen",
       [](PropertyEditor& e, std::mt19937& rng) {
         if (e.res<ActiveTool>() != ActiveTool::Pen) e.click(26, 492);  // "Create Bezier"
         const auto [x, y] = canvas_point(rng);
         e.click(x, y);
         e.frame();
       }},
  };
  return table;
}

// Changes of tool and selection, which are no edits.
const std::vector<Action>& moves() {
  static const std::vector<Action> table = {
      {"Escape: the Select tool", [](PropertyEditor& e, std::mt19937&) { e.key(KeyCode::Escape); }},
      {"a click on the canvas with the Select or Edit tool",
       [](PropertyEditor& e, std::mt19937&) {
         if (e.res<ActiveTool>() == ActiveTool::Pen) e.key(KeyCode::Escape);
         e.click(820, 440);
         e.frame(600);  // a pause: the next click is no double click
       }},
      {"select, then open a section of the panel",
       [](PropertyEditor& e, std::mt19937& rng) {
         select_one(e, rng);
         e.frame();
         // Only a section drawn in the last frame has a place to click.
         const auto offered = ui_side_panel::offered_sections(e.list(), e.res<ui_side_panel::LayerPanelTab>());
         if (offered.empty()) return;
         const auto& look = ui_side_panel::section_look(offered[rng() % offered.size()]);
         if (const auto r = gui::item_rect("ui_side_panel.sections", look.heading))
           e.click(r->centre_x(), r->centre_y());
         e.frame();
       }},
      // The Colours tab widens a selection to whole colour groups, so the
      // editor goes back to the Stitches tab, where the tests' selections
      // stay as made.
      {"a look at another tab of the panel",
       [](PropertyEditor& e, std::mt19937& rng) {
         const char* tabs[] = {"Colours", "Guides", "References", "Hoop"};
         for (const char* tab : {tabs[rng() % std::size(tabs)], "Stitches"}) {
           if (const auto r = gui::item_rect("ui_side_panel.tabs", tab)) e.click(r->centre_x(), r->centre_y());
           e.frame();
         }
       }},
      {"Ctrl+A", [](PropertyEditor& e, std::mt19937&) { e.chord({KeyCode::ControlLeft}, KeyCode::KeyA, "a"); }},
      {"select in the list, then the Edit tool",
       [](PropertyEditor& e, std::mt19937& rng) {
         select_one(e, rng);
         e.key(KeyCode::KeyN);
       }},
  };
  return table;
}

// The saved states the user went through, the current one at `at`. A state
// is kept as the user left it: an undo or redo takes the live selection
// along into the state it leaves.
struct Model {
  std::vector<std::string> states;
  std::size_t at = 0;
  void edited(std::string now) {
    states.resize(at + 1);
    states.push_back(std::move(now));
    ++at;
    if (at > history::kMaxUndo) {
      states.erase(states.begin());
      --at;
    }
  }
  bool can_undo() const { return at > 0; }
  bool can_redo() const { return at + 1 < states.size(); }
};

// Equal bytes, or the place where they part with some context.
::testing::AssertionResult same_bytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  const std::size_t from = i > 60 ? i - 60 : 0;
  return ::testing::AssertionFailure() << "saved bytes part at " << i << "\n  got:  ..." << got.substr(from, 160)
                                       << "\n  want: ..." << want.substr(from, 160);
}

void undo_or_redo(PropertyEditor& e, bool undo, std::mt19937& rng) {
  const unsigned how = rng() % 3;
  // Ctrl+Z and Ctrl+Y belong to a text field that has the keyboard (the
  // text box's field takes it when the box is picked): a click elsewhere
  // first, as a user makes.
  if (how != 0 && gui::wants_keyboard()) e.click_off();
  switch (how) {
    case 0:
      if (undo)
        e.write(history::UndoRequest{});
      else
        e.write(history::RedoRequest{});
      e.frame();
      break;
    case 1:
      if (undo)
        e.chord({KeyCode::ControlLeft}, KeyCode::KeyZ, "z");
      else
        e.chord({KeyCode::ControlLeft}, KeyCode::KeyY, "y");
      break;
    default:
      if (undo)
        e.chord({KeyCode::ControlRight}, KeyCode::KeyZ, "z");
      else
        e.chord({KeyCode::ControlLeft, KeyCode::ShiftLeft}, KeyCode::KeyZ, "Z");
  }
  // Idle frames and a click: a restored design that changes afterwards
  // would be committed here and lose the redo steps.
  e.settle();
  e.click_off();
}

TEST(HistoryProperty, RandomEditsUndoAndRedoWalkTheSavedStates) {
  TempDir dir;
  picture_files::write_png(dir.path / "scan.png", 16, 12);
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // A folder of its own: a recovery copy left by the run before would
    // greet this editor with its prompt.
    const std::filesystem::path appdata = dir.path / ("appdata" + std::to_string(seed));
    ::setenv("APPDATA", appdata.c_str(), 1);
    PropertyEditor e(dir.path / "scan.png");
    Model m;
    m.states = {e.saved()};
    ASSERT_FALSE(e.hist().can_undo()) << "opening the design made an undo step";
    for (int step = 0; step < 200; ++step) {
      const unsigned roll = rng() % 10;
      std::string what;
      // After a step that changed only the selection the live bytes are
      // the user's until the next undo or redo takes them along.
      bool compare = true;
      if (roll < 6) {
        const Action& a = roll < 5 ? edits()[rng() % edits().size()] : moves()[rng() % moves().size()];
        what = a.name;
        const std::uint64_t before = e.document();
        a.run(e, rng);
        const bool changed = e.document() != before;
        ASSERT_TRUE(roll < 5 || !changed) << "step " << step << ": " << what << " changed the design";
        if (changed)
          m.edited(e.saved());
        else
          compare = false;
      } else {
        const bool undo = roll < 8;
        what = undo ? "undo" : "redo";
        m.states[m.at] = e.saved();
        if (undo && m.can_undo()) --m.at;
        if (!undo && m.can_redo()) ++m.at;
        undo_or_redo(e, undo, rng);
      }
      if (compare) {
        ASSERT_TRUE(same_bytes(e.saved(), m.states[m.at])) << "step " << step << ": " << what;
      }
      ASSERT_EQ(e.hist().can_undo(), m.can_undo()) << "step " << step << ": " << what;
      ASSERT_EQ(e.hist().can_redo(), m.can_redo()) << "step " << step << ": " << what;
    }
    // Undo everything, then redo everything: back to the last state.
    m.states[m.at] = e.saved();
    const std::string last = m.states.back();
    while (m.can_undo()) {
      --m.at;
      undo_or_redo(e, true, rng);
      ASSERT_TRUE(same_bytes(e.saved(), m.states[m.at])) << "undo to state " << m.at;
    }
    EXPECT_FALSE(e.hist().can_undo());
    while (m.can_redo()) {
      ++m.at;
      undo_or_redo(e, false, rng);
      ASSERT_TRUE(same_bytes(e.saved(), m.states[m.at])) << "redo to state " << m.at;
    }
    EXPECT_TRUE(same_bytes(e.saved(), last));
    EXPECT_FALSE(e.hist().can_redo());
  }
}

}  // namespace
