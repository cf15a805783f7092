/*
 * Looks up the kerning of two glyphs in a GPOS table kept as raw bytes. Construction walks from
 * the features to the lookups they name and stores only the offsets of usable pair subtables,
 * grouped by lookup; a query starts at those offsets and decodes the rest on the spot. Both read
 * through a helper that gives none past the end, and a read dereferenced without a test relies on
 * a size check made before it. The offsets are positions in the object's own bytes, so the two
 * must stay together.
 */
#include "files/font/gpos.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace font {

namespace {

constexpr std::uint32_t kKernTag = 0x6B65726E;  // "kern"
constexpr std::uint16_t kPairLookup = 2;
constexpr std::uint16_t kExtensionLookup = 9;

// Big-endian reads that fail (none) past the end.
struct Reader {
  // Borrowed, so a reader must not outlive the vector; each one here lasts for a single call.
  const std::vector<std::uint8_t>& b;
  std::optional<std::uint16_t> u16(std::size_t at) const {
    // Compares by subtraction because `at + 2` could wrap for a huge offset.
    if (at > b.size() || b.size() - at < 2) return std::nullopt;
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
  }
  std::optional<std::uint32_t> u32(std::size_t at) const {
    const auto hi = u16(at), lo = at <= SIZE_MAX - 2 ? u16(at + 2) : std::nullopt;
    if (!hi || !lo) return std::nullopt;
    return (std::uint32_t{*hi} << 16) | *lo;
  }
  // Whether `count` records of `size` bytes fit from `at`.
  bool fits(std::size_t at, std::size_t count, std::size_t size) const {
    // Divides instead of multiplying, so a large count cannot overflow. A record size of 0 is
    // treated as 1.
    return at <= b.size() && count <= (b.size() - at) / std::max<std::size_t>(size, 1);
  }
};

// The index of `glyph` in a coverage table; none when it is not covered.
std::optional<std::size_t> coverage_index(const Reader& r, std::size_t at, std::uint16_t glyph) {
  const auto format = r.u16(at), count = r.u16(at + 2);
  if (!format || !count) return std::nullopt;
  const std::size_t first = at + 4;
  // Format 1 is a sorted glyph list, and the position in it is the index. An unsorted list can
  // only cause a missed match, as the reads stay within the checked range.
  if (*format == 1) {
    if (!r.fits(first, *count, 2)) return std::nullopt;
    std::size_t lo = 0, hi = *count;
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      const std::uint16_t g = *r.u16(first + mid * 2);
      if (g == glyph) return mid;
      if (g < glyph) lo = mid + 1;
      else hi = mid;
    }
    return std::nullopt;
  }
  if (*format == 2) {
    if (!r.fits(first, *count, 6)) return std::nullopt;
    std::size_t lo = 0, hi = *count;
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      const std::size_t rec = first + mid * 6;
      // Format 2 holds ranges with the index of their first glyph: for 10 to 14 starting at index
      // 3, glyph 12 gives 3 + (12 - 10) = 5.
      const std::uint16_t start = *r.u16(rec), end = *r.u16(rec + 2);
      if (glyph < start) hi = mid;
      else if (glyph > end) lo = mid + 1;
      else return std::size_t{*r.u16(rec + 4)} + (glyph - start);
    }
  }
  return std::nullopt;
}

// The class of `glyph` in a class definition table (0 when not listed).
std::uint16_t glyph_class(const Reader& r, std::size_t at, std::uint16_t glyph) {
  // An unreadable format equals neither 1 nor 2 and so ends as class 0, which is a real class that
  // can carry kerning.
  const auto format = r.u16(at);
  if (format == 1) {
    const auto start = r.u16(at + 2), count = r.u16(at + 4);
    // The lower bound is tested first, so the subtraction cannot go negative.
    if (!start || !count || glyph < *start || glyph - *start >= *count) return 0;
    return r.u16(at + 6 + std::size_t(glyph - *start) * 2).value_or(0);
  }
  if (format == 2) {
    const auto count = r.u16(at + 2);
    if (!count || !r.fits(at + 4, *count, 6)) return 0;
    std::size_t lo = 0, hi = *count;
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      const std::size_t rec = at + 4 + mid * 6;
      const std::uint16_t start = *r.u16(rec), end = *r.u16(rec + 2);
      if (glyph < start) hi = mid;
      else if (glyph > end) lo = mid + 1;
      else return *r.u16(rec + 4);
    }
  }
  return 0;
}

