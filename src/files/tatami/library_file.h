#pragma once
// The tatami pattern library: the built-in row patterns, the one-pattern
// library file ("<name>.tolvtatami", compact JSON) and the list that pickers
// show, built from the built-ins and the library files in folder order.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "files/disk/disk.h"
#include "model/objects/style.h"

namespace tatami {

// The loaded patterns in picker order; names are unique, letter case aside.
struct TatamiLibrary {
  std::vector<objects::TatamiPattern> patterns;
};

// The library file's extension, without the dot.
inline constexpr std::string_view kTatamiExtension = "tolvtatami";
// The version this program writes. Older files (0 and 1) measured in units
// of a third of a millimetre.
inline constexpr std::uint32_t kTatamiFileVersion = 2;
// Larger library files are left out unread.
inline constexpr std::size_t kMaxTatamiFileBytes = std::size_t{1} << 20;

// The five built-in patterns, always first in the library.
std::vector<objects::TatamiPattern> builtin_patterns();

// One library file as written: {"name":…,"version":2,"width":…,"rows":[…]}.
std::string tatami_file_text(const objects::TatamiPattern& pattern);

// A parsed file: the pattern as stored (not scaled, not normalised) and the
// version it declared.
struct TatamiFile {
  objects::TatamiPattern pattern;
  std::uint64_t version = 0;
};

// Reads one file's text: an object with exactly the keys "name", "version",
// "width" and "rows" (any order, other keys skipped, none twice), or the
// array [name, version, width, rows]; only white space may follow.
base::Result<TatamiFile> parse_tatami_file(std::string_view text);

// The pattern a file stands for: version 0 and 1 scaled by 3, then
// normalised.
objects::TatamiPattern pattern_from_file(TatamiFile file);

// Puts the pattern into the list: in place of the entry with the same name
// (letter case aside: "foo" takes the place of "Foo"), else at the end.
void put_pattern(std::vector<objects::TatamiPattern>& patterns, objects::TatamiPattern pattern);

// Rebuilds the library from the built-ins and the files at `paths` in turn;
// a file that cannot be read or parsed is left out. Gives the new count.
std::size_t load_library_files(TatamiLibrary& library, const std::vector<std::filesystem::path>& paths);

// The file a save of a pattern named `name` takes in `user_folder`:
// "<name>.tolvtatami", replacing the files there whose names differ only in
// letter case and that hold this pattern (its name, letter case aside); a
// file that holds another pattern is never replaced (disk::library_target).
// A name that is empty or would not stay a plain file name inside the folder
// is refused.
base::Result<disk::LibraryTarget> pattern_file_target(std::string_view name,
                                                      const std::filesystem::path& user_folder);

// Writes the pattern to its target (the folder created when missing)
// through a temporary file and a rename, then removes the replaced files, so
// one file holds the pattern. Nothing is written for a refused name. Gives
// the written path.
base::Result<std::filesystem::path> write_pattern_file(const objects::TatamiPattern& pattern,
                                                       const std::filesystem::path& user_folder);

}  // namespace tatami
