/*
 * Turns text boxes into stitched lettering objects and swaps them into the object list. A box gets
 * laid out when it is marked, either by an edit elsewhere or here, when the fingerprint of its
 * guide no longer matches the one stored at its last layout. Each marked box is then copied, its
 * old objects are erased, layout_text picks a path by font kind, and the result goes in at the old
 * place. The ids come from the list's own counter, and parsed fonts stay in LayoutFonts between
 * calls.
 */
#include "app/drawing/text_box/relayout.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>

#include "files/io/codec.h"
#include "files/text_box/stitch_layout.h"

namespace text_box::layout {

namespace {

// A failed query counts as 0, so a missing file has the steady version {0, 0}. It compares equal
// from call to call until the file appears.
std::pair<std::uintmax_t, std::int64_t> file_version(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  const std::uintmax_t sz = ec ? 0 : size;
  const auto time = std::filesystem::last_write_time(path, ec);
  return {sz, ec ? 0 : static_cast<std::int64_t>(time.time_since_epoch().count())};
}

std::vector<objects::DesignObject> outline_layout(const OutlineFace& face, const TextBox& box, std::uint32_t& next_id,
                                                  const std::vector<objects::CubicSegment>* guide) {
  const std::u32string chars = lettering_chars(box.text);
  // Millimetres per font unit: a 10 mm box on a face of 1000 units per em gives 0.01.
  const float scale = box.size_mm / face.units_per_em();
  const auto advances = outline_advances(face, chars, scale, box.letter_spacing_mm);
  const auto placements = guide ? place_on_path(chars, advances, box.align, *guide)
                                : place_in_box(chars, advances, box);
  std::vector<objects::Subpath> subpaths;
  for (const auto& p : placements) {
    GlyphPathBuilder builder(p.pos, scale, p.angle.value_or(0.0f));
    // A character the face lacks falls back to glyph 0, the font's own missing-glyph shape, so it
    // still shows up in the lettering.
    face.walk_glyph(glyph_index_for_char(face, chars[p.index]).value_or(0), builder);
    for (auto& s : builder.finish()) subpaths.push_back(std::move(s));
  }
  std::vector<objects::DesignObject> out;
  // The whole text becomes at most one object. When outline_object yields none, the result is
  // empty without being a refusal.
  if (auto o = outline_object(box, chars, std::move(subpaths), next_id)) out.push_back(std::move(*o));
  return out;
}

}  // namespace

std::vector<objects::DesignObject> layout_text(const TextBox& box, std::uint32_t& next_id,
                                               const ::font::FontStore& store,
                                               const std::vector<objects::CubicSegment>* guide, LayoutFonts& fonts,
                                               std::string* problem) {
  // Each refusal gives an empty layout and leaves next_id alone; the reason is dropped when the
  // caller passed no `problem`.
  auto refuse = [&](std::string why) {
    if (problem) *problem = std::move(why);
    return std::vector<objects::DesignObject>{};
  };
  if (const auto* b = std::get_if<font::Bundled>(&box.font)) {
    const auto face = bundled_face(b->bold);
    if (!face) return refuse("the built-in font could not be read");
    return outline_layout(*face, box, next_id, guide);
  }
  if (const auto* f = std::get_if<font::File>(&box.font)) {
    auto face = fonts.outlines.file_face(f->path);
    if (!face) return refuse("Font " + f->path + " not used: " + face.error().message);
    return outline_layout(*face.value(), box, next_id, guide);
  }
  const auto& path = std::get<font::Custom>(box.font).path;
  // A font in the store wins over the file at the same path, so the file is not even checked for
  // changes then.
  if (const auto* stitch = store.find(path)) return layout_stitch_font(*stitch, box, next_id, guide);
  const auto version = file_version(path);
  auto it = fonts.stitch_files.find(path);
  // Reads the file when it is new here or when its size or time differs from the cached entry.
  if (it == fonts.stitch_files.end() || it->second.first != version) {
    auto loaded = ::font::load_font_file(path);
    std::optional<::font::TolvFont> kept;
    if (loaded) kept = std::move(loaded.value());
    // The entry is stored before the refusal below, so a file that failed to load is remembered as
    // nullopt under its version. Later layouts stop at the check further down instead of parsing
    // it again, until the file changes.
    it = fonts.stitch_files.insert_or_assign(path, std::make_pair(version, std::move(kept))).first;
    if (!loaded) return refuse("Stitch font " + path + " not used: " + loaded.error().message);
  }
  if (!it->second.second) return refuse("Stitch font " + path + " not used: it could not be read");
  return layout_stitch_font(*it->second.second, box, next_id, guide);
}

}  // namespace text_box::layout

