/*
 * Tests crash reporting on two levels. Plain tests call the text, folder and append functions
 * directly; death tests install the hook in a child process, end it by a fatal error,
 * std::terminate, a signal or a plain exit, and match its exit code and standard error. Parent and
 * child meet on disk: CrashDir points APPDATA at a folder named after the running test, the
 * child's hook writes its report below it, and the parent reads that report back. CrashDir
 * therefore has to exist before the death statement and until the last look at the reports.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "app/shell/crash/crash.h"
#include "engine/fatal.h"

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The message box of the death tests prints its text, so the parent can
// check it on standard error.
void print_box(const char* title, const std::string& text) {
  std::fprintf(stderr, "BOX[%s]\n%s\nEND BOX\n", title, text.c_str());
}

// Gives one test a fresh folder and sends the crash reports into it through APPDATA. The
// constructor asks gtest for the current test, so an object can be made only while a test runs.
struct CrashDir {
  fs::path root;
  CrashDir() {
    root = fs::temp_directory_path() /
           ("tolvane-crash-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Leftovers of a run that died before the destructor would be counted by reports(). In the
    // threadsafe death tests the child runs this constructor too and gets the same path, since the
    // name holds no process id.
    fs::remove_all(root);
    fs::create_directories(root);
    ::setenv("APPDATA", root.c_str(), 1);
  }
  ~CrashDir() {
    ::unsetenv("APPDATA");
    fs::remove_all(root);
  }
  // With the error code the iterator of a missing folder is simply at its end, so no report at all
  // gives an empty list instead of an exception. The order of the paths is whatever the file
  // system returns.
  std::vector<fs::path> reports() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root / "tolvane" / "crash", ec)) out.push_back(e.path());
    return out;
  }
};

// Runs in the child of a death test. The box and the thread name are set before the failure
// because the expected output holds both, and the pattern names this source file as the place of
// the failure, so moving the call elsewhere breaks the match.
[[noreturn]] void crash_with_fatal() {
  crash::set_message_box(&print_box);
  crash::set_thread_name("main");
  crash::install_crash_hook();
  engine::fatal("plugin added twice: io::IoPlugin");
}

}  // namespace

TEST(CrashReport, TextFormat) {
  crash::Failure f{"src/lib.cpp", 42, 7, std::string("index out of range\nsecond line")};
  const std::string text = crash::report_text(1700000000, f, "   0: frame_a\n   1: frame_b");
  std::string head = "Tolvane crash report\n=======================\nversion : ";
  ASSERT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find("\nos/arch : linux / x86_64\nunix_ts : 1700000000\n\n"
                      "panicked at src/lib.cpp:42:7:\nindex out of range\nsecond line\n\n"
                      "backtrace:\n   0: frame_a\n   1: frame_b\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(text.substr(text.size() - 2), "\n\n");
}

// An absent message also drops the colon and the line end after the column; a message that is
// present brings both.
TEST(CrashReport, FailureWithoutMessageEndsAfterTheColumn) {
  EXPECT_EQ(crash::failure_text({"a.cpp", 1, 2, std::nullopt}), "panicked at a.cpp:1:2");
  EXPECT_EQ(crash::failure_text({"a.cpp", 1, 2, std::string("")}), "panicked at a.cpp:1:2:\n");
}

// The places are tried from left to right, and nullopt moves on to the next: the first two get
// tolvane/crash directly, the third gets .local/share in between, and the temporary folder comes
// last.
TEST(CrashReport, FolderRules) {
  const fs::path tmp = "/tmp";
  EXPECT_EQ(crash::crash_folder_from(std::string("/ad"), "/x", "/h", tmp), fs::path("/ad/tolvane/crash"));
  EXPECT_EQ(crash::crash_folder_from(std::string(""), "/x", "/h", tmp), fs::path("tolvane/crash"));
  EXPECT_EQ(crash::crash_folder_from(std::nullopt, "/x", "/h", tmp), fs::path("/x/tolvane/crash"));
  EXPECT_EQ(crash::crash_folder_from(std::nullopt, std::nullopt, "/h", tmp), fs::path("/h/.local/share/tolvane/crash"));
  EXPECT_EQ(crash::crash_folder_from(std::nullopt, std::nullopt, std::nullopt, tmp), fs::path("/tmp/tolvane/crash"));
  EXPECT_EQ(crash::report_file_name(0), "crash-0.log");
  EXPECT_EQ(crash::report_file_name(1700000000), "crash-1700000000.log");
}

// The file name holds whole seconds, so two reports at 12 both go to crash-12.log; the second is
// appended and the first is kept. CrashDir makes just the root, so append_report creates the
// folders below it.
TEST(CrashReport, TwoReportsOfOneSecondShareTheFile) {
  CrashDir d;
  const fs::path folder = d.root / "tolvane" / "crash";
  auto first = crash::append_report(folder, 12, "first\n");
  auto second = crash::append_report(folder, 12, "second\n");
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(*first, folder / "crash-12.log");
  EXPECT_EQ(read_all(*first), "first\nsecond\n");
}

// An ordinary file where a parent folder is needed makes creation fail even for root, whom
// permission bits would not stop.
TEST(CrashReport, UnwritableFolderGivesNoPath) {
  CrashDir d;
  std::ofstream(d.root / "blocker") << "a file where a folder must go";
  EXPECT_FALSE(crash::append_report(d.root / "blocker" / "crash", 1, "x"));
}

// In the shared temporary folder the reports go into "tolvane/crash" made
// private; a level that is a symbolic link is never followed, and nothing is
// written where it leads.
TEST(CrashReport, ReportsInTheSharedFolderStayPrivate) {
  CrashDir d;
  struct Case {
    const char* name;
    std::function<void(const fs::path& shared)> setup;
    bool used;
  };
  // Both link cases lead here. The crash folder exists beforehand, so a followed link would find a
  // place to write and the final emptiness check would notice the file.
  const fs::path elsewhere = d.root / "elsewhere";
  fs::create_directories(elsewhere / "crash");
  const std::vector<Case> cases = {
      {"fresh", [](const fs::path&) {}, true},
      {"ours, left open by an older version",
       [](const fs::path& shared) {
         fs::create_directories(shared / "tolvane" / "crash");
         // 0755 lets others read and enter; the loop below expects 0700 on both levels afterwards,
         // so existing folders are tightened too.
         fs::permissions(shared / "tolvane", fs::perms(0755));
         fs::permissions(shared / "tolvane" / "crash", fs::perms(0755));
       },
       true},
      {"tolvane is a symbolic link",
       [&](const fs::path& shared) { fs::create_directory_symlink(elsewhere, shared / "tolvane"); }, false},
      {"crash is a symbolic link",
       [&](const fs::path& shared) {
         fs::create_directories(shared / "tolvane");
         fs::create_directory_symlink(elsewhere / "crash", shared / "tolvane" / "crash");
       },
       false},
      {"crash is a file",
       [](const fs::path& shared) {
         fs::create_directories(shared / "tolvane");
         std::ofstream(shared / "tolvane" / "crash") << "x";
       },
       false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path shared = d.root / ("shared" + std::to_string(n++));
    fs::create_directories(shared);
    c.setup(shared);
    const fs::path folder = shared / "tolvane" / "crash";
    const auto report = crash::append_report(folder, 7, "report\n", true);
    ASSERT_EQ(report.has_value(), c.used) << c.name;
    if (c.used) {
      EXPECT_EQ(read_all(*report), "report\n") << c.name;
      for (const fs::path& level : {shared / "tolvane", folder})
        EXPECT_EQ(fs::status(level).permissions() & fs::perms::mask, fs::perms::owner_all) << c.name << " " << level;
    }
  }
  EXPECT_TRUE(fs::is_empty(elsewhere / "crash"));
}

TEST(CrashReport, MessageTexts) {
  EXPECT_EQ(crash::message_with_path("/a/crash-1.log"),
            "Tolvane has crashed and needs to close.\n\nA crash report was saved to:\n/a/crash-1.log\n\n"
            "Recent unsaved work may be recoverable from the last autosave when you next open Tolvane.\n\n"
            "Please send the crash report to support so we can fix this.");
  EXPECT_EQ(crash::message_without_path(),
            "Tolvane has crashed and needs to close.\n\nRecent unsaved work may be recoverable from the last "
            "autosave when you next open Tolvane.");
}

TEST(CrashHookDeathTest, BrokenInvariantWritesTheReportAndExitsWith101) {
  // In this style the child starts the test program anew and runs this test from the top up to its
  // death statement, so it sets up CrashDir and APPDATA itself, on the same path as the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CrashDir d;
  const auto before = crash::unix_seconds_now();
  EXPECT_EXIT(crash_with_fatal(), ::testing::ExitedWithCode(101),
              "thread 'main' panicked at .*crash_test.cpp:[0-9]+:[0-9]+:\nplugin added twice: io::IoPlugin\n"
              "(.|\n)*BOX\\[Tolvane crashed\\]\nTolvane has crashed and needs to close.\n\n"
              "A crash report was saved to:\n.*/tolvane/crash/crash-[0-9]+\\.log\n\nRecent unsaved work may be "
              "recoverable");
  const auto after = crash::unix_seconds_now();
  const auto reports = d.reports();
  ASSERT_EQ(reports.size(), 1u);
  const std::string name = reports[0].filename().string();
  // Cuts the 6 characters of "crash-" and the 4 of ".log": of the 20 in crash-1700000000.log the
  // 10 digits from index 6 remain. They must lie between the two clock readings taken around the
  // child.
  const auto secs = std::stoll(name.substr(6, name.size() - 10));
  EXPECT_GE(secs, before);
  EXPECT_LE(secs, after);
  const std::string text = read_all(reports[0]);
  EXPECT_EQ(text.rfind("Tolvane crash report\n=======================\nversion : ", 0), 0u);
  EXPECT_NE(text.find("\nunix_ts : "), std::string::npos);
  EXPECT_NE(text.find("crash_test.cpp:"), std::string::npos);
  EXPECT_NE(text.find(":\nplugin added twice: io::IoPlugin\n\nbacktrace:\n"), std::string::npos);
}

