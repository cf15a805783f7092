/*
 * Applies the style editor's changes to model values passed in by reference and builds the texts
 * shown beside them. The functions keep no state of their own; several return whether something
 * changed. The gradient edits share one contract: stops stay ascending by position, and the
 * selected index is updated together with the list. Satin entries are built from the style's
 * pattern and handed back to pick_satin_entry, which writes the choice. split_applique works on
 * the whole object list and makes its checks before the first change.
 */
#include "algo/style_edit/style_edit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "algo/satin_convert/gradient_color.h"
#include "algo/stitches/satin_pattern.h"
#include "model/objects/object.h"
#include "model/objects/object_list.h"
#include "model/objects/thread_colors.h"

namespace style_edit {

using objects::GradientStop;
using objects::SatinPattern;

namespace {

// The largest finite float has 39 digits before the point, so with sign, decimals and terminator
// it still fits the 48 bytes.
std::string one_decimal(float v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
  return buf;
}

std::string two_decimals(float v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  return buf;
}

}  // namespace

// ---- Needle drops -------------------------------------------------------

float snap_drop(float value) {
  // Tested first because std::clamp would pass a NaN through.
  if (std::isnan(value)) return 0.0f;
  const float v = std::clamp(value, -kDropLimit, kDropLimit);
  // Halves are exact in a float, so snapped drops can be compared with == against the built-in
  // offsets in satin_entries.
  return std::round(v * 2.0f) / 2.0f;
}

// Even indexes belong to one rail and odd ones to the other; drop j sits at its centred offset
// plus j / 2 in whole steps, wrapped into a cycle of n / 2. Centred offsets -1, 1, 1, -1 give a
// cycle of 2 and positions 1 and 0 on both rails, so the smallest gap is 1 and nothing is shared.
// With 1, 0, 0, 0 the first rail has 1 and 1, a gap of 0.
bool drops_share_hole(const SatinPattern& pattern) {
  const std::vector<float> c = stitches::satin_pattern::centred_offsets(pattern);
  const std::size_t n = c.size();
  if (n < 2) return false;
  const double cycle = static_cast<double>(n / 2);
  std::vector<double> rails[2];
  for (std::size_t j = 0; j < n; ++j) {
    double p = std::fmod(static_cast<double>(c[j]) + static_cast<double>(j / 2), cycle);
    if (p < 0.0) p += cycle;
    // Adding the cycle to a tiny negative value can round to the cycle itself, which has to count
    // as 0.
    if (p >= cycle) p -= cycle;
    rails[j % 2].push_back(p);
  }
  double smallest = 1.0;
  for (auto& r : rails) {
    if (r.size() < 2) continue;
    std::sort(r.begin(), r.end());
    // The pattern repeats, so the last drop also neighbours the first one of the next cycle:
    // positions 0.1 and 1.8 in a cycle of 2 are 0.3 apart.
    double gap = r.front() + cycle - r.back();
    for (std::size_t i = 1; i < r.size(); ++i) gap = std::min(gap, r[i] - r[i - 1]);
    smallest = std::min(smallest, gap);
  }
  return smallest < 0.5;
}

// With a spacing of 0.4 mm and a largest centred offset of 1 the fade is 0.8 mm. An empty offset
// list gives 0, for which fade_note returns no text.
float fade_length_mm(const SatinPattern& pattern, float spacing_mm) {
  float m = 0.0f;
  for (float v : stitches::satin_pattern::centred_offsets(pattern)) m = std::fmax(m, std::fabs(v));
  return spacing_mm * 2.0f * m;
}

std::string fade_note(const SatinPattern& pattern, float spacing_mm, bool zigzag) {
  const float l = fade_length_mm(pattern, spacing_mm);
  // Written as a negated comparison so that a NaN length also gives no note.
  if (!(l > 0.0f)) return {};
  if (zigzag) return "Fades out over " + one_decimal(l) + " mm into each end and either side of every sharp corner.";
  return "Fades in over the first " + one_decimal(l) + " mm and out over the last.";
}

std::string drop_hover_text(std::size_t i) {
  return "Drop " + std::to_string(i + 1) + " (rail " + std::to_string(i % 2 + 1) + ")";
}

bool apply_drop_edits(SatinPattern& pattern, const DropEdits& edits) {
  bool changed = false;
  bool drops_changed = false;
  if (edits.repeat) {
    const std::uint32_t r = std::clamp<std::uint32_t>(*edits.repeat, 1, kMaxPatternRepeat);
    if (r != pattern.repeat) {
      pattern.repeat = r;
      changed = true;
    }
  }
  for (const auto& [i, value] : edits.drops) {
    // An index outside the current drops is ignored and does not count as an edit.
    if (i >= pattern.offsets.size()) continue;
    pattern.offsets[i] = snap_drop(value);
    drops_changed = true;
  }
  // Taken once so that add and remove do not affect each other's limit. With both set, 5 drops
  // stay 5, since the new one is popped again; 32 become 31, as the add is refused; 1 becomes 2,
  // as the remove is refused.
  const std::size_t count = pattern.offsets.size();
  if (edits.add && count < kMaxDrops) {
    pattern.offsets.push_back(0.0f);
    drops_changed = true;
  }
  if (edits.remove && count > 1 && !pattern.offsets.empty()) {
    pattern.offsets.pop_back();
    drops_changed = true;
  }
  // A change of repeat alone leaves the name as it is.
  if (drops_changed && pattern.name != "Custom") pattern.name = "Custom";
  return changed || drops_changed;
}

// ---- Satin pattern picker -----------------------------------------------

std::string offsets_text(std::span<const float> offsets) {
  std::string out;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    if (i) out += ", ";
    const float v = offsets[i];
    const float r = std::round(v);
    if (std::isnan(v)) {
      out += "0";
    } else if (std::fabs(v - r) <= 0.0001f) {
      const double d = static_cast<double>(r);
      // Converting a double outside the integer's range is undefined, so such values are held at
      // the limits first. Going through an integer also prints -0.00001 as "0" rather than "-0".
      const auto whole = d >= 2147483647.0    ? std::numeric_limits<std::int32_t>::max()
                         : d <= -2147483648.0 ? std::numeric_limits<std::int32_t>::min()
                                              : static_cast<std::int32_t>(d);
      out += std::to_string(whole);
    } else {
      out += one_decimal(v);
    }
  }
  return out;
}

