#pragma once
// The environment-lighting presets in the order they were found, each with a
// display name and a file path, and the selected one.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hdri {

struct EnvironmentPreset {
  std::string name;
  std::filesystem::path path;
  bool operator==(const EnvironmentPreset&) const = default;
};

// A preset's name from its file: the stem without a trailing size suffix
// (_1k, _2k, _4k ...), underscores and hyphens as spaces, each word
// capitalised.
std::string preset_display_name(const std::filesystem::path& path);

struct EnvironmentLighting {
  std::vector<EnvironmentPreset> presets;
  std::size_t selected = 0;  // at or past the end: none

  // The index of the first preset whose path equals `path` (compared
  // component by component).
  std::optional<std::size_t> find(const std::filesystem::path& path) const;
  // Selects the preset with this path, appending it first when none has it.
  void select_or_add_preset(std::filesystem::path path);
  bool operator==(const EnvironmentLighting&) const = default;
};

}  // namespace hdri
