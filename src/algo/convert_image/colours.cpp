/*
 * Picks thread colours for an image, labels its pixels with them, keeps per-colour settings across
 * palette changes and merges small regions into their neighbours. suggest_palette and
 * assign_nearest share the alpha cut-off of 128, so the pixels that shape the palette are the ones
 * that get a colour. clean_speckles works on labels alone: it numbers the connected regions, lists
 * which ones touch, then joins undersized ones through the disjoint sets of RegionSets. The
 * functions keep no state between calls.
 */
#include "algo/convert_image/colours.h"

#include <algorithm>
#include <numeric>

#include "algo/pixel_art/median_cut.h"

namespace convert_image {

std::vector<Rgb> suggest_palette(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                 std::uint32_t height, std::uint32_t count) {
  const std::size_t k = std::clamp<std::uint32_t>(count, 1, 255);
  // A buffer shorter than the stated size limits the count, so no read passes its end.
  const std::size_t pixels = std::min(std::size_t(width) * height, rgba.size() / 4);
  std::vector<std::uint32_t> bins(32 * 32 * 32, 0);
  std::uint64_t total = 0;
  for (std::size_t p = 0; p < pixels; ++p) {
    const std::uint8_t* c = &rgba[p * 4];
    if (c[3] < 128) continue;
    // Five bits per channel form the index: (200, 100, 50) falls in 25 * 1024 + 12 * 32 + 6 =
    // 25990.
    ++bins[(c[0] / 8) * 1024 + (c[1] / 8) * 32 + (c[2] / 8)];
    ++total;
  }
  if (total == 0) return {};
  std::vector<pixel_art::Rgb> samples;
  samples.reserve(32768 + 1024);
  for (std::size_t bin = 0; bin < bins.size(); ++bin) {
    if (bins[bin] == 0) continue;
    // The share is rounded down but never below one, so a rare colour still reaches the median
    // cut. The 64-bit product cannot overflow, since a bin count fits 32 bits.
    const std::uint64_t n = std::max<std::uint64_t>(std::uint64_t(bins[bin]) * 32768 / total, 1);
    // Undoes the index and takes the middle of each 8-wide step: bin 25990 gives (204, 100, 52).
    const pixel_art::Rgb centre{static_cast<std::uint8_t>(8 * (bin / 1024) + 4),
                                static_cast<std::uint8_t>(8 * (bin / 32 % 32) + 4),
                                static_cast<std::uint8_t>(8 * (bin % 32) + 4)};
    samples.insert(samples.end(), n, centre);
  }
  return pixel_art::median_cut_palette(samples, k);
}

std::vector<PixelLabel> assign_nearest(const std::vector<std::uint8_t>& rgba, const std::vector<Rgb>& palette) {
  std::vector<PixelLabel> labels(rgba.size() / 4);
  // With no colours to choose from, every pixel keeps its default label.
  if (palette.empty()) return labels;
  // A colour list never holds more than 255 entries; later copies could
  // never win a tie anyway.
  const std::size_t used = std::min<std::size_t>(palette.size(), 255);
  for (std::size_t p = 0; p < labels.size(); ++p) {
    const std::uint8_t* c = &rgba[p * 4];
    if (c[3] < 128) continue;
    std::size_t best = 0;
    // Negative means no candidate yet. The strict comparison below keeps the lowest index on ties,
    // and an exact match ends the search because nothing can beat it.
    int best_d = -1;
    for (std::size_t i = 0; i < used; ++i) {
      const int dr = int(c[0]) - palette[i][0], dg = int(c[1]) - palette[i][1], db = int(c[2]) - palette[i][2];
      const int d = dr * dr + dg * dg + db * db;
      if (best_d < 0 || d < best_d) {
        best_d = d;
        best = i;
        if (d == 0) break;
      }
    }
    labels[p] = PixelLabel::of(static_cast<std::uint8_t>(best));
  }
  return labels;
}

// The three output lists grow together, one entry per palette colour, so an index means the same
// colour in each.
RebuiltColours rebuild_colours(const std::vector<Rgb>& palette, const std::vector<ColourEntry>& old_colours,
                               const std::vector<ConvertRole>& old_roles, const std::vector<float>& old_angles) {
  RebuiltColours out;
  for (const Rgb& c : palette) {
    const auto old = std::find_if(old_colours.begin(), old_colours.end(),
                                  [&](const ColourEntry& e) { return e.key == c; });
    if (old == old_colours.end()) {
      out.colours.push_back(ColourEntry::picked(c));
      out.roles.push_back(ConvertRole::TatamiFill);
      out.angles.push_back(0.0f);
      continue;
    }
    const auto m = static_cast<std::size_t>(old - old_colours.begin());
    out.colours.push_back(*old);
    // The old role and angle lists may be shorter than the colour list; missing entries get the
    // same defaults as a new colour.
    out.roles.push_back(m < old_roles.size() ? old_roles[m] : ConvertRole::TatamiFill);
    out.angles.push_back(m < old_angles.size() ? old_angles[m] : 0.0f);
  }
  return out;
}

namespace {

// Disjoint sets of regions, each set carrying a size and a label.
struct RegionSets {
  // A region that is its own parent is the root of its set; `size` and `label` are kept up to date
  // only at roots.
  std::vector<std::uint32_t> parent;
  std::vector<std::uint64_t> size;
  std::vector<PixelLabel> label;

