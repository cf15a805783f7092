/*
 * Turns a box's text into design objects by copying the saved objects of a stitch font.
 * layout_stitch_font runs the steps in a fixed order: joins first, because the choice of a glyph's
 * form depends on them, then glyphs, advances and placements, which are matched up by character
 * index. Each copy takes its id from the caller's counter, and the copies are then put into sewing
 * order and grouped by colour slot. Glyphs and joins travel as pointers into the font, so the font
 * must stay unchanged meanwhile.
 */
#include "files/text_box/stitch_layout.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "files/io/convert.h"
#include "model/objects/style_ranges.h"
#include "model/objects/translate.h"
#include "model/shape/transform.h"

namespace text_box::layout {

namespace {

using ::font::Glyph;
using ::font::GlyphForm;
using ::font::JoinGlyph;
using ::font::TolvFont;
using objects::Vec2;

// A break has no glyph and cuts a joined run: no join leads into it or out of it.
bool is_break(char32_t c) { return c == U' ' || c == U'\n'; }

// The fallback glyph of a character: isolated without an `after` condition, then another form
// without one, then whatever the font has for it. Null therefore means that the font lacks the
// character altogether.
const Glyph* base_glyph(const TolvFont& font, char32_t q) {
  for (const auto& g : font.glyphs)
    if (g.character == q && g.form == GlyphForm::Isolated && !g.after) return &g;
  for (const auto& g : font.glyphs)
    if (g.character == q && !g.after) return &g;
  for (const auto& g : font.glyphs)
    if (g.character == q) return &g;
  return nullptr;
}

// The first glyph of the character that carries an exit class speaks for all its forms, so the
// result does not depend on the form chosen later.
const std::string* exit_class(const TolvFont& font, char32_t p) {
  for (const auto& g : font.glyphs)
    if (g.character == p && g.exit_class) return &*g.exit_class;
  return nullptr;
}

const std::string* entry_class(const TolvFont& font, char32_t q) {
  for (const auto& g : font.glyphs)
    if (g.character == q && g.entry_class) return &*g.entry_class;
  return nullptr;
}

// With `after` given, only a variant made for that preceding exit class matches; with null, only a
// glyph without such a condition.
const Glyph* glyph_of_form(const TolvFont& font, char32_t q, GlyphForm f, const std::string* after) {
  for (const auto& g : font.glyphs) {
    if (g.character != q || g.form != f) continue;
    if (after ? (g.after && *g.after == *after) : !g.after) return &g;
  }
  return nullptr;
}

// Every point of the object's geometry through `fn`.
template <class Fn>
void map_points(objects::DesignObject& o, Fn fn) {
  for (auto& s : o.subpaths)
    for (auto& seg : s.segments) {
      seg.p0 = fn(seg.p0);
      seg.p1 = fn(seg.p1);
      seg.p2 = fn(seg.p2);
      seg.p3 = fn(seg.p3);
    }
  if (o.fill_center) o.fill_center = fn(*o.fill_center);
  if (o.start_point) o.start_point = fn(*o.start_point);
  if (o.end_point) o.end_point = fn(*o.end_point);
  for (auto& m : o.manual_points) {
    const Vec2 p = fn(Vec2{m.x, m.y});
    m.x = p.x;
    m.y = p.y;
  }
}

// Every set node width (per anchor and per meta node) and a zigzag's width.
template <class Fn>
void map_widths(objects::DesignObject& o, Fn fn) {
  for (auto& s : o.subpaths) {
    for (auto& a : s.anchor_props)
      if (a.width_mm) a.width_mm = fn(*a.width_mm);
    for (auto& m : s.meta_nodes)
      if (m.props.width_mm) m.props.width_mm = fn(*m.props.width_mm);
  }
  if (auto* z = o.stitch_style.get_if<objects::StitchStyle::Zigzag>()) z->width_mm = fn(z->width_mm);
}

// Adds theta (radians) to an angle in degrees and wraps the sum to between -180 and 180: 170
// turned by 20 degrees goes through 370 and 10 to -170. fmod keeps the sign of its first operand,
// so a negative remainder needs another 360: -170 turned by -20 goes through -10 and 350 to 170.
float turn_degrees(float a, float theta) {
  float r = std::fmod(a + theta * 57.29578f + 180.0f, 360.0f);
  if (r < 0.0f) r += 360.0f;
  return r - 180.0f;
}

}  // namespace

// Entry i stands for the step from character i - 1 to i. Both characters must be in the font, and
// a join must name the exit class of the first and the entry class of the second; the first such
// join in font order wins.
std::vector<const JoinGlyph*> find_joins(const TolvFont& font, const std::u32string& chars) {
  std::vector<const JoinGlyph*> joins(chars.size(), nullptr);
  if (font.joins.empty()) return joins;
  for (std::size_t i = 1; i < chars.size(); ++i) {
    const char32_t p = chars[i - 1], q = chars[i];
    if (is_break(p) || is_break(q) || !base_glyph(font, p) || !base_glyph(font, q)) continue;
    const std::string* e = exit_class(font, p);
    const std::string* n = entry_class(font, q);
    if (!e || !n) continue;
    for (const auto& j : font.joins)
      if (j.from == *e && j.to == *n) {
        joins[i] = &j;
        break;
      }
  }
  return joins;
}

std::vector<CharGlyph> choose_glyph(const TolvFont& font, const std::u32string& chars,
                                    const std::vector<const JoinGlyph*>& joins) {
  std::vector<CharGlyph> out(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t q = chars[i];
    const Glyph* base = is_break(q) ? nullptr : base_glyph(font, q);
    if (!base) continue;  // state 2
    CharGlyph& cg = out[i];
    cg.join = i < joins.size() ? joins[i] : nullptr;
    if (font.joins.empty()) {
      cg.glyph = base;
      cg.state = 0;
      continue;
    }
    const bool before = cg.join != nullptr;
    // The join out of this character is stored with the character after it.
    const bool after = i + 1 < chars.size() && i + 1 < joins.size() && joins[i + 1] != nullptr;
    std::vector<GlyphForm> forms;
    if (before && after) {
      forms = {GlyphForm::Medial, GlyphForm::Initial, GlyphForm::Final, GlyphForm::Isolated};
    } else if (before) {
      forms = {GlyphForm::Final, GlyphForm::Isolated};
    } else if (after) {
      forms = {GlyphForm::Initial, GlyphForm::Isolated};
    } else {
      forms = {GlyphForm::Isolated};
    }
    const std::string* prev_exit = before ? exit_class(font, chars[i - 1]) : nullptr;
    const Glyph* chosen = nullptr;
    // Form outranks variant. With a join only before, the order is Final made for the previous
    // exit class, plain Final, Isolated for that class, plain Isolated, and at last the base
    // glyph.
    for (GlyphForm f : forms) {
      if (prev_exit) chosen = glyph_of_form(font, q, f, prev_exit);
      if (!chosen) chosen = glyph_of_form(font, q, f, nullptr);
      if (chosen) break;
    }
    cg.glyph = chosen ? chosen : base;
    cg.state = after ? 1 : 0;
  }
  return out;
}

std::vector<float> stitch_advances(const TolvFont& font, const std::u32string& chars,
                                   const std::vector<CharGlyph>& glyphs, const TextBox& box) {
  // Turns font measures into measures at the box's size: size 10 with an em of 20 gives 0.5, so a
  // glyph 12 wide followed by a join of advance 2 takes (12 + 2) * 0.5 = 7 mm.
  const float j = box.size_mm / font.em_mm;
  std::vector<float> out(chars.size(), 0.0f);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == U'\n') continue;
    const CharGlyph& cg = glyphs[i];
    // A character missing from the font takes the same room as a space, so it leaves a gap instead
    // of closing up.
    if (cg.state == 2 || !cg.glyph) {
      out[i] = box.size_mm * 0.3f + box.letter_spacing_mm;
      continue;
    }
    float w = cg.glyph->right_bound - cg.glyph->left_bound;
    if (i + 1 < glyphs.size() && glyphs[i + 1].glyph && glyphs[i + 1].join) w += glyphs[i + 1].join->advance;
    // Letter spacing is left out before a join, since the extra gap would pull the letters away
    // from it.
    out[i] = w * j + (cg.state == 0 ? box.letter_spacing_mm : 0.0f);
  }
  return out;
}

