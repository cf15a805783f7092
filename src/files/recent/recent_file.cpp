/*
 * Turns the recent-files text into a list of path strings and back, and edits that list in memory.
 * Reading is all or nothing, and remembering a path relies on forgetting it first.
 */
#include "files/recent/recent_file.h"

#include <algorithm>

#include "files/io/json.h"

namespace recent {

std::optional<std::vector<std::string>> read_recent_files(std::string_view text) {
  io::JsonReader r(text);
  if (r.peek() != '[') return std::nullopt;
  std::vector<std::string> paths;
  if (!io::read_json(r, paths) || !r.finish()) return std::nullopt;
  return paths;
}

std::string write_recent_files(const std::vector<std::filesystem::path>& paths) {
  if (paths.empty()) return "[]";
  std::string out = "[";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    out += i == 0 ? "\n  " : ",\n  ";
    io::append_json_string(out, paths[i].string());
  }
  out += "\n]";
  return out;
}

void remember(std::vector<std::filesystem::path>& paths, const std::filesystem::path& path) {
  // Dropping the old entry before the insert moves a path that is already listed to the front, so
  // a full list of ten stays at ten.
  forget(paths, path);
  paths.insert(paths.begin(), path);
  if (paths.size() > kMaxRecentFiles) paths.resize(kMaxRecentFiles);
}

std::size_t forget(std::vector<std::filesystem::path>& paths, const std::filesystem::path& path) {
  return std::erase_if(paths, [&](const std::filesystem::path& p) { return p.compare(path) == 0; });
}

}  // namespace recent
