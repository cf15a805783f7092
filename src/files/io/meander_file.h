#pragma once
// The meander tile file (one tile a file, compact JSON), the library built
// from the built-in tiles and the tile files, and saving and deleting the
// user's own tiles.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "model/meander_pattern/pattern.h"

namespace io {

inline constexpr std::string_view kMeanderExtension = "tolvmeander";

// The file's bytes: {"name", "version": 1, "nodes", "row_pitch_mm",
// "row_shift", "flip_alternate"} in that order, no white space.
std::string write_meander_file_text(const objects::MeanderPattern& pattern);

// The tile of a file's text, in normal form. Fails for text that is not
// UTF-8 or not one tile record (a key given twice, trailing text, a missing
// required key) and for a tile the fill cannot repeat (fewer than two nodes
// or narrower than 1 mm).
base::Result<objects::MeanderPattern> read_meander_file_text(std::string_view text);

// Whether `path` lies inside `folder`, compared by whole path components.
bool inside_folder(const std::filesystem::path& path, const std::filesystem::path& folder);

// The built-in tiles followed by the tiles of `files` in order: a tile of a
// name already listed (byte for byte) takes that entry's place. Files that
// cannot be read or hold no usable tile are left out without a word. Tiles
// from files inside `user_dir` are the user's own.
meander_pattern::MeanderLibrary load_meander_library(const std::vector<std::filesystem::path>& files,
                                                     const std::filesystem::path& user_dir);

// The file of a tile name in the user's folder, or why the name cannot be a
// file name there (separators, "..", reserved device names, trailing dots).
base::Result<std::filesystem::path> user_meander_path(const std::filesystem::path& user_dir,
                                                      std::string_view name);

// Writes the tile (normalised) as <user_dir>/<name>.tolvmeander through a
// temporary file and a rename, creating the folder when needed; files of
// that name in another letter case that hold this tile go, and a file of the
// name that holds another tile is kept: the tile then goes to
// "<name>_2.tolvmeander" (or the next free number). When
// `replaced` names the user's tile this save replaces and its file is
// another file than the one written (a renamed or differently cased stem),
// that file is removed, so one file holds the tile. Gives the written path.
base::Result<std::filesystem::path> save_user_meander(const std::filesystem::path& user_dir,
                                                      const objects::MeanderPattern& pattern,
                                                      const meander_pattern::UserFile* replaced);

// Removes a tile file of the user's folder; the system's message on failure
// (a missing file included). Paths outside the folder are refused.
base::Status delete_user_meander(const std::filesystem::path& user_dir, const std::filesystem::path& path);

}  // namespace io
