/*
 * Turns environment image files into named presets and keeps track of which one is selected.
 * Adding a file first searches the list by path, so selecting a known path again only moves the
 * selection. The display name is worked out once, when a preset is appended, so
 * "studio_small_2k.hdr" is listed as "Studio Small".
 */
#include "model/hdri/environment_lighting.h"

#include <cctype>

namespace hdri {

std::string preset_display_name(const std::filesystem::path& path) {
  std::string stem = path.stem().string();
  // A trailing size suffix: "_" or "-", digits, "k" or "K".
  const std::size_t sep = stem.find_last_of("_-");
  if (sep != std::string::npos && sep + 2 < stem.size() + 1) {
    const std::string tail = stem.substr(sep + 1);
    bool digits = tail.size() >= 2;
    for (std::size_t i = 0; i + 1 < tail.size(); ++i) digits = digits && std::isdigit(static_cast<unsigned char>(tail[i]));
    if (digits && (tail.back() == 'k' || tail.back() == 'K')) stem.resize(sep);
  }
  std::string out;
  bool word_start = true;
  for (char c : stem) {
    if (c == '_' || c == '-') c = ' ';
    if (c == ' ') {
      word_start = true;
    } else if (word_start) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      word_start = false;
    }
    out += c;
  }
  return out;
}

std::optional<std::size_t> EnvironmentLighting::find(const std::filesystem::path& path) const {
  for (std::size_t i = 0; i < presets.size(); ++i)
    if (presets[i].path.compare(path) == 0) return i;
  return std::nullopt;
}

void EnvironmentLighting::select_or_add_preset(std::filesystem::path path) {
  if (const auto i = find(path)) {
    selected = *i;
    return;
  }
  // Braced initialisers are evaluated left to right, so the name is built before the path is moved
  // from.
  presets.push_back({preset_display_name(path), std::move(path)});
  selected = presets.size() - 1;
}

}  // namespace hdri
