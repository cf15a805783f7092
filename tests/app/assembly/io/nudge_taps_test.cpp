// Arrow keys against slow frames: the window loop's handling of key events
// (events read when a frame starts, each frame taking its share in order,
// a key's press and release in different frames, sleeping when nothing is
// left to draw and no held key is repeating) replayed on a clock, with the editor's keyboard state and
// its shortcuts. A tap moves the selection once whatever the frames take;
// only a key held past the first repeat delay moves it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "app/assembly/io/shortcuts.h"
#include "engine/frame_share.h"
#include "engine/input.h"
#include "engine/time.h"
#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"

namespace {

using engine::KeyCode;

struct KeyChange {
  double at;  // seconds since the start
  bool down;
};

// Taps of the right arrow: `count` presses `every` seconds apart from 0.1 s,
// each held `held` seconds.
std::vector<KeyChange> taps(int count, double held, double every) {
  std::vector<KeyChange> out;
  for (int i = 0; i < count; ++i) {
    out.push_back({0.1 + i * every, true});
    out.push_back({0.1 + i * every + held, false});
  }
  return out;
}

// How many times the selection moved, the frames taking `frame_seconds`
// each (a frame starts when the one before ended, or when an event wakes a
// sleeping loop; frames go on for half a second after the last input, as
// the editor's loop does).
int moves(const std::vector<KeyChange>& keys, double frame_seconds) {
  objects::ObjectList list;
  list.add_new_object();
  list.objects[0].manual_points = {{0, 0, false}};
  list.objects[0].stitch_style = objects::StitchStyle::Manual{};
  list.selected = {list.objects[0].id};
  tools::ActiveTool tool = tools::ActiveTool::Select;
  io::NudgeRepeat repeat;
  engine::ButtonInput<KeyCode> state;

  std::deque<KeyChange> waiting;
  std::size_t next = 0;
  double t = 0.0, last_frame = 0.0, last_input = -1.0;
  // Until every event was handed to a frame, then two more seconds.
  double end = keys.back().at + 2.0;
  while (t < end || next < keys.size() || !waiting.empty()) {
    // The events that arrived by now are read when the frame starts.
    while (next < keys.size() && keys[next].at <= t) waiting.push_back(keys[next++]);
    const std::size_t share = engine::frame_share::share_length(waiting, [](const KeyChange& k) {
      engine::frame_share::Event e;
      e.kind = engine::frame_share::Event::Kind::Key;
      e.code = static_cast<int>(KeyCode::ArrowRight);
      e.down = k.down;
      return e;
    });
    state.clear();
    for (std::size_t i = 0; i < share; ++i) {
      if (waiting.front().down)
        state.press(KeyCode::ArrowRight);
      else
        state.release(KeyCode::ArrowRight);
      waiting.pop_front();
      last_input = t;
    }
    io::ShortcutContext context;
    context.dt = static_cast<float>(std::min(t - last_frame, engine::to_secs(engine::Time::kMaxDelta)));
    io::ShortcutTargets targets{list, tool};
    io::apply_shortcuts(state, context, repeat, targets);
    last_frame = t;
    if (next < keys.size() || !waiting.empty()) end = std::max(end, t + 2.0);
    t += frame_seconds;
    // Nothing waiting, half a second since the last input and no key
    // repeating: the loop sleeps until the next event.
    if (waiting.empty() && t - last_input >= 0.5 && !repeat.active && next < keys.size())
      t = std::max(t, keys[next].at);
  }
  return static_cast<int>(std::lround(list.objects[0].manual_points[0].x));
}

TEST(NudgeTaps, ATapMovesOnceWhateverTheFramesTake) {
  const struct Case {
    const char* what;
    std::vector<KeyChange> keys;
    int expected;
  } cases[] = {
      {"one tap of 50 ms", taps(1, 0.05, 0.3), 1},
      {"three taps of 50 ms, 300 ms apart", taps(3, 0.05, 0.3), 3},
      {"three taps of 300 ms, 400 ms apart", taps(3, 0.3, 0.4), 3},
      {"a tap of 340 ms", taps(1, 0.34, 0.3), 1},
      // Press and release come while one long frame runs: read together,
      // shared out to two frames.
      {"a tap within a frame", {{0.30, true}, {0.35, false}}, 1},
  };
  const double frame_lengths[] = {1.0 / 64, 0.1, 0.2, 0.3, 0.4, 0.7, 1.0, 2.5};
  for (const auto& c : cases)
    for (const double f : frame_lengths) EXPECT_EQ(moves(c.keys, f), c.expected) << c.what << ", frames of " << f << " s";
}

TEST(NudgeTaps, AKeyHeldPastTheFirstDelayRepeats) {
  const struct Case {
    const char* what;
    double held;
    double frame_seconds;
    int at_least;
    int at_most;
  } cases[] = {
      // 1 + a repeat every 0.05 s after 0.35 s, each frame at most one.
      {"1 s, quick frames", 1.0, 1.0 / 64, 10, 14},
      {"1 s, frames of 0.1 s", 1.0, 0.1, 5, 8},
      // Slow frames count at most 0.25 s each: two of them before the first
      // repeat.
      {"1.2 s, frames of 0.4 s", 1.2, 0.4, 2, 2},
      {"0.6 s, frames of 0.4 s", 0.6, 0.4, 1, 1},
  };
  for (const auto& c : cases) {
    const int n = moves(taps(1, c.held, 1.0), c.frame_seconds);
    EXPECT_GE(n, c.at_least) << c.what;
    EXPECT_LE(n, c.at_most) << c.what;
  }
}

}  // namespace
