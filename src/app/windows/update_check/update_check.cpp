/*
 * Starts update checks and installs on worker threads, takes their results back, and draws the
 * dialog that follows from them. A check worker posts its outcome into the shared inbox and an
 * install worker writes its progress into the install slot; neither touches UpdateState. Each
 * frame the systems start what is due, drain posted outcomes into a status, and pass on an exit
 * once the installer has asked for it. The dialog is drawn first and its clicks are applied
 * afterwards, so the status stays the same while it is drawn.
 */
#include "app/windows/update_check/update_check.h"

#include <algorithm>
#include <chrono>
#include <imgui.h>

#include <thread>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/windows/help/help.h"
#include "app/document/io/file_commands.h"
#include "app/shell/preferences/preferences.h"
#include "base/version.h"
#include "engine/ctx.h"
#include "engine/input.h"
#include "engine/window.h"
#include "model/terms/terms.h"

namespace update_check {

namespace {

constexpr float kContentWidth = 400.0f;
constexpr ImU32 kFailureColour = IM_COL32(192, 48, 48, 255);

const UpdateServices& services_of(engine::Ctx& ctx) {
  static const UpdateServices kDefault;
  const auto* s = ctx.try_res<UpdateServices>();
  return s ? *s : kDefault;
}

bool can_install(const UpdateServices& services) {
  return services.config && self_update::can_self_install(services.config());
}

void record(std::string_view label) { gui::record_item(kDialogId, label); }

void red_wrapped(const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, kFailureColour);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kContentWidth);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

void wrapped(std::string_view text) {
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kContentWidth);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
}

// The published version, from the cursor to `right` (window coordinates):
// wrapped there, a long run without spaces cut anywhere, and past six lines
// in a box that scrolls, so a version of any length stays inside the dialog.
void latest_version(const std::string& text, float right) {
  // Kept at one pixel or more because ImGui measures without wrapping when the wrap width is not
  // positive; a long version would then count as a single line and miss the scrolling box.
  const float width = std::max(right - ImGui::GetCursorPosX(), 1.0f);
  const float height = ImGui::CalcTextSize(text.c_str(), nullptr, false, width).y;
  const float most = 6.0f * ImGui::GetTextLineHeightWithSpacing();
  if (height <= most) {
    ImGui::PushTextWrapPos(right);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    return;
  }
  ImGui::BeginChild("##latest_version", ImVec2(width, most));
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::EndChild();
}

struct Progress {
  float fraction = 0.0f;
  std::string text;
};

Progress progress_of(const InstallStatus& s) {
  if (const auto* d = std::get_if<InstallDownloading>(&s)) {
    if (!d->total) return {0.0f, megabytes(d->received) + " downloaded"};
    // An announced length of zero would divide by zero, so it counts as no progress. 30 of 120
    // bytes gives 0.25, and a count past the total, such as 130 of 120, is held at 1.
    float f = *d->total == 0 ? 0.0f : static_cast<float>(d->received) / static_cast<float>(*d->total);
    return {f > 1.0f ? 1.0f : f, megabytes(d->received) + " of " + megabytes(*d->total)};
  }
  if (std::holds_alternative<InstallStarting>(s)) return {1.0f, "Starting the installer\u2026"};
  return {0.0f, "Contacting the update server\u2026"};
}

struct DialogClicks {
  bool install = false;
  bool go_ahead = false;
  bool quit = false;
  bool close = false;
  bool save_and_install = false;
  bool cancel_confirm = false;
  bool download = false;
};

