#pragma once
// Named stitch styles kept per user: the preset library, its file
// (stitch_presets.json: {"version": 1, "presets": [{"name", "style"}...]}),
// the name rule and display order, and the editor's preset actions (save or
// replace, delete, apply to the selection).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "files/io/saved_object.h"

namespace objects {
struct ObjectList;
struct StitchStyle;
}  // namespace objects

namespace stitch_presets {

struct StitchPreset {
  std::string name;  // trimmed, never empty
  io::SavedStitchStyle style;
  bool operator==(const StitchPreset&) const = default;
};

struct StitchPresetLibrary {
  std::vector<StitchPreset> presets;
  std::optional<std::string> new_preset_name;  // present while the save dialog is open
  std::optional<std::string> error;            // last load or save failure
  bool focus_name_field = false;
  // An unreadable presets file that could not be kept aside at start: the
  // next save tries again and writes nothing while it stays in the way.
  std::optional<std::filesystem::path> unreadable_in_place;
};

// Largest presets file read.
inline constexpr std::size_t kMaxPresetsBytes = 16u << 20;

// The texts shown under the presets row.
inline constexpr std::string_view kUnreadableText = "Couldn't read the saved presets file.";
// The suffix of an unreadable file kept aside ("stitch_presets.json.unreadable").
inline constexpr std::string_view kAsideSuffix = ".unreadable";

// ---- Names ----------------------------------------------------------------

// White space trimmed at both ends.
std::string_view trim(std::string_view s);
// Lower-cased (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic capitals).
std::string lower(std::string_view s);
// Whether two names name the same preset: equal once trimmed and lower-cased.
bool same_preset_name(std::string_view a, std::string_view b);
// The index of the first preset of that name, if any.
std::optional<std::size_t> find_preset_by_name(const std::vector<StitchPreset>& presets, std::string_view name);
// Sorts preset indices by lower-cased name, bytewise, a prefix first; stable.
void sort_by_name(std::vector<std::size_t>& indices, const std::vector<StitchPreset>& presets);

// ---- The file ---------------------------------------------------------------

// The file's text: pretty JSON, two spaces a level, version 1, the presets in
// library order.
std::string presets_file_text(const std::vector<StitchPreset>& presets);

// The presets a file holds, or the reader's error text (with its line and
// column): both top-level keys required, in any order, none twice; other keys
// ignored; each preset needs "name" and "style"; one bad preset fails all.
base::Result<std::vector<StitchPreset>> parse_presets_file(std::string_view text);

// The file in the per-user folder.
std::filesystem::path presets_path(const std::filesystem::path& user_folder);

// Loads the library from `path`. A missing file gives an empty library; an
// unreadable one an empty library and a warning; an invalid one an empty
// library, kUnreadableText and a second line naming the copy kept aside
// (the file is moved aside so that no later save can erase it). Warnings
// ("stitch presets: ...") are appended to `warnings`.
StitchPresetLibrary load_presets(const std::filesystem::path& path, std::vector<std::string>& warnings);

// Writes every preset to `path` atomically (creating the folder); sets
// library.error to "Couldn't save presets: {}" on failure, clears it on
// success. The library in memory is never changed otherwise.
void save_presets_file(StitchPresetLibrary& library, const std::filesystem::path& path,
                       std::vector<std::string>& warnings);

// ---- The editor's actions ---------------------------------------------------

// The library indices of the presets of the style's family, in display order.
std::vector<std::size_t> matching_presets(const StitchPresetLibrary& library, const objects::StitchStyle& style);

// Saves the style under `name` (trimmed; an empty name saves nothing and
// gives false): a Fill loses its guide and cut lines; a preset of the same
// name is replaced in place, else the preset is appended. A style without a
// family is never saved. The file is not written here.
bool save_preset(StitchPresetLibrary& library, std::string_view name, const objects::StitchStyle& style);

// Removes the preset at `index` when it still bears `name` (exactly); false
// when the library changed under the request.
bool delete_preset(StitchPresetLibrary& library, std::size_t index, std::string_view name);

// Gives every selected object of the preset's family a copy of its style; a
// Fill over a Fill keeps the object's own guide, cut lines and fill rule.
// Each changed object is marked stale. Returns how many objects changed.
std::size_t apply_preset(objects::ObjectList& list, const StitchPreset& preset);

}  // namespace stitch_presets