// Bytes of a value record of the given format (each of the low eight bits
// adds one 16-bit field).
std::size_t value_size(std::uint16_t format) { return std::size_t(std::popcount(unsigned(format & 0xFF))) * 2; }

// The x-advance field of a value record, 0 when the format has none.
std::int32_t x_advance(const Reader& r, std::size_t record, std::uint16_t format) {
  if (!(format & 0x0004)) return 0;
  // Skips the placement fields stored ahead of the advance: format 0x0005 has one, so the advance
  // sits 2 bytes in.
  const std::size_t at = record + std::size_t(std::popcount(unsigned(format & 0x0003))) * 2;
  // The field is signed: 0xFFCE reads as -50.
  return static_cast<std::int16_t>(r.u16(at).value_or(0));
}

}  // namespace

GposKerning::GposKerning(std::vector<std::uint8_t> table) : bytes_(std::move(table)) {
  const Reader r{bytes_};
  const auto major = r.u16(0), features = r.u16(6), lookups = r.u16(8);
  // Each early return leaves the lookup list empty, which is how an unusable table reports no
  // kerning.
  if (major != 1 || !features || !lookups) return;
  // Lookups named by the "kern" features, in lookup order.
  std::vector<std::uint16_t> wanted;
  const std::size_t feature_list = *features;
  const auto feature_count = r.u16(feature_list);
  if (!feature_count || !r.fits(feature_list + 2, *feature_count, 6)) return;
  for (std::size_t i = 0; i < *feature_count && wanted.size() < kMaxLookups; ++i) {
    const std::size_t rec = feature_list + 2 + i * 6;
    // Script and language are not consulted: the lookups of each "kern" feature are merged.
    if (r.u32(rec) != kKernTag) continue;
    const std::size_t feature = feature_list + *r.u16(rec + 4);
    const auto count = r.u16(feature + 2);
    if (!count || !r.fits(feature + 4, *count, 2)) continue;
    for (std::size_t k = 0; k < *count && wanted.size() < kMaxLookups; ++k) {
      const std::uint16_t index = *r.u16(feature + 4 + k * 2);
      // Several features may name the same lookup; kept twice, its adjustment would be added
      // twice.
      if (std::find(wanted.begin(), wanted.end(), index) == wanted.end()) wanted.push_back(index);
    }
  }
  // Features may name lookups in any order. Sorting also lets the earlier lookups use the subtable
  // allowance first.
  std::sort(wanted.begin(), wanted.end());
  const std::size_t lookup_list = *lookups;
  const auto lookup_count = r.u16(lookup_list);
  if (!lookup_count || !r.fits(lookup_list + 2, *lookup_count, 2)) return;
  // Counts across all lookups, so the cap holds for the whole table and not for each lookup.
  std::size_t taken = 0;
  for (const std::uint16_t index : wanted) {
    if (index >= *lookup_count) continue;
    const std::size_t lookup = lookup_list + *r.u16(lookup_list + 2 + std::size_t(index) * 2);
    const auto type = r.u16(lookup), count = r.u16(lookup + 4);
    if (!type || !count || !r.fits(lookup + 6, *count, 2)) continue;
    if (*type != kPairLookup && *type != kExtensionLookup) continue;
    std::vector<std::size_t> subtables;
    for (std::size_t k = 0; k < *count && taken < kMaxSubtables; ++k) {
      std::size_t at = lookup + *r.u16(lookup + 6 + k * 2);
      if (*type == kExtensionLookup) {
        const auto format = r.u16(at), inner = r.u16(at + 2);
        const auto offset = r.u32(at + 4);
        // The offset counts from the extension record itself, not from the lookup. The subtraction
        // cannot wrap, because the reads at `at` succeeded before it is reached.
        if (format != 1 || inner != kPairLookup || !offset || *offset >= bytes_.size() - at) continue;
        at += *offset;
      }
      const auto format = r.u16(at);
      if (format != 1 && format != 2) continue;
      subtables.push_back(at);
      ++taken;
    }
    // A lookup without usable subtables is dropped, so a non-empty list means there is something
    // to query.
    if (!subtables.empty()) lookups_.push_back(std::move(subtables));
  }
}