std::vector<SatinPattern> builtin_satin_patterns(std::uint32_t repeat) {
  return {
      SatinPattern{"Crossover", {0, 2, 2, 0}, repeat},  SatinPattern{"Wide crossover", {0, 4, 4, 0}, repeat},
      SatinPattern{"Lattice", {0, 6, 6, 0}, repeat},    SatinPattern{"Slant", {0, 3}, repeat},
      SatinPattern{"Braid", {0, 2, 0, -2}, repeat},     SatinPattern{"Ripple", {0, 1, 2, 3}, repeat},
  };
}

std::vector<SatinEntry> satin_entries(const std::optional<SatinPattern>& pattern, bool zigzag) {
  std::vector<SatinEntry> out;
  SatinEntry plain;
  plain.kind = SatinEntryKind::Plain;
  plain.display_name = "None";
  plain.key_text = "(plain)";
  plain.detail = zigzag ? "Plain zigzag" : "Plain satin";
  plain.selected = !pattern;
  out.push_back(std::move(plain));
  bool matched = false;
  // The built-ins are made with the style's own repeat, so picking another one keeps the repeat
  // that was set.
  for (SatinPattern& b : builtin_satin_patterns(pattern ? pattern->repeat : 1)) {
    SatinEntry e;
    e.kind = SatinEntryKind::BuiltIn;
    e.display_name = b.name;
    e.key_text = b.name;
    e.detail = "Offsets " + offsets_text(b.offsets);
    // Offsets alone decide the match, so a pattern named "Custom" with offsets 0, 3 selects
    // "Slant". The matched flag limits the selection to one entry and also decides below whether a
    // separate entry for the style's pattern is needed.
    e.selected = pattern && !matched && pattern->offsets == b.offsets;
    matched = matched || e.selected;
    // Moves the pattern out of b, so the name and offsets have to be read before this.
    e.pattern = std::move(b);
    out.push_back(std::move(e));
  }
  if (pattern && !matched) {
    SatinEntry cur;
    cur.kind = SatinEntryKind::Current;
    cur.display_name = pattern->name;
    cur.key_text = "(custom)";
    cur.detail = "Offsets " + offsets_text(pattern->offsets);
    cur.pattern = *pattern;
    cur.selected = true;
    out.push_back(std::move(cur));
  }
  return out;
}