// Returns what was clicked and leaves acting on it to the caller. The upper half follows the
// check's status, the lower half the install: a busy or finished install hides the unsaved-changes
// question, which in turn hides the ordinary buttons.
DialogClicks draw_dialog(UpdateState& state, UpdateSettings* settings, bool self_install, const InstallStatus& slot,
                         bool escape) {
  DialogClicks c;
  const std::string running = version_label(base::kProgramVersion);
  gui::ModalOptions options;
  options.escape = escape;
  options.min_width = kContentWidth;
  bool modal_close = false;
  gui::begin_modal(kDialogId, options, &modal_close);
  const auto* available = std::get_if<StatusAvailable>(&state.status);
  if (std::holds_alternative<StatusUpToDate>(state.status)) {
    gui::text(gui::TextStyle::Heading, "Tolvane is up to date");
    gui::space(8.0f);
    ImGui::Text("You're running %s, the latest version.", running.c_str());
  } else if (available) {
    gui::text(gui::TextStyle::Heading, "A new version is available");
    gui::space(8.0f);
    const float left = ImGui::GetCursorPosX();
    ImGui::TextUnformatted("Your version:");
    ImGui::SameLine(120.0f);
    ImGui::TextUnformatted(running.c_str());
    ImGui::TextUnformatted("Latest version:");
    ImGui::SameLine(120.0f);
    latest_version(version_label(available->version), left + kContentWidth);
    gui::space(8.0f);
    if (available->has_package && self_install)
      wrapped("Tolvane can install this for you. Your projects and preferences are not affected.");
    else if (available->has_package)
      wrapped("This build can't install updates itself. Download the new version instead.");
    else
      wrapped("In-app updates aren't available on this platform. Download the new version instead.");
    record("capability");
  } else if (const auto* failed = std::get_if<StatusCheckFailed>(&state.status)) {
    gui::text(gui::TextStyle::Heading, "Couldn't check for updates");
    gui::space(8.0f);
    red_wrapped(failed->message);
    record("failure");
    gui::space(4.0f);
    ImGui::Text("You're running %s.", running.c_str());
  } else {
    // Idle and checking have nothing to show. A check started while the dialog is open therefore
    // closes it, and drain decides whether it opens again; during an install the caller ignores
    // this close.
    c.close = true;
  }
  gui::space(12.0f);
  const bool offer = available && available->has_package && self_install;
  if (install_busy(slot)) {
    ImGui::Separator();
    gui::space(8.0f);
    const Progress p = progress_of(slot);
    ImGui::ProgressBar(p.fraction, ImVec2(kContentWidth, 0.0f), p.text.c_str());
    record("progress");
    gui::space(6.0f);
    ImGui::TextUnformatted("Tolvane will close, install the update, and reopen.");
    // The worker changes the slot without waking the window, so the dialog asks for its next frame
    // itself to keep the bar moving.
    gui::request_repaint_after(0.1);
  } else if (std::holds_alternative<InstallDone>(slot)) {
    ImGui::Separator();
    gui::space(8.0f);
    gui::text(gui::TextStyle::Heading, "Update installed");
    gui::space(8.0f);
    ImGui::TextUnformatted("Tolvane will close, install the update, and reopen.");
    gui::space(8.0f);
    c.quit = gui::button("Quit Tolvane");
    record("Quit Tolvane");
    ImGui::SameLine();
    c.close |= gui::button("Later");
    record("Later");
  } else if (state.confirm_unsaved) {
    ImGui::Separator();
    gui::space(8.0f);
    wrapped("You have unsaved changes. Installing the update closes Tolvane, so anything unsaved will be lost.");
    gui::space(8.0f);
    c.save_and_install = gui::button("Save and install");
    record("Save and install");
    ImGui::SameLine();
    c.go_ahead = gui::button("Install without saving");
    record("Install without saving");
    ImGui::SameLine();
    c.cancel_confirm = gui::button("Cancel");
    record("Cancel");
  } else {
    if (const auto* f = std::get_if<InstallFailed>(&slot)) {
      ImGui::Separator();
      gui::space(8.0f);
      red_wrapped("The update couldn't be installed: " + f->message);
      record("install failure");
      gui::space(8.0f);
    }
    if (settings) {
      bool on = settings->check_on_launch;
      if (gui::checkbox("Check for updates when Tolvane starts", &on)) settings->check_on_launch = on;
    }
    gui::space(8.0f);
    if (!available) {
      c.close |= gui::button("Close");
      record("Close");
    } else {
      if (offer) {
        const char* label = std::holds_alternative<InstallFailed>(slot) ? "Try again" : "Download and install";
        c.install = gui::button(label);
        record(label);
        ImGui::SameLine();
      }
      const char* link = offer ? "Download manually\u2026" : "Download the update\u2026";
      c.download = gui::link(link);
      record(link);
      ImGui::SameLine();
      c.close |= gui::button("Remind me later");
      record("Remind me later");
    }
  }
  gui::end_modal();
  c.close |= modal_close;
  return c;
}

}  // namespace