// Scaling and turning take (0, 0) of the glyph as their centre, so both must come before the move
// to `pos`; afterwards they would shift the position as well.
std::pair<std::uint64_t, objects::DesignObject> instantiate_glyph_object(
    const TextBox& box, std::uint32_t& next_id, float scale, Vec2 pos, std::optional<float> angle,
    bool font_colors, const TolvFont& font, const io::SavedObject& saved, std::uint16_t slot,
    const std::string& name) {
  objects::DesignObject o = io::saved_to_object(saved);
  o.id = next_id++;
  const float jj = scale;
  map_points(o, [&](Vec2 p) { return Vec2{p.x * jj, p.y * jj}; });
  if (o.shape) {
    if (auto s = shape::scaled_shape(*o.shape, Vec2{0, 0}, jj, jj)) {
      o.shape = *s;
    } else {
      o.shape.reset();  // the path stays as it was scaled, as a plain path
    }
  }
  map_widths(o, [&](float w) { return w * jj; });
  // The widths are already scaled here. A zigzag's are then held between 1 and 7 mm, with the
  // limits widened to admit the designed width: 3 at scale 4 gives 12 and becomes 7, 9 at scale 2
  // gives 18 and becomes 9, 0.5 at scale 0.5 gives 0.25 and goes back to 0.5.
  if (o.stitch_style.is<objects::StitchStyle::Zigzag>() && jj > 0.0f && std::fabs(jj - 1.0f) >= 1e-6f) {
    map_widths(o, [&](float w) {
      const float designed = w / jj;
      return std::clamp(w, std::min(designed, 1.0f), std::max(designed, 7.0f));
    });
  }
  if (angle) {
    const float th = *angle, c = std::cos(th), s = std::sin(th);
    map_points(o, [&](Vec2 p) { return Vec2{p.x * c - p.y * s, p.x * s + p.y * c}; });
    if (o.shape) o.shape = shape::rotated_shape(*o.shape, Vec2{0, 0}, th);
    // Node angles are stored apart from the points, so turning the geometry leaves them behind
    // unless they get the same turn.
    for (auto& sp : o.subpaths) {
      for (auto& a : sp.anchor_props)
        if (a.angle_deg) a.angle_deg = turn_degrees(*a.angle_deg, th);
      for (auto& m : sp.meta_nodes)
        if (m.props.angle_deg) m.props.angle_deg = turn_degrees(*m.props.angle_deg, th);
    }
  }
  objects::translate(o, pos.x, pos.y);
  // A zero compensation skips the clamp too, so the glyph's own value stays as saved.
  if (box.pull_comp_mm != 0.0f) {
    // The box's compensation adds to the glyph's own; the sum keeps to the
    // range the style editor offers, as each part does alone.
    const auto added = [&](float own) { return objects::style_range::kPullComp.clamp(own + box.pull_comp_mm, 0.0f); };
    if (auto* z = o.stitch_style.get_if<objects::StitchStyle::Zigzag>()) {
      z->pull_comp_mm = added(z->pull_comp_mm);
    } else if (auto* sc = o.stitch_style.get_if<objects::StitchStyle::SatinColumn>()) {
      sc->pull_comp_mm = added(sc->pull_comp_mm);
    } else if (auto* ap = o.stitch_style.get_if<objects::StitchStyle::Applique>()) {
      ap->border_pull_comp_mm = added(ap->border_pull_comp_mm);
    }
  }
  // The box's thread is the default. With font colours on, the box's override for the slot comes
  // first, then the font's palette; a slot beyond both keeps the box's thread.
  o.thread_color = box.thread_color;
  o.thread_color_source = box.thread_color_source;
  if (font_colors) {
    if (slot < box.color_overrides.size() && box.color_overrides[slot]) {
      o.thread_color = box.color_overrides[slot]->color;
      o.thread_color_source = box.color_overrides[slot]->source;
    } else if (slot < font.palette.size()) {
      const auto& p = font.palette[slot];
      o.thread_color = objects::Rgb{p.color.r, p.color.g, p.color.b};
      // The source copied from the box would name the wrong thread beside a palette colour, so it
      // is cleared even when the palette entry has none.
      o.thread_color_source.reset();
      if (p.source)
        o.thread_color_source =
            objects::ColorSource{static_cast<std::uint32_t>(p.source->id), p.source->name, p.source->palette};
    }
  }
  o.text_box_id = box.id;
  o.name = name;
  o.stale = true;
  // With font colours off the keys are equal, and the later stable sort changes nothing.
  return {font_colors ? std::uint64_t{slot} : std::uint64_t{0}, std::move(o)};
}

