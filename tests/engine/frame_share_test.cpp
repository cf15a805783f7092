/*
 * Checks how input that piled up during one slow frame is divided over the following frames, so
 * that a quick press and release are not lost in a single one. Events are written as short words;
 * share_event translates a word, and shares_of keeps asking share_length how many waiting events
 * the next frame takes until none are left. The last test covers the limit above which the
 * division is given up.
 */
#include "engine/frame_share.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using engine::frame_share::Event;
using engine::frame_share::kFloodLimit;
using engine::frame_share::share_length;

// Events written as short words: "move", "text", "press", "release",
// "A+" / "A-" for a key down / up, "A*" for its auto-repeat.
Event share_event(const std::string& w) {
  Event e;
  if (w == "press" || w == "release") {
    e.kind = Event::Kind::Button;
  } else if (w == "move") {
    e.kind = Event::Kind::Motion;
  } else if (w.size() == 2 && (w[1] == '+' || w[1] == '-' || w[1] == '*')) {
    // The size check keeps longer words out of this branch. "text" matches no branch and keeps the
    // default kind.
    e.kind = Event::Kind::Key;
    e.code = w[0];
    // An auto-repeat such as "A*" counts as down too, and the repeat flag alone tells it from
    // "A+".
    e.down = w[1] != '-';
    e.repeat = w[1] == '*';
  }
  // Keeps what the key branch set and adds the button press.
  e.down = e.down || w == "press";
  return e;
}

// The frames' shares of everything that arrived during one slow frame.
std::vector<std::vector<std::string>> shares_of(const std::vector<std::string>& arrived) {
  std::deque<std::string> waiting(arrived.begin(), arrived.end());
  std::vector<std::vector<std::string>> frames;
  while (!waiting.empty()) {
    const std::size_t n = share_length(waiting, share_event);
    EXPECT_GT(n, 0u);
    // EXPECT_GT does not leave the function, and an empty share would leave the queue unchanged
    // and the loop endless.
    if (n == 0) break;
    frames.emplace_back(waiting.begin(), waiting.begin() + std::ptrdiff_t(n));
    waiting.erase(waiting.begin(), waiting.begin() + std::ptrdiff_t(n));
  }
  return frames;
}

struct ShareCase {
  const char* name;
  std::vector<std::string> arrived;
  std::vector<std::vector<std::string>> frames;
};

TEST(FrameShare, EventsOfOneSlowFrameAreSharedOutInOrder) {
  const ShareCase cases[] = {
      {"a click and a move away: the move in, the press and the release each close a frame",
       {"move", "press", "release", "move"},
       {{"move"}, {"press"}, {"release"}, {"move"}}},
      {"a quick Ctrl+Z: Ctrl and Z are down together for one frame",
       {"C+", "Z+", "Z-", "C-"},
       {{"C+", "Z+"}, {"Z-", "C-"}}},
      {"Ctrl held from a frame before and let go just after Z: Z's frame still sees Ctrl down",
       {"Z+", "C-", "Z-"},
       {{"Z+"}, {"C-", "Z-"}}},
      {"typing: each key's release waits for the frame after its press",
       {"A+", "text", "A-", "B+", "text", "B-"},
       {{"A+", "text"}, {"A-", "B+", "text"}, {"B-"}}},
      {"auto-repeats of a held key are no new change",
       {"A+", "A*", "A*", "text", "A-"},
       {{"A+", "A*", "A*", "text"}, {"A-"}}},
      {"a double click spans four frames",
       {"press", "release", "press", "release"},
       {{"press"}, {"release"}, {"press"}, {"release"}}},
      {"a click into a field and typing: the keys come after the click",
       {"press", "release", "K+", "text", "K-"},
       {{"press"}, {"release"}, {"K+", "text"}, {"K-"}}},
      {"nothing special: all in one frame", {"move", "text", "move"}, {{"move", "text", "move"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shares_of(c.arrived), c.frames);
  }
}

TEST(FrameShare, AFloodIsHandedOverAtOnce) {
  std::deque<std::string> flood;
  // The bound is inclusive, so this makes kFloodLimit + 1 events, one more than the limit.
  for (std::size_t i = 0; i <= kFloodLimit; ++i) flood.push_back(i % 2 == 0 ? "press" : "release");
  EXPECT_EQ(share_length(flood, share_event), flood.size());
  flood.pop_back();
  // Exactly at the limit the normal rule holds again: the leading press closes its frame alone,
  // giving a share of 1.
  EXPECT_EQ(share_length(flood, share_event), 1u);
}

}  // namespace
