/*
 * Runs the engine's threading helpers on real threads: a pool that either blocks for the results
 * of a scope or launches jobs beside the caller, a wake callback shared between copies, and a
 * background task with a status. Where a test must look at unfinished work, it holds that work
 * behind an atomic flag, checks the state, opens the flag and then waits. Values written by other
 * threads are atomic or are read only after such a wait.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/tasks.h"

namespace {

TEST(ComputePool, ScopeReturnsResultsInSpawnOrder) {
  engine::ComputePool pool(4);
  EXPECT_EQ(pool.thread_count(), 4u);
  // Covers an empty scope, fewer tasks than threads and far more tasks than threads.
  for (std::size_t n : {0u, 1u, 7u, 64u}) {
    auto out = pool.scope<int>([n](engine::Scope<int>& s) {
      // Each task copies i, because the loop variable changes and is gone by the time many tasks
      // run. With n = 64, task 0 sleeps 320 microseconds and task 63 only 5, so collecting results
      // by finish time would shuffle them.
      for (std::size_t i = 0; i < n; ++i)
        s.spawn([i] {
          // Later tasks finish first more often than not.
          std::this_thread::sleep_for(std::chrono::microseconds((64 - i % 64) * 5));
          return int(i * i);
        });
    });
    ASSERT_EQ(out.size(), n);
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(out[i], int(i * i));
  }
}

TEST(ComputePool, TasksRunInParallelOnSeveralThreads) {
  engine::ComputePool pool(3);
  std::atomic<int> inside{0}, most{0};
  pool.scope<int>([&](engine::Scope<int>& s) {
    for (int i = 0; i < 12; ++i)
      s.spawn([&] {
        int now = ++inside;
        int seen = most.load();
        // Raises most to now unless another thread has stored a larger value. A failed exchange
        // reloads seen, so the loop ends as soon as seen is at least now.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Keeps a task inside long enough for others to enter; without it each could leave before
        // the next one starts and most might stay at 1.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        --inside;
        return 0;
      });
  });
  EXPECT_GE(most.load(), 2);
  EXPECT_LE(most.load(), 3);
}

TEST(ComputePool, FailureOfEarliestTaskIsReRaisedAfterAllTasksEnded) {
  engine::ComputePool pool(4);
  std::atomic<int> finished{0};
  try {
    pool.scope<std::string>([&](engine::Scope<std::string>& s) {
      for (int i = 0; i < 10; ++i)
        s.spawn([i, &finished]() -> std::string {
          // Counted before the throw, so the two failing tasks are included in the ten expected
          // below.
          ++finished;
          if (i == 3 || i == 7) throw std::runtime_error("task " + std::to_string(i));
          return "ok";
        });
    });
    FAIL() << "no failure re-raised";
  } catch (const std::runtime_error& e) {
    // Tasks 3 and 7 both throw. The one spawned first is reported, whichever of them failed first
    // in time.
    EXPECT_STREQ(e.what(), "task 3");
  }
  EXPECT_EQ(finished.load(), 10);
}

TEST(ComputePool, SingleThreadPoolRunsInline) {
  engine::ComputePool pool(1);
  auto me = std::this_thread::get_id();
  auto ids = pool.scope<std::thread::id>([](engine::Scope<std::thread::id>& s) {
    for (int i = 0; i < 3; ++i) s.spawn([] { return std::this_thread::get_id(); });
  });
  // With one thread the tasks run on the calling thread itself.
  for (auto id : ids) EXPECT_EQ(id, me);
}

TEST(ComputePool, UsableFromASystemThroughARead) {
  engine::App app;
  app.add_plugin<engine::TaskPoolPlugin>();
  struct Sum {
    long total = 0;
  };
  app.init_resource<Sum>();
  app.add_systems(engine::Schedule::Update, engine::system("regenerate", [](engine::Ctx& c) {
                    const auto& pool = c.res<engine::ComputePool>();
                    auto parts = pool.scope<long>([](engine::Scope<long>& s) {
                      for (long chunk = 0; chunk < 8; ++chunk)
                        s.spawn([chunk] {
                          long t = 0;
                          // Chunk 0 adds 0 to 99 and chunk 7 adds 700 to 799, so together they
                          // cover 0 to 799 without gap or overlap, a sum of 319600.
                          for (long i = chunk * 100; i < (chunk + 1) * 100; ++i) t += i;
                          return t;
                        });
                    });
                    // The tasks return partial sums and never touch the resource; it is written
                    // only here, after scope() has returned.
                    for (long p : parts) c.res_mut<Sum>()->total += p;
                  }));
  app.update();
  EXPECT_EQ(app.world().res<Sum>().total, 799L * 800 / 2);
}

TEST(ComputePool, PluginKeepsAnExistingPool) {
  engine::App app;
  // Inserted before the plugin, which must then leave this pool of two threads alone. The second
  // App shows that the plugin supplies a pool when there is none.
  app.insert_resource(engine::ComputePool(2));
  app.add_plugin<engine::TaskPoolPlugin>();
  EXPECT_EQ(app.world().res<engine::ComputePool>().thread_count(), 2u);
  engine::App fresh;
  fresh.add_plugin<engine::TaskPoolPlugin>();
  EXPECT_GE(fresh.world().res<engine::ComputePool>().thread_count(), 1u);
}

// A launched job runs on another thread while the caller goes on: the
// caller holds a gate the job waits on, so the launch must return first.
// Each pool size, one thread included, ends every job, the failing one too.
TEST(ComputePool, LaunchedJobsRunWhileTheCallerGoesOnAndAreWaitedFor) {
  for (std::size_t threads : {1u, 4u}) {
    engine::ComputePool pool(threads);
    std::atomic<bool> gate{false};
    std::atomic<int> ended{0};
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> elsewhere{true};
    for (int i = 0; i < 3; ++i)
      pool.launch([&, i] {
        while (!gate.load()) std::this_thread::yield();
        if (std::this_thread::get_id() == caller) elsewhere = false;
        // Counted before the throw, so the failing job is part of the expected three.
        ended.fetch_add(1);
        if (i == 1) throw std::runtime_error("job failed");
      });
    EXPECT_EQ(pool.launched(), 3u);
    // The gate is still closed, so this is certain and does not depend on timing.
    EXPECT_EQ(ended.load(), 0);
    gate = true;
    // The jobs refer to gate, ended and elsewhere, which are destroyed before the pool at the end
    // of each round, so all jobs must have ended by then. The failed job's exception does not come
    // out of this call.
    pool.wait_launched();
    EXPECT_EQ(ended.load(), 3) << threads;
    EXPECT_EQ(pool.launched(), 0u);
    EXPECT_TRUE(elsewhere.load());
  }
}

TEST(LoopWake, CopiesShareOneConnectionAndAnEmptyOneDoesNothing) {
  engine::LoopWake wake;
  const engine::LoopWake copy = wake;
  copy.wake();  // nothing connected
  int calls = 0;
  wake.connect([&calls] { ++calls; });
  copy.wake();
  wake.wake();
  EXPECT_EQ(calls, 2);
  // Connecting an empty function disconnects every copy, so the wake that follows leaves the count
  // at 2.
  copy.connect({});
  wake.wake();
  EXPECT_EQ(calls, 2);
}

TEST(BackgroundTask, RunsOnAnotherThreadAndJoins) {
  std::atomic<bool> go{false};
  std::thread::id worker;
  engine::BackgroundTask task("worker", [&] {
    while (!go.load()) std::this_thread::yield();
    worker = std::this_thread::get_id();
  });
  EXPECT_TRUE(task.started());
  EXPECT_FALSE(task.finished());
  go = true;
  // worker is a plain variable written by the other thread. Joining is what makes it valid to read
  // afterwards.
  task.join();
  EXPECT_TRUE(task.finished());
  EXPECT_NE(worker, std::this_thread::get_id());
  engine::BackgroundTask none;
  EXPECT_FALSE(none.started());
  EXPECT_FALSE(none.finished());
}

TEST(BackgroundTask, WorkThatThrowsEndsAsAFailedTask) {
  // Each row is one way for the work to end: normally, with a standard exception whose text is
  // kept, or with a thrown int, which carries no text and gets a fixed message.
  struct Case {
    std::function<void()> work;
    std::string message;  // empty: the task succeeds
  };
  const Case cases[] = {
      {[] {}, ""},
      {[] { throw std::runtime_error("the trace ran out of memory"); }, "the trace ran out of memory"},
      {[] { throw 42; }, "the task failed with an unknown error"},
  };
  for (const auto& c : cases) {
    engine::BackgroundTask task("worker", [&] { c.work(); });
    task.join();
    ASSERT_TRUE(task.finished()) << c.message;
    const base::Status status = task.status();
    EXPECT_EQ(status.ok(), c.message.empty()) << c.message;
    if (!status) {
      EXPECT_EQ(status.error().message, c.message);
    }
  }
  // A task that has not finished reports no failure yet.
  std::atomic<bool> go{false};
  engine::BackgroundTask slow("worker", [&] {
    while (!go.load()) std::this_thread::yield();
    throw std::runtime_error("late");
  });
  // The task is still held by the flag, so its exception lies ahead and the status must read as
  // ok. The same call reports "late" after the join.
  EXPECT_TRUE(slow.status().ok());
  go = true;
  slow.join();
  EXPECT_EQ(slow.status().error().message, "late");
}

}  // namespace
