// Helper programs started with an argument vector: output, exit code, the
// output cap, a program that does not exist, and a helper whose starter is
// killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "engine/platform.h"

namespace {

using engine::platform::run_process;

TEST(RunProcess, OutputAndExitCode) {
  const auto echo = run_process({"printf", "%s|%s", "a b", "; rm -rf /"});
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->exit_code, 0);
  EXPECT_EQ(echo->out, "a b|; rm -rf /");  // arguments reach the program as given, no shell
  const auto fails = run_process({"sh", "-c", "exit 3"});
  ASSERT_TRUE(fails);
  EXPECT_EQ(fails->exit_code, 3);
}

TEST(RunProcess, OutputIsCappedAndMissingProgramsReportNothing) {
  const auto big = run_process({"head", "-c", "100000", "/dev/zero"}, 1000);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->out.size(), 1000u);
  EXPECT_EQ(big->exit_code, 0);  // read to the end, so the program is not blocked
  EXPECT_FALSE(run_process({"tolvane-no-such-program-here"}));
  EXPECT_FALSE(run_process({}));
}

}  // namespace

namespace {

// Whether the process is gone: no such process, or a zombie that only waits
// for its new parent to collect it.
bool process_gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// A helper ends with the program that started it, even when that program is
// killed and has no chance to end it.
TEST(RunProcess, HelperEndsWhenItsStarterIsKilled) {
  const std::string pid_file = ::testing::TempDir() + "helper_pid_" + std::to_string(::getpid());
  std::remove(pid_file.c_str());
  const pid_t starter = ::fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    run_process({"sh", "-c", "echo $$ > '" + pid_file + "'.tmp && mv '" + pid_file + "'.tmp '" + pid_file +
                                 "' && exec sleep 60"});
    ::_exit(0);
  }
  pid_t helper = 0;
  for (int i = 0; i < 200 && helper == 0; ++i) {
    std::ifstream in(pid_file);
    if (!(in >> helper)) {
      helper = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ASSERT_GT(helper, 0) << "the helper did not start";
  EXPECT_FALSE(process_gone(helper));
  ::kill(starter, SIGKILL);
  int status = 0;
  ::waitpid(starter, &status, 0);
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = process_gone(helper);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!gone) ::kill(helper, SIGKILL);
  EXPECT_TRUE(gone) << "the helper outlived the killed program that started it";
  std::remove(pid_file.c_str());
}

}  // namespace
