/*
 * Keeps a library of named stitch styles: reads and writes it as JSON and carries out the editor's
 * actions on it. Lookup by name ignores outer spaces and letter case, while the stored name keeps
 * its own spelling. Loading reports trouble through warnings and, for unreadable contents, an
 * error text inside the library it returns. A file that could be neither parsed nor moved aside is
 * remembered there, and the next save must move it before writing. The actions change memory only,
 * so their results last only once the library is saved.
 */
#include "files/stitch_presets/presets.h"

#include <algorithm>
#include <system_error>

#include "algo/style_edit/style_edit.h"
#include "base/utf8.h"
#include "files/disk/disk.h"
#include "files/io/codec.h"
#include "files/io/convert.h"
#include "files/io/value.h"
#include "model/objects/object_list.h"

namespace stitch_presets {

namespace fs = std::filesystem;

// ---- Names ----------------------------------------------------------------

std::string_view trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = s.find_first_not_of(kSpace);
  // Text made of spaces alone ends here; past this point a last non-space exists and lies at or
  // after the first.
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kSpace);
  return s.substr(first, last - first + 1);
}

namespace {

// Decodes one UTF-8 sequence at i; a malformed byte is passed through alone.
char32_t decode(std::string_view s, std::size_t& i, bool& ok) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  ok = true;
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // The lead byte's high bits give the length. A continuation byte in first place, or a sequence
  // that would run past the end, counts as malformed. The caller must pass an i inside the text.
  int len = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
    ok = false;
    ++i;
    return b0;
  }
  // The shifted mask keeps the lead byte's payload bits. For C3 A9 it is 0x7F >> 2 = 0x1F, which
  // leaves 3, and the loop then makes (3 << 6) | 0x29 = 0xE9.
  char32_t c = b0 & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      ok = false;
      // Only the lead byte is consumed, so decoding resumes at the very next byte and a valid
      // character after a broken sequence is still found.
      ++i;
      return b0;
    }
    c = (c << 6) | (b & 0x3F);
  }
  i += static_cast<std::size_t>(len);
  return c;
}

// Maps one character to one character, for ASCII and for parts of the Latin, Greek and Cyrillic
// ranges. Everything else comes back unchanged, so names in other scripts compare by their exact
// characters.
char32_t lower_char(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  // From here to 0x17E capitals and small letters mostly alternate, but the capitals are even in
  // some stretches and odd in others, hence the separate ranges: 0x100 becomes 0x101, 0x139
  // becomes 0x13A.
  if (c >= 0x100 && c <= 0x137) return c % 2 == 0 ? c + 1 : c;
  if (c >= 0x139 && c <= 0x148) return c % 2 == 1 ? c + 1 : c;
  if (c >= 0x14A && c <= 0x177) return c % 2 == 0 ? c + 1 : c;
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E) return c % 2 == 1 ? c + 1 : c;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  // These capitals lie 80 below their small letters, not 32 like the main alphabet: 0x401 becomes
  // 0x451.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  return c;
}

}  // namespace

std::string lower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t start = i;
    bool ok = true;
    const char32_t c = decode(s, i, ok);
    if (!ok) {
      // A malformed byte is copied as it stands, so names that differ only in such bytes stay
      // different.
      out.push_back(s[start]);
      continue;
    }
    base::append_utf8(out, lower_char(c));
  }
  return out;
}

bool same_preset_name(std::string_view a, std::string_view b) { return lower(trim(a)) == lower(trim(b)); }

std::optional<std::size_t> find_preset_by_name(const std::vector<StitchPreset>& presets, std::string_view name) {
  // The key is folded once, ahead of the loop. If several presets share a name, the first in
  // library order is found.
  const std::string key = lower(trim(name));
  for (std::size_t i = 0; i < presets.size(); ++i)
    if (lower(trim(presets[i].name)) == key) return i;
  return std::nullopt;
}

