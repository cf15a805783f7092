#pragma once
// Small operating-system services used by the application shell: the
// executable's own path, the desktop's message boxes, helper programs and
// the display check.
// Everything here is safe to call without a window.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::platform {

// The running executable's own path, or nothing when the platform cannot
// tell it.
std::optional<std::filesystem::path> executable_path();

// True when a graphical display is reachable (DISPLAY or WAYLAND_DISPLAY set).
bool has_display();

// Message boxes and questions owned by no window, blocking until they are
// answered. Each is tried in this order, the order file picks use: zenity
// (markup off), kdialog (the text given as safe rich text, see
// kdialog_message_text), then SDL's own box, which needs an X server with
// core fonts. A helper counts as there once it starts, whatever it
// answers. Nothing can be shown without a display; the caller then draws
// the box in its own window.

// An error box with one OK button; false when no box could be shown.
bool show_error_box(const std::string& title, const std::string& text);
// The same with the information icon, for news that is good.
bool show_info_box(const std::string& title, const std::string& text);

enum class Answer : unsigned char { Agreed, Declined, NotShown };
// A question with two answers: `agree` (the box's default, taken by Enter)
// and `decline` (taken by Escape). A box closed without an answer declines.
Answer ask_box(const std::string& title, const std::string& text, const std::string& agree,
               const std::string& decline);

// A message for kdialog's boxes. kdialog has no switch that turns markup
// off and shows a text as rich text when it looks like HTML, so a file name
// such as "<b>x</b>.tlvfont" would be drawn bold, or hide the rest of the
// line. The text is therefore always given as rich text: the leading <qt>
// makes it so, the characters markup gives meaning to are written as
// entities, and line breaks become <br>.
std::string kdialog_message_text(std::string_view text);

// What a finished helper program printed and how it ended.
struct ProcessOutput {
  int exit_code = -1;   // -1 when it did not end normally
  std::string out;      // standard output, at most max_output bytes
};

// Runs a helper program (looked up on PATH) with an argument vector, never
// through a shell, waits for it and returns its standard output. Nothing when
// it could not be started. The helper ends with the editor, even when the
// editor is killed: it gets SIGKILL when the thread that started it (and
// waits for it) ends.
std::optional<ProcessOutput> run_process(const std::vector<std::string>& argv,
                                         std::size_t max_output = 64 * 1024);

// Hands a web or file address to the desktop's default handler (`xdg-open`
// started with an argument vector, never through a shell) and returns at
// once. `ended` learns whether the handler did its job (started and ended
// with status 0): on the calling thread when it could not be started, else
// on a thread of its own that waits for the helper's end.
void open_address(const std::string& address, std::function<void(bool opened)> ended);

}  // namespace engine::platform
