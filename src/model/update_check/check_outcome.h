#pragma once
// What one update check found: the published version with whether this
// platform's package is installable in-app, or a user-facing failure text.

#include <string>
#include <variant>

namespace update_check {

struct CheckSuccess {
  std::string version;  // as published, trimmed; a leading "v" stays
  bool has_package = false;
  bool operator==(const CheckSuccess&) const = default;
};

struct CheckFailure {
  std::string message;
  bool operator==(const CheckFailure&) const = default;
};

using CheckOutcome = std::variant<CheckSuccess, CheckFailure>;

}  // namespace update_check
