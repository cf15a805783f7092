#include "engine/platform.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

extern char** environ;

namespace engine::platform {

std::optional<std::filesystem::path> executable_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p;
}

bool has_display() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

namespace {

bool zenity_error(const std::string& title, const std::string& text) {
  std::string title_arg = "--title=" + title;
  std::string text_arg = "--text=" + text;
  std::vector<char*> argv{const_cast<char*>("zenity"), const_cast<char*>("--error"),
                          const_cast<char*>("--no-markup"), title_arg.data(), text_arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "zenity", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // zenity exits with 0 when OK is pressed; anything but "could not start"
  // (127) means a box was shown.
  return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

}  // namespace

bool show_error_box(const std::string& title, const std::string& text) {
  if (!has_display()) return false;
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0) return true;
  return zenity_error(title, text);
}

}  // namespace engine::platform
