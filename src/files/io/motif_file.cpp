// Field table of the motif file, the motif library on disk and the choice
// of the file a motif is saved to.

#include "files/io/motif_file.h"

#include <algorithm>
#include <cstdint>
#include <locale>
#include <memory>
#include <system_error>
#include <unordered_set>

#include "base/case_fold.h"
#include "base/utf8.h"
#include "files/disk/disk.h"
#include "files/io/convert.h"
#include "files/io/fields.h"
#include "files/io/json.h"
#include "files/io/meander_file.h"

namespace io {

namespace {

namespace fs = std::filesystem;

// A motif is a handful of objects; a file far larger is not one.
constexpr std::size_t kMaxMotifFileBytes = 32u * 1024u * 1024u;
// How many numbered stems a save tries before giving up.
constexpr int kMaxStemNumber = 10000;

struct TolvMotif {
  std::string name;
  std::uint32_t version = 1;
  float length_mm = 0.0f;
  float width_mm = 0.0f;
  std::vector<SavedObject> objects;
};

using detail::Field;
using detail::field;

constexpr Field kTolvMotifFields[] = {
    field<&TolvMotif::name>("name").required(),
    field<&TolvMotif::version>("version").required(),
    field<&TolvMotif::length_mm>("length_mm").required(),
    field<&TolvMotif::width_mm>("width_mm").required(),
    field<&TolvMotif::objects>("objects").required(),
};

IO_CODEC_RECORD_CODEC(TolvMotif, "struct TolvMotif", kTolvMotifFields)

std::string curly_quoted(std::string_view name) { return "\u201c" + std::string(name) + "\u201d"; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string trimmed(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// The code points of UTF-8 text; none for text that is not UTF-8.
std::optional<std::u32string> code_points(std::string_view s) {
  if (!is_utf8(s)) return std::nullopt;
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// The C library's Unicode character classes, when it has a UTF-8 locale.
const std::ctype<wchar_t>* unicode_classes() {
  static const std::ctype<wchar_t>* facet = []() -> const std::ctype<wchar_t>* {
    try {
      static const std::locale loc("C.UTF-8");
      return &std::use_facet<std::ctype<wchar_t>>(loc);
    } catch (...) {
      return nullptr;
    }
  }();
  return facet;
}

bool letter_or_digit(char32_t cp) {
  if (cp < 0x80) return (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z') || (cp >= U'0' && cp <= U'9');
  const auto* ct = unicode_classes();
  return ct && ct->is(std::ctype_base::alnum, static_cast<wchar_t>(cp));
}

// The motif files of the user's folder by lower-cased stem.
std::vector<std::pair<std::string, fs::path>> user_motif_files(const fs::path& user_dir) {
  std::vector<std::pair<std::string, fs::path>> out;
  std::error_code ec;
  for (fs::directory_iterator it(user_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension().string() != std::string(".").append(kMotifExtension)) continue;
    out.emplace_back(lower_text(p.stem().string()), p);
  }
  return out;
}

// The name of the motif a file holds, if it holds one.
std::optional<std::string> motif_name_in(const fs::path& path) {
  auto bytes = disk::read_file(path, kMaxMotifFileBytes);
  if (!bytes) return std::nullopt;
  auto motif = read_motif_file_text(*bytes);
  if (!motif) return std::nullopt;
  return motif->name;
}

}  // namespace

std::string write_motif_file_text(const objects::SatinMotif& motif) {
  TolvMotif file;
  file.name = trimmed(motif.name);
  file.length_mm = motif.length_mm;
  file.width_mm = motif.width_mm;
  if (motif.objects) file.objects = objects_to_saved(*motif.objects);
  return write_json_text(file);
}

base::Result<objects::SatinMotif> read_motif_file_text(std::string_view text) {
  auto file = read_utf8_json_text<TolvMotif>(text);
  if (!file) return file.error();
  if (file->version > 1) return base::error("the file was written by a newer version");
  if (!(file->length_mm > 0.0f) || !(file->width_mm > 0.0f))
    return base::error("the motif needs a length and a width above 0");
  if (file->objects.empty()) return base::error("the motif has no objects");
  objects::SatinMotif motif;
  motif.name = std::move(file->name);
  motif.length_mm = file->length_mm;
  motif.width_mm = file->width_mm;
  // The file's objects sit inside a motif: the converter counts them one
  // level down, so motifs nested in them stop at the usual depth.
  motif.objects =
      std::make_shared<const std::vector<objects::DesignObject>>(saved_objects_to_objects(file->objects, 1));
  return motif;
}

// The key motif names and file stems are compared and sorted by: letter
// case set aside.
std::string lower_text(std::string_view utf8) { return base::fold_case(utf8); }

motif::MotifLibrary load_motif_library(const std::vector<fs::path>& files) {
  motif::MotifLibrary library;
  for (const fs::path& path : files) {
    auto bytes = disk::read_file(path, kMaxMotifFileBytes);
    if (!bytes) continue;
    auto motif = read_motif_file_text(*bytes);
    if (!motif) continue;
    library.motifs.push_back({path, std::move(*motif)});
  }
  std::vector<std::pair<std::string, motif::MotifEntry>> keyed;
  keyed.reserve(library.motifs.size());
  for (auto& e : library.motifs) keyed.emplace_back(lower_text(e.motif.name), std::move(e));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  library.motifs.clear();
  for (auto& k : keyed) library.motifs.push_back(std::move(k.second));
  return library;
}

std::string motif_file_stem(std::string_view name) {
  const std::string t = trimmed(name);
  std::string stem;
  if (const auto cps = code_points(t)) {
    for (char32_t cp : *cps) {
      if (letter_or_digit(cp) || cp == U' ' || cp == U'-' || cp == U'_') base::append_utf8(stem, cp);
      else stem.push_back('_');
    }
  } else {
    // Names are typed text; should one not be UTF-8, every byte outside the
    // plain letters and digits goes.
    for (char c : t) stem.push_back(letter_or_digit(static_cast<unsigned char>(c)) ? c : '_');
  }
  if (trimmed(stem).empty()) return "motif";
  return stem;
}

base::Result<fs::path> motif_save_target(const fs::path& user_dir, std::string_view name,
                                         const motif::MotifLibrary& library) {
  const std::string n = trimmed(name);
  for (const auto& e : library.motifs)
    if (e.motif.name == n && inside_folder(e.path, user_dir)) return e.path;
  const std::string stem = motif_file_stem(n);
  const std::string extension = std::string(".").append(kMotifExtension);
  if (!disk::valid_file_name(stem + extension)) return base::error(curly_quoted(n) + " cannot be used as a file name");
  // A stem is free when no file of the folder has it in any letter case
  // (the library keeps one file per lower-cased stem), or when the file that
  // has it holds this very motif.
  const auto existing = user_motif_files(user_dir);
  for (int k = 1; k <= kMaxStemNumber; ++k) {
    const std::string candidate = k == 1 ? stem : stem + "_" + std::to_string(k);
    const std::string key = lower_text(candidate);
    bool free = true;
    std::optional<fs::path> same;
    for (const auto& [file_key, path] : existing) {
      if (file_key != key) continue;
      if (motif_name_in(path) == n) same = path;
      else free = false;
    }
    if (free && same) return *same;
    if (free) return user_dir / fs::u8path(candidate + extension);
  }
  return base::error("No free file name is left for " + curly_quoted(n));
}

base::Result<fs::path> save_user_motif(const fs::path& user_dir, const objects::SatinMotif& motif,
                                       const motif::MotifLibrary& library) {
  auto target = motif_save_target(user_dir, motif.name, library);
  if (!target) return target.error();
  std::error_code ec;
  fs::create_directories(user_dir, ec);
  if (ec) return base::error("Could not create " + user_dir.string() + ": " + ec.message());
  auto written = disk::write_atomically(*target, write_motif_file_text(motif));
  if (!written) return written.error();
  return *target;
}

}  // namespace io
