#pragma once
// Clocks and timers.
//
// RealTime: time since start-up on the clock source, never paused or
// scaled. Time: the frame clock; its delta is the real interval between
// frames clamped to 250 ms (0 on the first frame), its elapsed time the sum
// of the deltas. Both are resources updated once at the start of each frame.
// Tests replace the clock source (App::set_clock) with a ManualClock.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace engine {

using Duration = std::chrono::nanoseconds;

inline constexpr double to_secs(Duration d) { return std::chrono::duration<double>(d).count(); }
inline Duration from_secs(double seconds) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

// A monotonic time source: readings are durations since an arbitrary epoch.
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual Duration now() const = 0;
};

// std::chrono::steady_clock.
class SteadyClock final : public ClockSource {
 public:
  Duration now() const override;
};

// A clock that moves only when told to. Safe to read from any thread.
class ManualClock final : public ClockSource {
 public:
  explicit ManualClock(Duration start = Duration::zero()) : now_(start.count()) {}
  Duration now() const override { return Duration(now_.load()); }
  void set(Duration t) { now_.store(t.count()); }
  void advance(Duration d) { now_.fetch_add(d.count()); }

 private:
  std::atomic<std::int64_t> now_;
};

struct RealTime {
  Duration elapsed{};  // since start-up, at the start of this frame
  Duration delta{};    // unclamped interval since the previous frame
  double elapsed_secs_f64() const { return to_secs(elapsed); }
};

struct Time {
  static constexpr Duration kMaxDelta = std::chrono::milliseconds(250);

  Duration delta{};
  Duration elapsed{};
  double delta_secs_f64() const { return to_secs(delta); }
  float delta_secs() const { return float(to_secs(delta)); }
  double elapsed_secs_f64() const { return to_secs(elapsed); }
};

enum class TimerMode : std::uint8_t { Once, Repeating };

// Counts ticked time up to a duration. A repeating timer wraps around and
// carries the excess into the next period; a one-shot timer stays finished
// at its duration until reset.
class Timer {
 public:
  Timer() = default;
  Timer(Duration duration, TimerMode mode) : duration_(duration), mode_(mode) {}
  static Timer from_seconds(double seconds, TimerMode mode) { return Timer(from_secs(seconds), mode); }

  // Advances by `delta` (negative deltas count as zero).
  Timer& tick(Duration delta);

  Duration duration() const { return duration_; }
  void set_duration(Duration d) { duration_ = d; }
  Duration elapsed() const { return elapsed_; }
  double elapsed_secs() const { return to_secs(elapsed_); }
  void set_elapsed(Duration d) { elapsed_ = d; }
  Duration remaining() const { return duration_ > elapsed_ ? duration_ - elapsed_ : Duration::zero(); }
  // elapsed / duration in [0, 1]; 1 for a zero duration.
  double fraction() const;
  TimerMode mode() const { return mode_; }
  void set_mode(TimerMode m) { mode_ = m; }

  // A one-shot timer that reached its duration (a repeating timer only
  // during the tick in which it completed).
  bool finished() const { return finished_; }
  // Completed during the last tick.
  bool just_finished() const { return times_finished_this_tick_ > 0; }
  // How many periods completed during the last tick (0 or 1 for one-shot).
  std::uint32_t times_finished_this_tick() const { return times_finished_this_tick_; }

  void pause() { paused_ = true; }
  void unpause() { paused_ = false; }
  bool paused() const { return paused_; }
  // Back to zero elapsed, not finished.
  void reset();

 private:
  Duration duration_{};
  Duration elapsed_{};
  TimerMode mode_ = TimerMode::Once;
  bool finished_ = false;
  bool paused_ = false;
  std::uint32_t times_finished_this_tick_ = 0;
};

}  // namespace engine