std::string satin_header_label(const std::optional<SatinPattern>& pattern) {
  if (!pattern) return "None";
  if (pattern->repeat < 2) return pattern->name;
  return pattern->name + " ×" + std::to_string(pattern->repeat);
}

bool pick_satin_entry(std::optional<SatinPattern>& pattern, const SatinEntry& entry) {
  switch (entry.kind) {
    case SatinEntryKind::Plain: {
      const bool had = pattern.has_value();
      pattern.reset();
      return had;
    }
    case SatinEntryKind::BuiltIn: {
      // Compared before the assignment, which would make the two equal.
      const bool same = pattern && *pattern == entry.pattern;
      pattern = entry.pattern;
      return !same;
    }
    // This entry stands for the pattern the style already has, so there is nothing to write.
    case SatinEntryKind::Current: return false;
  }
  return false;
}

// ---- Gradient stops -----------------------------------------------------

std::size_t clamp_stop_index(std::size_t selected, std::size_t count) {
  // Without this an empty list would make count - 1 wrap round to a huge index.
  if (count == 0) return 0;
  return std::min(selected, count - 1);
}

void reverse_stops(std::vector<GradientStop>& stops, std::size_t& selected) {
  if (stops.empty()) {
    selected = 0;
    return;
  }
  selected = clamp_stop_index(selected, stops.size());
  // Reversing the list before the stable sort keeps the selected stop's new
  // index at count - 1 - index, as stops of equal position swap ends too.
  std::reverse(stops.begin(), stops.end());
  // Mirroring the reversed list leaves it ascending when it was ascending before: 0, 0.3, 1
  // becomes 0, 0.7, 1, and a selection at index 0 ends at 2. The index formula depends on that
  // starting order.
  for (GradientStop& s : stops) s.pos = 1.0f - s.pos;
  std::stable_sort(stops.begin(), stops.end(), [](const GradientStop& a, const GradientStop& b) { return a.pos < b.pos; });
  selected = stops.size() - 1 - selected;
}

namespace {

void insert_sorted(std::vector<GradientStop>& stops, float pos, std::size_t& selected) {
  const float p = std::isnan(pos) ? 0.0f : std::clamp(pos, 0.0f, 1.0f);
  GradientStop stop;
  stop.pos = p;
  // The colour is read before the stop goes in, so the ramp it samples is the one the user saw.
  stop.color = satin_convert::gradient_color_at(stops, p);
  const auto at = std::find_if(stops.begin(), stops.end(), [p](const GradientStop& s) { return s.pos > p; });
  // The index is taken before the insert, which invalidates the iterator. With stops at 0, 0.5, 1
  // and p = 0.5 the new stop gets index 2, after its equal.
  selected = static_cast<std::size_t>(at - stops.begin());
  stops.insert(at, stop);
}

}  // namespace

// With stops at 0, 0.4, 1 and index 1 selected, the new stop lands at 0.7 and becomes index 2.
// Selecting the last stop gives the same place, as its left neighbour is used instead.
void add_stop_beside(std::vector<GradientStop>& stops, std::size_t& selected) {
  if (stops.empty()) {
    insert_sorted(stops, 0.0f, selected);
    return;
  }
  const std::size_t i = clamp_stop_index(selected, stops.size());
  float mid = stops[i].pos;
  if (i + 1 < stops.size()) {
    mid = (stops[i].pos + stops[i + 1].pos) / 2.0f;
  } else if (i > 0) {
    mid = (stops[i - 1].pos + stops[i].pos) / 2.0f;
  }
  insert_sorted(stops, mid, selected);
}