TEST(CrashHookDeathTest, UnwritableFolderShowsTheShortMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CrashDir d;
  // APPDATA will name this ordinary file, so no folder can be made under it and the pattern
  // demands the short text directly between the box title and END BOX.
  std::ofstream(d.root / "file") << "x";
  ::setenv("APPDATA", (d.root / "file").c_str(), 1);
  EXPECT_EXIT(crash_with_fatal(), ::testing::ExitedWithCode(101),
              "BOX\\[Tolvane crashed\\]\nTolvane has crashed and needs to close.\n\nRecent unsaved work may be "
              "recoverable from the last autosave when you next open Tolvane.\nEND BOX");
}

TEST(CrashHookDeathTest, TerminateAndFatalSignalsReachTheHook) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CrashDir d;
  auto install = [] {
    crash::set_message_box(&print_box);
    crash::install_crash_hook();
  };
  EXPECT_EXIT(
      {
        install();
        std::terminate();
      },
      ::testing::ExitedWithCode(101), "panicked at <unknown>:0:0:\nterminate called");
  EXPECT_EXIT(
      {
        install();
        std::raise(SIGSEGV);
      },
      ::testing::ExitedWithCode(101), "fatal signal 11 \\(SIGSEGV\\)(.|\n)*BOX\\[Tolvane crashed\\]");
  EXPECT_EXIT(
      {
        install();
        std::abort();
      },
      ::testing::ExitedWithCode(101), "SIGABRT");
  // Each child empties the folder as it sets up CrashDir, so the reports of the earlier ones are
  // gone and what is left comes from the abort.
  EXPECT_GE(d.reports().size(), 1u);
}

