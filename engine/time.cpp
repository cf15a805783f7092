/*
 * Reads the steady clock and advances timers by the deltas passed to them; a timer never reads a
 * clock itself.
 */
#include "engine/time.h"

namespace engine {

Duration SteadyClock::now() const {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

Timer& Timer::tick(Duration delta) {
  // Cleared before the pause check, so a paused timer does not keep reporting its last completion
  // through just_finished().
  times_finished_this_tick_ = 0;
  if (paused_) return *this;
  if (delta < Duration::zero()) delta = Duration::zero();
  if (mode_ == TimerMode::Once) {
    if (finished_) return *this;  // stays finished until reset
    elapsed_ += delta;
    if (elapsed_ >= duration_) {
      elapsed_ = duration_;
      finished_ = true;
      times_finished_this_tick_ = 1;
    }
    return *this;
  }
  // Repeating: count whole periods, carry the excess.
  finished_ = false;
  elapsed_ += delta;
  if (duration_ <= Duration::zero()) {
    // A zero period completes once per tick.
    elapsed_ = Duration::zero();
    finished_ = true;
    times_finished_this_tick_ = 1;
    return *this;
  }
  if (elapsed_ >= duration_) {
    // Integer division: with a 10 ms period, 4 ms elapsed and a 27 ms delta, 31 ms gives 3 periods
    // and carries 1 ms.
    auto periods = elapsed_ / duration_;
    elapsed_ -= duration_ * periods;
    times_finished_this_tick_ = std::uint32_t(periods);
    finished_ = true;
  }
  return *this;
}

double Timer::fraction() const {
  if (duration_ <= Duration::zero()) return 1.0;
  double f = to_secs(elapsed_) / to_secs(duration_);
  // set_elapsed() stores its value unchecked, so the ratio can fall outside [0, 1].
  return f < 0 ? 0 : (f > 1 ? 1 : f);
}

void Timer::reset() {
  elapsed_ = Duration::zero();
  finished_ = false;
  times_finished_this_tick_ = 0;
}

}  // namespace engine
