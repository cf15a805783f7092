/*
 * Finds the stitch-font files the editor lists and picks the path a font is saved under. Both
 * listings look for the same extension and differ in where their folders come from, while a save
 * looks at the user folder alone.
 */
#include "app/document/font_library/library.h"

#include <string>
#include <system_error>

#include "app/document/io/design_files.h"
#include "app/shell/resource/resource.h"
#include "files/disk/disk.h"
#include "files/font/store.h"

namespace font {

namespace {

constexpr std::string_view kExtension = "tolvfont";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The result is a view into the caller's text, so it must not outlive that text. Text of white
// space only gives an empty view.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::filesystem::path> list_font_files_in(const std::filesystem::path& bundled_fonts,
                                                      const std::filesystem::path& user_fonts) {
  return resource::list_files_with_extension(font_folders(bundled_fonts, user_fonts), kExtension);
}

std::filesystem::path user_fonts_folder() { return resource::app_data_dir() / "fonts"; }

std::vector<std::filesystem::path> list_font_files() {
  return resource::list_files_with_extension(io::library_font_folders(), kExtension);
}

std::optional<std::filesystem::path> user_font_target(const std::filesystem::path& user_fonts,
                                                      std::string_view typed_name) {
  const std::string_view name = trimmed(typed_name);
  if (!disk::valid_file_name(name)) return std::nullopt;
  const std::string key = resource::lower_key(name);
  // An existing file keeps its own spelling: with "Rosa.tolvfont" in the folder, typing " rosa "
  // returns the path of "Rosa.tolvfont", not a new "rosa.tolvfont".
  for (const auto& existing : resource::list_files_with_extension({user_fonts}, kExtension))
    if (resource::lower_key(existing.stem().string()) == key) return existing;
  return user_fonts / (std::string(name) + "." + std::string(kExtension));
}

}  // namespace font
