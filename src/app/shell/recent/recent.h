#pragma once
// The recent-files list: read once at start from recent.json in the
// per-user folder; the file commands update it and answer the request.

#include <filesystem>
#include <optional>
#include <vector>

#include "engine/app.h"

namespace recent {

struct RecentFiles {
  std::vector<std::filesystem::path> paths;  // newest first
  bool operator==(const RecentFiles&) const = default;
};

// The entry the user picked in "Open Recent".
struct OpenRecentRequest {
  std::filesystem::path path;
};

// recent.json in the per-user folder.
std::filesystem::path recent_files_path();

// The list the file at `path` holds, or none when it is missing,
// unreadable, not UTF-8, or not exactly one array of strings.
std::optional<std::vector<std::filesystem::path>> load_recent_list(const std::filesystem::path& path);

// Start-up system: replaces the list with the file's entries (silently
// keeping it when the file is unusable) and marks it changed either way.
void load_recent_files(engine::Ctx& ctx);

class RecentFilesPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace recent
