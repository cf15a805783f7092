// Applying a check's outcome, and the wording the About window and the
// dialog take from the status.
#include <gtest/gtest.h>

#include "model/update_check/update_status.h"

namespace {

using namespace update_check;

struct OutcomeCase {
  CheckOutcome outcome;
  UpdateStatus status;
  // Expected answer of opens_dialog when its second argument is false, as for a check the user did
  // not ask for.
  bool opens_when_automatic;
};

class StatusAfterOutcome : public testing::TestWithParam<OutcomeCase> {};

// Each case runs against the running version 1.5.1. With the second argument true the dialog must
// open for every outcome in the table, including up to date and failed.
TEST_P(StatusAfterOutcome, ComparesWithRunningVersion) {
  const OutcomeCase& c = GetParam();
  const UpdateStatus s = status_after(c.outcome, "1.5.1");
  EXPECT_EQ(s, c.status);
  EXPECT_EQ(opens_dialog(s, false), c.opens_when_automatic);
  EXPECT_TRUE(opens_dialog(s, true));
}

// Only a newer version becomes available, and its text is kept as received, "v" included. A beta
// of the running version is not newer. Text that is no version, or a part too large for 32 bits
// (4294967296 is 2^32), ends as up to date and not as a failure.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, StatusAfterOutcome,
    testing::Values(OutcomeCase{CheckSuccess{"1.5.2", true}, StatusAvailable{"1.5.2", true}, true},
                    OutcomeCase{CheckSuccess{"1.6", false}, StatusAvailable{"1.6", false}, true},
                    OutcomeCase{CheckSuccess{"v2.0.0", true}, StatusAvailable{"v2.0.0", true}, true},
                    OutcomeCase{CheckSuccess{"1.5.10", true}, StatusAvailable{"1.5.10", true}, true},
                    OutcomeCase{CheckSuccess{"1.5.1", true}, StatusUpToDate{}, false},
                    OutcomeCase{CheckSuccess{"v1.5.1", true}, StatusUpToDate{}, false},
                    OutcomeCase{CheckSuccess{"1.5.1-beta", true}, StatusUpToDate{}, false},
                    OutcomeCase{CheckSuccess{"1.4.9", true}, StatusUpToDate{}, false},
                    OutcomeCase{CheckSuccess{"abc", true}, StatusUpToDate{}, false},
                    OutcomeCase{CheckSuccess{"4294967296.0.0", true}, StatusUpToDate{}, false},
                    OutcomeCase{CheckFailure{"the update server returned HTTP 404"},
                                StatusCheckFailed{"the update server returned HTTP 404"}, false}));

TEST(UpdateWording, AboutLineAndLabels) {
  using Tone = AboutLine::Tone;
  struct Row {
    UpdateStatus status;
    AboutLine line;
  };
  // The version is trimmed and its prefix normalised, so " V2.0 " and "2.0" give the same line. An
  // empty failure reason still leaves the prefix with its trailing space.
  const Row rows[] = {
      {StatusIdle{}, {"Updates not checked yet.", Tone::Normal}},
      {StatusChecking{}, {"Checking for updates\u2026", Tone::Normal}},
      {StatusUpToDate{}, {"You're running the latest version.", Tone::Good}},
      {StatusAvailable{"2.0", true}, {"v2.0 is available to download.", Tone::Notice}},
      {StatusAvailable{" V2.0 ", true}, {"v2.0 is available to download.", Tone::Notice}},
      {StatusCheckFailed{""}, {"Update check failed: ", Tone::Normal}},
  };
  for (const Row& r : rows) EXPECT_EQ(about_line(r.status), r.line) << r.line.text;
  EXPECT_EQ(version_label("0.1.0"), "v0.1.0");
  // Megabytes are decimal with one digit kept: 12,345,678 / 1,000,000 = 12.35, shown as 12.3 from
  // the unrounded 12.346.
  EXPECT_EQ(megabytes(12'345'678), "12.3 MB");
  EXPECT_EQ(megabytes(45'000'000), "45.0 MB");
}

}  // namespace
