#pragma once

#include <cstddef>
#include <deque>
#include <optional>

namespace engine::gui_pointer {

// One press or release of a mouse button, with the pointer's window
// position when it happened.
struct ButtonEvent {
  int button = 0;  // 0 left, 1 right, 2 middle
  bool down = false;
  float x = 0, y = 0;
};

// The GUI toolkit reads the pointer position once per frame, from the live
// pointer. A slow frame can therefore see a press and its release together
// with wherever the pointer went afterwards: a click on a button followed by
// a quick move away lands beside the button and is lost. The queue keeps the
// presses and releases in order and hands out one per frame, so each is seen
// where it happened and a short click still spans two frames.
class ButtonQueue {
 public:
  // A flood of events beyond this is dropped; the toolkit then reads the
  // button state itself, which is never wrong for long.
  static constexpr std::size_t kCapacity = 64;

  void push(const ButtonEvent& e) {
    if (e.button < 0 || e.button > 2 || events_.size() >= kCapacity) return;
    events_.push_back(e);
  }
  std::optional<ButtonEvent> next() {
    if (events_.empty()) return std::nullopt;
    ButtonEvent e = events_.front();
    events_.pop_front();
    return e;
  }
  bool empty() const { return events_.empty(); }
  void clear() { events_.clear(); }

 private:
  std::deque<ButtonEvent> events_;
};

}  // namespace engine::gui_pointer
