#pragma once
// The menu bar across the top of the window: File (with Open Recent and
// Export), Edit, Insert, Selection, View, Tools and Help. It draws every
// frame from the current resources and answers nothing itself: a click
// writes a request message (or, for Insert ▸ Stop and the export options,
// edits a resource). The menus' contents are tables and pure functions so
// that labels, enabling and effects are tested without a window.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/ctx.h"

namespace objects {
struct ObjectList;
}
namespace reference {
struct ReferenceImageList;
}

namespace ui_mode {
struct TouchLayout;
}

namespace io {

// Where the menu bar records its titles and entries (gui::item_rect).
inline constexpr const char* kMenuBarScope = "menu_bar";
inline constexpr const char* kDisplayOptionsLabel = "Display options\u2026";
inline constexpr const char* kPanelLabel = "Panel";

// The touch layout's View ▸ "Display options…": opens the viewport's
// display-options dialog (the overlay clears the flag when it closes).
void open_display_options(ui_mode::TouchLayout& layout);
// The touch layout's Panel button: shows the side panel when hidden and
// hides it when shown.
void toggle_panel(ui_mode::TouchLayout& layout);

// A menu entry's shortcut: Ctrl with an optional Shift or Alt and a key, or
// a fixed text (Esc).
struct Shortcut {
  std::uint8_t modifier = 0;
  const char* key = nullptr;
  const char* fixed = nullptr;
};
std::string shortcut_label(const Shortcut& s);

// The Export submenu's format entries: each extension in upper case with
// one "…" character, in the order of MACHINE_FORMATS.
std::vector<std::string> export_entry_labels();

// What the Edit menu enables.
struct EditMenuState {
  bool undo = false;
  bool redo = false;
  bool copy = false;   // an object, a text box or a reference image is selected
  bool paste = false;  // the clipboard holds something
};
EditMenuState edit_menu_state(bool can_undo, bool can_redo, const objects::ObjectList& list,
                              const reference::ReferenceImageList& refs, bool clipboard_filled);

// Insert ▸ Stop: a stop object ("STOP", red 200 60 60) with the next id,
// directly in front of the primary object (at the front when there is
// none), made the only selection. Returns its id.
std::uint32_t insert_stop(objects::ObjectList& list);

// What the Selection menu offers for the selection.
struct SelectionMenuFacts {
  std::size_t count = 0;      // selected ids as stored
  bool multi = false;         // the primary object has two or more subpaths
  bool paths = false;         // two or more selected, one with a path segment
  bool group = false;         // the primary object is in a branch group
  bool branchable = false;    // two or more objects that may be branched
};
SelectionMenuFacts selection_menu_facts(const objects::ObjectList& list);

// The menu bar's system (Menu GUI set, first of the file commands' chain).
void render_menu_bar(engine::Ctx& ctx);

}  // namespace io
