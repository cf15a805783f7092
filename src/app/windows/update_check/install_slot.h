#pragma once
// The install-status slot the installer worker writes and the dialog reads,
// shared by reference count; one mutex, held only to copy or replace.

#include <memory>
#include <mutex>

#include "model/update_check/install_status.h"

namespace update_check {

struct InstallSlot {
  mutable std::mutex mutex;
  InstallStatus value = InstallIdle{};
  // Set once the installer has started: the main loop then ends the editor.
  bool exit_requested = false;
};

inline InstallStatus read_install_status(const InstallSlot& slot) {
  std::lock_guard lock(slot.mutex);
  return slot.value;
}

inline void set_install_status(InstallSlot& slot, InstallStatus value) {
  std::lock_guard lock(slot.mutex);
  slot.value = std::move(value);
}

inline void request_exit(InstallSlot& slot) {
  std::lock_guard lock(slot.mutex);
  slot.exit_requested = true;
}

inline bool exit_requested(const InstallSlot& slot) {
  std::lock_guard lock(slot.mutex);
  return slot.exit_requested;
}

}  // namespace update_check
