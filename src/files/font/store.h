#pragma once
// The stitch fonts held in memory in place of files, and how a loaded
// design's embedded fonts are matched against the font library: an exact
// copy of a library font points the text boxes at the library file; another
// version of one, or a font the library lacks, stays in memory and is listed
// for the user's decision.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/font_reconcile/reconcile.h"
#include "files/io/save_file.h"
#include "files/io/tolvfont.h"
#include "model/text_box/text_box.h"

namespace font {

struct FontStore {
  // Path (as stored) and font; paths compare component by component.
  std::vector<std::pair<std::string, TolvFont>> fonts;
  bool operator==(const FontStore&) const = default;

  const TolvFont* find(std::string_view path) const;
  // Replaces the font under an equal path, else appends.
  void put(std::string path, TolvFont font);
  // Drops the font under an equal path; false when there was none.
  bool remove(std::string_view path);
};

// 64-bit FNV-1a of the font's content (em size, glyphs, palette, joins); the
// name, version, id and licence do not count.
std::uint64_t font_fingerprint(const TolvFont& font);
// The text the fingerprint hashes.
std::string font_fingerprint_text(const TolvFont& font);
std::uint64_t fnv1a64(std::string_view bytes);
// 16 bytes telling which fonts are the same font: the id, or else the
// fingerprint and the FNV-1a of the name, both big-endian.
std::array<std::uint8_t, 16> font_identity(const TolvFont& font);

// Sub-folders of a folder (links followed), unsorted; empty when it cannot
// be listed.
std::vector<std::filesystem::path> list_subfolders(const std::filesystem::path& folder);
// Every file with the extension "tolvfont" in the folders (not recursive)
// that loads, with its font, in folder order then listing order.
void scan_font_folder(const std::vector<std::filesystem::path>& folders,
                      const std::function<void(const std::filesystem::path&, TolvFont)>& each);
// The library folders: every sub-folder of the bundled fonts folder, then the
// user's fonts folder itself.
std::vector<std::filesystem::path> font_folders(const std::filesystem::path& bundled_fonts,
                                                const std::filesystem::path& user_fonts);

// Matches the design's embedded fonts against the library, points text boxes
// at exact library copies, keeps the others in the store, and lists what
// needs the user's decision and what is missing. `clear` starts afresh
// (open, restore); without it (import) fonts already in the store stay.
void rebuild_font_store(std::vector<io::SavedEmbeddedFont> embedded, std::vector<text_box::TextBox>& boxes,
                        FontStore& store, font_reconcile::FontReconcile& reconcile, bool clear,
                        const std::vector<std::filesystem::path>& folders);

}  // namespace font
