#pragma once
// Outline fonts (TrueType and OpenType) for lettering: a parsed face, its
// character lookup, advances with pair kerning (the positioning table's
// pair adjustments, else the kerning table), glyph outlines walked into a
// path builder, and the cache that reads and parses a font file once per
// (path, size, modification time).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "algo/text_box/layout.h"
#include "base/result.h"

namespace text_box::layout {

// One parsed face (face index 0) over bytes it shares.
class OutlineFace {
 public:
  static base::Result<std::shared_ptr<const OutlineFace>> parse(std::shared_ptr<const std::vector<std::uint8_t>> bytes);
  ~OutlineFace();
  OutlineFace(const OutlineFace&) = delete;
  OutlineFace& operator=(const OutlineFace&) = delete;

  float units_per_em() const;
  // Walks one glyph's outline (font units) into the builder.
  void walk_glyph(std::uint32_t glyph, GlyphPathBuilder& builder) const;
  std::optional<float> advance(std::uint32_t glyph) const;
  std::optional<float> kerning(std::uint32_t left, std::uint32_t right) const;
  struct Impl;

 private:
  explicit OutlineFace(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  friend std::optional<std::uint32_t> glyph_index_for_char(const OutlineFace& face, char32_t c);
};

// The glyph of a character from the face's Unicode character maps, in their
// stored order; none when no map holds it.
std::optional<std::uint32_t> glyph_index_for_char(const OutlineFace& face, char32_t c);

// One advance (mm) per character: the glyph's advance times `scale` plus the
// letter spacing; a kerned pair changes the first character's advance; a line
// feed advances nothing and breaks the pair.
std::vector<float> outline_advances(const OutlineFace& face, const std::u32string& chars, float scale,
                                    float letter_spacing_mm);

// The bundled faces, parsed once.
std::shared_ptr<const OutlineFace> bundled_face(bool bold);

// Reads a font file: only a regular local file of at most 64 MiB.
base::Result<std::vector<std::uint8_t>> read_font_bytes(const std::string& path);

// Parsed font files kept by (path, size, modification time): a face is read
// and parsed again only when its file changes. Refusals are kept the same way
// so that a bad file is not read on every layout.
class OutlineFontCache {
 public:
  using Reader = std::function<base::Result<std::vector<std::uint8_t>>(const std::string&)>;
  OutlineFontCache() : OutlineFontCache(read_font_bytes) {}
  explicit OutlineFontCache(Reader reader);
  base::Result<std::shared_ptr<const OutlineFace>> file_face(const std::string& path);

 private:
  using Key = std::tuple<std::string, std::uintmax_t, std::int64_t>;
  Reader reader_;
  std::map<std::string, std::pair<Key, base::Result<std::shared_ptr<const OutlineFace>>>> faces_;
};

}  // namespace text_box::layout
