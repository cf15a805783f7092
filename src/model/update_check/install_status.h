#pragma once
// Progress of an in-app update install, as the installer worker publishes it.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace update_check {

struct InstallIdle {
  bool operator==(const InstallIdle&) const = default;
};
struct InstallContacting {
  bool operator==(const InstallContacting&) const = default;
};
struct InstallDownloading {
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;  // the download's Content-Length
  bool operator==(const InstallDownloading&) const = default;
};
struct InstallStarting {
  bool operator==(const InstallStarting&) const = default;
};
struct InstallDone {
  bool operator==(const InstallDone&) const = default;
};
struct InstallFailed {
  std::string message;
  bool operator==(const InstallFailed&) const = default;
};

using InstallStatus =
    std::variant<InstallIdle, InstallContacting, InstallDownloading, InstallStarting, InstallDone, InstallFailed>;

// Contacting, downloading and starting the installer: no second install
// starts and the dialog stays open.
inline bool install_busy(const InstallStatus& s) {
  return std::holds_alternative<InstallContacting>(s) || std::holds_alternative<InstallDownloading>(s) ||
         std::holds_alternative<InstallStarting>(s);
}

}  // namespace update_check
