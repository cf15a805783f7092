/*
 * Reads the stored list of recent paths into the RecentFiles resource at startup and registers the
 * message that asks to reopen one. Nothing here writes the file.
 */
#include "app/shell/recent/recent.h"

#include "app/shell/resource/resource.h"
#include "engine/ctx.h"
#include "files/disk/disk.h"
#include "files/recent/recent_file.h"

namespace recent {

std::filesystem::path recent_files_path() { return resource::app_data_dir() / "recent.json"; }

std::optional<std::vector<std::filesystem::path>> load_recent_list(const std::filesystem::path& path) {
  auto text = disk::read_file(path, kMaxRecentBytes);
  if (!text) return std::nullopt;
  // One failed parse rejects the whole file, so a partly read list is never returned.
  auto strings = read_recent_files(*text);
  if (!strings) return std::nullopt;
  std::vector<std::filesystem::path> paths;
  paths.reserve(strings->size());
  for (auto& s : *strings) paths.emplace_back(std::move(s));
  return paths;
}

void load_recent_files(engine::Ctx& ctx) {
  auto list = ctx.res_mut<RecentFiles>();
  // Assigning through `list->` marks the resource changed by itself; the other branch assigns
  // nothing and has to mark it explicitly.
  if (auto paths = load_recent_list(recent_files_path()))
    list->paths = std::move(*paths);
  else
    list.set_changed();
}

void RecentFilesPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(RecentFiles{});
  app.add_message<OpenRecentRequest>();
  app.add_systems(engine::Schedule::Startup, engine::system("recent::load_recent_files", &load_recent_files));
}

}  // namespace recent
