// Termination signals while the handlers are installed: the process goes on,
// each signal is counted once, the wake function runs after it whatever
// thread took the signal, and a loop waiting for window-shell events wakes.
// Once the handlers are gone the previous dispositions are back.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/quit_signals.h"

namespace {

using engine::QuitSignals;
using namespace std::chrono_literals;

// Counts the wake calls and lets the test wait for them.
struct Wakes {
  std::mutex m;
  std::condition_variable cv;
  int calls = 0;
  void operator()() {
    std::lock_guard lock(m);
    ++calls;
    cv.notify_all();
  }
  // Waits (generously) until at least `n` calls were made.
  bool reach(int n) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, 60s, [&] { return calls >= n; });
  }
};

TEST(QuitSignals, EachSignalIsCountedOnceAndWakesTheLoop) {
  struct Case {
    const char* what;
    void (*send)(int sig);
  };
  const Case cases[] = {
      {"raised on this thread", [](int sig) { ::raise(sig); }},
      {"sent to the process", [](int sig) { ::kill(::getpid(), sig); }},
      {"taken by another thread",
       [](int sig) {
         // A thread that only waits: the signal is delivered to it.
         std::thread other([sig] { ::pthread_kill(::pthread_self(), sig); });
         other.join();
       }},
  };
  QuitSignals::take();
  for (const Case& c : cases) {
    for (int sig : {SIGTERM, SIGINT}) {
      SCOPED_TRACE(std::string(c.what) + (sig == SIGTERM ? " SIGTERM" : " SIGINT"));
      auto wakes = std::make_shared<Wakes>();
      QuitSignals signals;
      signals.set_wake([wakes] { (*wakes)(); });
      c.send(sig);
      ASSERT_TRUE(wakes->reach(1));
      EXPECT_EQ(QuitSignals::take(), 1);
      EXPECT_EQ(QuitSignals::take(), 0);  // taken once
    }
  }
}

TEST(QuitSignals, TwoSignalsBeforeATakeCountTwo) {
  QuitSignals::take();
  QuitSignals signals;
  ::raise(SIGTERM);
  ::raise(SIGINT);
  EXPECT_EQ(QuitSignals::take(), 2);
}

TEST(QuitSignals, AWaitForShellEventsEndsWhenASignalArrives) {
  // As the window shell does: the shell's own signal handlers stay out.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  const Uint32 wake_type = SDL_RegisterEvents(1);
  ASSERT_NE(wake_type, static_cast<Uint32>(-1));
  QuitSignals::take();
  {
    QuitSignals signals;
    signals.set_wake([wake_type] {
      SDL_Event e{};
      e.type = wake_type;
      SDL_PushEvent(&e);
    });
    std::thread sender([] {
      std::this_thread::sleep_for(50ms);
      ::kill(::getpid(), SIGTERM);
    });
    SDL_Event ev{};
    // Far longer than any machine takes: the wait ends by the signal.
    const int got = SDL_WaitEventTimeout(&ev, 120000);
    sender.join();
    ASSERT_EQ(got, 1);
    EXPECT_EQ(ev.type, wake_type);
    EXPECT_EQ(QuitSignals::take(), 1);
  }
  SDL_Quit();
}

TEST(QuitSignals, ThePreviousHandlersAreBackAfterwards) {
  struct sigaction before {};
  ::sigaction(SIGTERM, nullptr, &before);
  {
    QuitSignals signals;
    struct sigaction during {};
    ::sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
  }
  struct sigaction after {};
  ::sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
