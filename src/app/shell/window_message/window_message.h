#pragma once
// Messages and questions drawn in the editor's own window. Where a message
// or question would go to a desktop box but no box can be shown (no zenity
// or kdialog installed, and SDL's own box failed too), it is posted here
// and drawn over the window, a message with an OK button and a question
// with its two answers, so the user still reads and answers it. Posting is
// allowed from any thread; they are shown one at a time, in posting order.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app.h"

namespace window_message {

struct Message {
  std::string title;
  std::string text;
  // An address or path shown under the text in a read-only field the user
  // can select, with a Copy button; none when empty.
  std::string copyable;
  // A question's two answers, the first agreeing, and the key its answer is
  // filed under; a plain message has no answers.
  std::string agree;
  std::string decline;
  std::string key;
  bool operator==(const Message&) const = default;
};

// Queues a message for the window and wakes the event loop.
void post(std::string title, std::string text, std::string copyable = {});

// Queues a question for the window; its answer is filed under `key` (what
// was filed there is dropped) once the user gives it.
void ask(std::string key, std::string title, std::string text, std::string agree, std::string decline);
// The answer filed under the key (taken out): true for the first answer;
// nothing while none is filed.
std::optional<bool> take_answer(std::string_view key);
// Asks in the window and waits for the answer. The frames draw the question,
// so this must not be called on the thread that runs them.
bool ask_and_wait(std::string title, std::string text, std::string agree, std::string decline);

// Takes the messages posted since the last call, oldest first.
std::vector<Message> take_posted();

// The messages waiting in the window, oldest first; the first is shown.
struct Shown {
  std::vector<Message> messages;
};

// Removes the shown message (OK was pressed); nothing when none is shown.
// A question shown is answered with its second answer.
void dismiss(Shown& shown);
// Files the shown question's answer (`agreed`: the first) and removes it; a
// plain message is dismissed.
void answer(Shown& shown, bool agreed);

// Update, main thread: moves posted messages into Shown and draws the first
// one; OK, Enter or Escape dismisses a message. A question takes its first
// answer with Enter and its second with Escape.
void draw_messages(engine::Ctx& ctx);

class WindowMessagePlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace window_message
