// "Add to font": opening from the selection, the colour slots, the record
// built at "Done" and the save; and the glyph canvas's view arithmetic.
#include "app/windows/font_authoring/add_to_font.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "app/document/font_library/library.h"
#include "app/shell/resource/resource.h"
#include "base/utf8.h"
#include "files/disk/disk.h"
#include "files/font/library.h"
#include "files/io/codec.h"
#include "files/io/convert.h"
#include "model/objects/object_list.h"
#include "model/objects/translate.h"

namespace font_authoring {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFontExtension = "tolvfont";

// Spelled out rather than left to std::isspace, whose result depends on the locale and which is
// undefined for negative char values such as UTF-8 bytes.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trimmed(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// Length of the UTF-8 sequence starting with `lead` (1 for a stray byte).
std::size_t sequence_length(unsigned char lead) {
  // The bits of the lead byte give the length: 0xC0 and up 2, 0xE0 and up 3, 0xF0 to 0xF7 4.
  // Continuation bytes (0x80 to 0xBF) and 0xF8 and above fall through to 1, which first_code_point
  // then turns into U+FFFD.
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The first code point of a UTF-8 text; U+FFFD for a broken sequence.
char32_t first_code_point(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t n = sequence_length(lead);
  if (n == 1) return lead < 0x80 ? lead : U'\uFFFD';
  if (text.size() < n) return U'\uFFFD';
  // The shift leaves only the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
  // 0x07 for four. For "é" (C3 A9) the lead gives 3, and (3 << 6) | 0x29 is 0xE9.
  char32_t cp = lead & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) return U'\uFFFD';
    cp = (cp << 6) | (b & 0x3F);
  }
  // Surrogates and values past 0x10FFFF are not characters, even when their bytes are well formed.
  return cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? U'\uFFFD' : cp;
}

// Brings different spellings of a path to one text for comparison: "fonts\\a/../b/" becomes
// "fonts/b". The work is purely lexical, so the file need not exist, links are not followed and
// letter case still counts.
std::string path_key(const fs::path& p) {
  std::string s = p.generic_string();
  std::replace(s.begin(), s.end(), '\\', '/');
  fs::path normal = fs::path(s).lexically_normal();
  // A trailing slash leaves an empty last component, which would make "fonts/" differ from
  // "fonts". The root is left alone because its slash is the whole path.
  if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) normal = normal.parent_path();
  return normal.generic_string();
}

io::Rgb saved_rgb(objects::Rgb c) { return {c.r, c.g, c.b}; }
objects::Rgb live_rgb(io::Rgb c) { return {c.r, c.g, c.b}; }
// The id changes signedness on the way to the saved form and live_source casts it back, so every
// 32-bit value survives the round trip.
std::optional<io::ColorSource> saved_source(const std::optional<objects::ColorSource>& s) {
  if (!s) return std::nullopt;
  return io::ColorSource{static_cast<std::int32_t>(s->id), s->name, s->palette};
}
std::optional<objects::ColorSource> live_source(const std::optional<io::ColorSource>& s) {
  if (!s) return std::nullopt;
  return objects::ColorSource{static_cast<std::uint32_t>(s->id), s->name, s->palette};
}

// Blank text becomes nullopt, so a field holding only spaces counts as no class at all;
// build_record relies on this to decide whether a glyph joins.
std::optional<std::string> class_text(std::string_view s) {
  std::string t = trimmed(s);
  if (t.empty()) return std::nullopt;
  return t;
}

// Compares whole path components, not a text prefix, so "/a/fonts2/x" is not inside "/a/fonts". An
// empty folder contains nothing, and a folder is not inside itself.
bool inside_folder(const fs::path& file, const fs::path& folder) {
  if (folder.empty()) return false;
  const fs::path f = fs::path(path_key(file)), d = fs::path(path_key(folder));
  auto fi = f.begin();
  for (auto di = d.begin(); di != d.end(); ++di, ++fi) {
    if (di->empty()) continue;
    if (fi == f.end() || *fi != *di) return false;
  }
  return fi != f.end();
}

