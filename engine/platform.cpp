#include "engine/platform.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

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

// The program a name stands for: the name itself when it holds a slash,
// else the first executable regular file of that name in a folder of PATH
// (an empty entry is the working folder, as for the shell). Empty when
// there is none.
std::string program_path(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return name;
  const char* env = std::getenv("PATH");
  const std::string path = env ? env : "/bin:/usr/bin";
  std::size_t from = 0;
  for (;;) {
    const std::size_t colon = path.find(':', from);
    const std::string dir = path.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string::npos) return {};
    from = colon + 1;
  }
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// Starts the program as a child process whose standard output goes to
// `out_fd` (kept as it is when negative). The child is made with fork and
// exec so that, before the program runs, it can ask for SIGKILL when the
// starting thread ends (the caller waits for the child on that thread, so
// the signal comes only when the editor itself goes, a kill included) and
// check that the editor did not end between the fork and that request. Only
// calls that are safe between fork and exec run in the child; a failed exec
// is reported back through a pipe closed on exec. Nothing when the program
// could not be started.
std::optional<pid_t> start_child(const std::vector<std::string>& args, int out_fd) {
  if (args.empty()) return std::nullopt;
  const std::string path = program_path(args[0]);
  if (path.empty()) return std::nullopt;
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return std::nullopt;
  }
  if (pid == 0) {
#if defined(__linux__)
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (::getppid() != parent) ::_exit(127);
    // The helper starts with no signal blocked and SIGPIPE as programs
    // expect it, whatever the editor's threads set.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &plain, nullptr);
    if (out_fd >= 0 && ::dup2(out_fd, STDOUT_FILENO) < 0) ::_exit(127);
    ::execv(path.c_str(), argv.data());
    const int error = errno;
    [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int error = 0;
  ssize_t n = 0;
  while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n > 0) {
    wait_for(pid);
    return std::nullopt;
  }
  return pid;
}

// The first of zenity's and kdialog's forms of a box that starts, waited
// for; its exit code (-1 when it did not end normally). Nothing when
// neither starts.
std::optional<int> helper_box(const std::vector<std::string>& zenity, const std::vector<std::string>& kdialog) {
  for (const auto* argv : {&zenity, &kdialog}) {
    if (const auto r = run_process(*argv, 0)) return r->exit_code;
  }
  return std::nullopt;
}

bool show_box(const char* zenity_kind, const char* kdialog_kind, Uint32 sdl_flag, const std::string& title,
              const std::string& text) {
  if (!has_display()) return false;
  if (helper_box({"zenity", zenity_kind, "--no-markup", "--title=" + title, "--text=" + text},
                 {"kdialog", "--title", title, kdialog_kind, kdialog_message_text(text)}))
    return true;
  return SDL_ShowSimpleMessageBox(sdl_flag, title.c_str(), text.c_str(), nullptr) == 0;
}

}  // namespace

bool show_error_box(const std::string& title, const std::string& text) {
  return show_box("--error", "--error", SDL_MESSAGEBOX_ERROR, title, text);
}

bool show_info_box(const std::string& title, const std::string& text) {
  return show_box("--info", "--msgbox", SDL_MESSAGEBOX_INFORMATION, title, text);
}

Answer ask_box(const std::string& title, const std::string& text, const std::string& agree,
               const std::string& decline) {
  if (!has_display()) return Answer::NotShown;
  // zenity and kdialog end with 0 for the first answer.
  if (const auto code = helper_box({"zenity", "--question", "--no-markup", "--title=" + title, "--text=" + text,
                                    "--ok-label=" + agree, "--cancel-label=" + decline},
                                   {"kdialog", "--title", title, "--yesno", kdialog_message_text(text),
                                    "--yes-label", agree, "--no-label", decline}))
    return *code == 0 ? Answer::Agreed : Answer::Declined;
  constexpr int kAgree = 1, kDecline = 0;
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kAgree, agree.c_str()},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kDecline, decline.c_str()},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  box.title = title.c_str();
  box.message = text.c_str();
  box.numbuttons = 2;
  box.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return Answer::NotShown;
  return pressed == kAgree ? Answer::Agreed : Answer::Declined;
}

std::string kdialog_message_text(std::string_view text) {
  std::string out = "<qt>";
  out.reserve(text.size() + 16);
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\n': out += "<br>"; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<ProcessOutput> run_process(const std::vector<std::string>& args, std::size_t max_output) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const auto pid = start_child(args, fds[1]);
  close_fd(fds[1]);
  if (!pid) {
    close_fd(fds[0]);
    return std::nullopt;
  }
  ProcessOutput result;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::size_t room = max_output - std::min(max_output, result.out.size());
    result.out.append(buf, std::min(room, static_cast<std::size_t>(n)));
  }
  close_fd(fds[0]);
  const int status = wait_for(*pid);
  if (status < 0) return std::nullopt;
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
