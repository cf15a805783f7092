/*
 * Works out the state after a button press; the caller must store it.
 */
#include "model/objects/playback.h"

namespace objects {

PlayPress press_play(bool playing, std::uint64_t position, std::uint64_t end) {
  if (playing) return {false, position};
  return {true, position >= end ? 0 : position};
}

}  // namespace objects
