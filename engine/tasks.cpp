/*
 * Runs work in three ways: a batch that the caller joins, a launched job that is counted until it
 * ends, and a dedicated thread for a blocking task. Batches and launched jobs go to two separate
 * oneTBB arenas of the same pool. An exception from the work is caught where it runs: a batch
 * rethrows one to its caller, a background task keeps the message, and a launched job drops it.
 * Launched jobs and background tasks first publish that they ended, then call one process-wide
 * wake function.
 */
#include "engine/tasks.h"

#include <condition_variable>
#include <exception>
#include <optional>
#include <string>
#include <thread>

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#if defined(__linux__)
#include <pthread.h>
#endif

namespace engine {

namespace {

std::mutex g_job_end_mutex;
std::function<void()> g_job_end_wake;

void wake_after_job() {
  // The lock is held during the call, so once set_job_end_wake returns, the former function is
  // neither running nor called again. The function itself must not call set_job_end_wake, which
  // would lock the same mutex twice.
  std::lock_guard lock(g_job_end_mutex);
  if (g_job_end_wake) g_job_end_wake();
}

}  // namespace

void set_job_end_wake(std::function<void()> wake) {
  std::lock_guard lock(g_job_end_mutex);
  g_job_end_wake = std::move(wake);
}

struct ComputePool::Impl {
  // Launched jobs run in an arena of their own with no slot kept for the
  // calling thread, so the pool's workers take them while the main thread
  // goes on with its frame.
  explicit Impl(std::size_t n) : threads(n), arena(int(n)), background(int(n), 0) {}
  // Launched jobs hold a raw pointer to this object, so it has to outlive them.
  ~Impl() {
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return running == 0; });
  }
  std::size_t threads;
  tbb::task_arena arena;
  tbb::task_arena background;
  mutable std::mutex mutex;
  std::condition_variable idle;
  std::size_t running = 0;
};

ComputePool::ComputePool(std::size_t threads) {
  if (threads == 0) {
    unsigned hw = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; one thread is used then.
    threads = hw == 0 ? 1 : hw;
  }
  impl_ = std::make_unique<Impl>(threads);
}
ComputePool::~ComputePool() = default;
ComputePool::ComputePool(ComputePool&&) noexcept = default;
// Destroys the Impl being replaced, so it blocks until the jobs launched on that one have ended.
ComputePool& ComputePool::operator=(ComputePool&&) noexcept = default;

std::size_t ComputePool::thread_count() const { return impl_->threads; }

void ComputePool::run_all(std::vector<detail::Fn<void()>>& jobs) const {
  // One slot per job lets the workers record failures without a lock.
  std::vector<std::exception_ptr> failures(jobs.size());
  auto guarded = [&](std::size_t i) {
    try {
      jobs[i]();
    } catch (...) {
      failures[i] = std::current_exception();
    }
  };
  // A lone job or a one-thread pool gains nothing from the arena, so the jobs run in order on the
  // caller, with the same failure handling.
  if (jobs.size() == 1 || impl_->threads == 1) {
    for (std::size_t i = 0; i < jobs.size(); ++i) guarded(i);
  } else {
    impl_->arena.execute([&] {
      tbb::task_group group;
      for (std::size_t i = 0; i < jobs.size(); ++i) group.run([&guarded, i] { guarded(i); });
      group.wait();
    });
  }
  // If jobs 1 and 3 of four throw, all four still run and job 1's exception is rethrown; the other
  // is dropped.
  for (auto& f : failures)
    if (f) std::rethrow_exception(f);
}

void ComputePool::launch(detail::Fn<void()> job) const {
  Impl* impl = impl_.get();
  {
    // Counted before the job is queued, so a wait that starts right after launch returns cannot
    // miss it.
    std::lock_guard lock(impl->mutex);
    ++impl->running;
  }
  // Sharing the callable keeps the queued lambda copyable, whatever the job holds.
  auto shared = std::make_shared<detail::Fn<void()>>(std::move(job));
  impl->background.enqueue([impl, shared] {
    try {
      (*shared)();
    } catch (...) {
    }
    {
      std::lock_guard lock(impl->mutex);
      --impl->running;
      // Notifying under the lock keeps a waiting destructor from destroying `idle` during this
      // call.
      impl->idle.notify_all();
    }
    // Uses globals only, because the Impl may be gone once the count has reached zero.
    wake_after_job();
  });
}

std::size_t ComputePool::launched() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->running;
}

void ComputePool::wait_launched() const {
  // Must not be reached from a launched job: its own count would keep the wait from ending.
  std::unique_lock lock(impl_->mutex);
  impl_->idle.wait(lock, [this] { return impl_->running == 0; });
}

LoopWake::LoopWake() : shared_(std::make_shared<Shared>()) {}

void LoopWake::wake() const {
  std::lock_guard lock(shared_->mutex);
  // Runs under the connection's mutex, so the function must not call wake or connect on the same
  // connection.
  if (shared_->fn) shared_->fn();
}

void LoopWake::connect(std::function<void()> fn) const {
  std::lock_guard lock(shared_->mutex);
  shared_->fn = std::move(fn);
}

void TaskPoolPlugin::build(App& app) {
  // A pool inserted earlier, perhaps with a chosen thread count, is kept.
  if (!app.world().contains_resource<ComputePool>()) app.insert_resource(ComputePool());
  if (!app.world().contains_resource<LoopWake>()) app.insert_resource(LoopWake());
}

struct BackgroundTask::Impl {
  std::thread thread;
  std::atomic<bool> done{false};
  // Written by the worker before `done` is set; read only after it is.
  std::optional<std::string> failure;
};

namespace {

// The message of the exception being handled.
std::string current_exception_text() {
  try {
    // Rethrows the exception in flight to sort it by type, so this may be called only from inside
    // a catch block.
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "the task failed with an unknown error";
  }
}

}  // namespace

BackgroundTask::BackgroundTask(std::string name, detail::Fn<void()> work) : impl_(std::make_unique<Impl>()) {
  // The thread keeps this raw pointer; moving the handle leaves the Impl at its address.
  Impl* impl = impl_.get();
  impl->thread = std::thread([impl, name = std::move(name), work = std::move(work)] {
#if defined(__linux__)
    // Thread names are limited to 15 characters.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
#endif
    try {
      work();
    } catch (...) {
      impl->failure = current_exception_text();
    }
    impl->done.store(true);
    // Comes after `done` is set, so a loop woken by it already sees finished() as true.
    wake_after_job();
  });
}
BackgroundTask::BackgroundTask() = default;
BackgroundTask::BackgroundTask(BackgroundTask&&) noexcept = default;
BackgroundTask& BackgroundTask::operator=(BackgroundTask&& other) noexcept {
  if (this != &other) {
    // Destroying a std::thread that is still joinable ends the process, so the old work is waited
    // for first.
    join();
    impl_ = std::move(other.impl_);
  }
  return *this;
}
BackgroundTask::~BackgroundTask() { join(); }

bool BackgroundTask::started() const { return impl_ != nullptr; }
bool BackgroundTask::finished() const { return impl_ && impl_->done.load(); }
base::Status BackgroundTask::status() const {
  // Testing finished() first keeps `failure` from being read while the worker may still write it.
  if (!finished() || !impl_->failure) return {};
  return base::error(*impl_->failure);
}
void BackgroundTask::join() {
  // The checks make an empty handle or a repeated join harmless, such as an explicit join followed
  // by the destructor.
  if (impl_ && impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace engine
