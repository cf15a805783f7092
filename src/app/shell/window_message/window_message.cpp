#include "app/shell/window_message/window_message.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <mutex>
#include <optional>
#include <utility>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "engine/input.h"
#include "engine/tasks.h"

namespace window_message {

namespace {

constexpr const char* kId = "window_message";

struct Posted {
  std::mutex mutex;
  std::vector<Message> messages;
  std::optional<engine::LoopWake> wake;
};

Posted& posted() {
  static Posted p;
  return p;
}

}  // namespace

void post(std::string title, std::string text, std::string copyable) {
  std::optional<engine::LoopWake> wake;
  {
    Posted& p = posted();
    std::lock_guard lock(p.mutex);
    p.messages.push_back({std::move(title), std::move(text), std::move(copyable)});
    wake = p.wake;
  }
  if (wake) wake->wake();
}

std::vector<Message> take_posted() {
  Posted& p = posted();
  std::lock_guard lock(p.mutex);
  return std::exchange(p.messages, {});
}

void dismiss(Shown& shown) {
  if (!shown.messages.empty()) shown.messages.erase(shown.messages.begin());
}

void draw_messages(engine::Ctx& ctx) {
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
  if (shown.get().messages.empty() || !gui::context_ready()) return;
  const Message& m = shown.get().messages.front();
  bool key_close = false;
  if (const auto* keys = ctx.try_res<engine::ButtonInput<engine::KeyCode>>())
    key_close = keys->just_pressed(engine::KeyCode::Enter) || keys->just_pressed(engine::KeyCode::Escape);
  gui::ModalOptions options;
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
  const bool ok = gui::button("OK", ImVec2(96.0f, 0.0f));
  gui::record_item(kId, "OK");
  gui::end_modal();
  if (ok || key_close) {
    dismiss(shown.get_mut());
    ctx.write(engine::RequestRedraw{});
  }
}

void WindowMessagePlugin::build(engine::App& app) {
  app.insert_resource_if_absent(Shown{});
  app.add_systems(engine::Schedule::Update,
                  engine::system("window_message::draw_messages", &draw_messages).on_main_thread());
}

}  // namespace window_message