float squared_distance_to_segment(engine::Vec2 p, engine::Vec2 a, engine::Vec2 b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  // The floor avoids a division by zero when a and b coincide; t is then 0 and the result is the
  // distance to a.
  const float len2 = std::max(dx * dx + dy * dy, 1e-6f);
  const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f);
  const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return ex * ex + ey * ey;
}

}  // namespace

bool same_font_path(const fs::path& a, const fs::path& b) { return path_key(a) == path_key(b); }

// Fills the dialog state from copies of the selected objects, so later edits to the design do not
// reach the dialog. With nothing selected it returns false before touching the state.
bool open_add_to_font(AddToFontState& s, const objects::ObjectList& design, const LastImportedGlyph& last,
                      std::vector<fs::path> font_files) {
  std::vector<std::size_t> at = objects::selected_indices(design);
  // Design order, whatever order the selection was made in: slots, separate marks and saved
  // objects all go by the index of a piece.
  std::sort(at.begin(), at.end());
  std::vector<objects::DesignObject> pieces;
  pieces.reserve(at.size());
  for (std::size_t i : at) pieces.push_back(design.objects[i].clone());
  if (pieces.empty()) return false;

  constexpr float kBig = std::numeric_limits<float>::max();
  float x0 = kBig, y0 = kBig, x1 = -kBig, y1 = -kBig;
  const auto take = [&](float x, float y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  };
  for (const objects::DesignObject& o : pieces) {
    for (const objects::Subpath& sp : o.subpaths)
      for (const objects::CubicSegment& c : sp.segments)
        for (const objects::Vec2& p : {c.p0, c.p1, c.p2, c.p3}) take(p.x, p.y);
    for (const objects::ManualPoint& m : o.manual_points) take(m.x, m.y);
  }
  // No point was seen, so the inverted start values are replaced by an empty box at the origin.
  if (x0 == kBig) x0 = y0 = x1 = y1 = 0.0f;

  s.font_files = std::move(font_files);
  s.target = FontTarget::new_font();
  if (!s.font_files.empty()) {
    // The first listed font is the fallback; the font of the last save wins if it is still in the
    // list.
    s.target = FontTarget::existing(0);
    if (s.last_font_path)
      for (std::size_t i = 0; i < s.font_files.size(); ++i)
        if (same_font_path(s.font_files[i], *s.last_font_path)) {
          s.target = FontTarget::existing(i);
          break;
        }
  }
  s.pieces = std::move(pieces);
  s.bounds = {x0, y0, x1, y1};
  s.left_bound = x0;
  s.right_bound = x1;
  s.baseline_y = y0;
  // At least 1, so a flat or empty selection still gives a usable em size.
  s.em_mm = std::max(y1 - y0, 1.0f);

  s.character.clear();
  s.after.clear();
  s.new_font_name = "MyFont";
  s.error.reset();
  // Forces slots_need_rebuild to answer true, since the rows of an earlier opening belong to other
  // pieces.
  s.slots_built_for.reset();
  s.is_join = false;
  s.form = font::GlyphForm::Isolated;
  s.drag_guide = kNoGuide;
  s.pan = {0.0f, 0.0f};
  // Not yet a usable scale: fit_glyph_view has to run before zoom_glyph_view, which divides by the
  // zoom.
  s.zoom = 0.0f;
  s.hovered_piece.reset();
  s.detached.assign(s.pieces.size(), false);

  const std::set<std::uint32_t> selected(design.selected.begin(), design.selected.end());
  const std::set<std::uint32_t> imported(last.object_ids.begin(), last.object_ids.end());
  // Only when the selection is exactly the set of objects last imported, in any order, are the
  // glyph's own details restored. One object more or fewer and the guides stay on the outline's
  // box.
  if (!last.object_ids.empty() && selected == imported) {
    if (last.character) {
      s.character.clear();
      base::append_utf8(s.character, *last.character);
    }
    // Replaces the guides taken from the outline by the glyph's own metrics: origin at 0, baseline
    // at 0 and the advance as right bound. Any side bearings are thus kept when the glyph is saved
    // again.
    s.left_bound = 0.0f;
    s.right_bound = last.advance;
    s.baseline_y = 0.0f;
    s.form = last.form;
    s.entry_class = last.entry_class.value_or("");
    s.exit_class = last.exit_class.value_or("");
    s.after = last.after.value_or("");
    if (last.join) {
      s.is_join = true;
      s.join_from = last.join->first;
      s.join_to = last.join->second;
    }
    const std::set<std::uint32_t> marks(last.detached_ids.begin(), last.detached_ids.end());
    // Marks are matched by object id, as the pieces may stand in a different order from the
    // imported ids.
    for (std::size_t i = 0; i < s.pieces.size(); ++i) s.detached[i] = marks.count(s.pieces[i].id) > 0;
    if (last.font_path)
      for (std::size_t i = 0; i < s.font_files.size(); ++i)
        if (same_font_path(s.font_files[i], *last.font_path)) {
          // The font the glyph came from takes precedence over the last saved one chosen above.
          s.target = FontTarget::existing(i);
          break;
        }
  }
  s.open = true;
  return true;
}

