#pragma once
// The outcome of the latest update check, and the pure rules that apply a
// check's outcome and word it for the About window and the dialog.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "model/update_check/check_outcome.h"

namespace update_check {

struct StatusIdle {
  bool operator==(const StatusIdle&) const = default;
};
struct StatusChecking {
  bool operator==(const StatusChecking&) const = default;
};
struct StatusUpToDate {
  bool operator==(const StatusUpToDate&) const = default;
};
struct StatusAvailable {
  std::string version;  // as published
  bool has_package = false;
  bool operator==(const StatusAvailable&) const = default;
};
struct StatusCheckFailed {
  std::string message;
  bool operator==(const StatusCheckFailed&) const = default;
};

using UpdateStatus = std::variant<StatusIdle, StatusChecking, StatusUpToDate, StatusAvailable, StatusCheckFailed>;

// "v" and the version trimmed, one leading "v" or "V" removed first.
std::string version_label(std::string_view version);

// The status after an outcome, comparing by (major, minor, patch) with the
// running version; an unreadable version on either side counts as up to date.
UpdateStatus status_after(const CheckOutcome& outcome, std::string_view running);

// Whether the dialog opens after that status: an available update always,
// anything when the user asked.
bool opens_dialog(const UpdateStatus& status, bool user_requested);

// The About window's one line.
struct AboutLine {
  std::string text;
  enum class Tone { Normal, Good, Notice } tone = Tone::Normal;
  bool operator==(const AboutLine&) const = default;
};
AboutLine about_line(const UpdateStatus& status);

// "12.3 MB": bytes in millions with one decimal.
std::string megabytes(unsigned long long bytes);

}  // namespace update_check
