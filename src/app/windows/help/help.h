#pragma once
// The help windows: "About Tolvane", "Getting designs to your machine" and
// "Keyboard Shortcuts" (toggled by F1 while no text field has the
// keyboard). The Help menu only sets the open flags; each window closes
// with its title bar's close button.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app.h"

namespace help {

struct HelpUiState {
  bool shortcuts_open = false;
  bool about_open = false;
  bool to_machine_open = false;
  bool operator==(const HelpUiState&) const = default;
};

// Addresses set by the build.
#ifndef TOLVANE_DOCS_ADDRESS
#define TOLVANE_DOCS_ADDRESS "https://tolvane.org/docs/"
#endif
#ifndef TOLVANE_SUPPORT_EMAIL
#define TOLVANE_SUPPORT_EMAIL "support@tolvane.org"
#endif
inline constexpr std::string_view kDocsAddress = TOLVANE_DOCS_ADDRESS;
inline constexpr std::string_view kSupportEmail = TOLVANE_SUPPORT_EMAIL;

inline constexpr std::string_view kLicensesFile = "THIRD-PARTY-LICENSES.html";

// Window titles.
inline constexpr std::string_view kAboutTitle = "About Tolvane";
inline constexpr std::string_view kToMachineTitle = "Getting designs to your machine";
inline constexpr std::string_view kShortcutsTitle = "Keyboard Shortcuts";

// "Version 0.1.0": the program's version.
std::string version_line();

// The address a local file opens at: "file:///" and the path's text with
// backslashes turned into slashes, nothing percent-encoded (a space stays a
// space). An absolute POSIX path gives its own leading slash, so it is not
// doubled.
std::string file_address(std::string_view path_text);

// The licences file at the resource root, as an address.
std::string licenses_address();

// The keyboard-shortcuts table.
struct ShortcutRow {
  std::string_view action;
  std::string keys;
};
struct ShortcutSection {
  std::string_view title;
  std::vector<ShortcutRow> rows;
};
std::vector<ShortcutSection> shortcut_sections();

// F1 this frame: toggles the shortcuts window unless a text field has the
// keyboard. Returns whether it toggled.
bool apply_f1(bool f1_went_down, bool text_field_has_keyboard, HelpUiState& state);

// The steps of "Getting designs to your machine".
struct MachineStep {
  std::string_view heading;
  std::string_view paragraph;
};
std::vector<MachineStep> machine_steps();

// Where a help window drew its controls in the last frame it showed: the
// window title's scope and a label ("Open-Source Licenses…").
struct ItemRect {
  float min_x, min_y, max_x, max_y;
};
std::optional<ItemRect> item_rect(std::string_view window_title, std::string_view label);

// Hands an address to the platform's browser or file handler (nothing
// waits for it).
using AddressOpener = void (*)(const std::string& address);
struct OpenAddress {
  AddressOpener open = nullptr;  // the platform's when empty
};
// Where nothing opens it (no handler, one that does not start, or ends with
// a non-zero status), the window shows it in a field the user can copy
// from (address_shown: a file address as its path).
void open_address(engine::Ctx& ctx, const std::string& address);
std::string address_shown(std::string_view address);

// Systems.
void handle_help_shortcuts(engine::Ctx& ctx);
void render_shortcuts_window(engine::Ctx& ctx);
void render_to_machine_window(engine::Ctx& ctx);
void render_about_window(engine::Ctx& ctx);

class HelpPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace help