// Keeps one code point, re-encoded as UTF-8, so longer input is cut to its first character and a
// broken sequence becomes U+FFFD.
std::string first_character(std::string_view text) {
  if (text.empty()) return {};
  std::string out;
  base::append_utf8(out, first_code_point(text));
  return out;
}

// A join needs both of its names. A glyph needs a character and a right guide strictly beyond the
// left one, so its saved width is positive. save_add_to_font applies the same test.
bool done_enabled(const AddToFontState& s) {
  if (s.is_join) return !trimmed(s.join_from).empty() && !trimmed(s.join_to).empty();
  return !s.character.empty() && s.right_bound > s.left_bound;
}

// Separate marks matter only for a glyph with an entry or exit class; build_record drops them
// under the same condition.
bool marking_enabled(const AddToFontState& s) {
  return !s.is_join && (!trimmed(s.entry_class).empty() || !trimmed(s.exit_class).empty());
}

std::vector<std::string> marked_piece_names(const AddToFontState& s) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < std::min(s.pieces.size(), s.detached.size()); ++i)
    if (s.detached[i]) names.push_back(s.pieces[i].name);
  return names;
}

// The rows depend on the palette of the target font, so choosing another target makes them stale.
bool slots_need_rebuild(const AddToFontState& s) { return !s.slots_built_for || *s.slots_built_for != s.target; }

// Lists the font's palette first, in its own order, then adds a row for each piece colour the
// palette lacks. Each distinct colour gets one link to its row, which assign_color_slots later
// reads. It must be given the palette of the current target, because the result is recorded as
// built for it.
void rebuild_slot_rows(AddToFontState& s, const std::vector<font::FontColor>& palette) {
  std::vector<SlotRow> rows;
  for (std::size_t p = 0; p < palette.size(); ++p)
    rows.push_back({p, palette[p].name, live_source(palette[p].source), live_rgb(palette[p].color)});
  std::vector<SlotLink> links;
  // Pieces are walked from last to first, which sets the order of the added rows and which piece
  // lends its thread source to a shared colour.
  for (auto it = s.pieces.rbegin(); it != s.pieces.rend(); ++it) {
    const objects::Rgb c = it->thread_color;
    if (std::any_of(links.begin(), links.end(), [&](const SlotLink& l) { return l.color == c; })) continue;
    // Colours must match exactly; if the palette holds the same colour twice, the first row is
    // taken.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const SlotRow& r) { return r.color == c; });
    if (row != rows.end()) {
      links.push_back({c, static_cast<std::size_t>(row - rows.begin())});
      continue;
    }
    SlotRow added;
    added.color = c;
    added.source = it->thread_color_source;
    // The number is the row's own position, counted from 1: after two palette rows the first
    // unnamed colour is "Colour 3".
    added.name =
        added.source && !added.source->name.empty() ? added.source->name : "Colour " + std::to_string(rows.size() + 1);
    rows.push_back(std::move(added));
    links.push_back({c, rows.size() - 1});
  }
  s.slot_rows = std::move(rows);
  s.slot_map = std::move(links);
  s.font_has_palette = !palette.empty();
  // A font that already has a palette must keep slots. A new font becomes a colour font only from
  // two distinct colours; an existing font without a palette stays without one.
  s.colour_font = !palette.empty() || (s.target.kind == FontTarget::Kind::NewFont && s.slot_map.size() >= 2);
  s.slots_built_for = s.target;
}