void sort_by_name(std::vector<std::size_t>& indices, const std::vector<StitchPreset>& presets) {
  // std::string compares bytewise (as unsigned char through char_traits) with
  // a prefix first; stable_sort keeps equal names in library order.
  std::vector<std::pair<std::string, std::size_t>> keyed;
  keyed.reserve(indices.size());
  // An index past the end of the library gets an empty key, so it sorts to the front and is never
  // used to read a preset.
  for (std::size_t i : indices) keyed.emplace_back(i < presets.size() ? lower(presets[i].name) : std::string(), i);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t k = 0; k < keyed.size(); ++k) indices[k] = keyed[k].second;
}

// ---- The file ---------------------------------------------------------------

namespace {

std::string json_string(std::string_view s) {
  std::string out;
  io::JsonWriter w(out);
  w.string(s);
  return out;
}

}  // namespace

std::string presets_file_text(const std::vector<StitchPreset>& presets) {
  std::string out = "{\n  \"version\": 1,\n  \"presets\": ";
  // The empty list is written on one line. In the loop below there is thus a last element, the one
  // that gets no comma, as JSON allows none before the closing bracket.
  if (presets.empty()) {
    out += "[]\n}";
    return out;
  }
  out += "[\n";
  for (std::size_t i = 0; i < presets.size(); ++i) {
    // The name goes through the JSON writer because a quote or backslash in it would otherwise
    // break the string.
    out += "    {\n      \"name\": " + json_string(presets[i].name) + ",\n      \"style\": ";
    out += io::to_pretty_text(presets[i].style, 2, 3);
    out += "\n    }";
    out += i + 1 < presets.size() ? ",\n" : "\n";
  }
  out += "  ]\n}";
  return out;
}

namespace {

// Reads one preset object with its keys in any order. Unknown keys are skipped together with their
// values, but a repeated or missing "name" or "style" is an error, and that fails the whole file.
bool read_preset(io::JsonReader& r, StitchPreset& p) {
  if (!r.begin_object()) return false;
  bool has = false, first = true, got_name = false, got_style = false;
  std::string_view key;
  while (true) {
    if (!r.next_key(key, has, first)) return false;
    first = false;
    if (!has) break;
    const std::string k(key);
    if (!r.colon()) return false;
    if (k == "name") {
      if (got_name) return r.fail("duplicate field `name`");
      if (!r.read_string(p.name, "a string")) return false;
      got_name = true;
    } else if (k == "style") {
      if (got_style) return r.fail("duplicate field `style`");
      if (!io::read_json(r, p.style)) return false;
      got_style = true;
    } else if (!r.skip_value()) {
      return false;
    }
  }
  if (!got_name) return r.fail("missing field `name`");
  if (!got_style) return r.fail("missing field `style`");
  return true;
}

// Reads the outer object under the same key rules as read_preset. Presets are appended as they are
// read, so after a failure the list may hold the first few; parse_presets_file then returns the
// error and drops them.
bool read_file(io::JsonReader& r, std::vector<StitchPreset>& out) {
  if (!r.begin_object()) return false;
  bool has = false, first = true, got_version = false, got_presets = false;
  std::string_view key;
  while (true) {
    if (!r.next_key(key, has, first)) return false;
    first = false;
    if (!has) break;
    const std::string k(key);
    if (!r.colon()) return false;
    if (k == "version") {
      if (got_version) return r.fail("duplicate field `version`");
      std::uint64_t v = 0;
      // The version must be an unsigned number of at most 4294967295; its value does not change
      // how the rest is read.
      if (!r.read_unsigned(v, 0xFFFFFFFFull, "u32")) return false;
      got_version = true;
    } else if (k == "presets") {
      if (got_presets) return r.fail("duplicate field `presets`");
      if (!r.begin_array()) return false;
      bool more = false;
      for (bool f = true;; f = false) {
        if (!r.next_element(more, f)) return false;
        if (!more) break;
        StitchPreset p;
        if (!read_preset(r, p)) return false;
        out.push_back(std::move(p));
      }
      got_presets = true;
    } else if (!r.skip_value()) {
      return false;
    }
  }
  if (!got_version) return r.fail("missing field `version`");
  if (!got_presets) return r.fail("missing field `presets`");
  return true;
}

void set_aside_notice(StitchPresetLibrary& lib, const fs::path& aside) {
  lib.error = std::string(kUnreadableText) + "\nIt was kept as " + aside.filename().string() + ".";
}

// Moves an unreadable file out of the way; true when it is no longer there.
bool keep_aside(const fs::path& path, std::optional<fs::path>& aside) {
  // The name is stored before the move is tried, so it can be set even when the move fails.
  // Callers may rely on it only after a true result.
  aside = disk::free_sibling_name(path, kAsideSuffix);
  if (!aside) return false;
  std::error_code ec;
  fs::rename(path, *aside, ec);
  return !ec;
}

}  // namespace

