/*
 * Tests the store that hands a file dialog's answer to whoever asked for it, under a string key. A
 * plain result is stored and taken once; a pick adds a waiting state between begin_pick and the
 * answer, which arrives through store_result or cancel_pick and is fetched with take_pick. An
 * answer may come from another thread than the one that asks.
 */
#include "app/shell/file_dialog/results.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace file_dialog {
namespace {

// The store is process-wide: every test uses keys of its own.

TEST(DialogResults, TakeUnknownKeyGivesNothing) {
  EXPECT_FALSE(take_result("test.never-stored").has_value());
}

TEST(DialogResults, TakeReturnsThePathOnce) {
  store_result("test.once", "/tmp/a.tlvds");
  EXPECT_EQ(take_result("test.once"), std::filesystem::path("/tmp/a.tlvds"));
  EXPECT_FALSE(take_result("test.once").has_value());
}

TEST(DialogResults, SecondStoreReplacesTheFirst) {
  store_result("test.twice", "first");
  store_result("test.twice", "second");
  EXPECT_EQ(take_result("test.twice"), std::filesystem::path("second"));
  EXPECT_FALSE(take_result("test.twice").has_value());
}

TEST(DialogResults, ClearRemovesOnlyItsKey) {
  store_result("test.keep-1", "one");
  store_result("test.drop", "gone");
  store_result("test.keep-2", "two");
  clear_result("test.drop");
  // Clearing a key that holds nothing is allowed and leaves the others alone.
  clear_result("test.not-there");
  EXPECT_FALSE(take_result("test.drop").has_value());
  EXPECT_EQ(take_result("test.keep-1"), std::filesystem::path("one"));
  EXPECT_EQ(take_result("test.keep-2"), std::filesystem::path("two"));
}

TEST(DialogResults, KeysAreCaseSensitive) {
  store_result("test.Case", "upper");
  store_result("test.case", "lower");
  EXPECT_EQ(take_result("test.case"), std::filesystem::path("lower"));
  EXPECT_EQ(take_result("test.Case"), std::filesystem::path("upper"));
  EXPECT_FALSE(take_result("test.CASE").has_value());
}

TEST(DialogResults, ClearThenCancelledDialogLeavesNothing) {
  store_result("test.cancel", "stale");
  clear_result("test.cancel");
  // The dialog was cancelled: nothing stored.
  EXPECT_FALSE(take_result("test.cancel").has_value());
}

TEST(DialogResults, SafeFromSeveralThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      // No other thread uses this key, so the path taken must be the one just stored, while all
      // four threads overwrite the shared key 800 times in total.
      const std::string key = "test.thread-" + std::to_string(t);
      for (int i = 0; i < 200; ++i) {
        store_result(key, std::to_string(i));
        store_result("test.shared", key);
        auto got = take_result(key);
        // In a lambda a failed ASSERT leaves just the lambda, so the thread ends and can still be
        // joined.
        ASSERT_TRUE(got.has_value());
        ASSERT_EQ(*got, std::filesystem::path(std::to_string(i)));
      }
    });
  }
  for (auto& th : threads) th.join();
  // One entry per key: the shared key holds one path, then nothing.
  EXPECT_TRUE(take_result("test.shared").has_value());
  EXPECT_FALSE(take_result("test.shared").has_value());
}

}  // namespace
}  // namespace file_dialog

namespace file_dialog {
namespace {

TEST(DialogPicks, APickWaitsUntilItIsAnsweredOrCancelled) {
  struct Case {
    const char* key;
    bool answer;  // a path, else a cancel
  };
  for (const Case& c : {Case{"test.pick.answered", true}, Case{"test.pick.cancelled", false}}) {
    // The old path is there to be dropped: begin_pick must discard it, or the first take_pick
    // would report it as Chosen.
    store_result(c.key, "/stale");
    begin_pick(c.key);
    EXPECT_TRUE(pick_pending(c.key));
    EXPECT_TRUE(any_pick_pending());
    EXPECT_EQ(take_pick(c.key).state, PickAnswer::State::Waiting) << c.key;
    // Asked again while it waits: still waiting, nothing lost.
    EXPECT_EQ(take_pick(c.key).state, PickAnswer::State::Waiting) << c.key;
    if (c.answer)
      store_result(c.key, "/chosen");
    else
      cancel_pick(c.key);
    // store_result ends the wait as a cancel does, so the pick is no longer pending even before
    // its answer is taken.
    EXPECT_FALSE(pick_pending(c.key));
    // A key whose answer is already taken also reads as Cancelled, so the state alone does not
    // tell a second take from a cancel.
    const PickAnswer answer = take_pick(c.key);
    EXPECT_EQ(answer.state, c.answer ? PickAnswer::State::Chosen : PickAnswer::State::Cancelled) << c.key;
    if (c.answer) {
      EXPECT_EQ(answer.path, std::filesystem::path("/chosen"));
    }
    // Taken once: afterwards the key has nothing.
    EXPECT_EQ(take_pick(c.key).state, PickAnswer::State::Cancelled) << c.key;
  }
}

TEST(DialogPicks, AnAnswerFromAnotherThreadArrives) {
  begin_pick("test.pick.thread");
  std::thread answer([] { store_result("test.pick.thread", "/from/thread"); });
  // Joined first, so the answer is surely stored and take_pick cannot still find the key waiting.
  answer.join();
  const PickAnswer got = take_pick("test.pick.thread");
  EXPECT_EQ(got.state, PickAnswer::State::Chosen);
  EXPECT_EQ(got.path, std::filesystem::path("/from/thread"));
}

}  // namespace
}  // namespace file_dialog
