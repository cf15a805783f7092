/*
 * Compares, names and sorts the font references of text boxes. Path comparison rests on splitting
 * a path into components, so differently written separators do not make two fonts out of one.
 * Display names and sort keys both take the file stem and check that it is valid UTF-8, each with
 * its own fallback. The choice list and the retargeting build on the same comparison.
 */
#include "model/text_box/fonts.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace text_box {

// The returned views point into `path`, so its characters must outlive them. "\a//b" gives "/",
// "a", "b", while "a/b" lacks the leading "/", which keeps rooted and relative paths apart.
std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> out;
  if (!path.empty() && (path.front() == '/' || path.front() == '\\')) out.push_back("/");
  std::size_t start = 0;
  // After a trailing separator `start` equals the size; that last pass finds nothing, adds no
  // empty component and ends the loop.
  while (start <= path.size()) {
    const std::size_t end = path.find_first_of("/\\", start);
    const std::size_t stop = end == std::string_view::npos ? path.size() : end;
    if (stop > start) out.push_back(path.substr(start, stop - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

bool same_path(std::string_view a, std::string_view b) { return path_components(a) == path_components(b); }

// Comparing whole strings would order differently: "a-b" sorts before "a/b" by bytes, but here "a"
// comes before "a-b".
bool path_less(std::string_view a, std::string_view b) {
  const auto ca = path_components(a);
  const auto cb = path_components(b);
  return std::lexicographical_compare(ca.begin(), ca.end(), cb.begin(), cb.end());
}

bool same_font(const FontRef& a, const FontRef& b) {
  // Equal indexes are what allow the `std::get` calls on `b` below, which would throw for another
  // alternative.
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<font::Bundled>(&a)) return x->bold == std::get<font::Bundled>(b).bold;
  if (const auto* x = std::get_if<font::File>(&a)) return same_path(x->path, std::get<font::File>(b).path);
  return same_path(std::get<font::Custom>(a).path, std::get<font::Custom>(b).path);
}

std::string font_source_key(const FontRef& font) {
  if (const auto* b = std::get_if<font::Bundled>(&font)) return b->bold ? "bundled:Inter Bold" : "bundled:Inter";
  // The stored spelling goes in unchanged, so two spellings that `same_font` treats as equal still
  // give different keys.
  if (const auto* f = std::get_if<font::File>(&font)) return "ttf:" + f->path;
  return "tolvfont:" + std::get<font::Custom>(font).path;
}

namespace {

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte gives n, the number of continuation bytes, and the top bits of the code point;
    // each continuation byte adds six more. C3 A9 starts with 3 and ends as (3 << 6) | 0x29 =
    // 0xE9.
    if ((c & 0xE0) == 0xC0) n = 1, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 2, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 3, cp = c & 0x07;
    else return false;
    // Rejects a sequence cut off by the end of the string before its bytes are read.
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

// The last component's name without its last extension; none for a path
// ending in a separator, "." or "..".
std::optional<std::string_view> file_stem(std::string_view path) {
  // Tested on the raw path because splitting drops the empty last component: "fonts/" would
  // otherwise yield "fonts".
  if (path.empty() || path.back() == '/' || path.back() == '\\') return std::nullopt;
  const auto parts = path_components(path);
  if (parts.empty()) return std::nullopt;
  const std::string_view name = parts.back();
  if (name == "/" || name == "." || name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  // A dot in first place starts the name rather than an extension, so ".orbit" stays whole;
  // "a.b.ttf" becomes "a.b".
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

}  // namespace

std::string font_display_name(const FontRef& font) {
  if (const auto* b = std::get_if<font::Bundled>(&font)) return b->bold ? "Inter Bold" : "Inter";
  const std::string& path =
      std::holds_alternative<font::File>(font) ? std::get<font::File>(font).path : std::get<font::Custom>(font).path;
  const auto stem = file_stem(path);
  if (!stem || stem->empty() || !valid_utf8(*stem)) return "Custom font";
  return std::string(*stem);
}

void sort_font_files(std::vector<std::string>& paths) {
  const auto key = [](const std::string& p) {
    std::string s(file_stem(p).value_or(std::string_view{}));
    // Names that are missing or not valid UTF-8 get an empty key, so they sort to the front in
    // their given order.
    if (!valid_utf8(s)) s.clear();
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
  };
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(paths.size());
  // The key is complete before `emplace_back` moves the path's string out, and it is computed once
  // per path instead of at every comparison.
  for (auto& p : paths) keyed.emplace_back(key(p), std::move(p));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < paths.size(); ++i) paths[i] = std::move(keyed[i].second);
}

std::vector<FontRef> font_choices(const std::vector<std::string>& font_files, const FontRef& current) {
  std::vector<FontRef> out;
  out.reserve(font_files.size() + 3);
  for (const auto& f : font_files) out.emplace_back(std::in_place_type<font::Custom>, f);
  out.emplace_back(std::in_place_type<font::Bundled>, false);
  out.emplace_back(std::in_place_type<font::Bundled>, true);
  // Because `same_font` decides, a current font that is listed with other separators is not
  // offered twice.
  if (std::none_of(out.begin(), out.end(), [&](const FontRef& c) { return same_font(c, current); }))
    out.push_back(current);
  return out;
}

// `from` must not view a path held by one of the boxes: the first match replaces that string while
// later boxes are still compared with it. A `font::File` with the same path is left alone.
void retarget_font_path(std::vector<TextBox>& boxes, std::string_view from, std::string_view to) {
  if (same_path(from, to) || boxes.empty()) return;
  for (auto& box : boxes) {
    auto* custom = std::get_if<font::Custom>(&box.font);
    if (!custom || !same_path(custom->path, from)) continue;
    box.font = font::Custom{std::string(to)};
    box.needs_layout = true;
  }
}

}  // namespace text_box