void insert_stop_at(std::vector<GradientStop>& stops, float pos, std::size_t& selected) {
  insert_sorted(stops, pos, selected);
}

bool remove_stop(std::vector<GradientStop>& stops, std::size_t& selected) {
  if (stops.size() <= 2) return false;
  const std::size_t i = clamp_stop_index(selected, stops.size());
  stops.erase(stops.begin() + static_cast<std::ptrdiff_t>(i));
  // The selection keeps its index and so passes to the right neighbour; removing the last of three
  // stops moves it from 2 to 1.
  selected = std::min(i, stops.size() - 1);
  return true;
}

std::pair<float, float> stop_range(const std::vector<GradientStop>& stops, std::size_t i) {
  const float lo = i > 0 && i - 1 < stops.size() ? stops[i - 1].pos : 0.0f;
  const float hi = i + 1 < stops.size() ? stops[i + 1].pos : 1.0f;
  // std::clamp in move_stop requires lo <= hi, and this keeps that true even for stops that are
  // out of order.
  return {lo, std::max(lo, hi)};
}

bool move_stop(std::vector<GradientStop>& stops, std::size_t i, float pos) {
  if (i >= stops.size() || std::isnan(pos)) return false;
  const auto [lo, hi] = stop_range(stops, i);
  // Holding the stop between its neighbours means a drag cannot reorder the list, so i still names
  // the same stop afterwards.
  const float p = std::clamp(pos, lo, hi);
  if (!(std::fabs(p - stops[i].pos) > 0.0001f)) return false;
  stops[i].pos = p;
  return true;
}

std::string_view blend_note(float blend) {
  if (blend <= 0.001f) return "0 = hard bands. Each stop is sewn as its own thread.";
  return "How far the colours interleave. Each stop is sewn as its own thread.";
}

// ---- Summaries, notes and small rules -----------------------------------

std::string underlay_summary(std::span<const std::pair<std::string_view, bool>> flags) {
  std::string out;
  for (const auto& [label, on] : flags) {
    if (!on) continue;
    if (!out.empty()) out += " + ";
    out += label;
  }
  return out.empty() ? std::string("off") : out;
}

std::string fill_underlay_summary(const objects::style::UnderlaySettings& u) {
  const std::pair<std::string_view, bool> f[] = {{"Contour", u.contour}, {"Tatami", u.tatami}};
  return underlay_summary(f);
}

std::string satin_underlay_summary(const objects::style::SatinUnderlaySettings& u) {
  const std::pair<std::string_view, bool> f[] = {
      {"Center walk", u.center_walk}, {"Edge run", u.edge_run}, {"Zigzag", u.zigzag}, {"Double zigzag", u.double_zigzag}};
  return underlay_summary(f);
}

// Together with set_satin_double_zigzag this keeps the two flags from being on at once. Turning
// one off leaves the other alone, so both may be off.
void set_satin_zigzag(objects::style::SatinUnderlaySettings& u, bool on) {
  u.zigzag = on;
  if (on) u.double_zigzag = false;
}

void set_satin_double_zigzag(objects::style::SatinUnderlaySettings& u, bool on) {
  u.double_zigzag = on;
  if (on) u.zigzag = false;
}

std::string band_width_note(std::uint32_t rows, float row_spacing_mm) {
  // The width spans the gaps between rows, one fewer than the rows; zero rows are handled apart
  // because rows - 1 would wrap. Four rows at 0.4 mm give 1.20 mm, and as four is even no row lies
  // on the middle.
  const float width = rows == 0 ? 0.0f : static_cast<float>(rows - 1) * row_spacing_mm;
  std::string out = "Band width " + two_decimals(width) + " mm";
  if (rows % 2 == 0) out += " · straddles the path";
  return out;
}

std::uint32_t round_count(float value, std::uint32_t lo, std::uint32_t hi) {
  if (std::isnan(value)) return lo;
  const float r = std::round(value);
  // The limits are tested in float before the cast, since converting a negative or too large float
  // to an unsigned integer is undefined.
  if (r <= static_cast<float>(lo)) return lo;
  if (r >= static_cast<float>(hi)) return hi;
  return static_cast<std::uint32_t>(r);
}

