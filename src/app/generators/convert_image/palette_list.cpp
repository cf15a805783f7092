/*
 * Computes the figures and warnings shown for the colour list and applies the panel's edits to the
 * state. The edit functions do no heavy work themselves: they store values and set due times for
 * the clean-up, trace, colour assignment or regrid. The crop reset combines three helpers, taking
 * the picture's size, scaling the finished size from the old crop and then widening the crop.
 */
#include "app/generators/convert_image/palette_list.h"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>

namespace convert_image {

std::vector<double> colour_shares(const ConvertImageState& s) {
  const bool cleaned = s.clean_valid && s.clean_labels.size() == s.labels.size();
  const std::vector<PixelLabel>& counted = cleaned ? s.clean_labels : s.labels;
  std::vector<std::uint64_t> count(s.colours.size(), 0);
  std::uint64_t sum = 0;
  // Entries are counted even when marked as skipped. Counts of 3 and 1 give shares of 75 and 25.
  for (const PixelLabel& l : counted)
    if (l.present && l.colour < count.size()) {
      ++count[l.colour];
      ++sum;
    }
  const double total = double(std::max<std::uint64_t>(sum, 1));
  std::vector<double> shares;
  shares.reserve(count.size());
  for (std::uint64_t c : count) shares.push_back(double(c) * 100.0 / total);
  return shares;
}

// Pads to four characters so that shares below 100 line up; 100.0 takes five.
std::string share_text(double percent) { return fmt::format("{:>4.1f}%", percent); }

std::vector<NearPair> near_duplicate_pairs(std::span<const ColourEntry> colours) {
  std::vector<std::tuple<int, std::size_t, std::size_t>> close;  // distance², i, j
  for (std::size_t i = 0; i < colours.size(); ++i)
    for (std::size_t j = i + 1; j < colours.size(); ++j) {
      // Greys 20 apart in each channel give 3 × 400 = 1200, within the limit of 1600; 24 apart
      // gives 1728 and is left out.
      int d2 = 0;
      for (std::size_t k = 0; k < 3; ++k) {
        const int d = int(colours[i].key[k]) - int(colours[j].key[k]);
        d2 += d * d;
      }
      if (d2 <= kNearColourDistance2) close.emplace_back(d2, i, j);
    }
  // Tuples compare by distance, then by indices, which gives the closest-first order the greedy
  // pass below depends on.
  std::sort(close.begin(), close.end());
  std::vector<NearPair> kept;
  std::vector<bool> taken(colours.size(), false);
  for (const auto& [d2, i, j] : close) {
    // If 1 and 2 are closest and 2 is also near 3, only the first pair is kept.
    if (taken[i] || taken[j]) continue;
    taken[i] = taken[j] = true;
    kept.push_back({i, j});
  }
  return kept;
}

std::string near_duplicate_warning(std::span<const NearPair> pairs) {
  if (pairs.empty()) return {};
  std::string list;
  for (const NearPair& p : pairs) {
    if (!list.empty()) list += ", ";
    list += fmt::format("{} and {}", p.first + 1, p.second + 1);
  }
  return fmt::format("Nearly the same colour: {}. One thread would do for each pair.", list);
}

std::string palette_full_warning(std::size_t palette_size) {
  if (palette_size < kPaletteLimit) return {};
  return fmt::format("That is {} colours \u2014 as many as this will take. Remove one to pick another.", palette_size);
}

void apply_palette_edits(ConvertImageState& s, const PaletteEdits& edits, Instant now) {
  if (edits.changed) {
    ++s.labels_version;  // the paint shows thread colours and skips
    s.cleanup_due = now;
    s.trace_due = now;
  }
  // Not an alternative to the branch above: one frame may carry both an edit and a removal.
  if (edits.removal) {
    if (*edits.removal < s.palette.size()) s.palette.erase(s.palette.begin() + std::ptrdiff_t(*edits.removal));
    s.assign_due = now;
  }
}

void set_finished_size(ConvertImageState& s, float width_mm, float height_mm, Instant now) {
  s.width_mm = width_mm;
  s.height_mm = height_mm;
  s.regrid_due = now;
  s.cleanup_due = now;
}

std::pair<float, float> picture_size(const ConvertImageState& s) {
  if (!s.has_source || s.source->width == 0 || s.source->height == 0) return {1.0f, 1.0f};
  return {float(s.source->width), float(s.source->height)};
}

bool whole_image_enabled(const ConvertImageState& s) {
  const auto [w, h] = picture_size(s);
  return s.crop.width < w - 0.5f || s.crop.height < h - 0.5f;
}

std::pair<float, float> whole_image_size(const CropRect& crop, std::pair<float, float> picture, float width_mm,
                                         float height_mm) {
  const auto side = [](float new_px, float old_px, float old_mm) {
    // A crop of 500 px sewn 50 mm wide is 0.1 mm per pixel, so a 2000 px picture becomes 200 mm.
    const float mm_per_px = old_px > 0.0f ? old_mm / old_px : 1.0f;
    return std::max(new_px * mm_per_px, 1.0f);
  };
  return {side(picture.first, crop.width, width_mm), side(picture.second, crop.height, height_mm)};
}

void use_whole_image(ConvertImageState& s, Instant now) {
  const auto picture = picture_size(s);
  // Must run before the crop is overwritten, since the scale comes from the old crop and the old
  // finished size.
  const auto [w, h] = whole_image_size(s.crop, picture, s.width_mm, s.height_mm);
  s.crop = CropRect{0.0f, 0.0f, picture.first, picture.second};
  s.width_mm = w;
  s.height_mm = h;
  s.regrid_due = now;
}

std::string detail_text(const ConvertImageState& s) {
  const double ppm = px_per_mm(s.work.width, s.width_mm);
  // Inverts pixels per millimetre, so 10 prints as 0.10; a scale that is not positive prints 0.00
  // instead of dividing by zero.
  return fmt::format("Source {} \u00d7 {} px\nWorking {} \u00d7 {} px\n{:.2f} mm per pixel", s.source->width,
                     s.source->height, s.work.width, s.work.height, ppm > 0.0 ? 1.0 / ppm : 0.0);
}

}  // namespace convert_image