std::vector<std::pair<std::uint64_t, objects::DesignObject>> assemble_glyph_objects(std::vector<PlacedCopies> placed,
                                                                                    bool has_joins) {
  std::vector<std::pair<std::uint64_t, objects::DesignObject>> out;
  auto take = [&](PlacedCopies::Copy& c) { out.emplace_back(c.key, std::move(c.object)); };
  if (!has_joins) {
    for (auto& p : placed)
      for (auto& c : p.glyph) take(c);
    return out;
  }
  // Built back to front, then reversed: the list is sewn from its end.
  std::vector<PlacedCopies::Copy*> held;
  std::vector<PlacedCopies::Copy*> seq;
  // Sewing order: a character's incoming join, then its attached objects; detached ones wait until
  // the joined run ends at state 0. For A with a detached dot D, joined by J to B, seq becomes A,
  // J, B, D and the returned list D, B, J, A. The pointers hold because `placed` is not resized.
  for (auto& p : placed) {
    for (auto it = p.join.rbegin(); it != p.join.rend(); ++it) seq.push_back(&*it);
    for (auto it = p.glyph.rbegin(); it != p.glyph.rend(); ++it)
      if (!it->detached) seq.push_back(&*it);
    for (auto it = p.glyph.rbegin(); it != p.glyph.rend(); ++it)
      if (it->detached) held.push_back(&*it);
    if (p.state == 0) {
      seq.insert(seq.end(), held.begin(), held.end());
      held.clear();
    }
  }
  // Detached copies are still held here when the last placed glyph had state 1.
  seq.insert(seq.end(), held.begin(), held.end());
  for (auto it = seq.rbegin(); it != seq.rend(); ++it) take(**it);
  return out;
}