float align_percent(float align) { return (align + 1.0f) * 50.0f; }

// Inverse of align_percent: 0, 50 and 100 map to -1, 0 and 1. NaN gives the centre.
float align_from_percent(float percent) {
  if (std::isnan(percent)) return 0.0f;
  return std::clamp(percent / 50.0f - 1.0f, -1.0f, 1.0f);
}

bool set_cut_line(std::vector<std::uint32_t>& ids, std::uint32_t id, bool on) {
  if (on) {
    ids.push_back(id);
    return true;
  }
  const auto before = ids.size();
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
  return ids.size() != before;
}

std::string cut_lines_header(std::size_t count) {
  if (count == 0) return "Cut lines";
  return "Cut lines (" + std::to_string(count) + ")";
}

void set_color_override(std::vector<std::optional<objects::SlotColor>>& overrides, std::size_t i,
                        std::optional<objects::SlotColor> value) {
  // Growing first lets an index past the end be written like the others. Setting index 3 in a list
  // of one gives four entries with 1 and 2 empty; clearing it again shrinks the list to one if
  // entry 0 is set.
  if (i >= overrides.size()) overrides.resize(i + 1);
  overrides[i] = std::move(value);
  while (!overrides.empty() && !overrides.back()) overrides.pop_back();
}

std::string motif_summary_text(const std::vector<objects::DesignObject>& objects) {
  const auto n = static_cast<std::size_t>(std::count_if(objects.begin(), objects.end(), objects::sews_thread));
  const std::size_t m = objects::distinct_thread_colours(objects).size();
  return std::to_string(n) + (n == 1 ? " object" : " objects") + " · " + std::to_string(m) +
         (m == 1 ? " colour" : " colours");
}

bool takes_start_end_points(const objects::StitchStyle& style) {
  using S = objects::StitchStyle;
  // Running, Bean and Fill depend on a setting inside the style and are answered here; the last
  // line goes by type alone and gives false for the rest.
  if (const auto* r = style.get_if<S::Running>()) return !r->redwork.enabled;
  if (const auto* b = style.get_if<S::Bean>()) return !b->redwork.enabled;
  if (const auto* f = style.get_if<S::Fill>()) return fill_has_rows(f->algorithm);
  return style.is<S::Zigzag>() || style.is<S::WideRun>() || style.is<S::SatinColumn>();
}

bool fill_has_rows(const objects::FillAlgorithm& algorithm) {
  return algorithm.is<objects::FillAlgorithm::Parallel>() || algorithm.is<objects::FillAlgorithm::Satin>();
}

bool gradient_toggle_enabled(const objects::style::Fill& fill) {
  return fill.gradient.has_value() || fill_has_rows(fill.algorithm);
}

std::uint32_t seed_from_clock(std::int64_t nanoseconds) {
  const auto n = static_cast<std::uint64_t>(std::max<std::int64_t>(nanoseconds, 0));
  // Folding the halves keeps the fast-changing low bits: 2^32 + 5 gives 1 ^ 5 = 4. Equal halves,
  // such as 2^32 + 1, cancel to 0 and take kNewObjectSeed instead, as do negative readings.
  const auto seed = static_cast<std::uint32_t>(n >> 32) ^ static_cast<std::uint32_t>(n & 0xFFFFFFFFu);
  return seed == 0 ? objects::kNewObjectSeed : seed;
}

