#pragma once
// Setting a text box in a stitch font: which glyph and which join glyph each
// character gets, how far it advances, and how the glyphs' saved objects are
// copied into the design (scaled, turned, moved, width-limited,
// pull-compensated, coloured, named) and ordered for sewing.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "algo/text_box/layout.h"
#include "files/io/tolvfont.h"

namespace text_box::layout {

// One character's choice: its glyph and the join leading into it (either may
// be absent). state 0: drawn, not joined to the next; 1: drawn and joined to
// the next; 2: not drawn (space, line feed, or missing from the font).
struct CharGlyph {
  const ::font::Glyph* glyph = nullptr;
  const ::font::JoinGlyph* join = nullptr;
  std::uint8_t state = 2;
};

// The join glyph leading into each character (none at index 0).
std::vector<const ::font::JoinGlyph*> find_joins(const ::font::TolvFont& font, const std::u32string& chars);
// The glyph of every character, with the joins of find_joins.
std::vector<CharGlyph> choose_glyph(const ::font::TolvFont& font, const std::u32string& chars,
                                    const std::vector<const ::font::JoinGlyph*>& joins);
std::vector<float> stitch_advances(const ::font::TolvFont& font, const std::u32string& chars,
                                   const std::vector<CharGlyph>& glyphs, const TextBox& box);

// One copy of a saved glyph or join object, with its sort key (the colour
// slot when the font's colours are in use, else 0).
std::pair<std::uint64_t, objects::DesignObject> instantiate_glyph_object(
    const TextBox& box, std::uint32_t& next_id, float scale, objects::Vec2 pos, std::optional<float> angle,
    bool font_colors, const ::font::TolvFont& font, const io::SavedObject& saved, std::uint16_t slot,
    const std::string& name);

// The copies made for one drawn character.
struct PlacedCopies {
  struct Copy {
    std::uint64_t key = 0;
    objects::DesignObject object;
    bool detached = false;
  };
  std::vector<Copy> glyph;
  std::vector<Copy> join;
  std::uint8_t state = 0;
};

// The sewing order of the copies (see the source for the rule) with keys.
std::vector<std::pair<std::uint64_t, objects::DesignObject>> assemble_glyph_objects(
    std::vector<PlacedCopies> placed, bool has_joins);
// Stable sort, largest key first; the keys are dropped.
std::vector<objects::DesignObject> sort_by_color_slot(std::vector<std::pair<std::uint64_t, objects::DesignObject>> keyed);

// The whole stitch-font road: the objects of the box's text, taking ids from
// `next_id`. `guide` sets the text along a path instead of in the box.
std::vector<objects::DesignObject> layout_stitch_font(const ::font::TolvFont& font, const TextBox& box,
                                                      std::uint32_t& next_id,
                                                      const std::vector<objects::CubicSegment>* guide);

}  // namespace text_box::layout
