#pragma once
// Small operating-system services used by the application shell: the
// executable's own path, the native error message box and the display check.
// Everything here is safe to call without a window.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine::platform {

// The running executable's own path, or nothing when the platform cannot
// tell it.
std::optional<std::filesystem::path> executable_path();

// True when a graphical display is reachable (DISPLAY or WAYLAND_DISPLAY set).
bool has_display();

// Shows a blocking native message box with the error icon and one OK button,
// owned by no window. Returns false when no box could be shown (no display,
// no message-box service). Tried in order: the window shell's own box, then
// `zenity` started with an argument vector (never through a shell).
bool show_error_box(const std::string& title, const std::string& text);
// The same with the information icon, for news that is good.
bool show_info_box(const std::string& title, const std::string& text);

// What a finished helper program printed and how it ended.
struct ProcessOutput {
  int exit_code = -1;   // -1 when it did not end normally
  std::string out;      // standard output, at most max_output bytes
};

// Runs a helper program (looked up on PATH) with an argument vector, never
// through a shell, waits for it and returns its standard output. Nothing when
// it could not be started.
std::optional<ProcessOutput> run_process(const std::vector<std::string>& argv,
                                         std::size_t max_output = 64 * 1024);

// Hands a web or file address to the desktop's default handler (`xdg-open`
// started with an argument vector, never through a shell) and returns at
// once. `ended` learns whether the handler did its job (started and ended
// with status 0): on the calling thread when it could not be started, else
// on a thread of its own that waits for the helper's end.
void open_address(const std::string& address, std::function<void(bool opened)> ended);

}  // namespace engine::platform
