#include "engine/quit_signals.h"

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#define TOLVANE_POSIX_SIGNALS 1
#endif

namespace engine {

namespace {

// Lock-free, so that the handler may touch them.
std::atomic<int> g_count{0};
static_assert(std::atomic<int>::is_always_lock_free);
#if defined(TOLVANE_POSIX_SIGNALS)
// The pipe the handler writes to; the helper threads read it. Made once and
// kept open for the life of the process, so the handler never writes to a
// descriptor that was closed (and perhaps reused) under it.
std::atomic<int> g_wake_write{-1};
int g_wake_read = -1;
std::once_flag g_pipe_made;
#endif

void on_quit_signal(int sig) {
  g_count.fetch_add(1, std::memory_order_relaxed);
#if defined(TOLVANE_POSIX_SIGNALS)
  (void)sig;
  const int fd = g_wake_write.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up: the byte may be dropped.
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    errno = saved;
  }
#else
  // signal() resets the handler on some platforms: take it again.
  std::signal(sig, &on_quit_signal);
#endif
}

#if defined(TOLVANE_POSIX_SIGNALS)
void make_wake_pipe() {
  std::call_once(g_pipe_made, [] {
    int fds[2];
    if (::pipe(fds) != 0) return;
    for (int fd : fds) {
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    g_wake_read = fds[0];
    g_wake_write.store(fds[1]);
  });
}
#endif

}  // namespace

struct QuitSignals::Impl {
  std::mutex wake_mutex;
  std::function<void()> wake;
  std::thread thread;
#if defined(TOLVANE_POSIX_SIGNALS)
  struct sigaction old_term {}, old_int {};
  int stop_read = -1, stop_write = -1;

  // Waits for signal bytes (and calls `wake` once per batch) until a byte
  // arrives on the stop pipe.
  void run() {
    for (;;) {
      pollfd fds[2] = {{g_wake_read, POLLIN, 0}, {stop_read, POLLIN, 0}};
      const int n = ::poll(fds, 2, -1);
      if (n < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if (fds[0].revents & POLLIN) {
        char buf[64];
        bool got = false;
        while (::read(g_wake_read, buf, sizeof buf) > 0) got = true;
        if (got) {
          std::lock_guard lock(wake_mutex);
          if (wake) wake();
        }
      } else if (fds[0].revents != 0) {
        return;
      }
    }
  }
#else
  void (*old_term)(int) = SIG_DFL;
  void (*old_int)(int) = SIG_DFL;
#endif
};

QuitSignals::QuitSignals() : impl_(new Impl) {
#if defined(TOLVANE_POSIX_SIGNALS)
  make_wake_pipe();
  struct sigaction sa {};
  sa.sa_handler = &on_quit_signal;
  sigemptyset(&sa.sa_mask);
  // Calls interrupted elsewhere (a helper program's output being read) carry
  // on rather than fail.
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, &impl_->old_term);
  ::sigaction(SIGINT, &sa, &impl_->old_int);
  int fds[2];
  if (::pipe(fds) == 0) {
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    impl_->stop_read = fds[0];
    impl_->stop_write = fds[1];
    impl_->thread = std::thread([impl = impl_] {
#if defined(__linux__)
      pthread_setname_np(pthread_self(), "quit-signals");
#endif
      impl->run();
    });
  }
#else
  impl_->old_term = std::signal(SIGTERM, &on_quit_signal);
  impl_->old_int = std::signal(SIGINT, &on_quit_signal);
#endif
}

QuitSignals::~QuitSignals() {
#if defined(TOLVANE_POSIX_SIGNALS)
  ::sigaction(SIGTERM, &impl_->old_term, nullptr);
  ::sigaction(SIGINT, &impl_->old_int, nullptr);
  if (impl_->thread.joinable()) {
    const char byte = 0;
    while (::write(impl_->stop_write, &byte, 1) < 0 && errno == EINTR) {
    }
    impl_->thread.join();
  }
  if (impl_->stop_read >= 0) ::close(impl_->stop_read);
  if (impl_->stop_write >= 0) ::close(impl_->stop_write);
#else
  std::signal(SIGTERM, impl_->old_term);
  std::signal(SIGINT, impl_->old_int);
#endif
  delete impl_;
}

void QuitSignals::set_wake(std::function<void()> wake) {
  std::lock_guard lock(impl_->wake_mutex);
  impl_->wake = std::move(wake);
}

int QuitSignals::take() { return g_count.exchange(0, std::memory_order_relaxed); }

}  // namespace engine