// Swaps two rows and redirects the links, so each colour stays with its row. With a = 0 and b = 2,
// links to 0 go to 2, links to 2 go to 0 and links to 1 stay. Equal or out-of-range positions do
// nothing.
void move_slot_row(AddToFontState& s, std::size_t a, std::size_t b) {
  if (a >= s.slot_rows.size() || b >= s.slot_rows.size() || a == b) return;
  std::swap(s.slot_rows[a], s.slot_rows[b]);
  for (SlotLink& l : s.slot_map) {
    if (l.row == a)
      l.row = b;
    else if (l.row == b)
      l.row = a;
  }
}

// Moves each piece so that the left guide lies at x = 0 and the baseline at y = 0. The work is
// done on clones: after a failed save the dialog still holds the pieces where they were, and a
// retry does not shift them twice.
std::vector<io::SavedObject> pieces_to_saved_objects(const AddToFontState& s, bool keep_endpoints) {
  std::vector<io::SavedObject> out;
  out.reserve(s.pieces.size());
  for (const objects::DesignObject& piece : s.pieces) {
    objects::DesignObject copy = piece.clone();
    objects::translate(copy, -s.left_bound, -s.baseline_y);
    if (!keep_endpoints) {
      copy.start_point.reset();
      copy.end_point.reset();
    }
    out.push_back(io::object_to_saved(copy));
  }
  return out;
}

// Turns the form into the record to store. Only a glyph with an entry or exit class gets a form,
// an "after" class, separate marks and its pieces' start and end points; joins always keep those
// points.
std::variant<font::Glyph, font::JoinGlyph> build_record(const AddToFontState& s) {
  if (s.is_join) {
    font::JoinGlyph j;
    j.from = trimmed(s.join_from);
    j.to = trimmed(s.join_to);
    j.objects = pieces_to_saved_objects(s, true);
    return j;
  }
  font::Glyph g;
  g.character = s.character.empty() ? U' ' : first_code_point(s.character);
  g.entry_class = class_text(s.entry_class);
  g.exit_class = class_text(s.exit_class);
  const bool joining = g.entry_class || g.exit_class;
  g.objects = pieces_to_saved_objects(s, joining);
  g.left_bound = 0.0f;
  // The objects were already shifted by the left guide, so only the width remains: guides at 2 and
  // 14.5 give bounds 0 and 12.5.
  g.right_bound = s.right_bound - s.left_bound;
  g.baseline_y = 0.0f;
  if (joining) {
    g.form = s.form;
    g.after = class_text(s.after);
    // The list is stored only if a piece is marked, and then has one entry per piece.
    if (std::find(s.detached.begin(), s.detached.end(), true) != s.detached.end()) {
      g.detached = s.detached;
      g.detached.resize(s.pieces.size(), false);
    }
  }
  return g;
}