base::Result<std::vector<StitchPreset>> parse_presets_file(std::string_view text) {
  io::JsonReader r(text);
  std::vector<StitchPreset> presets;
  if (!read_file(r, presets) || !r.finish()) return base::error(r.error().text());
  return presets;
}

fs::path presets_path(const fs::path& user_folder) { return user_folder / "stitch_presets.json"; }

StitchPresetLibrary load_presets(const fs::path& path, std::vector<std::string>& warnings) {
  StitchPresetLibrary lib;
  std::error_code ec;
  // A missing file gives an empty library with no warning and no error text.
  if (!fs::exists(path, ec)) return lib;
  auto bytes = disk::read_file(path, kMaxPresetsBytes);
  std::string problem;
  if (!bytes) {
    // An oversized file is handled like one that does not parse and goes on to be moved aside.
    // Other read failures end here with a warning and leave the file where it is.
    if (bytes.error().kind != disk::ReadFailure::TooLarge) {
      warnings.push_back("stitch presets: couldn't read " + path.string() + ": " + bytes.error().message);
      return lib;
    }
    problem = "larger than " + std::to_string(kMaxPresetsBytes) + " bytes";
  } else {
    auto parsed = parse_presets_file(*bytes);
    if (parsed) {
      lib.presets = std::move(*parsed);
      return lib;
    }
    problem = parsed.error().message;
  }
  warnings.push_back("stitch presets: couldn't parse " + path.string() + ": " + problem);
  // The library starts empty; the file is moved aside so that the next save
  // cannot erase the presets it still holds.
  std::optional<fs::path> aside;
  if (keep_aside(path, aside)) {
    set_aside_notice(lib, *aside);
  } else {
    lib.error = std::string(kUnreadableText);
    // With the path remembered, save_presets_file tries the move again before it writes.
    lib.unreadable_in_place = path;
    warnings.push_back("stitch presets: couldn't keep " + path.string() + " aside");
  }
  return lib;
}

void save_presets_file(StitchPresetLibrary& library, const fs::path& path, std::vector<std::string>& warnings) {
  // A failure leaves a warning with the path and an error text in the library; the presets in
  // memory stay as they are.
  auto fail = [&](const std::string& why) {
    warnings.push_back("stitch presets: couldn't write " + path.string() + ": " + why);
    library.error = "Couldn't save presets: " + why;
  };
  std::error_code ec;
  // A folder that already exists is no error here.
  fs::create_directories(path.parent_path(), ec);
  if (ec) return fail(ec.message());
  if (library.unreadable_in_place) {
    std::optional<fs::path> aside;
    // If the unreadable file has gone in the meantime there is nothing to move. If it is still
    // there and cannot be moved, the save stops before the write that would replace it.
    if (fs::exists(*library.unreadable_in_place, ec) && !keep_aside(*library.unreadable_in_place, aside))
      return fail("the unreadable presets file could not be kept aside");
    // Cleared once the old file is out of the way, so a write that fails below does not cause a
    // second move on the next save.
    library.unreadable_in_place.reset();
  }
  if (auto st = disk::write_atomically(path, presets_file_text(library.presets)); !st) return fail(st.error().message);
  // Only a completed write clears the error, including a notice left by load_presets.
  library.error.reset();
}