std::vector<objects::DesignObject> sort_by_color_slot(std::vector<std::pair<std::uint64_t, objects::DesignObject>> keyed) {
  // Stability keeps the sewing order within a slot. As the list is sewn from its end, the lowest
  // slot is sewn first.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<objects::DesignObject> out;
  out.reserve(keyed.size());
  for (auto& k : keyed) out.push_back(std::move(k.second));
  return out;
}

std::vector<objects::DesignObject> layout_stitch_font(const TolvFont& font, const TextBox& box, std::uint32_t& next_id,
                                                      const std::vector<objects::CubicSegment>* guide) {
  // A font without a usable em size lays out nothing rather than NaN.
  if (!(std::isfinite(font.em_mm) && font.em_mm > 0.0f)) return {};
  const std::u32string chars = lettering_chars(box.text);
  const auto joins = find_joins(font, chars);
  const auto glyphs = choose_glyph(font, chars, joins);
  const auto advances = stitch_advances(font, chars, glyphs, box);
  const auto placements = guide ? place_on_path(chars, advances, box.align, *guide)
                                : place_in_box(chars, advances, box);
  const float scale = box.size_mm / font.em_mm;
  const bool font_colors = box.use_font_colors && !font.palette.empty();
  const std::string short_text = short_name(chars);
  const std::string join_name = short_text + " join";
  std::vector<PlacedCopies> placed;
  for (const auto& pl : placements) {
    const CharGlyph& cg = glyphs[pl.index];
    if (cg.state == 2 || !cg.glyph) continue;
    PlacedCopies pc;
    pc.state = cg.state;
    const std::string name = short_text + " '" + base::to_utf8(std::u32string(1, chars[pl.index])) + "'";
    for (std::size_t k = 0; k < cg.glyph->objects.size(); ++k) {
      // The slot and detached lists may be shorter than the object list; a missing entry counts as
      // slot 0 and as attached.
      const std::uint16_t slot = k < cg.glyph->color_slots.size() ? cg.glyph->color_slots[k] : 0;
      auto [key, obj] = instantiate_glyph_object(box, next_id, scale, pl.pos, pl.angle, font_colors, font,
                                                 cg.glyph->objects[k], slot, name);
      pc.glyph.push_back({key, std::move(obj), k < cg.glyph->detached.size() && cg.glyph->detached[k]});
    }
    // The join takes the position and angle of the character it leads into; its room was counted
    // in the advance of the character before.
    if (cg.join) {
      for (std::size_t l = 0; l < cg.join->objects.size(); ++l) {
        const std::uint16_t slot = l < cg.join->color_slots.size() ? cg.join->color_slots[l] : 0;
        auto [key, obj] = instantiate_glyph_object(box, next_id, scale, pl.pos, pl.angle, font_colors, font,
                                                   cg.join->objects[l], slot, join_name);
        pc.join.push_back({key, std::move(obj), false});
      }
    }
    placed.push_back(std::move(pc));
  }
  return sort_by_color_slot(assemble_glyph_objects(std::move(placed), !font.joins.empty()));
}

}  // namespace text_box::layout
