#pragma once
// Pair kerning from an OpenType GPOS table: the pair-adjustment lookups
// (single pairs and class pairs, also behind extension lookups) that the
// table's "kern" features name. The table is untrusted: every offset and
// count is checked against its size, and the lookups and subtables taken are
// capped, so a query costs a bounded number of binary searches.

#include <cstdint>
#include <optional>
#include <vector>

namespace font {

class GposKerning {
 public:
  GposKerning() = default;
  // Reads the table's lookup structure; an unusable table kerns nothing.
  explicit GposKerning(std::vector<std::uint8_t> table);

  // Whether the table has kerning lookups (then it replaces a "kern" table).
  bool has_kerning() const { return !lookups_.empty(); }

  // The change to the first glyph's advance (font units) for the pair, summed
  // over the lookups in lookup order; none when no lookup holds the pair.
  std::optional<std::int32_t> pair_adjustment(std::uint32_t left, std::uint32_t right) const;

  static constexpr std::size_t kMaxLookups = 64;
  static constexpr std::size_t kMaxSubtables = 512;

 private:
  std::optional<std::int32_t> subtable_adjustment(std::size_t at, std::uint16_t left, std::uint16_t right) const;
  std::vector<std::uint8_t> bytes_;
  // Per lookup, the table offsets of its pair-adjustment subtables.
  std::vector<std::vector<std::size_t>> lookups_;
};

}  // namespace font
