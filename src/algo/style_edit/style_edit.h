#pragma once
// The edits the stitch-style editor makes, as plain functions over styles
// and objects: needle-drop snapping and checks, gradient stop edits, the
// satin pattern entries, underlay summaries, band alignment, motif colour
// overrides, cut lines, the marker rules, reseeding and the preset family.
// The editor draws, collects what was clicked and calls these.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/objects/style.h"

namespace objects {
struct DesignObject;
struct ObjectList;
}

namespace style_edit {

// ---- Needle drops -------------------------------------------------------

inline constexpr std::size_t kMaxDrops = 32;
inline constexpr float kDropLimit = 20.0f;
inline constexpr std::uint32_t kMaxPatternRepeat = 8;

// A drop as stored: clamped to [-20, 20] and snapped to the nearest multiple
// of 0.5, halves away from zero (1.3 -> 1.5, -0.25 -> -0.5, 0.2 -> 0).
float snap_drop(float value);

// Whether two drops of one rail land in the same needle hole: the smallest
// gap between the positions of a rail's drops within one cycle is below 0.5.
bool drops_share_hole(const objects::SatinPattern& pattern);

// How far the pattern fades in and out at the ends: spacing x 2 x the
// largest centred offset, in mm (0 for a plain pattern).
float fade_length_mm(const objects::SatinPattern& pattern, float spacing_mm);

// The fade note under the drops, or empty when there is no fade.
std::string fade_note(const objects::SatinPattern& pattern, float spacing_mm, bool zigzag);

// The drops row's hover text of drop i (0-based): "Drop 3 (rail 1)".
std::string drop_hover_text(std::size_t i);

// What the needle-drop editor's controls asked for in one frame.
struct DropEdits {
  std::optional<std::uint32_t> repeat;                   // new repeat (1..8)
  std::vector<std::pair<std::size_t, float>> drops;      // (index, typed value)
  bool add = false;
  bool remove = false;
};

// Applies the edits: the repeat when it differs, each typed drop snapped,
// "Add drop" while fewer than 32 drops, "Remove drop" while more than one
// (both judged on the count before either acts); a drop edit renames the
// pattern "Custom". Returns whether the pattern changed.
bool apply_drop_edits(objects::SatinPattern& pattern, const DropEdits& edits);

// ---- Satin pattern picker -----------------------------------------------

enum class SatinEntryKind : std::uint8_t { Plain, BuiltIn, Current };

struct SatinEntry {
  SatinEntryKind kind = SatinEntryKind::Plain;
  std::string display_name;
  std::string key_text;
  std::string detail;
  objects::SatinPattern pattern;  // empty for the plain entry
  bool selected = false;
};

// "0, 1.5, 3": whole numbers (within 0.0001) without decimals, others with one.
std::string offsets_text(std::span<const float> offsets);

// The six built-in patterns with the given repeat.
std::vector<objects::SatinPattern> builtin_satin_patterns(std::uint32_t repeat);

// The picker's entries: plain, the six built-ins, then the style's own
// pattern when it matches no built-in; exactly one is selected.
std::vector<SatinEntry> satin_entries(const std::optional<objects::SatinPattern>& pattern, bool zigzag);

// The header label: "None", the name, or the name, " ×" and the repeat.
std::string satin_header_label(const std::optional<objects::SatinPattern>& pattern);

// Picks an entry; returns whether the style's pattern changed.
bool pick_satin_entry(std::optional<objects::SatinPattern>& pattern, const SatinEntry& entry);

// ---- Gradient stops -----------------------------------------------------

// The selected index within the stops (0 for an empty list).
std::size_t clamp_stop_index(std::size_t selected, std::size_t count);

// "Reverse": every pos becomes 1 - pos, a stable sort by pos, and the
// selection follows its stop.
void reverse_stops(std::vector<objects::GradientStop>& stops, std::size_t& selected);

// "+": a stop midway between the selected one and its right neighbour (the
// left one for the last stop, its own place for a single stop), coloured as
// the ramp is there, selected.
void add_stop_beside(std::vector<objects::GradientStop>& stops, std::size_t& selected);

// A stop at pos (clamped to 0..1), coloured as the ramp is there, inserted
// after every stop at or before pos, selected (a double click on the ramp).
void insert_stop_at(std::vector<objects::GradientStop>& stops, float pos, std::size_t& selected);

// "−": removes the selected stop while more than two remain; false otherwise.
bool remove_stop(std::vector<objects::GradientStop>& stops, std::size_t& selected);

// Moves stop i to pos, held between its neighbours; true when it moved by
// more than 0.0001.
bool move_stop(std::vector<objects::GradientStop>& stops, std::size_t i, float pos);

// The range a stop's position may take: its neighbours' positions (0, 1 at
// the ends).
std::pair<float, float> stop_range(const std::vector<objects::GradientStop>& stops, std::size_t i);

// The blend note under "Blend".
std::string_view blend_note(float blend);

// ---- Summaries, notes and small rules -----------------------------------

// The labels whose flag is on, joined by " + "; "off" when none is.
std::string underlay_summary(std::span<const std::pair<std::string_view, bool>> flags);
std::string fill_underlay_summary(const objects::style::UnderlaySettings& u);
std::string satin_underlay_summary(const objects::style::SatinUnderlaySettings& u);

// The zigzag underlay row: turning one of the two on turns the other off.
void set_satin_zigzag(objects::style::SatinUnderlaySettings& u, bool on);
void set_satin_double_zigzag(objects::style::SatinUnderlaySettings& u, bool on);

// "Band width 1.20 mm", with " · straddles the path" for an even row count.
std::string band_width_note(std::uint32_t rows, float row_spacing_mm);

// A whole number typed into a count field: rounded, halves away from zero,
// held within [lo, hi].
std::uint32_t round_count(float value, std::uint32_t lo, std::uint32_t hi);

// The "Left of path" percentage of a band alignment and back.
float align_percent(float align);
float align_from_percent(float percent);

// Ticks or unticks a guide among the cut lines (unticking removes every
// occurrence). Returns whether the list changed.
bool set_cut_line(std::vector<std::uint32_t>& ids, std::uint32_t id, bool on);

// The "Cut lines" header: "Cut lines" or "Cut lines (2)".
std::string cut_lines_header(std::size_t count);

// Stores a motif colour override at i (growing the list with empty
// entries), then drops trailing empty entries.
void set_color_override(std::vector<std::optional<objects::SlotColor>>& overrides, std::size_t i,
                        std::optional<objects::SlotColor> value);

// "3 objects · 1 colour": the motif's visible sewing objects and their
// distinct thread colours.
std::string motif_summary_text(const std::vector<objects::DesignObject>& objects);

// Whether the style takes start and end points (the marker row is shown and
// the Meta tool places them): Running and Bean without redwork routing,
// Zigzag, WideRun, SatinColumn, and Parallel or Satin fills.
bool takes_start_end_points(const objects::StitchStyle& style);

// Whether the gradient check box may be ticked: fills sewn in rows
// (Parallel, Satin), or any fill that has a gradient already (to untick it).
bool gradient_toggle_enabled(const objects::style::Fill& fill);
bool fill_has_rows(const objects::FillAlgorithm& algorithm);

// The random seed from a clock reading in nanoseconds since 1970 (negative
// counts as 0): the exclusive-or of its halves, never 0.
std::uint32_t seed_from_clock(std::int64_t nanoseconds);
// The same from the system clock.
std::uint32_t new_random_seed();

// "Open path: fill uses a straight closing edge." applies: some subpath is
// open and has a segment.
bool has_open_subpath(const objects::DesignObject& object);

// ---- Appliqué split ----------------------------------------------------

// "Split into components": the primary appliqué becomes Border, Tackdown
// (while on) and Placement objects in its place in the layer order, named
// after it, selected in that order. False (nothing changed) when the
// primary object is missing or no longer an appliqué.
bool split_applique(objects::ObjectList& list);

// ---- Presets family -----------------------------------------------------

enum class PresetFamily : std::uint8_t { None, General, Satin };
PresetFamily preset_family(objects::StitchKind kind);

}  // namespace style_edit
