#pragma once
// What the wizard's step panel works out and applies without drawing: the
// share of the picture each colour takes, the colours too close to need a
// thread each, the edits the palette list collects in a frame, the crop
// reset of the first step and its lines about the detail available.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/generators/convert_image/state.h"

namespace convert_image {

// Key colours at most this far apart (squared RGB distance) are reported as
// nearly the same.
inline constexpr int kNearColourDistance2 = 40 * 40;

// Per colour entry, the percentage of labelled pixels in it: counted on the
// cleaned labels when they are valid and match the labels, else on the
// labels. Labels of no entry count nowhere; with nothing counted the total
// is taken as 1, so every share is 0.
std::vector<double> colour_shares(const ConvertImageState& state);
// A share as the list shows it, e.g. "12.5%" or " 0.0%".
std::string share_text(double percent);

// Two entries of the colour list whose key colours are nearly the same.
struct NearPair {
  std::size_t first = 0, second = 0;  // first < second
  friend bool operator==(const NearPair&, const NearPair&) = default;
};
// The pairs of entries (skipped ones included) within kNearColourDistance2
// of each other, closest first (ties: lower indices first), each colour in at
// most one pair: a pair is kept only when neither colour is in a pair kept
// before it.
std::vector<NearPair> near_duplicate_pairs(std::span<const ColourEntry> colours);
// "Nearly the same colour: 1 and 2, 3 and 5. One thread would do for each
// pair." (numbers from 1); empty without pairs.
std::string near_duplicate_warning(std::span<const NearPair> pairs);

// "That is 24 colours — …" once the palette is full; empty below the limit.
std::string palette_full_warning(std::size_t palette_size);

// What the palette list was clicked for in one frame.
struct PaletteEdits {
  // A thread colour was edited or a skip flag flipped (the entries already
  // hold the new values).
  bool changed = false;
  // The entry whose "Remove" was clicked last.
  std::optional<std::size_t> removal;
};
// Applies them after the list: a change repaints and arms the clean-up and
// the trace; a removal takes that colour out of the palette when it is in it
// and arms the colour assignment in any case.
void apply_palette_edits(ConvertImageState& state, const PaletteEdits& edits, Instant now);

// Both finished sides from the size fields: stored, arming the regrid and
// the clean-up.
void set_finished_size(ConvertImageState& state, float width_mm, float height_mm, Instant now);

// The picture's size in pixels; 1 × 1 with none loaded.
std::pair<float, float> picture_size(const ConvertImageState& state);
// Whether "Use the whole image" may be pressed: the crop is smaller than the
// picture by more than half a pixel either way.
bool whole_image_enabled(const ConvertImageState& state);
// The finished size after widening `crop` to the whole `picture`, keeping
// the millimetres per source pixel of each side; never below 1 mm. A side
// whose crop is not positive keeps the scale 1.
std::pair<float, float> whole_image_size(const CropRect& crop, std::pair<float, float> picture, float width_mm,
                                         float height_mm);
// "Use the whole image": the crop becomes the whole picture, the finished
// size follows (whole_image_size) and the regrid is armed.
void use_whole_image(ConvertImageState& state, Instant now);

// "Source 3000 × 2000 px", "Working 1000 × 667 px" and "0.10 mm per pixel"
// on three lines.
std::string detail_text(const ConvertImageState& state);

}  // namespace convert_image
