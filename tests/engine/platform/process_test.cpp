// Helper programs started with an argument vector: output, exit code, the
// output cap, and a program that does not exist.
#include <gtest/gtest.h>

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
