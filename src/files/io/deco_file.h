#pragma once
// The decorative stitch file (one stitch a file, compact JSON): its record,
// reading it strictly, writing it, and the node list a file stands for.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "files/disk/disk.h"
#include "files/io/json.h"
#include "files/io/saved_object.h"
#include "model/objects/style.h"

namespace decorative {

inline constexpr std::string_view kDecoExtension = "tolvdeco";
// The version this program writes; any version is read.
inline constexpr std::uint32_t kDecoVersion = 2;

// One file: the stitch's name, the format version, the path as plain points
// (kept for readers that know no handles) and the full node path.
struct TolvDeco {
  std::string name;
  std::uint32_t version = kDecoVersion;
  std::vector<io::SavedStitchPoint> points;
  std::vector<io::SavedPatternNode> nodes;
  bool operator==(const TolvDeco&) const = default;
};

// The file's bytes for a name and a node list: {"name", "version": 2,
// "points", "nodes"} in that order, no white space, no final line break.
std::string write_deco_file_text(std::string_view name, const std::vector<objects::PatternNode>& nodes);

// One record and nothing but white space around it (a byte-order mark is
// not white space); a key given twice is refused. The error names the first
// problem and its line and column.
base::Result<TolvDeco> read_deco_file_text(std::string_view text);

// Reads a file (a few megabytes at most); the system's message when it
// cannot be read.
base::Result<TolvDeco> load_deco_file(const std::filesystem::path& path);

// The file's nodes; a file without nodes stands for one corner node per
// point. Coordinates are kept within the design's range.
std::vector<objects::PatternNode> deco_file_nodes(const TolvDeco& file);

// The file of a stitch name in the user's folder: the name with white space
// trimmed and the extension, or why that cannot be a file name there
// (separators, "..", reserved device names, trailing dots, an empty name).
base::Result<std::filesystem::path> user_deco_path(const std::filesystem::path& user_dir, std::string_view name);

// The file a save of the stitch named `name` takes in the user's folder:
// its user_deco_path, replacing the files whose names differ only in letter
// case and that hold this stitch (its name, letter case aside); a file that
// holds another stitch is never replaced (disk::library_target).
base::Result<disk::LibraryTarget> user_deco_target(const std::filesystem::path& user_dir, std::string_view name);

// Writes the stitch to its target through a temporary file and a rename,
// creating the folder when needed, then removes the replaced files, so one
// file holds the stitch. Gives the written path.
base::Result<std::filesystem::path> save_user_deco(const std::filesystem::path& user_dir, std::string_view name,
                                                   const std::vector<objects::PatternNode>& nodes);

}  // namespace decorative
