#pragma once
// Task pools.
//
// ComputePool (a resource inserted by TaskPoolPlugin): CPU-bound parallel
// work on oneTBB with a known thread count. A scope spawns tasks, waits for
// all of them before it returns, and hands back their results in spawn
// order. When a task fails (throws), the failure of the earliest-spawned
// failing task is re-raised on the joining thread once every task ended.
//
// ComputePool::launch starts a job on the pool's threads and returns at once
// (work that leaves the frame); the pool waits for its launched jobs before
// it goes away.
//
// LoopWake (a resource inserted by TaskPoolPlugin): lets a job that ended
// on another thread wake the windowed event loop, so the frame that takes
// its result runs at once instead of at the next timed wake-up.
//
// BackgroundTask: one std::thread for blocking work (downloads, tracing),
// joined when the handle is destroyed. Work that throws ends as a failed
// task; the process goes on.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "engine/app.h"
#include "engine/detail/fn.h"

namespace engine {

class ComputePool;

// Collects the tasks of one scope; see ComputePool::scope.
template <class T>
class Scope {
 public:
  void spawn(detail::Fn<T()> task) { tasks_.push_back(std::move(task)); }
  std::size_t size() const { return tasks_.size(); }

 private:
  friend class ComputePool;
  std::vector<detail::Fn<T()>> tasks_;
};

class ComputePool {
 public:
  // threads == 0: one per hardware thread.
  explicit ComputePool(std::size_t threads = 0);
  ~ComputePool();
  ComputePool(ComputePool&&) noexcept;
  ComputePool& operator=(ComputePool&&) noexcept;

  std::size_t thread_count() const;

  // Calls fill(scope) to spawn tasks, runs them in parallel and joins.
  // Returns the results in spawn order. Const, so systems reach the pool
  // through a read of the resource.
  template <class T, class F>
  std::vector<T> scope(F&& fill) const {
    Scope<T> s;
    fill(s);
    std::vector<std::optional<T>> slots(s.tasks_.size());
    std::vector<detail::Fn<void()>> jobs;
    jobs.reserve(s.tasks_.size());
    for (std::size_t i = 0; i < s.tasks_.size(); ++i)
      jobs.emplace_back([&slots, &s, i] { slots[i].emplace(s.tasks_[i]()); });
    run_all(jobs);
    std::vector<T> out;
    out.reserve(slots.size());
    for (auto& v : slots) out.push_back(std::move(*v));
    return out;
  }

  // Runs every job in parallel and joins; re-raises the earliest-spawned
  // failure after all jobs ended.
  void run_all(std::vector<detail::Fn<void()>>& jobs) const;

  // Starts `job` on the pool's threads without waiting for it. A job that
  // throws ends quietly: jobs report through their own shared state.
  void launch(detail::Fn<void()> job) const;
  // Jobs launched and not yet ended.
  std::size_t launched() const;
  // Blocks until every launched job has ended.
  void wait_launched() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Wakes the event loop from any thread. Copies share one connection; with
// nothing connected (no window, or after the loop ended) a wake does nothing.
class LoopWake {
 public:
  LoopWake();
  void wake() const;
  // Called by the windowed runner with a function that posts an event to
  // its queue; an empty function disconnects.
  void connect(std::function<void()> fn) const;

 private:
  struct Shared {
    std::mutex mutex;
    std::function<void()> fn;
  };
  std::shared_ptr<Shared> shared_;
};

// Every job launched on a ComputePool and every BackgroundTask calls this
// wake-up when it ends, so that a loop sleeping in its event wait takes the
// result at once. The windowed runner sets it while it runs; an empty
// function (the default) wakes nothing.
void set_job_end_wake(std::function<void()> wake);

// The progress callback of a job on the pool with a progress bar: stores the
// share done where the frame reads it, wakes the loop now and then (every
// hundredth) so that the bar redraws, and answers whether to go on (false
// once `cancel` is set).
class PoolProgress {
 public:
  PoolProgress(std::atomic<float>& progress, const std::atomic<bool>& cancel, std::optional<LoopWake> wake)
      : progress_(progress), cancel_(cancel), wake_(std::move(wake)) {}
  bool operator()(float done) {
    progress_.store(done, std::memory_order_relaxed);
    if (wake_ && done - shown_ >= 0.01f) {
      shown_ = done;
      wake_->wake();
    }
    return !cancel_.load(std::memory_order_relaxed);
  }

 private:
  std::atomic<float>& progress_;
  const std::atomic<bool>& cancel_;
  std::optional<LoopWake> wake_;
  float shown_ = 0.0f;
};

// A thread for blocking work.
class BackgroundTask {
 public:
  BackgroundTask();
  // Starts `work` on a new thread named `name` (for debuggers).
  BackgroundTask(std::string name, detail::Fn<void()> work);
  BackgroundTask(BackgroundTask&&) noexcept;
  BackgroundTask& operator=(BackgroundTask&&) noexcept;
  // Joins the thread.
  ~BackgroundTask();

  bool started() const;
  // The work has returned or thrown.
  bool finished() const;
  // Once finished: an error with the thrown exception's message when the
  // work threw; success otherwise (and while the work runs).
  base::Status status() const;
  void join();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Inserts a ComputePool (one thread per hardware thread) and a LoopWake when
// absent.
class TaskPoolPlugin final : public Plugin {
 public:
  void build(App& app) override;
};

}  // namespace engine
