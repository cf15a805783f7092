#pragma once
// What a design load found out about its stitch fonts: the embedded fonts
// that need the user's decision and the fonts that cannot be found at all.

#include <string>
#include <variant>
#include <vector>

#include "files/io/tolvfont.h"

namespace font_reconcile {

struct NotInLibrary {
  font::TolvFont font;
  std::string ref_path;  // as stored in the design
  std::string save_name;  // the name offered for saving, edited by the user; first the font's name
  bool operator==(const NotInLibrary&) const = default;
};

struct DifferentVersion {
  std::string name;
  std::string ref_path;
  std::string library_path;  // the library file with the same identity
  bool operator==(const DifferentVersion&) const = default;
};

using ReconcileEntry = std::variant<NotInLibrary, DifferentVersion>;

struct FontReconcile {
  std::vector<ReconcileEntry> entries;
  // Display names of fonts that text boxes use and that cannot be found.
  std::vector<std::string> missing;
  bool operator==(const FontReconcile&) const = default;
};

}  // namespace font_reconcile
