#pragma once
// The motif file (one motif a file, compact JSON), the motif library read
// from the motif files, and saving a motif into the user's motifs folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "model/objects/style.h"

namespace motif {

// One motif of the library: the file it came from and the motif as a
// placement (its objects in one shared list, the placement settings at
// their defaults).
struct MotifEntry {
  std::filesystem::path path;
  objects::SatinMotif motif;
};

// The library, sorted by lower-cased name.
struct MotifLibrary {
  std::vector<MotifEntry> motifs;
};

}  // namespace motif

namespace io {

inline constexpr std::string_view kMotifExtension = "tolvmotif";

// The file's bytes: {"name", "version": 1, "length_mm", "width_mm",
// "objects"} in that order, no white space.
std::string write_motif_file_text(const objects::SatinMotif& motif);

// The motif of a file's text. Fails for text that is not UTF-8 or not one
// motif record (a key given twice, trailing text, a missing key), for a
// version above 1, and for a motif that cannot be placed: no objects, or a
// length or width that is not above 0.
base::Result<objects::SatinMotif> read_motif_file_text(std::string_view text);

// The motifs of `files` (unreadable or unusable ones left out without a
// word), sorted stably by name lower-cased.
motif::MotifLibrary load_motif_library(const std::vector<std::filesystem::path>& files);

// Lower-cased by the Unicode case rules (ASCII only where the C library has
// no UTF-8 locale); text that is not UTF-8 is kept as it is.
std::string lower_text(std::string_view utf8);

// The file stem of a motif name: white space trimmed, every character that
// is not a letter, a digit, a space, "-" or "_" made "_"; "motif" when
// nothing is left.
std::string motif_file_stem(std::string_view name);

// The file a motif of this name is saved to in `user_dir`: the file of the
// library's motif of exactly this name when it lies in the folder (saving
// the same motif again replaces it); else the stem's file, or, when a file
// of that stem (any letter case) holds something else, the first free
// "<stem>_2", "<stem>_3"... Fails when the stem cannot be a file name (a
// reserved device name such as "CON").
base::Result<std::filesystem::path> motif_save_target(const std::filesystem::path& user_dir, std::string_view name,
                                                      const motif::MotifLibrary& library);

// Writes the motif (its name trimmed) to its target in `user_dir` through a
// temporary file and a rename, creating the folder when needed. Gives the
// written path, or the reason the save failed.
base::Result<std::filesystem::path> save_user_motif(const std::filesystem::path& user_dir,
                                                    const objects::SatinMotif& motif,
                                                    const motif::MotifLibrary& library);

}  // namespace io
