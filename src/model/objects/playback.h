#pragma once
// The Play/Pause button of a stitch-by-stitch playback, shared by the
// canvas simulation and the stitch-out window.

#include <cstdint>

namespace objects {

struct PlayPress {
  bool playing = false;
  std::uint64_t position = 0;
  bool operator==(const PlayPress&) const = default;
};

// What one press of Play/Pause leaves: a running playback pauses where it
// is; a stopped one plays on from its position, or from the first stitch when
// it stands at (or past) `end`, so Play after the last stitch plays the
// design again instead of doing nothing.
PlayPress press_play(bool playing, std::uint64_t position, std::uint64_t end);

}  // namespace objects
