#pragma once
// File dialogs: save, open, folder pick and the error message box. A pick
// does not block the frame: it starts under a key of the dialog results
// (results.h) and answers there, a chosen path or a cancel, when the user
// has answered. The desktop's dialogs are zenity, else kdialog, else the
// file chooser drawn in the window (chooser.h). The service is a resource
// so that tests can put a scripted one in its place.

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
  // The blocking forms, which a scripted service answers from its script.
  // Asks for a file to write; nothing when cancelled.
  virtual std::optional<std::filesystem::path> save_file(const Filter& filter, const std::string& suggested_name) = 0;
  // Asks for an existing file to read; nothing when cancelled.
  virtual std::optional<std::filesystem::path> open_file(const Filter& filter) = 0;
  // Asks for a folder, starting in `start` when given; nothing when cancelled.
  virtual std::optional<std::filesystem::path> pick_folder(const std::optional<std::filesystem::path>& start) = 0;
  // Shows an error box with one OK button and waits until it is closed.
  virtual void error_box(const std::string& title, const std::string& text) = 0;

  // The picks the editor makes: each begins a pick under `key` (what waited
  // there is dropped) and returns; the answer arrives under the key. These
  // forms ask the blocking ones at once, so a scripted service has answered
  // when they return; the desktop's answer later.
  virtual void request_save(std::string_view key, const Filter& filter, const std::string& suggested_name);
  virtual void request_open(std::string_view key, const Filter& filter);
  virtual void request_folder(std::string_view key, const std::optional<std::filesystem::path>& start);
};

// The dialogs of the desktop: zenity, else kdialog, each started with an
// argument vector on a thread of its own (a helper counts as there once it
// starts, whatever it answers); where neither starts, the in-window file
// chooser.
std::shared_ptr<NativeDialogs> desktop_dialogs();

// Starts an open-file pick under `key` (what waited there is dropped); the
// chosen path, if any, arrives under the key.
void pick_file_for_key(NativeDialogs& dialogs, const Filter& filter, std::string_view key);

// A question with two answers, the first agreeing.
struct Question {
  std::string title;
  std::string text;
  std::string agree = "Replace";
  std::string decline = "Cancel";
};

// How a question asked from the frame's own thread stands.
enum class Reply : unsigned char { Agreed, Declined, InWindow };

// Asks in the desktop's box (blocking): zenity, kdialog, then SDL's box.
// Where none can be shown the question is drawn in the editor's window and
// answered there later: the answer is filed under `key`, and the requester
// takes it out with window_message::take_answer in a later frame. Without a
// display nothing can ask the user: declined.
Reply ask_question(std::string_view key, const Question& question);

// The same for a thread other than the frame's, which waits for the answer
// of a question drawn in the window: true when the user agreed.
bool ask_question_and_wait(const Question& question);

// The line an error box writes to standard error: "title: text", or the
// text alone when it already begins with "title:".
std::string error_line(std::string_view title, std::string_view text);

// The resource systems reach the dialogs through.
struct Dialogs {
  std::shared_ptr<NativeDialogs> native = desktop_dialogs();
};

}  // namespace file_dialog
