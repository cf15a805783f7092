// Fuzz entry point of the design reader with everything a loaded design is
// stitched from: any bytes load or fail with a message; a loaded design has
// unique object and generator-entry ids, its shapes are rebuilt, its text
// boxes set in their embedded stitch fonts, and every object is stitched
// again, with no stitch that is not a finite number.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string_view>
#include <vector>
#include <unordered_set>
#include <utility>
#include <variant>

#include "algo/shape/regenerate.h"
#include "algo/stitches/regen.h"
#include "files/font/store.h"
#include "files/font_reconcile/reconcile.h"
#include "files/io/design.h"
#include "files/text_box/stitch_layout.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "model/reference/reference.h"

namespace {

// Numbers a design's values are replaced with: edges of ranges, far
// coordinates, values that only just parse.
constexpr const char* kNumbers[] = {"0",     "-1",  "1",          "0.5",     "-0.0",  "1e-7", "3",
                                    "65536", "1e308", "-1e38",    "1.2e29",  "-1e6",  "4294967295",
                                    "4294967296", "255", "256", "100000", "-3.4e38", "1e-40"};

bool starts_number(const std::uint8_t* d, std::size_t i) {
  const bool digit = d[i] >= '0' && d[i] <= '9';
  if (!digit && d[i] != '-') return false;
  const std::uint8_t before = i == 0 ? ' ' : d[i - 1];
  return before == ':' || before == '[' || before == ',' || before == ' ';
}

bool in_number(std::uint8_t c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// Objects larger than this (mm) are not stitched: the loader lets a design
// reach 20 m across, where the stitch caps make one object cost seconds
// under the sanitizers. The runner looks for faults; speed is the bench's.
constexpr float kMaxStitchedExtentMm = 1000.0f;

bool within_extent(const objects::DesignObject& o) {
  float lo_x = 0, hi_x = 0, lo_y = 0, hi_y = 0;
  bool first = true;
  for (const auto& sp : o.subpaths)
    for (const auto& seg : sp.segments)
      for (const objects::Vec2 p : {seg.p0, seg.p1, seg.p2, seg.p3}) {
        lo_x = first ? p.x : std::min(lo_x, p.x);
        hi_x = first ? p.x : std::max(hi_x, p.x);
        lo_y = first ? p.y : std::min(lo_y, p.y);
        hi_y = first ? p.y : std::max(hi_y, p.y);
        first = false;
      }
  return hi_x - lo_x <= kMaxStitchedExtentMm && hi_y - lo_y <= kMaxStitchedExtentMm;
}

// Objects that text boxes may add, so that a long text in a large font
// cannot make one input cost minutes.
constexpr std::size_t kMaxLaidOutObjects = 2000;

template <typename T, typename Id>
void expect_unique(const T& items, Id id_of) {
  std::unordered_set<std::uint32_t> seen;
  for (const auto& item : items)
    if (!seen.insert(id_of(item)).second) std::abort();
}

void lay_out_text_boxes(objects::ObjectList& list, const font::FontStore& fonts) {
  std::size_t added = 0;
  for (const auto& box : list.text_boxes) {
    const auto* custom = std::get_if<text_box::font::Custom>(&box.font);
    const auto* stitch_font = custom ? fonts.find(custom->path) : nullptr;
    if (!stitch_font) continue;
    for (auto& o : text_box::layout::layout_stitch_font(*stitch_font, box, list.next_id, nullptr)) {
      if (added++ >= kMaxLaidOutObjects) return;
      list.objects.push_back(std::move(o));
    }
  }
}

}  // namespace

// Byte edits almost never leave a document that parses: this mutator
// replaces a few of the numbers of the text with values from kNumbers, so
// that most inputs load and reach the stitch generators.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::size_t> numbers;
  for (std::size_t i = 0; i < size; ++i)
    if (starts_number(data, i)) numbers.push_back(i);
  if (numbers.empty()) return size;
  // Edited from the back, so that the positions before an edit stay.
  std::vector<std::size_t> picked(1 + rng() % 3);
  for (auto& at : picked) at = numbers[rng() % numbers.size()];
  std::sort(picked.begin(), picked.end(), std::greater<>());
  picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
  for (const std::size_t at : picked) {
    std::size_t end = at + 1;
    while (end < size && in_number(data[end])) ++end;
    const char* value = kNumbers[rng() % std::size(kNumbers)];
    const std::size_t n = std::strlen(value);
    const std::size_t new_size = size - (end - at) + n;
    if (new_size > max_size) continue;
    std::memmove(data + at + n, data + end, size - end);
    std::memcpy(data + at, value, n);
    size = new_size;
  }
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  objects::ObjectList list;
  reference::ReferenceImageList refs;
  hoop::Hoops hoops;
  font::FontStore fonts;
  font_reconcile::FontReconcile reconcile;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto loaded = io::apply_save_file(text, list, refs, hoops, fonts, reconcile, {});
  if (!loaded) {
    if (loaded.error().message.empty()) std::abort();
    return 0;
  }
  expect_unique(list.objects, [](const auto& o) { return o.id; });
  expect_unique(list.generators, [](const auto& g) { return g.id; });

  shape::regenerate_dirty_shapes(list);
  lay_out_text_boxes(list, fonts);
  for (auto& o : list.objects) o.stale = within_extent(o);
  stitches::ArcTableCache cache;
  stitches::ResampleCost costs;
  stitches::resample_design(list, cache, costs, false, nullptr);
  for (const auto& o : list.objects)
    for (const auto& s : o.stitches)
      if (!std::isfinite(s.x) || !std::isfinite(s.y)) std::abort();
  return 0;
}