namespace text_box {

namespace {

void mix(std::uint64_t& h, std::uint64_t v) {
  // FNV-1a over the eight bytes of v.
  for (int i = 0; i < 8; ++i) {
    h ^= (v >> (8 * i)) & 0xFF;
    h *= 0x100000001B3ull;
  }
}

const objects::DesignObject* find_guide(const objects::ObjectList& list, std::uint32_t id) {
  for (const auto& o : list.objects)
    if (o.id == id && o.is_guide()) return &o;
  return nullptr;
}

}  // namespace

// 0 is kept for a missing guide, so a real hash of 0 becomes 1. Visibility is mixed in because a
// hidden guide is not followed, so hiding or showing it must lead to a new layout. Just the first
// subpath counts, the same one the layout follows.
std::uint64_t guide_fingerprint(const objects::ObjectList& list, std::uint32_t guide_id) {
  const auto* g = find_guide(list, guide_id);
  if (!g) return 0;
  std::uint64_t h = 0xCBF29CE484222325ull;
  mix(h, g->visible ? 1 : 0);
  if (!g->subpaths.empty()) {
    const auto& segs = g->subpaths[0].segments;
    mix(h, segs.size());
    for (const auto& s : segs)
      for (const auto& p : {s.p0, s.p1, s.p2, s.p3}) {
        // Compares exact bits: 0.0 and -0.0 differ here, which costs at most one extra layout.
        mix(h, std::bit_cast<std::uint32_t>(p.x));
        mix(h, std::bit_cast<std::uint32_t>(p.y));
      }
  }
  return h == 0 ? 1 : h;
}

std::vector<std::string> regenerate_text_boxes(objects::ObjectList& list, const ::font::FontStore& store,
                                               bool left_held, layout::LayoutFonts& fonts) {
  std::vector<std::string> problems;
  // Dragging a guide changes its fingerprint from frame to frame, so marking waits for the button
  // to come up. Boxes marked already are still laid out meanwhile.
  if (!left_held) {
    std::vector<std::uint32_t> moved;
    for (const auto& b : list.text_boxes)
      if (b.guide_id && guide_fingerprint(list, *b.guide_id) != b.guide_hash) moved.push_back(b.id);
    for (auto id : moved) {
      auto it = std::find_if(list.text_boxes.begin(), list.text_boxes.end(), [&](const TextBox& b) { return b.id == id; });
      if (it != list.text_boxes.end()) it->needs_layout = true;
    }
  }
  // Boxes placed by the design file come first, in increasing position: each
  // position counts the lettering of the boxes before it, so inserting them
  // in that order puts every block back where it was saved. The others follow
  // in list order; lettering they add at the front keeps the order of the rest.
  std::vector<std::pair<std::optional<std::uint32_t>, std::uint32_t>> order;
  for (const auto& b : list.text_boxes)
    if (b.needs_layout) order.emplace_back(b.lettering_index, b.id);
  // Positions 7, none, 2 are handled as 2, 7, none. Two boxes without a position compare equal,
  // and the stable sort leaves them in list order.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    if (a.first.has_value() != b.first.has_value()) return a.first.has_value();
    return a.first < b.first;
  });
  for (const auto& entry : order) {
    const std::uint32_t id = entry.second;
    auto find_box = [&]() -> TextBox* {
      auto it = std::find_if(list.text_boxes.begin(), list.text_boxes.end(), [&](const TextBox& b) { return b.id == id; });
      return it == list.text_boxes.end() ? nullptr : &*it;
    };
    const TextBox* found = find_box();
    if (!found) continue;
    // A copy, so the layout works from fixed values while the list is being changed.
    const TextBox box = *found;
    std::optional<std::vector<objects::CubicSegment>> guide;
    std::uint64_t hash = 0;
    if (box.guide_id) {
      const auto* g = find_guide(list, *box.guide_id);
      // A hidden or empty guide leaves `guide` unset and the text is laid out in its box. The hash
      // is stored all the same, so the box is not marked again until the guide changes.
      if (g && g->visible && !g->subpaths.empty()) guide = g->subpaths[0].segments;
      hash = guide_fingerprint(list, *box.guide_id);
    }
    // The place of the old lettering; without any, the one the file gave,
    // else the front.
    std::size_t place = box.lettering_index.value_or(0);
    // The index of the first old object stays right after the erase, since nothing before it
    // belongs to this box.
    for (std::size_t i = 0; i < list.objects.size(); ++i)
      if (list.objects[i].text_box_id == id) {
        place = i;
        break;
      }
    std::erase_if(list.objects, [&](const objects::DesignObject& o) { return o.text_box_id == id; });
    std::string problem;
    const std::uint32_t counter = list.next_id;
    auto made = layout::layout_text(box, list.next_id, store, guide ? &*guide : nullptr, fonts, &problem);
    // A counter at the top of its range wraps in the layout onto ids in
    // use: the letters then take ids the list hands out.
    if (list.next_id < counter) {
      list.next_id = counter;
      for (auto& o : made) o.id = list.take_id();
    }
    if (!problem.empty()) problems.push_back(problem);
    std::vector<std::uint32_t> made_ids;
    for (const auto& o : made) made_ids.push_back(o.id);
    // A position from the file can lie beyond the end: 12 in a list of 5 objects becomes 5.
    place = std::min(place, list.objects.size());
    list.objects.insert(list.objects.begin() + static_cast<std::ptrdiff_t>(place),
                        std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    if (TextBox* b = find_box()) {
      // Once laid out, the lettering's place is its place in the list.
      if (!made_ids.empty()) b->lettering_index.reset();
      b->object_ids = std::move(made_ids);
      b->guide_hash = hash;
      // Cleared after a refusal too, so a bad font is reported once and not in each frame. The
      // position from the file is kept in that case, for a later layout that does give objects.
      b->needs_layout = false;
    }
    list.changed = true;
  }
  return problems;
}

void sync_text_box_selection(objects::ObjectList& list) {
  // With nothing selected, or a selected id that is not in the list, the edited box stays as it
  // was.
  if (list.selected.empty()) return;
  const auto it = std::find_if(list.objects.begin(), list.objects.end(),
                               [&](const objects::DesignObject& o) { return o.id == list.selected.front(); });
  if (it == list.objects.end()) return;
  // `changed` is set just on a real switch, so a steady selection does not mark the list in each
  // frame.
  if (list.editing_text_box != it->text_box_id) {
    list.editing_text_box = it->text_box_id;
    list.changed = true;
  }
}

}  // namespace text_box
