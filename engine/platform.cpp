#include "engine/platform.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <thread>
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

bool zenity_box(const char* kind, const std::string& title, const std::string& text) {
  std::string title_arg = "--title=" + title;
  std::string text_arg = "--text=" + text;
  std::vector<char*> argv{const_cast<char*>("zenity"), const_cast<char*>(kind),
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

bool show_box(Uint32 sdl_flag, const char* zenity_kind, const std::string& title, const std::string& text) {
  if (!has_display()) return false;
  if (SDL_ShowSimpleMessageBox(sdl_flag, title.c_str(), text.c_str(), nullptr) == 0) return true;
  return zenity_box(zenity_kind, title, text);
}

}  // namespace

bool show_error_box(const std::string& title, const std::string& text) {
  return show_box(SDL_MESSAGEBOX_ERROR, "--error", title, text);
}

bool show_info_box(const std::string& title, const std::string& text) {
  return show_box(SDL_MESSAGEBOX_INFORMATION, "--info", title, text);
}

std::optional<ProcessOutput> run_process(const std::vector<std::string>& args, std::size_t max_output) {
  if (args.empty()) return std::nullopt;
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return std::nullopt;
  }
  ProcessOutput result;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::size_t room = max_output - std::min(max_output, result.out.size());
    result.out.append(buf, std::min(room, static_cast<std::size_t>(n)));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  // The shell convention for "could not start the program".
  if (result.exit_code == 127) return std::nullopt;
  return result;
}

void open_address(const std::string& address, std::function<void(bool opened)> ended) {
  std::string arg = address;
  std::vector<char*> argv{const_cast<char*>("xdg-open"), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
    if (ended) ended(false);
    return;
  }
  std::thread([pid, ended = std::move(ended)] {
    int status = 0;
    pid_t r = 0;
    while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    const bool opened = r == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ended) ended(opened);
  }).detach();
}

}  // namespace engine::platform
