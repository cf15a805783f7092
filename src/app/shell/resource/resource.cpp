/*
 * Finds the per-user data folder and the folder of shipped resources, and lists resource files
 * across several folders. The path rules take environment values as parameters, and thin wrappers
 * fill them from the process, so the rules can be run with chosen inputs. Strict UTF-8 decoding
 * backs both the capitalising of names and the filtering of file names.
 */
#include "app/shell/resource/resource.h"

#include <cstdlib>
#include <locale>
#include <system_error>
#include <unordered_map>

#include "base/case_fold.h"
#include "base/utf8.h"
#include "engine/platform.h"

namespace fs = std::filesystem;

namespace resource {
namespace {

// Copies the value at once, since later changes to the environment may overwrite getenv's storage.
// A variable set to nothing gives an empty string, not none.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

// Decodes UTF-8 into code points; nothing when the text is not valid UTF-8.
std::optional<std::u32string> decode_utf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0;
    int extra = 0;
    // The lead byte gives the count of following bytes and the top bits of the value. C3 A9 starts
    // with 3 and one extra byte, then (3 << 6) | 0x29 gives 0xE9.
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      return std::nullopt;
    }
    // i + extra is the index of the last byte needed, so a sequence cut off at the end is rejected
    // before it is read.
    if (extra > 0 && i + static_cast<std::size_t>(extra) >= s.size()) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((cc & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past the Unicode range are invalid.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin is indexed by the number of extra bytes: C0 80 decodes to 0 with one extra byte, below
    // 0x80, and is refused.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

const std::ctype<wchar_t>* unicode_ctype() {
  // The facet belongs to the locale, so the locale is static too and outlives the pointer. A
  // failed lookup is remembered as null and not tried again.
  static const std::ctype<wchar_t>* facet = []() -> const std::ctype<wchar_t>* {
    try {
      static const std::locale loc("C.UTF-8");
      return &std::use_facet<std::ctype<wchar_t>>(loc);
    } catch (...) {
      return nullptr;  // no UTF-8 locale: ASCII lower-casing only
    }
  }();
  return facet;
}

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);  // follows links; errors count as absent
}

}  // namespace

std::string lower_key(std::string_view utf8) { return base::fold_case(utf8); }

std::optional<std::string> upper_first(std::string_view utf8) {
  const auto cps = decode_utf8(utf8);
  if (!cps) return std::nullopt;
  std::string out;
  const auto* ct = unicode_ctype();
  for (std::size_t i = 0; i < cps->size(); ++i) {
    char32_t cp = (*cps)[i];
    if (i == 0) {
      // toupper maps one character to one character, so a letter whose capital needs two is not
      // expanded. Without the facet only a to z change.
      if (ct) cp = static_cast<char32_t>(ct->toupper(static_cast<wchar_t>(cp)));
      else if (cp >= U'a' && cp <= U'z') cp -= 32;
    }
    base::append_utf8(out, cp);
  }
  return out;
}

std::optional<fs::path> platform_data_home(const std::optional<std::string>& xdg_data_home,
                                           const std::optional<std::string>& home) {
  // An empty variable counts as unset and falls through to the next choice.
  if (xdg_data_home && !xdg_data_home->empty()) return fs::path(*xdg_data_home);
  if (home && !home->empty()) return fs::path(*home) / ".local" / "share";
  return std::nullopt;
}

fs::path app_data_dir_from(const std::optional<std::string>& appdata,
                           const std::optional<std::string>& xdg_data_home,
                           const std::optional<std::string>& home) {
  if (appdata) return fs::path(*appdata) / "tolvane";
  if (auto base = platform_data_home(xdg_data_home, home)) return *base / "tolvane";
  return fs::path(".") / "tolvane";
}

fs::path app_data_dir() { return app_data_dir_from(env("APPDATA"), env("XDG_DATA_HOME"), env("HOME")); }

fs::path resource_root(const std::optional<fs::path>& exe, const std::optional<std::string>& appdir) {
  // Without a known executable path the current folder serves as the root.
  if (!exe || !exe->has_parent_path()) return fs::path(".");
  const fs::path e = exe->parent_path();
  std::vector<fs::path> candidates{e, e / "../Resources"};
  for (std::string_view name : {kAlternativePackage, std::string_view("tolvane")}) {
    candidates.push_back(e / (std::string("../lib/") + std::string(name)));
    if (appdir) candidates.push_back(fs::path(*appdir) / (std::string("usr/lib/") + std::string(name)));
  }
  // Order matters: the first candidate with a `palettes` folder wins, starting beside the
  // executable. If none has one, the executable's folder is returned unchecked.
  for (const auto& c : candidates)
    if (is_dir(c / "palettes")) return c;
  return e;
}

// Searches the candidates again on every call. An absolute argument would replace the root, as
// path's `/` does.
fs::path resource_path(std::string_view relative) {
  return resource_root(engine::platform::executable_path(), env("APPDIR")) / fs::path(relative);
}

// Later folders override earlier ones: a file with the same stem, ignoring case, replaces the
// earlier path but keeps its position. Folders [A, B] holding A/Rose.x and B/rose.x give only
// B/rose.x. Order within a folder is whatever the file system returns, so the result is not
// sorted.
std::vector<fs::path> list_files_with_extension(const std::vector<fs::path>& folders,
                                                std::string_view extension) {
  std::vector<fs::path> result;
  std::unordered_map<std::string, std::size_t> position;
  for (const auto& folder : folders) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A missing or unreadable folder is skipped, and the others still count.
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const std::string name = it->path().filename().string();
      const auto dot = name.rfind('.');
      if (dot == std::string::npos || dot == 0) continue;  // no extension, or a leading dot only
      const std::string_view ext = std::string_view(name).substr(dot + 1);
      // `extension` is given without its dot and compared case-sensitively.
      if (!decode_utf8(ext) || ext != extension) continue;
      const std::string_view stem = std::string_view(name).substr(0, dot);
      if (!decode_utf8(stem)) continue;
      const std::string key = lower_key(stem);
      const fs::path full = folder / name;
      if (auto found = position.find(key); found != position.end()) {
        result[found->second] = full;
      } else {
        position.emplace(key, result.size());
        result.push_back(full);
      }
    }
  }
  return result;
}

}  // namespace resource
