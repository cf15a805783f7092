#pragma once
// Messages drawn in the editor's own window. Where a message would go to a
// desktop box but no box can be shown (no zenity or kdialog installed, and
// SDL's own box failed too), it is posted here and drawn over the window
// with an OK button, so the user still reads it. Posting is allowed from
// any thread.

#include <string>
#include <vector>

#include "engine/app.h"

namespace window_message {

struct Message {
  std::string title;
  std::string text;
  // An address or path shown under the text in a read-only field the user
  // can select, with a Copy button; none when empty.
  std::string copyable;
  bool operator==(const Message&) const = default;
};

// Queues a message for the window and wakes the event loop.
void post(std::string title, std::string text, std::string copyable = {});

// Takes the messages posted since the last call, oldest first.
std::vector<Message> take_posted();

// The messages waiting in the window, oldest first; the first is shown.
struct Shown {
  std::vector<Message> messages;
};

// Removes the shown message (OK was pressed); nothing when none is shown.
void dismiss(Shown& shown);

// Update, main thread: moves posted messages into Shown and draws the first
// one; OK, Enter or Escape dismisses it.
void draw_messages(engine::Ctx& ctx);

class WindowMessagePlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace window_message