TEST(CrashHookDeathTest, SignalReportHoldsTheHeaderTheSignalAndNumberedFrames) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CrashDir d;
  const auto before = crash::unix_seconds_now();
  EXPECT_EXIT(
      {
        crash::set_message_box(&print_box);
        crash::set_thread_name("main");
        crash::install_crash_hook();
        std::raise(SIGFPE);
      },
      ::testing::ExitedWithCode(101),
      "thread 'main' panicked at <unknown>:0:0:\nfatal signal 8 \\(SIGFPE\\)\n(.|\n)*"
      "A crash report was saved to:\n.*/tolvane/crash/crash-[0-9]+\\.log\n");
  const auto after = crash::unix_seconds_now();
  const auto reports = d.reports();
  ASSERT_EQ(reports.size(), 1u);
  const std::string name = reports[0].filename().string();
  const auto secs = std::stoll(name.substr(6, name.size() - 10));
  EXPECT_GE(secs, before);
  EXPECT_LE(secs, after);
  const std::string text = read_all(reports[0]);
  EXPECT_EQ(text.rfind("Tolvane crash report\n=======================\nversion : ", 0), 0u) << text;
  // The time in the text must equal the one in the file name, so one report cannot show two
  // different times.
  EXPECT_NE(text.find("\nunix_ts : " + std::to_string(secs) + "\n\npanicked at <unknown>:0:0:\n"
                      "fatal signal 8 (SIGFPE)\n\nbacktrace:\n   0: "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n   1: "), std::string::npos) << text;
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(text.substr(text.size() - 2), "\n\n");
}

// std::_Exit ends the child without exit handlers or destructors, so a report found here could
// only come from installing the hook.
TEST(CrashHookDeathTest, InstallingTheHookWritesNoReport) {
  CrashDir d;
  EXPECT_EXIT(
      {
        crash::install_crash_hook();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(d.reports().empty());
}
