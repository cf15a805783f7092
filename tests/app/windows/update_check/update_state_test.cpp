// Starting checks and draining their outcomes: one worker at a time, the
// user's request opening the dialog whatever the outcome, and the install
// slot reset a new check makes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/windows/update_check/update_check.h"

namespace {

using namespace update_check;

// Runs start_check and drain against a manifest address that refuses the connection, so each
// started check soon has an outcome. The counter behind calls is shared by pointer with the lambda
// that services() hands out, so the test can read the count of a copy it has passed on. Tests that
// start a check drain it before their UpdateState goes away, while the last one fills the inbox by
// hand and starts no check.
struct CountingServices {
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  UpdateServices services() const {
    UpdateServices s;
    s.config = [calls = calls] {
      ++*calls;
      self_update::UpdateConfig c;
      c.manifest_url = "https://127.0.0.1:1/latest.json";  // closed: fails at once
      c.running_version = "0.1.0";
      return c;
    };
    return s;
  }
};

// Drains until an outcome arrived, with a generous bound.
bool drain_until_outcome(UpdateState& state) {
  // 1200 rounds of 50 ms give about 60 s; false after that means no outcome came.
  for (int i = 0; i < 1200; ++i) {
    if (drain(state)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(UpdateStateChecks, RequestDuringCheckJoinsIt) {
  struct Row {
    bool first_by_user;
    bool second_by_user;
    bool dialog_opens;
  };
  for (const Row& r : {Row{false, true, true}, Row{true, true, true}, Row{false, false, false}}) {
    CountingServices counting;
    const UpdateServices services = counting.services();
    UpdateState state;
    start_check(state, services, r.first_by_user);
    start_check(state, services, r.second_by_user);
    // The count is read before any drain, so config has to be called inside start_check, and the
    // second call must not reach it.
    EXPECT_EQ(*counting.calls, 1);
    ASSERT_TRUE(drain_until_outcome(state));
    EXPECT_EQ(state.status,
              UpdateStatus(StatusCheckFailed{"couldn't reach the update server — check your internet connection"}));
    EXPECT_EQ(state.show_modal, r.dialog_opens);
  }
}

TEST(UpdateStateChecks, NewCheckResetsOnlyFailedInstall) {
  struct Row {
    InstallStatus before;
    InstallStatus after;
  };
  const Row rows[] = {{InstallFailed{"x"}, InstallIdle{}}, {InstallDone{}, InstallDone{}}, {InstallIdle{}, InstallIdle{}}};
  for (const Row& r : rows) {
    CountingServices counting;
    UpdateState state;
    set_install_status(*state.install, r.before);
    start_check(state, counting.services(), true);
    // Read before the outcome is drained, so the reset belongs to starting the check, not to its
    // result.
    EXPECT_EQ(read_install_status(*state.install), r.after);
    ASSERT_TRUE(drain_until_outcome(state));
  }
}

TEST(UpdateStateChecks, LaterOutcomeDecides) {
  UpdateState state;
  state.status = StatusChecking{};
  // Both outcomes wait for a single drain. The later 0.0.1 settles the status, and the second
  // drain finds nothing left and returns false.
  state.inbox->outcomes = {CheckSuccess{"9.0.0", true}, CheckSuccess{"0.0.1", true}};
  ASSERT_TRUE(drain(state));
  EXPECT_EQ(state.status, UpdateStatus(StatusUpToDate{}));
  EXPECT_FALSE(state.show_modal);
  EXPECT_FALSE(drain(state));
}

}  // namespace
