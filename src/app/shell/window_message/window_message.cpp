/*
 * Carries messages and questions from any thread to a modal box in the window, and answers back to
 * the askers. Posting puts a message in a store guarded by a mutex and wakes the event loop;
 * draw_messages moves it into the Shown resource and draws the front one. An answer is filed in
 * the same store by key, where take_answer polls for it or ask_and_wait blocks on it.
 */
#include "app/shell/window_message/window_message.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "engine/input.h"
#include "engine/tasks.h"

namespace window_message {

namespace {

constexpr const char* kId = "window_message";

// State shared between posting threads and the frame; every field but the mutex and the condition
// variable is touched only with `mutex` held.
struct Posted {
  std::mutex mutex;
  std::vector<Message> messages;
  // Filled by the first draw_messages run that finds a LoopWake; until then a post is only queued.
  std::optional<engine::LoopWake> wake;
  // Questions' answers by key, and the signal for those waiting on one.
  std::unordered_map<std::string, bool> answers;
  std::condition_variable answered;
};

Posted& posted() {
  static Posted p;
  return p;
}

void queue(Message m) {
  // Copied out under the lock and called after it is released, so the woken loop does not run into
  // a mutex still held here.
  std::optional<engine::LoopWake> wake;
  {
    Posted& p = posted();
    std::lock_guard lock(p.mutex);
    // An answer left from an earlier question with this key would otherwise be taken as the answer
    // to the new one.
    if (!m.key.empty()) p.answers.erase(m.key);
    p.messages.push_back(std::move(m));
    wake = p.wake;
  }
  if (wake) wake->wake();
}

// Files a question's answer and wakes whoever waits for one.
void file_answer(const std::string& key, bool agreed) {
  Posted& p = posted();
  {
    std::lock_guard lock(p.mutex);
    p.answers[key] = agreed;
  }
  // Waiters share one condition variable but wait for different keys, so all are woken and each
  // checks its own; waking one could pick the wrong thread.
  p.answered.notify_all();
}

}  // namespace

void post(std::string title, std::string text, std::string copyable) {
  queue({std::move(title), std::move(text), std::move(copyable), {}, {}, {}});
}

void ask(std::string key, std::string title, std::string text, std::string agree, std::string decline) {
  queue({std::move(title), std::move(text), {}, std::move(agree), std::move(decline), std::move(key)});
}

std::optional<bool> take_answer(std::string_view key) {
  Posted& p = posted();
  std::lock_guard lock(p.mutex);
  const auto it = p.answers.find(std::string(key));
  if (it == p.answers.end()) return std::nullopt;
  const bool agreed = it->second;
  p.answers.erase(it);
  return agreed;
}

bool ask_and_wait(std::string title, std::string text, std::string agree, std::string decline) {
  // A fresh number for each call keeps simultaneous waits from taking each other's answers.
  static std::atomic<unsigned> counter{0};
  const std::string key = "window_message.wait." + std::to_string(counter.fetch_add(1));
  ask(key, std::move(title), std::move(text), std::move(agree), std::move(decline));
  Posted& p = posted();
  std::unique_lock lock(p.mutex);
  // The wait releases the mutex while it sleeps, so the question can be drawn and answered. The
  // key is checked before sleeping as well, so an answer filed before this point is not missed.
  p.answered.wait(lock, [&] { return p.answers.count(key) != 0; });
  const bool agreed = p.answers[key];
  p.answers.erase(key);
  return agreed;
}

std::vector<Message> take_posted() {
  Posted& p = posted();
  std::lock_guard lock(p.mutex);
  return std::exchange(p.messages, {});
}

void dismiss(Shown& shown) { answer(shown, false); }

void answer(Shown& shown, bool agreed) {
  if (shown.messages.empty()) return;
  // The key is read from the front message, so filing must come before the erase.
  if (!shown.messages.front().key.empty()) file_answer(shown.messages.front().key, agreed);
  shown.messages.erase(shown.messages.begin());
}

void draw_messages(engine::Ctx& ctx) {
  // The lock ends with this block because take_posted() locks the same mutex, which is not
  // recursive.
  if (const auto* wake = ctx.try_res<engine::LoopWake>()) {
    Posted& p = posted();
    std::lock_guard lock(p.mutex);
    if (!p.wake) p.wake = *wake;
  }
  auto shown = ctx.res_mut<Shown>();
  if (auto fresh = take_posted(); !fresh.empty()) {
    auto& list = shown.get_mut().messages;
    list.insert(list.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    // The first frame lays the box out; the next one draws it at its size.
    ctx.write(engine::RequestRedraw{});
  }
  // Without a GUI context the messages stay in Shown and wait for a later frame.
  if (shown.get().messages.empty() || !gui::context_ready()) return;
  // Refers into the Shown list, so nothing may remove the front message until the box is drawn;
  // the answer is therefore applied at the very end.
  const Message& m = shown.get().messages.front();
  bool enter = false, escape = false;
  if (const auto* keys = ctx.try_res<engine::ButtonInput<engine::KeyCode>>()) {
    enter = keys->just_pressed(engine::KeyCode::Enter);
    escape = keys->just_pressed(engine::KeyCode::Escape);
  }
  gui::ModalOptions options;
  // The modal's own closing is off because it could not tell agreeing from declining; the keys are
  // read above and turned into an answer below.
  options.close_on_backdrop = false;
  options.close_on_escape = false;
  options.min_width = 360.0f;
  bool ignored = false;
  gui::begin_modal(kId, options, &ignored);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 480.0f);
  gui::text(gui::TextStyle::Heading, m.title);
  gui::record_item(kId, "Title");
  gui::space(6.0f);
  ImGui::TextUnformatted(m.text.c_str());
  gui::record_item(kId, "Text");
  ImGui::PopTextWrapPos();
  if (!m.copyable.empty()) {
    gui::space(6.0f);
    // A copy the field may not change: the message keeps its own text.
    std::string field = m.copyable;
    ImGui::SetNextItemWidth(400.0f);
    ImGui::InputText("##copyable", &field, ImGuiInputTextFlags_ReadOnly | ImGuiInputTextFlags_AutoSelectAll);
    gui::record_item(kId, "Address");
    ImGui::SameLine();
    if (gui::button("Copy")) ImGui::SetClipboardText(m.copyable.c_str());
    gui::record_item(kId, "Copy");
  }
  gui::space(10.0f);
  std::optional<bool> given;
  // An empty `agree` is what marks a plain message, so a question must have a label for its first
  // answer.
  if (m.agree.empty()) {
    if (gui::button("OK", ImVec2(96.0f, 0.0f))) given = true;
    gui::record_item(kId, "OK");
    if (enter || escape) given = true;
  } else {
    if (gui::button(m.agree.c_str(), ImVec2(96.0f, 0.0f))) given = true;
    gui::record_item(kId, m.agree);
    ImGui::SameLine();
    if (gui::button(m.decline.c_str(), ImVec2(96.0f, 0.0f))) given = false;
    gui::record_item(kId, m.decline);
    if (enter) given = true;
    // Tested last, so Escape wins when both keys are pressed in one frame.
    if (escape) given = false;
  }
  gui::end_modal();
  if (given) {
    answer(shown.get_mut(), *given);
    // Asks for another frame so that the box goes away or the next message appears without waiting
    // for input.
    ctx.write(engine::RequestRedraw{});
  }
}

void WindowMessagePlugin::build(engine::App& app) {
  app.insert_resource_if_absent(Shown{});
  app.add_systems(engine::Schedule::Update,
                  engine::system("window_message::draw_messages", &draw_messages).on_main_thread());
}

}  // namespace window_message
