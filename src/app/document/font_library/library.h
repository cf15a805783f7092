#pragma once
// The stitch-font library as the editor offers it: the bundled fonts (one
// level down in the resource fonts folder) and the user's own fonts folder,
// one entry per file stem. A user file whose stem equals a bundled one's,
// letter case aside, stands in for it at the bundled file's place.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace font {

// The library files of the resource fonts folder's sub-folders and the
// per-user "fonts" folder, as list_font_files_in orders them.
std::vector<std::filesystem::path> list_font_files();

// The same with the two folders given: the direct sub-folders of
// `bundled_fonts` in listing order, then `user_fonts` itself; files named
// "<stem>.tolvfont" (extension compared exactly), keyed by the lower-cased
// stem; a later file with a known key replaces the path at that key's place.
std::vector<std::filesystem::path> list_font_files_in(const std::filesystem::path& bundled_fonts,
                                                      const std::filesystem::path& user_fonts);

// The per-user folder fonts are written to.
std::filesystem::path user_fonts_folder();

// Where a font saved under the name the user typed goes: the name trimmed of
// white space at both ends must be a safe file name (disk::valid_file_name);
// then the user file with the same stem, letter case aside, when there is
// one (so a save never leaves two files competing for one listing entry),
// else "<name>.tolvfont" in `user_fonts`. Nothing for a refused name.
std::optional<std::filesystem::path> user_font_target(const std::filesystem::path& user_fonts,
                                                      std::string_view typed_name);

}  // namespace font