  std::uint32_t root(std::uint32_t r) {
    std::uint32_t top = r;
    while (parent[top] != top) top = parent[top];
    // Second pass: points every region on the path straight at the root, so later lookups are
    // short.
    while (parent[r] != top) {
      const std::uint32_t next = parent[r];
      parent[r] = top;
      r = next;
    }
    return top;
  }
};

}  // namespace

std::vector<PixelLabel> clean_speckles(const std::vector<PixelLabel>& labels, std::uint32_t width,
                                       std::uint32_t height, std::uint64_t area) {
  const std::size_t n = std::size_t(width) * height;
  // No region has fewer than one pixel, so an area of 0 or 1 leaves nothing to absorb.
  if (area < 2 || n == 0 || labels.size() < n) return labels;

  // Regions numbered in the order their first pixel is met, filled through
  // an explicit stack (grids reach 8 million pixels).
  constexpr std::uint32_t kNone = 0xffffffffu;
  std::vector<std::uint32_t> region(n, kNone);
  std::vector<std::uint64_t> counts;
  std::vector<PixelLabel> region_label;
  std::vector<std::uint32_t> stack;
  for (std::size_t start = 0; start < n; ++start) {
    if (region[start] != kNone) continue;
    const auto id = static_cast<std::uint32_t>(counts.size());
    const PixelLabel want = labels[start];
    std::uint64_t count = 0;
    // Pixels are marked when pushed, not when popped, so each enters the stack only once.
    region[start] = id;
    stack.push_back(static_cast<std::uint32_t>(start));
    while (!stack.empty()) {
      const std::uint32_t p = stack.back();
      stack.pop_back();
      ++count;
      const std::uint32_t x = p % width;
      auto visit = [&](std::uint32_t q) {
        if (region[q] == kNone && labels[q] == want) {
          region[q] = id;
          stack.push_back(q);
        }
      };
      // The column tests stop the fill from wrapping: p - 1 in the first column is the last pixel
      // of the row above.
      if (x > 0) visit(p - 1);
      if (x + 1 < width) visit(p + 1);
      if (p >= width) visit(p - width);
      if (p + width < n) visit(p + width);
    }
    counts.push_back(count);
    region_label.push_back(want);
  }
  const std::size_t regions = counts.size();
  if (regions < 2) return labels;

  // Neighbour pairs (smaller, larger), sorted and unique.
  std::vector<std::uint64_t> pairs;
  auto add_pair = [&](std::uint32_t a, std::uint32_t b) {
    if (a == b) return;
    // The smaller region goes in the high half, so both directions of a border give one key and
    // sorting orders by the smaller region.
    const std::uint64_t key = a < b ? (std::uint64_t(a) << 32 | b) : (std::uint64_t(b) << 32 | a);
    // Long borders repeat the same pair in a row; skipping those here keeps the list short before
    // the sort.
    if (pairs.empty() || pairs.back() != key) pairs.push_back(key);
  };
  for (std::size_t p = 0; p < n; ++p) {
    if (p % width + 1 < width) add_pair(region[p], region[p + 1]);
    if (p + width < n) add_pair(region[p], region[p + width]);
  }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  // Neighbour lists in ascending order: pairs (a, b) come sorted by a, so
  // every list receives its smaller neighbours before its larger ones.
  std::vector<std::size_t> first(regions + 1, 0);
  // Counts go one slot late so that the running sum turns them into start offsets: 1, 2 and 1
  // neighbours give 0, 1, 3, 4, and region r owns first[r] up to first[r + 1].
  for (const std::uint64_t key : pairs) {
    ++first[(key >> 32) + 1];
    ++first[(key & 0xffffffffu) + 1];
  }
  std::partial_sum(first.begin(), first.end(), first.begin());
  std::vector<std::uint32_t> neighbours(first.back());
  std::vector<std::size_t> fill(first.begin(), first.end() - 1);
  for (const std::uint64_t key : pairs) {
    const auto a = static_cast<std::uint32_t>(key >> 32);
    const auto b = static_cast<std::uint32_t>(key & 0xffffffffu);
    neighbours[fill[a]++] = b;
    neighbours[fill[b]++] = a;
  }
  pairs.clear();
  pairs.shrink_to_fit();

  RegionSets sets;
  sets.parent.resize(regions);
  std::iota(sets.parent.begin(), sets.parent.end(), 0u);
  sets.size = counts;
  sets.label = region_label;

  std::vector<std::uint32_t> order(regions);
  std::iota(order.begin(), order.end(), 0u);
  // Sorted once by the original sizes and not reordered as sets grow; the stable sort keeps equal
  // sizes in scan order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return counts[a] < counts[b]; });

  for (const std::uint32_t c : order) {
    const std::uint32_t r = sets.root(c);
    // Earlier merges may already have lifted this region's set to the required size.
    if (sets.size[r] >= area) continue;
    std::uint32_t best = kNone;
    for (std::size_t k = first[c]; k < first[c + 1]; ++k) {
      // A neighbour counts with the size of the set it has joined by now, and one already in this
      // set is passed over. Ties go to the first in ascending order.
      const std::uint32_t b = sets.root(neighbours[k]);
      if (b == r) continue;
      if (best == kNone || sets.size[b] > sets.size[best]) best = b;
    }
    if (best == kNone) continue;
    const std::uint64_t merged = sets.size[r] + sets.size[best];
    const PixelLabel label = sets.label[best];
    // The larger set stays root to keep the trees shallow, but the neighbour's label wins either
    // way: a set of 5 joining one of 3 stays root and takes the label of the 3.
    if (sets.size[r] > sets.size[best]) {
      sets.parent[best] = r;
      sets.size[r] = merged;
      sets.label[r] = label;
    } else {
      sets.parent[r] = best;
      sets.size[best] = merged;
    }
  }

  std::vector<PixelLabel> out(labels);
  // Labels beyond width * height are copied through unchanged.
  for (std::size_t p = 0; p < n; ++p) out[p] = sets.label[sets.root(region[p])];
  return out;
}

}  // namespace convert_image