// Makes the rows the font's new palette, renumbers the slots of every stored glyph and join to
// match, and returns the slot of each given colour. Call it before insert_into_font: the returned
// slots already use the new numbering, and a record inserted earlier would be renumbered a second
// time.
std::vector<std::uint16_t> assign_color_slots(const std::vector<SlotRow>& rows, const std::vector<SlotLink>& links,
                                              font::TolvFont& font, const std::vector<objects::Rgb>& colours) {
  const std::size_t old_count = font.palette.size();
  // Maps old palette positions to new ones; an old position without a row goes to 0. If rows 0 and
  // 1 of a two-colour palette were swapped, remap is {1, 0} and a glyph with slots {0, 0, 1}
  // becomes {1, 1, 0}.
  std::vector<std::uint16_t> remap(old_count, 0);
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (rows[r].from_palette && *rows[r].from_palette < old_count)
      remap[*rows[r].from_palette] = static_cast<std::uint16_t>(r);
  const auto renumber = [&](std::vector<std::uint16_t>& slots, std::size_t objects) {
    std::vector<std::uint16_t> next(objects, 0);
    for (std::size_t k = 0; k < objects; ++k) {
      // An object without a stored slot counts as slot 0 of the old palette, so it follows that
      // colour to its new place. The list comes out exactly as long as the object list.
      const std::uint16_t old = k < slots.size() ? slots[k] : 0;
      next[k] = old < old_count ? remap[old] : 0;
    }
    slots = std::move(next);
  };
  for (font::Glyph& g : font.glyphs) renumber(g.color_slots, g.objects.size());
  for (font::JoinGlyph& j : font.joins) renumber(j.color_slots, j.objects.size());
  font.palette.clear();
  for (const SlotRow& r : rows) font.palette.push_back({r.name, saved_rgb(r.color), saved_source(r.source)});
  std::vector<std::uint16_t> out;
  out.reserve(colours.size());
  for (const objects::Rgb& c : colours) {
    const auto link = std::find_if(links.begin(), links.end(), [&](const SlotLink& l) { return l.color == c; });
    out.push_back(link == links.end() ? 0 : static_cast<std::uint16_t>(link->row));
  }
  return out;
}

// Replaces the record with the same key in place, or appends a new one, so saving again does not
// pile up duplicates. Without slots the record's colour slots are left as they came.
void insert_into_font(font::TolvFont& font, std::variant<font::Glyph, font::JoinGlyph> record,
                      std::optional<std::vector<std::uint16_t>> slots) {
  if (auto* j = std::get_if<font::JoinGlyph>(&record)) {
    if (slots) j->color_slots = std::move(*slots);
    const auto same = std::find_if(font.joins.begin(), font.joins.end(),
                                   [&](const font::JoinGlyph& o) { return o.from == j->from && o.to == j->to; });
    if (same != font.joins.end())
      *same = std::move(*j);
    else
      font.joins.push_back(std::move(*j));
    return;
  }
  font::Glyph& g = std::get<font::Glyph>(record);
  if (slots) g.color_slots = std::move(*slots);
  // A glyph's key is its character, form and "after" class. Entry and exit classes are not part of
  // it, so changing only those overwrites the stored glyph.
  const auto same = std::find_if(font.glyphs.begin(), font.glyphs.end(), [&](const font::Glyph& o) {
    return o.character == g.character && o.form == g.form && o.after == g.after;
  });
  if (same != font.glyphs.end())
    *same = std::move(g);
  else
    font.glyphs.push_back(std::move(g));
}

// Chooses the path of a new font in the user's folder without creating anything. The trimmed name
// must be a valid file name, and its stem must differ, ignoring case, from those of the bundled
// and user fonts listed.
base::Result<fs::path> new_font_file(const FontFolders& folders, std::string_view typed_name) {
  const std::string name = trimmed(typed_name);
  if (name.empty()) return base::error("Type a name for the new font");
  if (!disk::valid_file_name(name))
    return base::error("\"" + name +
                       "\" cannot be a file name — choose a name without / \\ : or control characters, "
                       "not ending in a dot or space and not a device name");
  const std::string key = resource::lower_key(name);
  for (const fs::path& listed : font::list_font_files_in(folders.bundled, folders.user))
    if (resource::lower_key(listed.stem().string()) == key)
      return base::error("A font named \"" + listed.stem().string() +
                         "\" is already in the library — choose it as the font target or give the new font another "
                         "name");
  return folders.user / (name + "." + std::string(kFontExtension));
}

