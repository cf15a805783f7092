// Starting the downloaded installer on POSIX systems: posix_spawn with the
// argument vector [path], never through a shell.
#include <spawn.h>

#include <cstring>
#include <string>

#include "app/windows/update_check/updater.h"

extern char** environ;

namespace self_update {

base::Status spawn_installer(const std::string& path) {
  std::string arg0 = path;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) return base::error(std::string(kInstallerNotStarted) + " (" + std::strerror(rc) + ")");
  return {};
}

}  // namespace self_update
