/*
 * Opens outline fonts with FreeType and answers questions about them in unscaled font units. Bytes
 * come from a file or from the embedded arrays, pass through OutlineFace::parse, and end up as a
 * shared face that is read-only to its callers. Measuring and walking a glyph both load it into
 * the face's single glyph slot, so the result must be used before the next load. Text measuring
 * builds on the character lookup, the advances and the kerning, and is the step that converts to
 * millimetres.
 */
#include "app/drawing/text_box/outline_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <system_error>

#include "base/regular_file.h"
#include "files/font/gpos.h"

// Declared outside the namespace so that the names refer to the global arrays holding the embedded
// fonts.
extern const unsigned char tolvane_font_inter_regular[];
extern const std::size_t tolvane_font_inter_regular_size;
extern const unsigned char tolvane_font_inter_bold[];
extern const std::size_t tolvane_font_inter_bold_size;

namespace text_box::layout {

namespace {
constexpr std::uintmax_t kMaxFontBytes = 64ull * 1024 * 1024;
}

// Owns the FreeType handles and the bytes beneath them. FreeType does not copy a memory font, so
// the bytes must outlive the face: the destructor body releases the face, then the library, and
// only afterwards are the members, bytes included, destroyed. Handles still null after a failed
// parse are skipped.
struct OutlineFace::Impl {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ::font::GposKerning gpos;
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  bool load(std::uint32_t glyph) const {
    // FT_LOAD_NO_SCALE yields font units and needs no size to be set on the face.
    return FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0;
  }
};

OutlineFace::OutlineFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
OutlineFace::~OutlineFace() = default;

base::Result<std::shared_ptr<const OutlineFace>> OutlineFace::parse(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
  // Impl owns the handles from the start, so each early error return below releases whatever was
  // opened.
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(bytes);
  if (FT_Init_FreeType(&impl->library) != 0) return base::error("the font reader could not start");
  if (impl->bytes->empty() ||
      FT_New_Memory_Face(impl->library, impl->bytes->data(), static_cast<FT_Long>(impl->bytes->size()), 0,
                         &impl->face) != 0)
    return base::error("not a TrueType or OpenType font");
  // Bitmap-only fonts are refused, and a zero em is too, so units_per_em() never returns zero.
  if (!FT_IS_SCALABLE(impl->face) || impl->face->units_per_EM == 0)
    return base::error("the font has no outlines");
  // Pair kerning of the positioning table, when it has any.
  FT_ULong length = 0;
  // The call with a null buffer only asks for the table's length. A length above the size of the
  // whole file is refused before memory is reserved for it. A table that cannot be read does not
  // fail the parse; the face merely goes without it.
  if (FT_Load_Sfnt_Table(impl->face, TTAG_GPOS, 0, nullptr, &length) == 0 && length > 0 &&
      length <= impl->bytes->size()) {
    std::vector<std::uint8_t> table(length);
    if (FT_Load_Sfnt_Table(impl->face, TTAG_GPOS, 0, table.data(), &length) == 0)
      impl->gpos = ::font::GposKerning(std::move(table));
  }
  // The constructor is private, so make_shared could not call it.
  return std::shared_ptr<const OutlineFace>(new OutlineFace(std::move(impl)));
}

float OutlineFace::units_per_em() const { return static_cast<float>(impl_->face->units_per_EM); }

std::optional<float> OutlineFace::advance(std::uint32_t glyph) const {
  if (!impl_->load(glyph)) return std::nullopt;
  return static_cast<float>(impl_->face->glyph->advance.x);
}

std::optional<float> OutlineFace::kerning(std::uint32_t left, std::uint32_t right) const {
  // A font with positioning-table kerning keeps its old kerning table only
  // for older programs.
  if (impl_->gpos.has_kerning()) {
    // Once the positioning table has kerning it decides alone: a pair it lacks gets none, without
    // a look at the older table. Zero is reported as no kerning in both branches.
    const auto k = impl_->gpos.pair_adjustment(left, right);
    if (!k || *k == 0) return std::nullopt;
    return static_cast<float>(*k);
  }
  if (!FT_HAS_KERNING(impl_->face)) return std::nullopt;
  FT_Vector v{};
  if (FT_Get_Kerning(impl_->face, left, right, FT_KERNING_UNSCALED, &v) != 0 || v.x == 0) return std::nullopt;
  return static_cast<float>(v.x);
}

namespace {

// FreeType announces the start of a contour but not its end, so open records that one still has to
// be closed.
struct Walk {
  GlyphPathBuilder* builder;
  bool open = false;
};

float fx(const FT_Vector* v) { return static_cast<float>(v->x); }
float fy(const FT_Vector* v) { return static_cast<float>(v->y); }

int on_move(const FT_Vector* to, void* user) {
  auto* w = static_cast<Walk*>(user);
  // A ring-shaped glyph with two contours gives move, curves, close, move, curves; walk_glyph adds
  // the last close.
  if (w->open) w->builder->close();
  w->builder->move_to(fx(to), fy(to));
  w->open = true;
  // Zero tells FreeType to carry on; any other value would stop the walk.
  return 0;
}
int on_line(const FT_Vector* to, void* user) {
  static_cast<Walk*>(user)->builder->line_to(fx(to), fy(to));
  return 0;
}
int on_conic(const FT_Vector* c, const FT_Vector* to, void* user) {
  static_cast<Walk*>(user)->builder->quad_to(fx(c), fy(c), fx(to), fy(to));
  return 0;
}
int on_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  static_cast<Walk*>(user)->builder->curve_to(fx(c1), fy(c1), fx(c2), fy(c2), fx(to), fy(to));
  return 0;
}

}  // namespace

