#include "app/shell/crash/crash.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>
#include <system_error>

#include "engine/fatal.h"
#include "engine/platform.h"
#include "app/shell/resource/resource.h"
#include "base/version.h"

namespace crash {
namespace {

#if defined(_WIN32)
constexpr const char* kOs = "windows";
#elif defined(__APPLE__)
constexpr const char* kOs = "macos";
#else
constexpr const char* kOs = "linux";
#endif

#if defined(__x86_64__) || defined(_M_X64)
constexpr const char* kArch = "x86_64";
#elif defined(__aarch64__)
constexpr const char* kArch = "aarch64";
#else
constexpr const char* kArch = "unknown";
#endif

constexpr std::string_view kVersion = base::kProgramVersion;

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

void default_message_box(const char* title, const std::string& text) {
  engine::platform::show_error_box(title, text);
}

std::atomic<MessageBox> g_message_box{&default_message_box};
thread_local const char* t_thread_name = nullptr;
thread_local bool t_in_hook = false;
// Set by the first thread that enters the hook; a second thread failing
// meanwhile waits for the first to end the process.
std::atomic<bool> g_hook_busy{false};

// Prepared when the hook is installed, so that the signal path needs neither
// the heap nor std::filesystem: the crash folder, opened as a directory (the
// report itself is created in it with openat() at crash time, named by the
// crash's second), and the folder's path for the message box.
std::atomic<bool> g_prepared{false};
int g_folder_fd = -1;
std::string g_folder_text;

constexpr const char* kUnknownFile = "<unknown>";

// A fixed-size text built without allocating; what does not fit is dropped.
// Every member is async-signal-safe.
class FixedText {
 public:
  void put(std::string_view s) {
    for (char c : s) {
      if (len_ + 1 >= sizeof data_) return;
      data_[len_++] = c;
    }
    data_[len_] = '\0';
  }
  // A decimal number right-aligned in at least `width` characters.
  void put_int(std::int64_t v, std::size_t width = 0) {
    char digits[24];
    std::size_t n = 0;
    const bool negative = v < 0;
    std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (negative) digits[n++] = '-';
    for (std::size_t pad = n; pad < width; ++pad) put(" ");
    while (n > 0) put(std::string_view(&digits[--n], 1));
  }
  std::string_view view() const { return {data_, len_}; }
  const char* c_str() const { return data_; }

