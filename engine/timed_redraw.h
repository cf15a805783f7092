#pragma once
// A frame wanted later: a system that waits for a moment (a timer falling
// due while the loop sleeps) writes RequestRedrawAfter; the windowed loop
// wakes by then at the latest. Each frame's requests replace those of the
// frames before: a system that still waits writes its request again in
// every frame it runs. The message is registered by the window plugin and
// by each plugin that writes it.

#include <chrono>
#include <optional>

namespace engine {

class World;
struct MessageCursor;

// Wanted once `delay` has passed since the start of the frame that wrote it.
struct RequestRedrawAfter {
  std::chrono::nanoseconds delay{};
};

// The shortest delay among the messages the cursor has not read yet (none
// negative), and marks them read.
std::optional<std::chrono::nanoseconds> take_redraw_after(World& world, MessageCursor& cursor);

}  // namespace engine