void start_check(UpdateState& state, const UpdateServices& services, bool user_requested) {
  // A request that arrives during a silent launch check starts nothing new but sets the flag,
  // which drain passes to opens_dialog when the outcome comes.
  if (user_requested) state.user_requested = true;
  if (std::holds_alternative<StatusChecking>(state.status)) return;
  state.status = StatusChecking{};
  state.user_requested = user_requested;
  {
    // A new check clears an old install failure, so the dialog goes back from "Try again" to
    // "Download and install". Other values stay, since an install may be running and writing them.
    std::lock_guard lock(state.install->mutex);
    if (std::holds_alternative<InstallFailed>(state.install->value)) state.install->value = InstallIdle{};
  }
  self_update::UpdateConfig config = services.config ? services.config() : self_update::default_config();
  // The worker holds its own share of the inbox and its own configuration, so it can finish after
  // UpdateState is gone.
  state.workers->start([inbox = state.inbox, config = std::move(config)] {
    CheckOutcome outcome = self_update::fetch_manifest(config);
    std::lock_guard lock(inbox->mutex);
    inbox->outcomes.push_back(std::move(outcome));
  });
}

// Each thread sets its flag as its last act, which tells the destructor that a join will not block
// for long. The flag is shared because a detached thread may set it after this object is gone.
void CheckWorkers::start(std::function<void()> work) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  workers_.push_back({std::thread([work = std::move(work), done] {
                        work();
                        done->store(true);
                      }),
                      done});
}

CheckWorkers::~CheckWorkers() {
  // One deadline serves all workers: three hanging checks still cost two seconds together, not
  // six. Past it, a worker's flag is looked at once more and the thread is joined or detached;
  // destroying a std::thread that is neither would terminate the program.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (Worker& w : workers_) {
    while (!w.done->load() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (w.done->load())
      w.thread.join();
    else
      w.thread.detach();
  }
}

// The status is set before the thread exists, so a read later in the same frame sees the new
// install instead of the old status. The thread is detached and keeps the slot alive through its
// own shared pointer.
void start_install(const std::shared_ptr<InstallSlot>& slot, const UpdateServices& services) {
  set_install_status(*slot, InstallContacting{});
  self_update::UpdateConfig config = services.config ? services.config() : self_update::default_config();
  std::thread([slot, config = std::move(config)] { self_update::install_update(*slot, config); }).detach();
}

bool drain(UpdateState& state) {
  std::vector<CheckOutcome> taken;
  {
    std::lock_guard lock(state.inbox->mutex);
    taken.swap(state.inbox->outcomes);
  }
  for (const CheckOutcome& outcome : taken) {
    state.status = status_after(outcome, base::kProgramVersion);
    state.show_modal = opens_dialog(state.status, state.user_requested);
  }
  return !taken.empty();
}

void launch_check(engine::Ctx& ctx) {
  const auto* state = ctx.try_res<UpdateState>();
  if (!state || state->launch_check_done) return;
  const auto* prefs = ctx.try_res<preferences::PreferencesState>();
  const auto* terms = ctx.try_res<terms::TermsState>();
  if (!prefs || !prefs->loaded || !terms || !terms::terms_accepted(*terms)) return;
  auto& s = ctx.res_mut<UpdateState>().get_mut();
  // Set even when the setting is off, so ticking the box later in the run does not set off a
  // launch check.
  s.launch_check_done = true;
  const auto* settings = ctx.try_res<UpdateSettings>();
  if (settings && settings->check_on_launch) start_check(s, services_of(ctx), false);
}

void handle_requests(engine::Ctx& ctx) {
  int requests = 0;
  for (const CheckForUpdatesRequest& r : ctx.read<CheckForUpdatesRequest>()) {
    (void)r;
    ++requests;
  }
  if (requests == 0 || !ctx.try_res<UpdateState>()) return;
  auto& s = ctx.res_mut<UpdateState>().get_mut();
  // Three requests in one frame still make one check: the first sets StatusChecking, the others
  // only mark it as asked for by the user.
  for (int i = 0; i < requests; ++i) start_check(s, services_of(ctx), true);
}

void drain_inbox(engine::Ctx& ctx) {
  const auto* state = ctx.try_res<UpdateState>();
  if (!state) return;
  {
    // The lock must end with this block, because drain takes the same mutex and std::mutex cannot
    // be locked twice by one thread. Nothing is lost in between: workers only add outcomes.
    std::lock_guard lock(state->inbox->mutex);
    if (state->inbox->outcomes.empty()) {
      if (std::holds_alternative<StatusChecking>(state->status)) gui::request_repaint_after(0.1);
      return;
    }
  }
  drain(ctx.res_mut<UpdateState>().get_mut());
  gui::request_repaint();
}

// Writes the exit on each frame while the flag stands. Unlike the Quit button it does not go
// through a close request; the question about unsaved work was put before the install began.
void exit_after_install(engine::Ctx& ctx) {
  const auto* state = ctx.try_res<UpdateState>();
  if (state && exit_requested(*state->install)) ctx.write(engine::AppExit{0});
}

constexpr std::string_view kInstallSaveKey = "update.save";

