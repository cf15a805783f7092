#pragma once
// The path of the open design, or none for a design never saved or opened.

#include <filesystem>
#include <optional>

namespace io {

struct CurrentFile {
  std::optional<std::filesystem::path> path;
  bool operator==(const CurrentFile&) const = default;
};

}  // namespace io
