#pragma once
// The program's own version: shown in the About window, written into crash
// reports and compared against by the update check.

#include <string_view>

namespace base {

inline constexpr std::string_view kProgramVersion = "0.1.0";

}  // namespace base