std::optional<std::int32_t> GposKerning::subtable_adjustment(std::size_t at, std::uint16_t left,
                                                             std::uint16_t right) const {
  const Reader r{bytes_};
  const auto format = r.u16(at), coverage = r.u16(at + 2), vf1 = r.u16(at + 4), vf2 = r.u16(at + 6);
  if (!format || !coverage || !vf1 || !vf2) return std::nullopt;
  const auto index = coverage_index(r, at + *coverage, left);
  if (!index) return std::nullopt;
  // The second glyph's values are not used, but their size is needed to step from record to
  // record.
  const std::size_t s1 = value_size(*vf1), s2 = value_size(*vf2);
  if (*format == 1) {
    const auto sets = r.u16(at + 8);
    if (!sets || *index >= *sets || !r.fits(at + 10, *sets, 2)) return std::nullopt;
    const std::size_t set = at + *r.u16(at + 10 + *index * 2);
    const auto pairs = r.u16(set);
    // Two bytes for the second glyph, then both value records: formats 0x0004 and 0 make 4 bytes.
    const std::size_t rec_size = 2 + s1 + s2;
    if (!pairs || !r.fits(set + 2, *pairs, rec_size)) return std::nullopt;
    std::size_t lo = 0, hi = *pairs;
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      const std::size_t rec = set + 2 + mid * rec_size;
      const std::uint16_t second = *r.u16(rec);
      // A pair that is found but has no advance field gives 0, not none, and so ends the search of
      // its lookup.
      if (second == right) return x_advance(r, rec + 2, *vf1);
      if (second < right) lo = mid + 1;
      else hi = mid;
    }
    // None lets the caller go on to the lookup's next subtable, often a class table behind the
    // single pairs.
    return std::nullopt;
  }
  const auto def1 = r.u16(at + 8), def2 = r.u16(at + 10), count1 = r.u16(at + 12), count2 = r.u16(at + 14);
  if (!def1 || !def2 || !count1 || !count2) return std::nullopt;
  // A right glyph that is not listed gets class 0, so a class subtable usually answers for any
  // covered left glyph, even if with 0.
  const std::uint16_t c1 = glyph_class(r, at + *def1, left), c2 = glyph_class(r, at + *def2, right);
  if (c1 >= *count1 || c2 >= *count2) return std::nullopt;
  const std::size_t rec_size = s1 + s2;
  if (!r.fits(at + 16, std::size_t(*count1) * *count2, std::max<std::size_t>(rec_size, 1))) return std::nullopt;
  // Records run row by row: with 4 second classes, classes 2 and 3 pick record 2 * 4 + 3 = 11.
  return x_advance(r, at + 16 + (std::size_t(c1) * *count2 + c2) * rec_size, *vf1);
}

std::optional<std::int32_t> GposKerning::pair_adjustment(std::uint32_t left, std::uint32_t right) const {
  // Glyph ids in the table have 16 bits; a larger one would be cut by the casts below and match a
  // different glyph.
  if (left > 0xFFFF || right > 0xFFFF) return std::nullopt;
  std::optional<std::int32_t> total;
  for (const auto& lookup : lookups_) {
    // The first subtable of a lookup that holds the pair applies.
    for (const std::size_t at : lookup) {
      if (const auto v = subtable_adjustment(at, std::uint16_t(left), std::uint16_t(right))) {
        // Lookups add up: -50 from one and 10 from the next give -40. The total stays none until a
        // first match, which keeps "no pair" apart from an adjustment of 0.
        total = total.value_or(0) + *v;
        break;
      }
    }
  }
  return total;
}

}  // namespace font
