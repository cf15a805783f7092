#pragma once
// How the window loop shares waiting platform events out between frames.
//
// The GUI toolkit reads the pointer position and the buttons once a frame,
// and the editor's systems see a key as held only in a frame whose events
// leave it down. When a frame is slow, everything that arrived during it
// would otherwise be handed over together: a click seen with wherever the
// pointer went afterwards (beside the button clicked), a key pressed and let
// go at once (never held, so a quick Ctrl+Z is no chord), a double click
// whose two presses fall into one frame. So each frame takes the waiting
// events in order up to and including one mouse-button press or release, and
// stops before the second change of one key; a button that follows pointer
// motion waits for the next frame, so the pointer's new place (over a button
// or over the canvas) is known to every frame that sees the press; a key let
// go after another key went down waits too, so a chord whose modifier is let
// go first is still seen whole; the rest wait for the next frames, which
// follow at once. The toolkit and the editor's own input get the same share,
// so a text field a click opens has the keyboard before the keys typed after
// the click arrive.

#include <cstddef>
#include <vector>

namespace engine::frame_share {

// What the sharing needs to know of one event.
struct Event {
  enum class Kind { Other, Button, Key, Motion };
  Kind kind = Kind::Other;
  int code = 0;         // Key: the scancode
  bool down = false;    // Key: pressed
  bool repeat = false;  // Key: an auto-repeat of a key already down
};

// More events than this waiting (a flood, or a machine far behind) are
// handed over together rather than over thousands of frames.
inline constexpr std::size_t kFloodLimit = 4096;

// Builds one frame's share, event by event.
class Share {
 public:
  // Whether `e` belongs to this frame's share; false means it and all
  // after it wait for the next frame. A button event is the share's last.
  bool admit(const Event& e) {
    if (closed_) return false;
    if (e.kind == Event::Kind::Button) {
      // Whether the pointer is over the GUI is known from the frame before:
      // a press seen in the frame that moved the pointer would go where the
      // pointer was.
      if (moved_) return false;
      closed_ = true;
      return true;
    }
    if (e.kind == Event::Kind::Motion) moved_ = true;
    if (e.kind == Event::Kind::Key && !(e.down && e.repeat)) {
      for (int c : changed_)
        if (c == e.code) return false;
      // A key let go after another went down waits for the next frame: the
      // frame that sees the press sees every key held with it still held
      // (Ctrl let go a moment after Z still makes Ctrl+Z).
      if (!e.down && pressed_) return false;
      pressed_ = pressed_ || e.down;
      changed_.push_back(e.code);
    }
    return true;
  }

 private:
  bool closed_ = false;
  bool moved_ = false;        // pointer motion in this share
  bool pressed_ = false;      // a key went down in this share
  std::vector<int> changed_;  // keys pressed or released in this share
};

// The length of the next frame's share of `waiting`, given as Event records
// in arrival order (at least one when any wait).
template <typename Range, typename Describe>
std::size_t share_length(const Range& waiting, Describe describe) {
  if (waiting.size() > kFloodLimit) return waiting.size();
  Share share;
  std::size_t n = 0;
  for (const auto& raw : waiting) {
    if (!share.admit(describe(raw))) break;
    ++n;
  }
  return n;
}

}  // namespace engine::frame_share