// ---- The editor's actions ---------------------------------------------------

namespace {

style_edit::PresetFamily family_of(const io::SavedStitchStyle& s) {
  // The family is defined on the kind of a live style, so the saved form is converted first.
  return style_edit::preset_family(io::saved_to_stitch_style(s).kind());
}

}  // namespace

// The result holds positions in library.presets, sorted by name, and is valid only until presets
// are added, removed or reordered.
std::vector<std::size_t> matching_presets(const StitchPresetLibrary& library, const objects::StitchStyle& style) {
  const auto family = style_edit::preset_family(style.kind());
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < library.presets.size(); ++i)
    if (family_of(library.presets[i].style) == family) out.push_back(i);
  sort_by_name(out, library.presets);
  return out;
}

bool save_preset(StitchPresetLibrary& library, std::string_view name, const objects::StitchStyle& style) {
  const std::string_view trimmed = trim(name);
  if (trimmed.empty()) return false;
  if (style_edit::preset_family(style.kind()) == style_edit::PresetFamily::None) return false;
  // The guide references are cleared on a copy: the preset keeps no ids of guides, and the
  // caller's style is untouched.
  objects::StitchStyle copy = style.clone();
  if (auto* f = copy.get_if<objects::StitchStyle::Fill>()) {
    f->cut_guide_ids.clear();
    f->guide_id.reset();
  }
  StitchPreset preset{std::string(trimmed), io::stitch_style_to_saved(copy)};
  if (auto at = find_preset_by_name(library.presets, trimmed)) {
    // Replacing in place keeps the preset's position but takes the new spelling: saving "satin"
    // over "Satin" leaves one entry, named "satin". The old entry is replaced even if its style
    // was of another family.
    library.presets[*at] = std::move(preset);
  } else {
    library.presets.push_back(std::move(preset));
  }
  return true;
}

bool delete_preset(StitchPresetLibrary& library, std::size_t index, std::string_view name) {
  // Position and exact name must agree, without trimming or case folding, so an outdated index
  // that now points at a differently named preset deletes nothing.
  if (index >= library.presets.size() || library.presets[index].name != name) return false;
  library.presets.erase(library.presets.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

std::size_t apply_preset(objects::ObjectList& list, const StitchPreset& preset) {
  const objects::StitchStyle style = io::saved_to_stitch_style(preset.style);
  const auto family = style_edit::preset_family(style.kind());
  std::size_t changed = 0;
  for (objects::DesignObject& o : list.objects) {
    if (std::find(list.selected.begin(), list.selected.end(), o.id) == list.selected.end()) continue;
    const auto own = style_edit::preset_family(o.stitch_style.kind());
    // Selected objects of another family are left alone and not counted, so a mixed selection
    // changes only in part.
    if (own != family) continue;
    objects::StitchStyle next = style.clone();
    const auto* old_fill = o.stitch_style.get_if<objects::StitchStyle::Fill>();
    if (auto* new_fill = next.get_if<objects::StitchStyle::Fill>(); new_fill && old_fill) {
      // The guides and the fill rule stay the object's own; the rest comes from the preset.
      // old_fill points into the object's current style, so these copies must be made before the
      // assignment below replaces it.
      new_fill->cut_guide_ids = old_fill->cut_guide_ids;
      new_fill->guide_id = old_fill->guide_id;
      new_fill->fill_rule = old_fill->fill_rule;
    }
    o.stitch_style = std::move(next);
    // Set even when the new style equals the old one, and the count follows the same rule.
    o.stale = true;
    ++changed;
  }
  return changed;
}

}  // namespace stitch_presets