void OutlineFace::walk_glyph(std::uint32_t glyph, GlyphPathBuilder& builder) const {
  // A glyph that fails to load or is not an outline leaves the builder untouched.
  if (!impl_->load(glyph) || impl_->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return;
  // Zero-initialised, so the shift and delta fields are zero and coordinates arrive unaltered.
  FT_Outline_Funcs funcs{};
  funcs.move_to = &on_move;
  funcs.line_to = &on_line;
  funcs.conic_to = &on_conic;
  funcs.cubic_to = &on_cubic;
  Walk w{&builder};
  FT_Outline_Decompose(&impl_->face->glyph->outline, &funcs, &w);
  // Font contours are closed shapes.
  if (w.open) builder.close();
}

// Selecting a character map changes the FreeType face, even though it is passed as const. Each
// lookup selects its own map first, so it does not depend on what an earlier call left selected.
std::optional<std::uint32_t> glyph_index_for_char(const OutlineFace& face, char32_t c) {
  FT_Face f = face.impl_->face;
  for (FT_Int i = 0; i < f->num_charmaps; ++i) {
    FT_CharMap map = f->charmaps[i];
    // Accepts platform 0 (Unicode) and the Windows maps 3/1 (basic plane) and 3/10 (full range),
    // the last only in formats 12 and 13.
    const bool unicode = map->platform_id == 0 || (map->platform_id == 3 && map->encoding_id == 1) ||
                         (map->platform_id == 3 && map->encoding_id == 10 &&
                          (FT_Get_CMap_Format(map) == 12 || FT_Get_CMap_Format(map) == 13));
    if (!unicode || FT_Set_Charmap(f, map) != 0) continue;
    // Index 0 means the map lacks the character, so the next map is tried.
    if (const FT_UInt g = FT_Get_Char_Index(f, static_cast<FT_ULong>(c)); g != 0) return g;
  }
  return std::nullopt;
}

std::vector<float> outline_advances(const OutlineFace& face, const std::u32string& chars, float scale,
                                    float letter_spacing_mm) {
  std::vector<float> out(chars.size(), 0.0f);
  std::optional<std::uint32_t> prev;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == U'\n') {
      prev.reset();
      continue;
    }
    // A character the font lacks is measured as glyph 0; if even that has no advance, half an em
    // is used. It still takes part in kerning as glyph 0.
    const std::uint32_t g = glyph_index_for_char(face, chars[i]).value_or(0);
    const float a = face.advance(g).value_or(face.units_per_em() * 0.5f);
    out[i] = a * scale + letter_spacing_mm;
    if (prev && i > 0)
      if (const auto k = face.kerning(*prev, g)) out[i - 1] += *k * scale;
    prev = g;
  }
  return out;
}

// Both weights are parsed on the first call, whichever is asked for, and stay for the life of the
// program. The result is null if the embedded data did not parse.
std::shared_ptr<const OutlineFace> bundled_face(bool bold) {
  static const auto parse_embedded = [](const unsigned char* data, std::size_t size) {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    auto face = OutlineFace::parse(std::move(bytes));
    return face ? face.value() : nullptr;
  };
  static const std::shared_ptr<const OutlineFace> regular =
      parse_embedded(tolvane_font_inter_regular, tolvane_font_inter_regular_size);
  static const std::shared_ptr<const OutlineFace> heavy =
      parse_embedded(tolvane_font_inter_bold, tolvane_font_inter_bold_size);
  return bold ? heavy : regular;
}

base::Result<std::vector<std::uint8_t>> read_font_bytes(const std::string& path) {
  // Network shares and device paths are not opened.
  if (path.rfind("//", 0) == 0 || path.rfind("\\\\", 0) == 0) return base::error("not a local file: " + path);
  auto text = base::read_regular_file(path, kMaxFontBytes);
  if (!text) {
    switch (text.error().kind) {
      case base::ReadFailure::TooLarge: return base::error("font file larger than 64 MiB: " + path);
      case base::ReadFailure::NotRegular: return base::error(path + ": " + text.error().message);
      // Leaves the switch for the general message below, which includes the reader's own text.
      case base::ReadFailure::Unreadable: break;
    }
    return base::error("cannot read the font file " + path + ": " + text.error().message);
  }
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

OutlineFontCache::OutlineFontCache(Reader reader) : reader_(std::move(reader)) {}

// Serves a path from the cache while its size and time stamp stay the same. One entry is kept per
// path, so a changed file replaces the old result, while faces already handed out live on through
// their shared pointers.
base::Result<std::shared_ptr<const OutlineFace>> OutlineFontCache::file_face(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // A file that cannot be queried counts as size 0 and time 0. The reader still runs and its error
  // is stored under that key, so the file is tried again once its size or time can be read.
  const std::uintmax_t sz = ec ? 0 : size;
  const auto time = std::filesystem::last_write_time(path, ec);
  const std::int64_t stamp = ec ? 0 : static_cast<std::int64_t>(time.time_since_epoch().count());
  Key key{path, sz, stamp};
  if (auto it = faces_.find(path); it != faces_.end() && it->second.first == key) return it->second.second;
  auto bytes = reader_(path);
  base::Result<std::shared_ptr<const OutlineFace>> face =
      bytes ? OutlineFace::parse(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes.value())))
            : base::Result<std::shared_ptr<const OutlineFace>>(bytes.error());
  faces_.insert_or_assign(path, std::make_pair(key, face));
  return face;
}

}  // namespace text_box::layout
