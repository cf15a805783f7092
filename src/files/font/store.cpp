/*
 * Keeps stitch fonts in memory by path and decides, for each font embedded in a design, whether a
 * library file can stand in for it. Two hashes carry that decision: the identity tells that two
 * fonts are the same font, the fingerprint that their content is the same too. rebuild_font_store
 * reads the library first, then sorts the embedded fonts, and last looks for fonts the text boxes
 * still lack. The last pass must come last, since it relies on boxes already retargeted and a
 * store already filled.
 */
#include "files/font/store.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <system_error>

#include "files/io/codec.h"
#include "model/text_box/fonts.h"

namespace font {

// The result points into the vector, so a later put or remove can leave it dangling.
const TolvFont* FontStore::find(std::string_view path) const {
  for (const auto& [p, f] : fonts)
    if (text_box::same_path(p, path)) return &f;
  return nullptr;
}

void FontStore::put(std::string path, TolvFont font) {
  for (auto& [p, f] : fonts) {
    if (text_box::same_path(p, path)) {
      // The path keeps its first spelling; only the font changes.
      f = std::move(font);
      return;
    }
  }
  fonts.emplace_back(std::move(path), std::move(font));
}

bool FontStore::remove(std::string_view path) {
  const auto it = std::find_if(fonts.begin(), fonts.end(),
                               [path](const auto& e) { return text_box::same_path(e.first, path); });
  if (it == fonts.end()) return false;
  fonts.erase(it);
  return true;
}

std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  // Read as unsigned char so that a byte such as 0xC2 enters as 194 and is not sign-extended where
  // char is signed.
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string font_fingerprint_text(const TolvFont& font) {
  // The em size enters as its bit pattern printed as an integer, so decimal rounding cannot make
  // two sizes look alike.
  std::uint32_t em_bits;
  std::memcpy(&em_bits, &font.em_mm, sizeof em_bits);
  std::string out = "[";
  out += std::to_string(em_bits);
  out += ',';
  auto append = [&out](const auto& list) {
    io::JsonWriter w(out);
    io::write_json(w, list);
  };
  append(font.glyphs);
  // With joins the palette is written even when empty, giving [em,glyphs,palette,joins], so a
  // third list without a fourth is always a palette. With neither, the text is [em,glyphs].
  if (!font.joins.empty()) {
    out += ",";
    append(font.palette);
    out += ",";
    append(font.joins);
  } else if (!font.palette.empty()) {
    out += ",";
    append(font.palette);
  }
  out += "]";
  return out;
}

std::uint64_t font_fingerprint(const TolvFont& font) { return fnv1a64(font_fingerprint_text(font)); }

std::array<std::uint8_t, 16> font_identity(const TolvFont& font) {
  std::array<std::uint8_t, 16> out{};
  // Without an id the content is part of the identity, so an edited copy counts as a different
  // font rather than as another version.
  if (font.id) return font.id->bytes;
  const std::uint64_t fp = font_fingerprint(font);
  const std::uint64_t name = fnv1a64(font.name);
  for (int i = 0; i < 8; ++i) {
    // i = 0 shifts by 56 and takes the top byte, i = 7 shifts by 0 and takes the lowest.
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(fp >> (56 - 8 * i));
    out[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(name >> (56 - 8 * i));
  }
  return out;
}

std::vector<std::filesystem::path> list_subfolders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return out;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // Kept apart from ec: an entry whose type cannot be read is skipped and the listing goes on.
    std::error_code sec;
    if (std::filesystem::is_directory(it->path(), sec) && !sec) out.push_back(it->path());
  }
  return out;
}

void scan_font_folder(const std::vector<std::filesystem::path>& folders,
                      const std::function<void(const std::filesystem::path&, TolvFont)>& each) {
  for (const auto& folder : folders) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) continue;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const std::string name = it->path().filename().string();
      const auto dot = name.rfind('.');
      // The match is exact: "a.TOLVFONT" is passed over, and so is a file named just ".tolvfont",
      // whose only dot is its first character.
      if (dot == std::string::npos || dot == 0 || name.substr(dot + 1) != "tolvfont") continue;
      auto loaded = load_font_file(it->path().string());
      if (loaded) each(it->path(), std::move(loaded.value()));
    }
  }
}

