#pragma once
// The network side of the update check: reading the manifest, and the
// install (download, signature check, write, start).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "app/windows/update_check/install_slot.h"
#include "base/result.h"
#include "model/update_check/check_outcome.h"

namespace self_update {

inline constexpr std::string_view kBuiltInManifest = "https://updates.tolvane.app/latest.json";
inline constexpr std::uint64_t kInstallerCap = 512ull * 1024 * 1024;

inline constexpr std::string_view kCheckUnreachable =
    "couldn't reach the update server — check your internet connection";
inline constexpr std::string_view kDownloadUnreachable =
    "couldn't reach the download server — check your internet connection";
inline constexpr std::string_view kInstallerNotStarted = "installer failed to start";

// Starts the written installer; argv is exactly [path].
using Launcher = std::function<base::Status(const std::string& path)>;

struct UpdateConfig {
  std::string manifest_url;
  std::string ca_file;     // empty: the system's certificates
  std::string public_key;  // base64 minisign key; empty: no in-app install
  std::string running_version;
  std::filesystem::path temp_root;  // the private folder is made inside it
  // Tried when the installer cannot start from temp_root (a temporary folder
  // mounted without execute rights): a fresh private folder is made inside
  // this one (the per-user folder). Empty: no second place.
  std::filesystem::path fallback_root;
  // The install's transfers (the manifest re-read and the download) end
  // once they stay under 1 KiB/s for this long.
  long stall_timeout_s = 30;
  // The download (the manifest re-read and the installer together) ends
  // once it has run this long in all, however fast it still goes.
  long download_limit_s = 30 * 60;
  Launcher launch;
  // Whether a started installer ends the editor (it takes over from here).
  // When not, the install counts as done and the dialog shows it, offering
  // to quit; test builds choose this to reach that view.
  bool end_after_start = true;
};

// TOLVANE_UPDATE_MANIFEST when set and not empty, unchanged; else the
// built-in address.
std::string manifest_url();

// The configuration this build runs with: the built-in key, the system's
// certificates, the real launcher.
UpdateConfig default_config();

bool can_self_install(const UpdateConfig& config);

update_check::CheckOutcome fetch_manifest(const UpdateConfig& config);

// Runs the whole install, writing every step into the slot; after the
// installer has started it asks the main loop to end the editor.
void install_update(update_check::InstallSlot& slot, const UpdateConfig& config);

// Writes `data` as an owner-only executable under a fresh owner-only folder
// in `root`; the name is unique through the folder.
base::Result<std::filesystem::path> write_private_installer(const std::filesystem::path& root,
                                                            std::string_view file_name,
                                                            std::span<const std::uint8_t> data);

// posix_spawn with argv [path] and this process's environment; no shell.
base::Status spawn_installer(const std::string& path);

}  // namespace self_update