std::uint32_t new_random_seed() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // The clock's own tick differs between platforms, so the reading is converted to the nanoseconds
  // seed_from_clock expects.
  return seed_from_clock(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

bool has_open_subpath(const objects::DesignObject& object) {
  return std::any_of(object.subpaths.begin(), object.subpaths.end(),
                     [](const objects::Subpath& s) { return !s.closed && !s.segments.empty(); });
}

// ---- Appliqué split ----------------------------------------------------

bool split_applique(objects::ObjectList& list) {
  using S = objects::StitchStyle;
  if (list.selected.empty()) return false;
  const auto k = list.index_of(list.selected.front());
  if (!k) return false;
  // Has to be a copy: the original is erased below, while a points into this object and app still
  // supplies the name, subpaths and colours of the new ones.
  const objects::DesignObject app = list.objects[*k];
  const auto* a = app.stitch_style.get_if<S::Applique>();
  if (!a) return false;

  struct Component {
    S style;
    const char* name;
    bool keep_props;
  };
  std::vector<Component> parts;
  S::Zigzag border;
  border.spacing_mm = a->border_spacing_mm;
  border.width_mm = a->border_width_mm;
  border.pull_comp_mm = a->border_pull_comp_mm;
  border.align = 0.0f;
  parts.push_back({S{border}, "Border", true});
  if (a->tackdown) {
    S::Zigzag tack;
    // Written so that a NaN spacing also ends at 0.2.
    tack.spacing_mm = a->tackdown_spacing_mm > 0.2f ? a->tackdown_spacing_mm : 0.2f;
    tack.width_mm = a->tackdown_width_mm;
    tack.pull_comp_mm = 0.0f;
    tack.align = 0.0f;
    parts.push_back({S{tack}, "Tackdown", false});
  }
  S placement = objects::default_style(objects::StitchKind::Running);
  placement.get_if<S::Running>()->spacing_mm = a->placement_spacing_mm;
  parts.push_back({placement, "Placement", true});

  list.objects.erase(list.objects.begin() + static_cast<std::ptrdiff_t>(*k));
  for (auto& g : list.branch_groups) {
    // The old id is about to stand for no object, so it leaves the groups' member lists. A group
    // left with fewer than two members is dropped, and the remaining ones are marked stale.
    g.member_ids.erase(std::remove(g.member_ids.begin(), g.member_ids.end(), app.id), g.member_ids.end());
  }
  list.branch_groups.erase(std::remove_if(list.branch_groups.begin(), list.branch_groups.end(),
                                          [](const objects::BranchGroup& g) { return g.member_ids.size() < 2; }),
                           list.branch_groups.end());
  for (auto& g : list.branch_groups) g.stale = true;

  std::vector<std::uint32_t> ids;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    objects::DesignObject o;
    o.id = list.take_id();
    o.name = app.name + " " + parts[i].name;
    o.stitch_style = parts[i].style;
    o.subpaths = app.subpaths;
    // Tackdown takes the plain outline: per-node settings are reset so that they do not alter its
    // stitching. The entries are overwritten in place, which keeps anchor_props at its length.
    if (!parts[i].keep_props) {
      for (objects::Subpath& s : o.subpaths) {
        s.meta_nodes.clear();
        for (objects::NodeProps& p : s.anchor_props) p = objects::NodeProps{};
      }
    }
    o.thread_color = app.thread_color;
    o.thread_color_source = app.thread_color_source;
    o.visible = app.visible;
    o.random_seed = objects::kNewObjectSeed;
    o.stale = true;
    // After the erase *k is the free slot, so the parts fill it upwards in order. For k = 2 and
    // three parts they take 2, 3 and 4, and the object formerly at 3 moves to 5.
    const std::size_t at = std::min(*k + i, list.objects.size());
    list.objects.insert(list.objects.begin() + static_cast<std::ptrdiff_t>(at), std::move(o));
    // Read from the list because o has been moved from.
    ids.push_back(list.objects[at].id);
  }
  list.reset_selection_to(ids.front());
  // Assigned after the reset so that the whole set ends up selected, with Border in front as the
  // new primary object.
  list.selected = ids;
  list.changed = true;
  return true;
}

// ---- Presets family -----------------------------------------------------

PresetFamily preset_family(objects::StitchKind kind) {
  using K = objects::StitchKind;
  switch (kind) {
    case K::SatinColumn: return PresetFamily::Satin;
    case K::Guide:
    case K::Stop:
    case K::Manual: return PresetFamily::None;
    // Kinds not named above share the general presets, so a newly added kind lands here unless it
    // gets its own case.
    default: return PresetFamily::General;
  }
}

}  // namespace style_edit
