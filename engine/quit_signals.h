#pragma once
// Termination signals (SIGTERM, SIGINT) as close requests. The handler only
// counts the signal and writes one byte to a pipe (both async-signal-safe);
// a small helper thread waits on that pipe and calls the wake function, so
// that a main loop blocked in its event wait wakes up at once whatever thread
// the signal was delivered to. The main loop takes the count and turns each
// signal into a close request.
//
// Where the platform has no POSIX signals, SIGTERM and SIGINT are still
// counted through the C library's signal(); nothing wakes the loop then,
// and the count is taken when the next event wakes it.

#include <functional>
#include <memory>

namespace engine {

class QuitSignals {
 public:
  // Installs the handlers and starts the helper thread. One instance at a
  // time.
  QuitSignals();
  // Puts back the handlers that were there before and joins the thread.
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // What the helper thread calls after a signal (once for signals that come
  // together); empty for nothing. It runs on that thread and must be safe to
  // call from it. Once this returns, the previous function is not running and
  // is not called again.
  void set_wake(std::function<void()> wake);

  // The number of signals that arrived since the previous call (from any
  // instance), and zero from then on until the next one arrives.
  static int take();

 private:
  struct Impl;
  Impl* impl_;
};

// Resource: the signals of the windowed editor, installed when the window
// shell's plugin is built (so that a signal during start-up is a close
// request too) and taken by its main loop.
struct QuitSignalsRef {
  std::shared_ptr<QuitSignals> signals;
};

}  // namespace engine