// The user's folder comes last, so when several library files match equally well,
// rebuild_font_store settles on a bundled one.
std::vector<std::filesystem::path> font_folders(const std::filesystem::path& bundled_fonts,
                                                const std::filesystem::path& user_fonts) {
  auto out = list_subfolders(bundled_fonts);
  out.push_back(user_fonts);
  return out;
}

namespace {

// The display name of a missing font: its file name, or "Custom font".
std::string missing_name(const std::string& path) {
  const auto parts = text_box::path_components(path);
  if (parts.empty() || parts.back() == "/") return "Custom font";
  return std::string(parts.back());
}

}  // namespace

void rebuild_font_store(std::vector<io::SavedEmbeddedFont> embedded, std::vector<text_box::TextBox>& boxes,
                        FontStore& store, font_reconcile::FontReconcile& reconcile, bool clear,
                        const std::vector<std::filesystem::path>& folders) {
  if (clear) {
    store.fonts.clear();
    reconcile.entries.clear();
    reconcile.missing.clear();
  }
  std::vector<std::pair<std::filesystem::path, TolvFont>> library;
  scan_font_folder(folders, [&library](const std::filesystem::path& p, TolvFont f) {
    library.emplace_back(p, std::move(f));
  });

  for (auto& entry : embedded) {
    // On import the font already in the store wins, and the incoming one is neither compared nor
    // listed.
    if (!clear && store.find(entry.ref_path)) continue;
    const auto identity = font_identity(entry.font);
    const std::uint64_t fingerprint = font_fingerprint(entry.font);
    const std::pair<std::filesystem::path, TolvFont>* same_identity = nullptr;
    const std::pair<std::filesystem::path, TolvFont>* exact = nullptr;
    for (const auto& lib : library) {
      if (font_identity(lib.second) != identity) continue;
      // Remembers the first file with this identity but keeps looking, as a later file may hold
      // the exact content.
      if (!same_identity) same_identity = &lib;
      if (font_fingerprint(lib.second) == fingerprint) {
        exact = &lib;
        break;
      }
    }
    if (exact) {
      // Nothing goes into the store here: the boxes now name the library file and read the font
      // from there.
      text_box::retarget_font_path(boxes, entry.ref_path, exact->first.string());
    } else if (same_identity) {
      store.put(entry.ref_path, entry.font);
      reconcile.entries.push_back(
          font_reconcile::DifferentVersion{entry.font.name, entry.ref_path, same_identity->first.string()});
    } else {
      store.put(entry.ref_path, entry.font);
      // Copied out before entry.font is moved into the record below, which would otherwise leave
      // no name to take.
      std::string name = entry.font.name;
      std::string ref = entry.ref_path;
      reconcile.entries.push_back(font_reconcile::NotInLibrary{std::move(entry.font), std::move(ref), std::move(name)});
    }
  }

  // Starting from the names already listed keeps an import from listing one twice. Two paths with
  // the same file name also give one entry.
  std::set<std::string> seen(reconcile.missing.begin(), reconcile.missing.end());
  for (const auto& box : boxes) {
    std::optional<std::string> path;
    if (const auto* file = std::get_if<text_box::font::File>(&box.font)) {
      std::error_code ec;
      const auto status = std::filesystem::status(file->path, ec);
      // Only a regular file can be read as a font: a FIFO, a device such as
      // /dev/zero or a folder at that path leaves the font missing.
      if (!ec && std::filesystem::is_regular_file(status)) continue;
      path = file->path;
    } else if (const auto* custom = std::get_if<text_box::font::Custom>(&box.font)) {
      if (store.find(custom->path)) continue;
      // Unlike the outline file above, a stitch font has to load in full to count as found.
      if (load_font_file(custom->path)) continue;
      path = custom->path;
    } else {
      continue;
    }
    std::string name = missing_name(*path);
    if (seen.insert(name).second) reconcile.missing.push_back(std::move(name));
  }
}

}  // namespace font
