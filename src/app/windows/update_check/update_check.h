#pragma once
// The update check: a launch check (once, after the preferences are loaded
// and the terms accepted, when the setting is on) and checks asked for from
// the Help menu or the About window; results come back through a locked
// inbox drained every frame. The dialog shows the outcome and runs the
// install; once the installer has started the editor ends with status 0.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/windows/update_check/install_slot.h"
#include "app/windows/update_check/updater.h"
#include "engine/app.h"
#include "model/update_check/check_outcome.h"
#include "model/update_check/update_settings.h"
#include "model/update_check/update_status.h"

namespace update_check {

struct CheckForUpdatesRequest {};

struct CheckInbox {
  std::mutex mutex;
  std::vector<CheckOutcome> outcomes;
};

// The check workers. A check is short (its connection has a 30 s bound);
// at shutdown the finished ones are joined and the editor waits up to two
// seconds for the others before leaving them, so a quit is never held long
// and a check ending just then does not leave its thread's memory behind.
class CheckWorkers {
 public:
  CheckWorkers() = default;
  CheckWorkers(const CheckWorkers&) = delete;
  CheckWorkers& operator=(const CheckWorkers&) = delete;
  ~CheckWorkers();
  void start(std::function<void()> work);

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Worker> workers_;
};

struct UpdateState {
  UpdateStatus status = StatusIdle{};
  std::shared_ptr<CheckInbox> inbox = std::make_shared<CheckInbox>();
  std::shared_ptr<InstallSlot> install = std::make_shared<InstallSlot>();
  std::shared_ptr<CheckWorkers> workers = std::make_shared<CheckWorkers>();
  bool show_modal = false;
  bool user_requested = false;
  bool launch_check_done = false;
  bool confirm_unsaved = false;
};

// Where the workers get their configuration; tests replace it.
struct UpdateServices {
  std::function<self_update::UpdateConfig()> config = &self_update::default_config;
};

inline constexpr std::string_view kDialogId = "update_check.dialog";
inline constexpr std::string_view kDownloadAddress =
    "https://tolvane.org/download/?utm_source=tolvane-app&utm_medium=in-app&utm_campaign=update"
    "&utm_content=update-modal&utm_term=";

// Starts a check unless one runs; a user's request marks the running one.
void start_check(UpdateState& state, const UpdateServices& services, bool user_requested);
// Marks the slot Contacting and starts the installer worker.
void start_install(const std::shared_ptr<InstallSlot>& slot, const UpdateServices& services);
// Moves the posted outcomes out and applies them; true when any arrived.
bool drain(UpdateState& state);

// Systems.
void launch_check(engine::Ctx& ctx);
void handle_requests(engine::Ctx& ctx);
void drain_inbox(engine::Ctx& ctx);
void exit_after_install(engine::Ctx& ctx);
void render_update_modal(engine::Ctx& ctx);

class UpdateCheckPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace update_check
