#pragma once
// Lettering from a text box in any font kind, and the re-layout that keeps
// each box's objects in step with the box and its guide.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/drawing/text_box/outline_font.h"
#include "files/font/store.h"
#include "model/objects/object_list.h"

namespace text_box::layout {

// The fonts lettering reads beyond the font store: parsed outline font files
// and stitch-font files outside the store, both kept per file version.
struct LayoutFonts {
  OutlineFontCache outlines;
  std::map<std::string, std::pair<std::pair<std::uintmax_t, std::int64_t>, std::optional<::font::TolvFont>>> stitch_files;
};

// The objects of the box's text (ids from `next_id`). A font that cannot be
// read or parsed gives none, with the reason in `problem` when asked.
std::vector<objects::DesignObject> layout_text(const TextBox& box, std::uint32_t& next_id,
                                               const ::font::FontStore& store,
                                               const std::vector<objects::CubicSegment>* guide, LayoutFonts& fonts,
                                               std::string* problem = nullptr);

}  // namespace text_box::layout

namespace text_box {

// Fingerprint of the guide a box follows (0 when there is no such guide).
std::uint64_t guide_fingerprint(const objects::ObjectList& list, std::uint32_t guide_id);

// One frame of re-layout: guides that changed mark their boxes (not while the
// left button is held), then every marked box's objects are replaced by a new
// layout at the place of the old ones. A box without lettering lays out at
// the list position it was read with (at most the end), else at the front;
// boxes with such a position go before the others, in increasing position.
// Returns the refusals of this frame, one readable line per box whose font
// could not be used.
std::vector<std::string> regenerate_text_boxes(objects::ObjectList& list, const ::font::FontStore& store,
                                               bool left_held, layout::LayoutFonts& fonts);

// The edited box follows the primary selected object: its box when it is
// lettering, none when it is any other object.
void sync_text_box_selection(objects::ObjectList& list);

}  // namespace text_box
