/*
 * Turns a fatal signal, an engine fatal error or a call to std::terminate into a Failure, reports
 * it and ends the process. Each of the three handlers fills its own Failure and passes it to
 * fail_and_exit, which has write_crash_report print it, save it with a backtrace and show a
 * message box. install_crash_hook registers the handlers once for the whole process. The box
 * function is shared by all threads through an atomic pointer, while the thread name and the
 * re-entry flag belong to each thread. When the report cannot be saved, the user gets a message
 * without a path and the process ends the same way.
 */
#include "app/crash/crash.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>

#include "engine/fatal.h"
#include "engine/platform.h"
#include "app/resource/resource.h"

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

constexpr const char* kVersion = "0.1.0";

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

void default_message_box(const char* title, const std::string& text) {
  engine::platform::show_error_box(title, text);
}

// Atomic because one thread may crash while another replaces the function. A null pointer means
// that no box is shown.
std::atomic<MessageBox> g_message_box{&default_message_box};
thread_local const char* t_thread_name = nullptr;
// Set when this thread enters fail_and_exit and not cleared again, since the process ends there.
thread_local bool t_in_hook = false;

// The runtime's own failure printer: thread name, location and message on
// standard error.
void print_failure(const Failure& failure) {
  const char* name = t_thread_name ? t_thread_name : "<unnamed>";
  const std::string text = "thread '" + std::string(name) + "' " + failure_text(failure) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// Takes the text between '(' and '+' as the symbol: "app(_Z3foov+0x1a) [0x1]" becomes "foo()
// (app)". A line without a symbol, such as "app(+0x1a) [0x1]", comes back unchanged.
std::string demangle(const char* symbol_line) {
  // glibc form: "binary(mangled+0x1a) [0x...]"
  std::string line(symbol_line);
  const auto open = line.find('(');
  const auto plus = line.find('+', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || plus == std::string::npos || plus <= open + 1) return line;
  const std::string mangled = line.substr(open + 1, plus - open - 1);
  int status = 0;
  char* name = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  // Names that are not mangled C++, such as main, fail to demangle and are kept raw: "main (app)".
  if (status != 0 || !name) return mangled + " (" + line.substr(0, open) + ")";
  std::string out = std::string(name) + " (" + line.substr(0, open) + ")";
  // __cxa_demangle allocates its result with malloc, so it is released with free.
  std::free(name);
  return out;
}

[[noreturn]] void fail_and_exit(const Failure& failure) {
  if (t_in_hook) std::_Exit(kExitStatus);  // a failure inside the hook itself
  t_in_hook = true;
  write_crash_report(failure);
  // _Exit skips static destructors and atexit handlers, which could otherwise run on state the
  // failure has already damaged.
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

void on_signal(int sig) {
  // Further signals of these kinds take their default action, so a fault
  // inside the hook cannot loop.
  for (int s : kSignals) std::signal(s, SIG_DFL);
  Failure f;
  f.message = std::string("fatal signal ") + std::to_string(sig) + " (" + signal_name(sig) + ")";
  fail_and_exit(f);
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
  // Null when std::terminate was called with no exception in flight; the plain message above then
  // stays.
  if (auto ex = std::current_exception()) {
    try {
      // An exception_ptr gives no access to its object, so it is thrown again here to reach
      // what().
      std::rethrow_exception(ex);
    } catch (const std::exception& e) {
      f.message = std::string("uncaught exception: ") + e.what();
    } catch (...) {
      f.message = "uncaught exception of unknown type";
    }
  }
  fail_and_exit(f);
}

}  // namespace

std::string failure_text(const Failure& failure) {
  std::string out = "panicked at ";
  out += failure.file.empty() ? std::string("<unknown>") : failure.file;
  out += ':' + std::to_string(failure.line) + ':' + std::to_string(failure.column);
  if (failure.message) {
    out += ":\n";
    out += *failure.message;
  }
  return out;
}

std::string report_text(std::int64_t unix_seconds, const Failure& failure, const std::string& backtrace) {
  std::string out;
  out += "Tolvane crash report\n";
  out += "=======================\n";
  out += std::string("version : ") + kVersion + "\n";
  out += std::string("os/arch : ") + kOs + " / " + kArch + "\n";
  out += "unix_ts : " + std::to_string(unix_seconds) + "\n\n";
  out += failure_text(failure);
  out += "\n\nbacktrace:\n";
  out += backtrace;
  out += "\n";
  return out;
}

std::string capture_backtrace() {
  void* frames[128];
  const int n = ::backtrace(frames, 128);
  // One malloc block holds the array and its strings, so a single free releases both. On failure
  // it is null and the frames are listed as "?".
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
  // A clock set before 1970 counts as 0, which keeps a minus sign out of the report's file name.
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
  // The error_code overload is used because an exception thrown here would strike inside the crash
  // hook.
  auto temp = std::filesystem::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  return crash_folder_from(env("APPDATA"), env("XDG_DATA_HOME"), env("HOME"), temp);
}

std::string report_file_name(std::int64_t unix_seconds) {
  return "crash-" + std::to_string(unix_seconds) + ".log";
}

std::string message_with_path(const std::filesystem::path& report) {
  return "Tolvane has crashed and needs to close.\n\nA crash report was saved to:\n" + report.string() +
         "\n\nAny unsaved work was autosaved and will be offered for recovery next time you open "
         "Tolvane.\n\nPlease send the crash report to support so we can fix this.";
}

std::string message_without_path() {
  return "Tolvane has crashed and needs to close.\n\nAny unsaved work was autosaved and will be "
         "offered for recovery next time you open Tolvane.";
}

std::optional<std::filesystem::path> append_report(const std::filesystem::path& folder,
                                                   std::int64_t file_seconds, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::nullopt;
  const auto path = folder / report_file_name(file_seconds);
  // O_APPEND lets two crashes within the same second share one file name without the later report
  // overwriting the earlier one.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return std::nullopt;
  std::size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // write may take only part of the text, so the loop goes on from the first byte not yet
    // written.
    done += static_cast<std::size_t>(w);
  }
  // Some file systems report a failed write only at close, so that result decides too whether the
  // path is given to the user.
  if (::close(fd) != 0) ok = false;
  if (!ok) return std::nullopt;
  return path;
}

void write_crash_report(const Failure& failure) {
  // Standard error comes first, so the failure is visible even if a later step fails.
  print_failure(failure);
  const std::string backtrace = capture_backtrace();
  const std::string text = report_text(unix_seconds_now(), failure, backtrace);
  const auto report = append_report(crash_folder(), unix_seconds_now(), text);
  const std::string message = report ? message_with_path(*report) : message_without_path();
  // Loaded once, so the pointer tested is also the one called.
  if (auto box = g_message_box.load()) box(kMessageTitle, message);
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
  // The system keeps using this memory after the function returns, which is why the buffer is
  // static.
  sigaltstack(&ss, nullptr);
  for (int s : kSignals) {
    struct sigaction sa {};
    sa.sa_handler = &on_signal;
    // Without SA_ONSTACK the handler would run on the ordinary stack, which has no room left after
    // an overflow.
    sa.sa_flags = SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(s, &sa, nullptr);
  }
  std::set_terminate(&on_terminate);
  engine::set_fatal_handler(&on_fatal);
}

}  // namespace crash