 private:
  char data_[1024] = {};
  std::size_t len_ = 0;
};

bool write_all(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// Opens (creating or appending to) crash-<seconds>.log inside the folder
// `dir_fd`; -1 on failure. Async-signal-safe.
int open_report_at(int dir_fd, std::int64_t file_seconds) {
  if (dir_fd < 0) return -1;
  FixedText name;
  name.put("crash-");
  name.put_int(file_seconds);
  name.put(".log");
  return ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

// The report's header lines up to the blank line before the failure.
void put_report_head(FixedText& out, std::int64_t unix_seconds) {
  out.put("Tolvane crash report\n");
  out.put("=======================\n");
  out.put("version : ");
  out.put(kVersion);
  out.put("\nos/arch : ");
  out.put(kOs);
  out.put(" / ");
  out.put(kArch);
  out.put("\nunix_ts : ");
  out.put_int(unix_seconds);
  out.put("\n\n");
}

// The runtime's own failure printer: thread name, location and message on
// standard error.
void print_failure(const Failure& failure) {
  const char* name = t_thread_name ? t_thread_name : "<unnamed>";
  const std::string text = "thread '" + std::string(name) + "' " + failure_text(failure) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

std::string demangle(const char* symbol_line) {
  // glibc form: "binary(mangled+0x1a) [0x...]"
  std::string line(symbol_line);
  const auto open = line.find('(');
  const auto plus = line.find('+', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || plus == std::string::npos || plus <= open + 1) return line;
  const std::string mangled = line.substr(open + 1, plus - open - 1);
  int status = 0;
  char* name = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  if (status != 0 || !name) return mangled + " (" + line.substr(0, open) + ")";
  std::string out = std::string(name) + " (" + line.substr(0, open) + ")";
  std::free(name);
  return out;
}

// Enters the hook once per process. A failure inside the hook itself ends
// the process at once; a failure on another thread while the hook runs
// waits for the running hook to end the process. Async-signal-safe.
void enter_hook() {
  if (t_in_hook) std::_Exit(kExitStatus);
  t_in_hook = true;
  if (g_hook_busy.exchange(true)) {
    for (;;) ::pause();
  }
}

void show_message(const std::optional<std::filesystem::path>& report) {
  const std::string message = report ? message_with_path(*report) : message_without_path();
  if (auto box = g_message_box.load()) box(kMessageTitle, message);
}

[[noreturn]] void fail_and_exit(const Failure& failure) {
  enter_hook();
  write_crash_report(failure);
  std::_Exit(kExitStatus);
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Whole seconds since 1970 from clock_gettime (async-signal-safe).
std::int64_t signal_safe_seconds() {
  timespec ts{};
  if (::clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0) return 0;
  return static_cast<std::int64_t>(ts.tv_sec);
}

// Writes the failure line to standard error and the report into the crash
// folder prepared at install time, using only async-signal-safe calls (the
// backtrace's library was loaded at install time, and its symbols are
// written straight to the file). Returns whether the report was written, and
// its path in `path` (a fixed buffer).
bool write_signal_report(int sig, FixedText& path) {
  FixedText message;
  message.put("fatal signal ");
  message.put_int(sig);
  message.put(" (");
  message.put(signal_name(sig));
  message.put(")");

  FixedText failure;
  failure.put("panicked at ");
  failure.put(kUnknownFile);
  failure.put(":0:0:\n");
  failure.put(message.view());

  FixedText line;
  line.put("thread '");
  line.put(t_thread_name ? t_thread_name : "<unnamed>");
  line.put("' ");
  line.put(failure.view());
  line.put("\n");
  write_all(STDERR_FILENO, line.view());

  if (!g_prepared.load()) return false;
  const std::int64_t seconds = signal_safe_seconds();
  const int fd = open_report_at(g_folder_fd, seconds);
  if (fd < 0) return false;
  FixedText head;
  put_report_head(head, seconds);
  bool ok = write_all(fd, head.view()) && write_all(fd, failure.view()) && write_all(fd, "\n\nbacktrace:\n");
  void* frames[128];
  const int n = ::backtrace(frames, 128);
  for (int i = 0; ok && i < n; ++i) {
    FixedText number;
    number.put_int(i, 4);
    number.put(": ");
    ok = write_all(fd, number.view());
    // One line per frame, each ending in a line feed, so the report ends in
    // exactly one as the other path's does.
    ::backtrace_symbols_fd(&frames[i], 1, fd);
  }
  if (n == 0) ok = ok && write_all(fd, "\n");
  if (::close(fd) != 0) ok = false;
  if (!ok) return false;
  path.put(g_folder_text);
  path.put("/crash-");
  path.put_int(seconds);
  path.put(".log");
  return true;
}

void on_signal(int sig) {
  enter_hook();
  FixedText path;
  const bool written = write_signal_report(sig, path);
  // The report is on disk; only the message box, shown last and on a best
  // effort, leaves the async-signal-safe calls behind.
  show_message(written ? std::optional<std::filesystem::path>(path.c_str()) : std::nullopt);
  std::_Exit(kExitStatus);
}

void on_fatal(std::string_view message, const std::source_location& where) {
  Failure f;
  f.file = where.file_name();
  f.line = where.line();
  f.column = where.column();
  f.message = std::string(message);
  fail_and_exit(f);
}

void on_terminate() {
  Failure f;
  f.message = "terminate called";
  if (auto ex = std::current_exception()) {
    try {
      std::rethrow_exception(ex);
    } catch (const std::exception& e) {
      f.message = std::string("uncaught exception: ") + e.what();
    } catch (...) {
      f.message = "uncaught exception of unknown type";
    }
  }
  fail_and_exit(f);
}

// Creates and opens the crash folder for the hook; the folder stays open for
// the life of the process.
void prepare_folder() {
  const auto folder = crash_folder();
  g_folder_text = folder.string();
  g_folder_fd = open_report_folder(folder, crash_folder_shared());
  g_prepared.store(true);
}

}  // namespace

std::string failure_text(const Failure& failure) {
  std::string out = "panicked at ";
  out += failure.file.empty() ? std::string(kUnknownFile) : failure.file;
  out += ':' + std::to_string(failure.line) + ':' + std::to_string(failure.column);
  if (failure.message) {
    out += ":\n";
    out += *failure.message;
  }
  return out;
}

std::string report_text(std::int64_t unix_seconds, const Failure& failure, const std::string& backtrace) {
  FixedText head;
  put_report_head(head, unix_seconds);
  std::string out(head.view());
  out += failure_text(failure);
  out += "\n\nbacktrace:\n";
  out += backtrace;
  out += "\n";
  return out;
}

std::string capture_backtrace() {
  void* frames[128];
  const int n = ::backtrace(frames, 128);
  char** symbols = ::backtrace_symbols(frames, n);
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += '\n';
    char num[16];
    std::snprintf(num, sizeof num, "%4d: ", i);
    out += num;
    out += symbols ? demangle(symbols[i]) : std::string("?");
  }
  std::free(symbols);
  return out;
}

std::int64_t unix_seconds_now() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  return s < 0 ? 0 : static_cast<std::int64_t>(s);
}

std::filesystem::path crash_folder_from(const std::optional<std::string>& appdata,
                                        const std::optional<std::string>& xdg_data_home,
                                        const std::optional<std::string>& home,
                                        const std::filesystem::path& temp) {
  std::filesystem::path base;
  if (appdata) {
    base = *appdata;
  } else if (auto data = resource::platform_data_home(xdg_data_home, home)) {
    base = *data;
  } else {
    base = temp;
  }
  return base / "tolvane" / "crash";
}

std::filesystem::path crash_folder() {
  std::error_code ec;
  auto temp = std::filesystem::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  return crash_folder_from(env("APPDATA"), env("XDG_DATA_HOME"), env("HOME"), temp);
}

std::string report_file_name(std::int64_t unix_seconds) {
  return "crash-" + std::to_string(unix_seconds) + ".log";
}

std::string message_with_path(const std::filesystem::path& report) {
  return "Tolvane has crashed and needs to close.\n\nA crash report was saved to:\n" + report.string() +
         "\n\nRecent unsaved work may be recoverable from the last autosave when you next open "
         "Tolvane.\n\nPlease send the crash report to support so we can fix this.";
}

std::string message_without_path() {
  return "Tolvane has crashed and needs to close.\n\nRecent unsaved work may be recoverable from the last "
         "autosave when you next open Tolvane.";
}

bool crash_folder_shared() {
  return !env("APPDATA") && !resource::platform_data_home(env("XDG_DATA_HOME"), env("HOME"));
}

int open_report_folder(const std::filesystem::path& folder, bool shared) {
  if (!shared) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return -1;
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  // Level by level from the shared folder down, each opened relative to the
  // one above and never through a symbolic link, so no name swapped in
  // between can lead elsewhere.
  const std::filesystem::path levels[] = {folder.parent_path().filename(), folder.filename()};
  int dir = ::open(folder.parent_path().parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const std::filesystem::path& level : levels) {
    if (dir < 0) return -1;
    if (::mkdirat(dir, level.c_str(), 0700) != 0 && errno != EEXIST) {
      ::close(dir);
      return -1;
    }
    const int next = ::openat(dir, level.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    dir = next;
    if (dir < 0) return -1;
    struct stat st {};
    // Another user's folder is not used; one of ours left open to others
    // (an older version made it 0755) is closed again.
    if (::fstat(dir, &st) != 0 || st.st_uid != ::geteuid() ||
        ((st.st_mode & 077) != 0 && ::fchmod(dir, 0700) != 0)) {
      ::close(dir);
      return -1;
    }
  }
  return dir;
}

std::optional<std::filesystem::path> append_report(const std::filesystem::path& folder,
                                                   std::int64_t file_seconds, const std::string& text) {
  return append_report(folder, file_seconds, text, false);
}

std::optional<std::filesystem::path> append_report(const std::filesystem::path& folder, std::int64_t file_seconds,
                                                   const std::string& text, bool shared) {
  const int dir = open_report_folder(folder, shared);
  if (dir < 0) return std::nullopt;
  const int fd = open_report_at(dir, file_seconds);
  if (dir >= 0) ::close(dir);
  if (fd < 0) return std::nullopt;
  bool ok = write_all(fd, text);
  if (::close(fd) != 0) ok = false;
  if (!ok) return std::nullopt;
  return folder / report_file_name(file_seconds);
}

void write_crash_report(const Failure& failure) {
  print_failure(failure);
  const std::string backtrace = capture_backtrace();
  const std::int64_t seconds = unix_seconds_now();
  const std::string text = report_text(seconds, failure, backtrace);
  std::optional<std::filesystem::path> report;
  if (!g_prepared.load()) {
    report = append_report(crash_folder(), seconds, text, crash_folder_shared());
  } else if (const int fd = open_report_at(g_folder_fd, seconds); fd >= 0) {
    const bool ok = write_all(fd, text);
    if (::close(fd) == 0 && ok) report = std::filesystem::path(g_folder_text) / report_file_name(seconds);
  }
  show_message(report);
}

void set_message_box(MessageBox box) { g_message_box.store(box); }

void set_thread_name(const char* name) { t_thread_name = name; }

void install_crash_hook() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  // An alternate stack lets the hook run after a stack overflow.
  static char alt_stack[1 << 16];
  stack_t ss{};
  ss.ss_sp = alt_stack;
  ss.ss_size = sizeof alt_stack;
  sigaltstack(&ss, nullptr);
  prepare_folder();
  // The first backtrace loads the unwinder library (which allocates), so the
  // signal path finds it loaded.
  void* warm[4];
  ::backtrace(warm, 4);
  for (int s : kSignals) {
    struct sigaction sa {};
    sa.sa_handler = &on_signal;
    // SA_NODEFER: a fault inside the hook re-enters it and ends the process
    // with the crash status rather than by the default action.
    sa.sa_flags = SA_ONSTACK | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    sigaction(s, &sa, nullptr);
  }
  std::set_terminate(&on_terminate);
  engine::set_fatal_handler(&on_fatal);
}

}  // namespace crash