// Builds the record, loads or starts the font, merges the two and writes the result. A failure
// past the first check leaves its message in s.error and the dialog open. The slot rows must have
// been built for the current target, since their palette positions refer to that font.
bool save_add_to_font(AddToFontState& s, const FontFolders& folders) {
  if (!done_enabled(s)) return false;
  auto record = build_record(s);
  std::vector<objects::Rgb> colours;
  colours.reserve(s.pieces.size());
  for (const objects::DesignObject& p : s.pieces) colours.push_back(p.thread_color);

  font::TolvFont font;
  fs::path file;
  if (s.target.kind == FontTarget::Kind::NewFont) {
    auto target = new_font_file(folders, s.new_font_name);
    if (!target) {
      s.error = target.error().message;
      return false;
    }
    file = std::move(target.value());
    font.name = s.new_font_name;
    font.em_mm = std::max(s.em_mm, 0.1f);
    font.version = font::kFontFormatVersion;
    font.id = font::random_uuid();
  } else {
    // The target is an index into the list taken at opening, so it is checked before use.
    if (s.target.index >= s.font_files.size()) {
      s.error = "The chosen font is no longer listed";
      return false;
    }
    const fs::path& listed = s.font_files[s.target.index];
    auto loaded = font::load_font_file(listed.string());
    if (!loaded) {
      s.error = loaded.error().message;
      return false;
    }
    font = std::move(loaded.value());
    file = listed;
    if (inside_folder(listed, folders.bundled)) {
      // Bundled fonts are never written: the edited copy goes to the user's
      // folder under the same stem, where the listing prefers it.
      const std::string stem = listed.has_stem() ? listed.stem().string() : font.name;
      auto target = font::user_font_target(folders.user, stem);
      if (!target) {
        s.error = "\"" + stem + "\" cannot be a file name in your fonts folder";
        return false;
      }
      file = *target;
    }
  }
  std::optional<std::vector<std::uint16_t>> slots;
  // Runs even when the font has no glyphs yet, as it also writes the palette; for a font without
  // colours the palette is left untouched.
  if (s.colour_font) slots = assign_color_slots(s.slot_rows, s.slot_map, font, colours);
  insert_into_font(font, std::move(record), std::move(slots));
  if (auto saved = font::save_user_font(font, file); !saved) {
    s.error = "Could not save the font: " + saved.error().message;
    return false;
  }
  s.error.reset();
  // Records the file actually written, which for a bundled font is the user's copy, so the next
  // opening preselects that one.
  s.last_font_path = file;
  s.open = false;
  return true;
}

// Picks the larger scale at which the whole box still fits, leaving 24 pixels free on each side. A
// 10 by 20 box in a 448 by 248 canvas gives min(400 / 10, 200 / 20) = 10. The lower limits keep
// the zoom positive for an empty box or a canvas smaller than the margins.
void fit_glyph_view(AddToFontState& s, float width, float height) {
  const float bw = s.bounds[2] - s.bounds[0], bh = s.bounds[3] - s.bounds[1];
  s.zoom = std::max(0.001f, std::min((width - 48.0f) / std::max(bw, 0.001f), (height - 48.0f) / std::max(bh, 0.001f)));
  s.pan = {(s.bounds[0] + s.bounds[2]) * 0.5f, (s.bounds[1] + s.bounds[3]) * 0.5f};
}

// Zooms while holding the glyph point under `at` in place, and pans by a pixel distance. From zoom
// 2 to 4 with `at` 40 pixels right of the centre, pan.x grows by 40 / 2 - 40 / 4 = 10. The signs
// for y are reversed because screen y runs down and glyph y up.
void zoom_glyph_view(AddToFontState& s, engine::Vec2 centre, engine::Vec2 at, float factor, engine::Vec2 pan_delta) {
  // The pan below uses the clamped zoom, so at a limit the view does not drift when zooming
  // further. The current zoom must not be 0.
  const float z0 = s.zoom, z1 = std::clamp(z0 * factor, kMinGlyphZoom, kMaxGlyphZoom);
  const float dx = at.x - centre.x, dy = at.y - centre.y;
  s.pan.x = s.pan.x - pan_delta.x / z0 + dx / z0 - dx / z1;
  s.pan.y = s.pan.y + pan_delta.y / z0 - dy / z0 + dy / z1;
  s.zoom = z1;
}

