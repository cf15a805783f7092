// The glyph-import dialog's state changes and the import itself.
#include <unordered_map>
#include <utility>

#include "app/windows/font_authoring/font_authoring.h"
#include "base/utf8.h"
#include "files/io/codec.h"
#include "files/io/convert.h"
#include "model/objects/object_list.h"

namespace font_authoring {

namespace {

// A guide named by an imported fill: the copy of a guide of the same glyph,
// or nothing (ids inside a font mean nothing in the design).
std::optional<std::uint32_t> imported_guide(const objects::ObjectList& design,
                                            const std::unordered_map<std::uint32_t, std::uint32_t>& copies,
                                            std::uint32_t id) {
  // Two conditions must hold: the id belongs to an object of the same import, and the copy is a
  // guide in the design. The caller therefore has to insert the copies before asking, or index_of
  // finds nothing and the link is lost.
  const auto it = copies.find(id);
  if (it == copies.end()) return std::nullopt;
  const auto at = design.index_of(it->second);
  if (!at || !design.objects[*at].stitch_style.is<objects::StitchStyle::Guide>()) return std::nullopt;
  return it->second;
}

}  // namespace

const char* form_name(font::GlyphForm form) {
  switch (form) {
    case font::GlyphForm::Initial: return "Word start";
    case font::GlyphForm::Medial: return "Mid-word";
    case font::GlyphForm::Final: return "Word end";
    case font::GlyphForm::Isolated: break;
  }
  // Isolated leaves the switch by break, so this return also serves a value outside the named
  // enumerators.
  return "Isolated";
}

std::string glyph_label(const font::Glyph& glyph) {
  std::string out;
  base::append_utf8(out, glyph.character);
  switch (glyph.form) {
    case font::GlyphForm::Initial: out += ".ini"; break;
    case font::GlyphForm::Medial: out += ".med"; break;
    case font::GlyphForm::Final: out += ".fin"; break;
    case font::GlyphForm::Isolated: break;
  }
  if (glyph.after) out += "/" + *glyph.after;
  return out;
}

std::string glyph_hover(const font::Glyph& glyph) {
  const std::string form = form_name(glyph.form);
  // The class is tested before the form, so an isolated alternate still gets a text: with after =
  // "o" it reads "Isolated form, sewn after a letter exiting by o". A plain isolated glyph falls
  // through to the empty string.
  if (glyph.after) return form + " form, sewn after a letter exiting by " + *glyph.after;
  if (glyph.form != font::GlyphForm::Isolated) return form + " form";
  return {};
}

void open_import_glyph(ImportGlyphState& state, std::vector<std::filesystem::path> font_files) {
  state.font_files = std::move(font_files);
  // The selected index and the pick refer to the list and font of the previous opening, so they
  // must go together with the list.
  state.selected_font.reset();
  state.picked.reset();
  state.font.reset();
  state.error.reset();
  state.open = true;
}

void choose_font(ImportGlyphState& state, std::size_t index) {
  // An empty selection never equals an index, so the first choice always goes through. The index
  // is not range-checked here; load_chosen_font does that before using it.
  if (state.selected_font == index) return;
  state.selected_font = index;
  state.font.reset();
  state.picked.reset();
}

void load_chosen_font(ImportGlyphState& state) {
  if (!state.selected_font || *state.selected_font >= state.font_files.size() || state.font) return;
  auto loaded = font::load_font_file(state.font_files[*state.selected_font].string());
  if (loaded) {
    state.font = std::move(loaded.value());
    state.error.reset();
  } else {
    state.error = loaded.error().message;
  }
}

bool pick_is_valid(const ImportGlyphState& state) {
  if (!state.font || !state.picked) return false;
  const std::size_t count =
      state.picked->kind == GlyphPick::Kind::Letter ? state.font->glyphs.size() : state.font->joins.size();
  return state.picked->index < count;
}

// Works in two passes: the first converts every saved object and gives it a new id, the second
// rewrites guide links once all copies stand in the design. Two passes are needed because a fill
// may name a guide that comes later in the glyph.
bool import_picked(const ImportGlyphState& state, objects::ObjectList& design, LastImportedGlyph& last) {
  if (!pick_is_valid(state)) return false;
  const font::TolvFont& font = *state.font;
  const bool letter = state.picked->kind == GlyphPick::Kind::Letter;
  const font::Glyph* glyph = letter ? &font.glyphs[state.picked->index] : nullptr;
  const font::JoinGlyph* join = letter ? nullptr : &font.joins[state.picked->index];
  const std::vector<io::SavedObject>& saved = letter ? glyph->objects : join->objects;
  const std::vector<std::uint16_t>& slots = letter ? glyph->color_slots : join->color_slots;
  const std::string label = letter ? glyph_label(*glyph) : "join " + join->from + "-" + join->to;

  LastImportedGlyph record;
  std::vector<objects::DesignObject> made;
  std::unordered_map<std::uint32_t, std::uint32_t> copies;
  for (std::size_t k = 0; k < saved.size(); ++k) {
    io::SavedObject copy = saved[k];
    // An object without a slot entry uses slot 0, while a slot past the palette keeps the saved
    // colour. With slots {2} and two palette entries, the first object keeps its own colour and
    // the second takes palette entry 0.
    const std::size_t slot = k < slots.size() ? slots[k] : 0;
    if (slot < font.palette.size()) {
      copy.thread_color = font.palette[slot].color;
      copy.thread_color_source = font.palette[slot].source;
    }
    objects::DesignObject o = io::saved_to_object(std::move(copy));
    o.id = design.take_id();
    // Maps the id inside the font to the new design id; the second pass depends on it. If two
    // saved objects share an id, the later one wins.
    copies[saved[k].id] = o.id;
    o.name = label + " glyph " + std::to_string(k + 1);
    // Links to other records of the font's own design mean nothing here.
    o.text_box_id.reset();
    o.generator_id.reset();
    o.hoop_id.reset();
    record.object_ids.push_back(o.id);
    // The detached marks may be fewer than the objects; those without a mark count as attached.
    if (letter && k < glyph->detached.size() && glyph->detached[k]) record.detached_ids.push_back(o.id);
    made.push_back(std::move(o));
  }
  // One block insertion keeps the glyph's order, so object k lands at index k. The loop below
  // relies on this when it walks the first saved.size() objects.
  design.objects.insert(design.objects.begin(), std::make_move_iterator(made.begin()),
                        std::make_move_iterator(made.end()));
  for (std::size_t i = 0; i < saved.size(); ++i) {
    auto* fill = design.objects[i].stitch_style.get_if<objects::StitchStyle::Fill>();
    if (!fill) continue;
    // Say the font's guide 5 became 41, and a fill names guide 5 and cuts {5, 9}. The fill ends up
    // with guide 41 and cuts {41}, as 9 has no copy. A main guide that cannot be matched becomes
    // empty.
    if (fill->guide_id) fill->guide_id = imported_guide(design, copies, *fill->guide_id);
    std::vector<std::uint32_t> cuts;
    for (std::uint32_t g : fill->cut_guide_ids)
      if (auto to = imported_guide(design, copies, g)) cuts.push_back(*to);
    fill->cut_guide_ids = std::move(cuts);
  }
  // The selection-dependent editing state starts afresh, as for every
  // insertion; then the new objects are the selection, the first primary.
  design.reset_selection_to(0);
  design.selected = record.object_ids;
  design.editing_text_box.reset();

  if (state.selected_font && *state.selected_font < state.font_files.size())
    record.font_path = state.font_files[*state.selected_font];
  if (letter) {
    record.entry_class = glyph->entry_class;
    record.exit_class = glyph->exit_class;
    record.after = glyph->after;
    record.character = glyph->character;
    // Bounds of -0.5 and 6.0 give an advance of 6.5.
    record.advance = glyph->right_bound - glyph->left_bound;
    record.form = glyph->form;
  } else {
    record.join = std::pair{join->from, join->to};
  }
  // The record was built from empty, so a join import leaves no character or classes from an
  // earlier letter behind.
  last = std::move(record);
  return true;
}

}  // namespace font_authoring
