#pragma once
// Native dialogs: save, open, folder pick and the error message box. They
// block the calling (main) thread until the user answers. The service is a
// resource so that tests can put a scripted one in its place.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace file_dialog {

// One file-type filter: a name shown to the user and extensions without dots.
struct Filter {
  std::string name;
  std::vector<std::string> extensions;
};

class NativeDialogs {
 public:
  virtual ~NativeDialogs() = default;
  // Asks for a file to write; nothing when cancelled.
  virtual std::optional<std::filesystem::path> save_file(const Filter& filter, const std::string& suggested_name) = 0;
  // Asks for an existing file to read; nothing when cancelled.
  virtual std::optional<std::filesystem::path> open_file(const Filter& filter) = 0;
  // Asks for a folder, starting in `start` when given; nothing when cancelled.
  virtual std::optional<std::filesystem::path> pick_folder(const std::optional<std::filesystem::path>& start) = 0;
  // Shows an error box with one OK button and waits until it is closed.
  virtual void error_box(const std::string& title, const std::string& text) = 0;
};

// The dialogs of the desktop: zenity, else kdialog, each started with an
// argument vector. Without either, every dialog reports that no file dialog
// is available (on standard error) and counts as cancelled.
std::shared_ptr<NativeDialogs> desktop_dialogs();

// Runs an open-file dialog (blocking) and files the chosen path, if any,
// under `key` in the dialog results, after dropping what waited there.
void pick_file_for_key(NativeDialogs& dialogs, const Filter& filter, std::string_view key);

// A message for kdialog's message boxes. kdialog has no switch that turns
// markup off and shows a text as rich text when it looks like HTML, so a
// file name such as "<b>x</b>.tlvfont" would be drawn bold, or hide the
// rest of the line. The text is therefore always given as rich text: the
// leading <qt> makes it so, the characters markup gives meaning to are
// written as entities, and line breaks become <br>.
std::string kdialog_message_text(std::string_view text);

// The resource systems reach the dialogs through.
struct Dialogs {
  std::shared_ptr<NativeDialogs> native = desktop_dialogs();
};

}  // namespace file_dialog