std::vector<engine::Vec2> piece_screen_points(const objects::DesignObject& piece, const GlyphView& view) {
  std::vector<engine::Vec2> out;
  // One stitch makes no line, so such a piece falls back to its outline.
  if (piece.stitches.size() >= 2) {
    out.reserve(piece.stitches.size());
    for (const auto& st : piece.stitches) out.push_back(view.to_screen(st.x, st.y));
    return out;
  }
  for (const objects::Subpath& sp : piece.subpaths)
    for (const objects::CubicSegment& c : sp.segments) {
      // Only the ends of each segment are used; a curve is hit-tested along its chord, not its
      // true shape.
      out.push_back(view.to_screen(c.p0.x, c.p0.y));
      out.push_back(view.to_screen(c.p3.x, c.p3.y));
    }
  return out;
}

// Returns the piece nearest to the pointer within `reach`, the limit included. Distances stay
// squared throughout, which preserves their order and saves the roots.
std::optional<std::size_t> piece_at(const std::vector<std::vector<engine::Vec2>>& points, engine::Vec2 pointer,
                                    float reach) {
  std::optional<std::size_t> best;
  float best_d2 = reach * reach;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto& list = points[i];
    if (list.empty()) continue;
    float d2 = std::numeric_limits<float>::max();
    if (list.size() == 1) {
      const float dx = list[0].x - pointer.x, dy = list[0].y - pointer.y;
      d2 = dx * dx + dy * dy;
    } else {
      for (std::size_t k = 0; k + 1 < list.size(); ++k)
        d2 = std::min(d2, squared_distance_to_segment(pointer, list[k], list[k + 1]));
    }
    // The first piece may lie exactly at the limit; after that only a strictly nearer one replaces
    // it, so on a tie the lower index wins.
    if (d2 <= best_d2 && (!best || d2 < best_d2)) {
      best = i;
      best_d2 = d2;
    }
  }
  return best;
}

// The left and right guides are measured only across and the baseline only up and down, so a guide
// can be caught anywhere along its length. Where two are equally near, left goes before right and
// right before the baseline.
std::uint8_t guide_at(const AddToFontState& s, const GlyphView& view, engine::Vec2 p, float reach) {
  const float dl = std::fabs(p.x - view.to_screen(s.left_bound, 0.0f).x);
  const float dr = std::fabs(p.x - view.to_screen(s.right_bound, 0.0f).x);
  const float db = std::fabs(p.y - view.to_screen(0.0f, s.baseline_y).y);
  const float m = std::min({dl, dr, db});
  if (!(m <= reach)) return kNoGuide;
  if (m == dl) return kGuideLeft;
  if (m == dr) return kGuideRight;
  return kGuideBaseline;
}

// Moves whichever guide drag_guide names, or none for kNoGuide. The guides are not kept in order:
// dragging left past right is allowed, and done_enabled then refuses the glyph.
void drag_guide_to(AddToFontState& s, const GlyphView& view, engine::Vec2 pointer) {
  const engine::Vec2 g = view.to_glyph(pointer);
  if (s.drag_guide == kGuideLeft) s.left_bound = g.x;
  if (s.drag_guide == kGuideRight) s.right_bound = g.x;
  if (s.drag_guide == kGuideBaseline) s.baseline_y = g.y;
}

void toggle_separate_mark(AddToFontState& s, std::size_t piece) {
  if (piece >= s.pieces.size()) return;
  // Growing the list first gives every piece a mark to flip, with the new ones unset.
  if (s.detached.size() < s.pieces.size()) s.detached.resize(s.pieces.size(), false);
  s.detached[piece] = !s.detached[piece];
}

// Returns the guides to the box measured at opening, with the baseline on its lowest y. For a
// freshly imported glyph this replaces the metrics it was opened with.
void auto_fit_guides(AddToFontState& s) {
  s.left_bound = s.bounds[0];
  s.right_bound = s.bounds[2];
  s.baseline_y = s.bounds[1];
}

}  // namespace font_authoring
