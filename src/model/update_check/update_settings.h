#pragma once
// Whether the update check runs at start.

namespace update_check {

struct UpdateSettings {
  bool check_on_launch = true;
  bool operator==(const UpdateSettings&) const = default;
};

}  // namespace update_check
