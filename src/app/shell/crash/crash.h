#pragma once
// Crash reporting: when a broken invariant ends the program, the crash hook
// lets the previous failure printer report it, writes a crash report into the
// per-user "crash" folder, shows a message box and the process ends with
// exit status 101.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace crash {

// The exit status of a process that ended through the crash hook.
inline constexpr int kExitStatus = 101;

// What a failure hands to the hook.
struct Failure {
  std::string file;  // source file as compiled; empty when unknown (signals)
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::optional<std::string> message;
};

// "panicked at FILE:LINE:COL", then ":\n" and the message when there is one.
std::string failure_text(const Failure& failure);

// The whole report: header lines, the failure and the backtrace, ending with
// one line feed.
std::string report_text(std::int64_t unix_seconds, const Failure& failure, const std::string& backtrace);

// The current thread's backtrace, one numbered frame per line.
std::string capture_backtrace();

// Whole seconds since 1970-01-01 UTC; 0 for a clock set earlier.
std::int64_t unix_seconds_now();

// "<base>/tolvane/crash": base = APPDATA when set (even empty), else the
// platform's per-user data folder, else the temporary folder.
std::filesystem::path crash_folder_from(const std::optional<std::string>& appdata,
                                        const std::optional<std::string>& xdg_data_home,
                                        const std::optional<std::string>& home,
                                        const std::filesystem::path& temp);
std::filesystem::path crash_folder();

// "crash-<seconds>.log".
std::string report_file_name(std::int64_t unix_seconds);

// The message box texts, with and without the report's path.
std::string message_with_path(const std::filesystem::path& report);
std::string message_without_path();
inline constexpr const char* kMessageTitle = "Tolvane crashed";

// Whether crash_folder() lies in the shared temporary folder (no APPDATA,
// XDG_DATA_HOME or HOME).
bool crash_folder_shared();

// Opens the report folder for writing, creating it when missing; -1 when it
// cannot be used. In the shared temporary folder (`shared`) its last two
// levels ("tolvane/crash") are made 0700 one by one, and a level that is a
// symbolic link or another user's folder is not used, so no other user can
// read the reports or plant the folder first.
int open_report_folder(const std::filesystem::path& folder, bool shared);

// Writes `text` by appending to `folder`/crash-<seconds>.log (the folder is
// opened by open_report_folder, not shared unless said). Returns the
// report's path, or nothing when the folder, the file or the write failed.
std::optional<std::filesystem::path> append_report(const std::filesystem::path& folder,
                                                   std::int64_t file_seconds, const std::string& text);
std::optional<std::filesystem::path> append_report(const std::filesystem::path& folder, std::int64_t file_seconds,
                                                   const std::string& text, bool shared);

// The hook's body: previous printer, report, message box. It returns; the
// caller ends the process.
void write_crash_report(const Failure& failure);

// Replaces the message box (tests record the text instead of showing it).
using MessageBox = void (*)(const char* title, const std::string& text);
void set_message_box(MessageBox box);

// Names the calling thread for the failure printer ("main" for the main
// thread). Threads without a name print as "<unnamed>".
void set_thread_name(const char* name);

// Installs the hook once: the engine's fatal handler, std::terminate and the
// fatal signals SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT all reach it, and
// the process then ends with exit status 101. Calling it again does nothing.
// The crash folder is created and opened here, once: a fatal signal's report
// is then written with async-signal-safe calls only (no heap, no
// std::filesystem), and the message box is shown after it is on disk.
void install_crash_hook();

}  // namespace crash
