#pragma once
// The meander tile record, its normal form, the built-in tiles and the
// library of tiles the designer and the fill picker offer.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/objects/style.h"

namespace meander_pattern {

using SavedMeanderPattern = objects::MeanderPattern;
using SavedPatternNode = objects::PatternNode;

// Brings a tile into normal form in place: every node and its present
// handles move so that the first node lies on the origin, every jump flag is
// cleared, and the last node (with its handles) moves vertically onto y = 0;
// row_pitch_mm stays when finite and above 0.5, else becomes 0.5; row_shift
// is wrapped into [0, 1) (0 when not finite). The name is kept.
void normalize_pattern(SavedMeanderPattern& pattern);

// Whether two tiles draw the same: every node, handle, jump flag and the row
// settings compared exactly as floats (a NaN makes them differ). The name is
// not compared.
bool same_pattern(const SavedMeanderPattern& a, const SavedMeanderPattern& b);

// x of the last node minus x of the first (0 without nodes).
float repeat_width(const SavedMeanderPattern& pattern);

// A tile the fill can repeat: two nodes or more, at least 1 mm wide.
bool usable(const SavedMeanderPattern& pattern);

// The six tiles that ship with the editor, already in normal form.
std::vector<SavedMeanderPattern> builtin_patterns();

// Whether two names are the same once letter case is set aside (Unicode
// simple case folding).
bool same_name_ignoring_case(std::string_view a, std::string_view b);

// One tile read from a file of the user's meanders folder, with the file it
// came from: deleting or replacing the tile acts on that file, whatever the
// tile's name says.
struct UserFile {
  std::string name;
  std::filesystem::path path;
  bool operator==(const UserFile&) const = default;
};

// Every usable tile: the built-ins first, then the files' tiles; names are
// unique byte for byte. `user_files` lists the tiles read from the user's
// folder in load order (a name may repeat).
struct MeanderLibrary {
  std::vector<SavedMeanderPattern> patterns;
  std::vector<UserFile> user_files;

  // The user's own tile whose name matches `name` without letter case, if any
  // (the last one loaded, which is the one the list shows).
  const UserFile* user_file(std::string_view name) const;
  // The tile of exactly this name.
  const SavedMeanderPattern* find(std::string_view name) const;
};

// Adds a tile read from a file: a tile of exactly the same name takes the
// old entry's place, any other is appended.
void add_to_library(std::vector<SavedMeanderPattern>& patterns, SavedMeanderPattern pattern);

}  // namespace meander_pattern