// The clicks are applied in a fixed order: saving or Install can turn into going ahead, and only
// then is the install started. Closing comes last, so an install started in this frame already
// counts.
void render_update_modal(engine::Ctx& ctx) {
  const auto* state = ctx.try_res<UpdateState>();
  if (!state || !state->show_modal || !gui::context_ready()) return;
  const auto* terms = ctx.try_res<terms::TermsState>();
  if (!terms || !terms::terms_accepted(*terms)) return;
  const UpdateServices& services = services_of(ctx);
  const bool self_install = can_install(services);
  // One copy serves the whole drawing, so its branches agree; the checks further down read the
  // slot afresh, because the worker may have moved on.
  const InstallStatus slot = read_install_status(*state->install);
  bool escape = false;
  if (const auto* keys = ctx.try_res<engine::ButtonInput<engine::KeyCode>>())
    escape = keys->just_pressed(engine::KeyCode::Escape);
  UpdateState& s = ctx.res_mut<UpdateState>().get_mut();
  // The check box edits a copy, written back only when it changed.
  DialogClicks c;
  if (auto st = ctx.try_res_mut<UpdateSettings>()) {
    UpdateSettings copy = st.get();
    c = draw_dialog(s, &copy, self_install, slot, escape);
    if (copy != st.get()) st.get_mut() = copy;
  } else {
    c = draw_dialog(s, nullptr, self_install, slot, escape);
  }
  const auto* available = std::get_if<StatusAvailable>(&s.status);
  if (c.download) help::open_address(ctx, std::string(kDownloadAddress) + version_label(base::kProgramVersion));
  // A design never saved is saved through the save dialog first; the
  // install goes ahead once it is written.
  bool& saving = ctx.local<bool>();
  // The answer of the save dialog arrives in a later frame, so the flag lives in system-local
  // storage and the pick is polled here. Picking keeps waiting, Saved goes ahead, and any other
  // result ends the wait without installing.
  if (saving) {
    const io::SaveNow saved = io::follow_save_pick(ctx.world(), kInstallSaveKey);
    saving = saved == io::SaveNow::Picking;
    if (saved == io::SaveNow::Saved) c.go_ahead = true;
  }
  if (c.save_and_install && !saving) {
    const io::SaveNow saved = io::save_or_pick(ctx.world(), kInstallSaveKey);
    saving = saved == io::SaveNow::Picking;
    if (saved == io::SaveNow::Saved) c.go_ahead = true;
    if (auto keys = ctx.try_res_mut<engine::ButtonInput<engine::KeyCode>>()) keys->release_all();
  }
  if (c.cancel_confirm) s.confirm_unsaved = false;
  if (c.install) {
    if (io::has_unsaved_work(ctx.world()))
      s.confirm_unsaved = true;
    else
      c.go_ahead = true;
  }
  // Reached with nothing unsaved, after a save, or by "Install without saving". The conditions are
  // tested again because a save may take many frames, in which a new check can replace the status.
  if (c.go_ahead) {
    s.confirm_unsaved = false;
    if (available && available->has_package && self_install && !install_busy(read_install_status(*s.install)))
      start_install(s.install, services);
  }
  if (c.quit) {
    s.show_modal = false;
    // Through the close request, so unsaved work made since is asked about.
    if (auto window = engine::primary_window(ctx.world()))
      ctx.write(engine::WindowCloseRequested{*window, engine::CloseSource::Window});
  }
  // A close is ignored while an install runs, so its progress and a possible failure stay in view.
  if (c.close && !install_busy(read_install_status(*s.install))) {
    s.show_modal = false;
    s.confirm_unsaved = false;
  }
}

// Resources put in beforehand are kept, which lets a test bring its own UpdateServices. The chain
// lets drain_inbox see a check started in the same frame and ask for the repaints that will pick
// up its outcome.
void UpdateCheckPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(UpdateSettings{});
  app.insert_resource_if_absent(UpdateState{});
  app.insert_resource_if_absent(UpdateServices{});
  app.add_message<CheckForUpdatesRequest>();
  app.add_systems(engine::Schedule::Update,
                  engine::chain(engine::system("update_check::launch_check", &launch_check),
                                engine::system("update_check::handle_requests", &handle_requests),
                                engine::system("update_check::drain_inbox", &drain_inbox),
                                engine::system("update_check::exit_after_install", &exit_after_install)));
  app.add_systems(engine::Schedule::Update,
                  engine::system("update_check::render_update_modal", &render_update_modal).in_set(UiSet::Menu));
}

}  // namespace update_check
